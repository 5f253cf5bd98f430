package com.velk.kovabaseapi;

import com.velk.kovabase.Num;
import java.util.List;

public class Row extends KovabaseObject {
    public native int GetFields(List<FieldDef> fields);
    public native int GetFieldInformation(FieldInfo fieldInfo);
    public native int IsNull(char[] field, Num isNull);
    public native int SetNull(char[] field);
    public native int GetOID(Num oid);
    public native int GetGlobalID(int[] globalId);
    public native int GetGUID(char[] field, int[] guid);
    public native int SetGUID(char[] field, int[] guid);
    public native int GetShort(char[] field, Num value);
    public native int SetShort(char[] field, short value);
    public native int GetInteger(char[] field, Num value);
    public native int SetInteger(char[] field, int value);
    public native int GetFloat(char[] field, Num value);
    public native int SetFloat(char[] field, float value);
    public native int GetDouble(char[] field, Num value);
    public native int SetDouble(char[] field, double value);
    public native int GetString(char[] field, StringBuilder value);
    public native int SetString(char[] field, char[] value);
    public native int GetDate(char[] field, int[] date);
    public native int SetDate(char[] field, int[] date);
    public native int GetXML(char[] field, StringBuilder value);
    public native int SetXML(char[] field, String value);
    public native int GetBinary(char[] field, byte[][] value);
    public native int SetBinary(char[] field, byte[] value);
    public native int GetGeometry(ShapeBuffer shape);
    public native int SetGeometry(ShapeBuffer shape);
}
