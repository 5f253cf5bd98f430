package com.velk.kovabaseapi;

public class Row extends KovabaseObject {
}
