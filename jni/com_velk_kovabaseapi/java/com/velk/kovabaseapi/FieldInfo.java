package com.velk.kovabaseapi;

import com.velk.kovabase.Num;

public class FieldInfo extends KovabaseObject {
    public native int GetFieldCount(Num count);
    public native int GetFieldName(int index, StringBuilder name);
    public native int GetFieldType(int index, Num type);
    public native int GetFieldLength(int index, Num length);
    public native int GetFieldIsNullable(int index, Num nullable);
}
