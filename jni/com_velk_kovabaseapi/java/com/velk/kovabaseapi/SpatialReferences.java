package com.velk.kovabaseapi;

public class SpatialReferences {
    static {
        System.loadLibrary("com_velk_kovabaseapi");
    }

    public native boolean FindSpatialReferenceByName(char[] name, SpatialReferenceInfo info);
    public native boolean FindSpatialReferenceBySRID(int srid, SpatialReferenceInfo info);
}
