package com.velk.kovabaseapi;

import com.velk.kovabase.Num;

/** Polylines and polygons, with curves. */
public class MultiPartShapeBuffer extends ShapeBuffer {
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
    public native int Setup(int shapeType, int numParts, int numPoints, int numCurves);
    public native int PackCurves();
    public native int GetNumParts(Num numParts);
    public native int GetNumCurves(Num numCurves);
    public native int GetParts(int[] parts);
    public native int GetCurves(byte[] curves);
    public native int SetPoints(double[] points);
    public native int SetParts(int[] parts);
    public native int SetZs(double[] zs);
}
