package com.velk.kovabaseapi;

public class Envelope extends KovabaseObject {
    public native double XMin();
    public native double YMin();
    public native double XMax();
    public native double YMax();
    public native double ZMin();
    public native double ZMax();
    public native void Set(double xMin, double xMax, double yMin, double yMax, double zMin, double zMax);
    public native void SetEmpty();
    public native boolean IsEmpty();
}
