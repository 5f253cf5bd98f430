package com.velk.kovabaseapi;

public class Envelope extends KovabaseObject {
}
