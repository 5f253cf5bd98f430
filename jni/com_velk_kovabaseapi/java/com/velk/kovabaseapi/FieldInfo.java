package com.velk.kovabaseapi;

public class FieldInfo extends KovabaseObject {
}
