package com.velk.kovabaseapi;

public class PointShapeBuffer extends ShapeBuffer {
    public native void Create();
    public native void SetShapeBuffer(byte[] bytes);
    public native int Setup(int shapeType);
    public native int GetPoint(double[] point);
    public native int GetZ(double[] z);
    public native int GetM(double[] m);
    public native int GetID(int[] id);
}
