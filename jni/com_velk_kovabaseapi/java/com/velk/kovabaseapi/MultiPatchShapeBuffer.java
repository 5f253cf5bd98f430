package com.velk.kovabaseapi;

import com.velk.kovabase.Num;

/** Multipatches: parts with descriptors, normals, textures and materials. */
public class MultiPatchShapeBuffer extends ShapeBuffer {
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
    public native int Setup(int shapeType, int numParts, int numPoints, int numTextures, int textureDimension,
            int numMaterials);
    public native int GetNumParts(Num numParts);
    public native int GetParts(int[] parts);
    public native int GetPartDescriptors(int[] partDescriptors);
    public native int GetNormals(float[] normals);
    public native int GetMaterials(Num numMaterials, Num compressionType, int[] materialOffsets, byte[] materials);
    public native int GetTextures(Num numTextures, Num textureDimension, int[] textureParts, float[] textureCoords);
}
