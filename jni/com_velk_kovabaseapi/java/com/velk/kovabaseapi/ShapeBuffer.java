package com.velk.kovabaseapi;

import com.velk.kovabase.Num;

/** The bytes of one geometry; the typed classes make and fill their own. */
public class ShapeBuffer extends KovabaseObject {
    public native byte[] GetShapeBuffer();
    public native int GetGeometryType(Num geometryType);
    public native int GetShapeType(Num shapeType);
    public native boolean HasZs(int shapeType);
    public native boolean HasMs(int shapeType);
    public native boolean HasIDs(int shapeType);
    public native boolean HasCurves(int shapeType);
    public native boolean HasNormals(int shapeType);
    public native boolean HasTextures(int shapeType);
    public native boolean HasMaterials(int shapeType);
    public native void SetEmpty();
    public native boolean IsEmpty();
    public native boolean Allocate(int size);
}
