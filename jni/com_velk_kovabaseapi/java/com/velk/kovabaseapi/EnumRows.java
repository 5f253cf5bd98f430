package com.velk.kovabaseapi;

public class EnumRows extends KovabaseObject {
}
