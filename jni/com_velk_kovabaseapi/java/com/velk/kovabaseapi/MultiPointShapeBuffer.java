package com.velk.kovabaseapi;

import com.velk.kovabase.Num;

public class MultiPointShapeBuffer extends ShapeBuffer {
    public native void Create();
    public native void SetShapeBuffer(byte[] bytes);
    public native int CalculateExtent();
    public native int GetNumPoints(Num numPoints);
    public native int GetPoints(double[] points);
    public native int GetZs(double[] zs);
    public native int GetMs(double[] ms);
    public native int GetIDs(int[] ids);
    public native int GetExtent(double[] extent);
    public native int GetZExtent(double[] extent);
    public native int GetMExtent(double[] extent);
    public native int Setup(int shapeType, int numPoints);
}
