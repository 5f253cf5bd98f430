package com.velk.kovabaseapi;

import java.util.List;

public class EnumRows extends KovabaseObject {
    public native int Next(Row row);
    public native void Close();
    public native int GetFields(List<FieldDef> fields);
    public native int GetFieldInformation(FieldInfo fieldInfo);
}
