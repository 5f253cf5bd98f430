package com.velk.gnr.clients.qn;

/** The occlusion-set natives. */
public final class QNClientOcclusion {
    static {
        System.loadLibrary("com_velk_gnr_clients_qn");
    }

    private QNClientOcclusion() {}

    public static native long _createOcclusionSet();
    public static native void _destroyOcclusionSet(long set);
    public static native void _disposeOcclusionHandles(long set, long[] handles, int count);
}
