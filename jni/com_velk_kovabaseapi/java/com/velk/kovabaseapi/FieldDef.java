package com.velk.kovabaseapi;

public class FieldDef extends KovabaseObject {
    private final KovabaseObject parent;

    public FieldDef(KovabaseObject parent) {
        this.parent = parent;
    }

    public KovabaseObject getParent() {
        return parent;
    }
}
