package com.velk.kovabase;

/** Holder of a numeric out-value. */
public class Num {
    public double value;
}
