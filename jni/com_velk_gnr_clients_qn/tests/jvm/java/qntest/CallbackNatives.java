package qntest;

/** Test natives that drive the bridge's callbacks object as the runtime and the codecs do. */
final class CallbackNatives {
    static {
        System.loadLibrary("com_velk_gnr_clients_qn_test");
    }

    private CallbackNatives() {}

    /** Every slot from `threads` native threads at once; the results of one thread, "," between, or "differ". */
    static native String slots(long callbacks, int threads);

    /** srlPrint("count") `calls` times on one attached native thread; the number of status 0. */
    static native long printMany(long callbacks, long calls);

    /** The renderer, intersector and picker addresses the callbacks hold. */
    static native long[] pointers(long callbacks);

    /** logStats of a map with every value type (or of an empty map); the status. */
    static native int logStats(long callbacks, boolean empty);

    static native int startGeometry(long callbacks, long index);

    /** addMesh; a null `textures` counts `startFaces`; on a native thread when asked. */
    static native int addMesh(long callbacks, long index, String name, double[] vertices, int[] indices, double[] uvs,
                              int[] uvIndices, int[] counts, String[] textures, int[] startFaces, int[] holes,
                              boolean nativeThread);

    static native int addShapeTree(long callbacks, long index, int[] attrDef, int[] offsets, int[] shapeData,
                                   int[] indices, int[] stringArrays, double[] doubles, char[] strings, byte[] bools);

    static native int addShapeAttributes(long callbacks, long index, int shapeId, String[] boolKeys, byte[] bools,
                                         String[] floatKeys, double[] floats, String[] stringKeys, String[] strings);

    /** gnr::generate of one lot of the rule file through the geometry and shape-attributes encoders. */
    static native int generate(long callbacks, String ruleFile);

    static native void setHandles(long callbacks, long index, long render, long picker);
}
