package com.velk.gnr.clients.qn;

/** The toolbox natives: polygon operations and mesh clean-ups. */
public final class QNToolbox {
    static {
        System.loadLibrary("com_velk_gnr_clients_qn");
    }

    private QNToolbox() {}

    public static native float[] convexify(float[] polygon);
    public static native float[] computeSkeleton(float[] polygon);
    public static native float[] computeOffset(float distance, float[] polygon);
    public static native MeshWrapper nativeConformNormals(MeshWrapper mesh);
    public static native MeshWrapper nativeRemoveEdgesZero(MeshWrapper mesh, float tolerance);
    public static native MeshWrapper nativeRemoveFacesZero(MeshWrapper mesh, float tolerance);
    public static native MeshWrapper nativeRemoveFacesDouble(MeshWrapper mesh, boolean compareAttributes);
    public static native MeshWrapper nativeRemoveEdgesCoplanar(MeshWrapper mesh, float tolerance, boolean compareAttributes);
    public static native MeshWrapper nativeRemoveVerticesColinear(MeshWrapper mesh, float tolerance, boolean keepTextureMapping);
    public static native MeshWrapper nativeMergeVertices(MeshWrapper mesh, float tolerance);
}
