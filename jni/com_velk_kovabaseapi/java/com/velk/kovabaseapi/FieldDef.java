package com.velk.kovabaseapi;

import com.velk.kovabase.Num;

public class FieldDef extends KovabaseObject {
    private final KovabaseObject parent;

    public FieldDef(KovabaseObject parent) {
        this.parent = parent;
    }

    public KovabaseObject getParent() {
        return parent;
    }

    public native int GetName(StringBuilder name);
    public native int GetAlias(StringBuilder alias);
    public native int GetType(Num type);
    public native int GetLength(Num length);
    public native int GetIsNullable(Num nullable);
}
