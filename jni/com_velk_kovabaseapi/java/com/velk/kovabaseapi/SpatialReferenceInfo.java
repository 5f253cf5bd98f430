package com.velk.kovabaseapi;

public class SpatialReferenceInfo extends KovabaseObject {
    public native void GetAuthName(StringBuilder authName);
    public native int GetAuthSRID();
    public native void GetSRText(StringBuilder srText);
    public native void GetSRName(StringBuilder srName);
}
