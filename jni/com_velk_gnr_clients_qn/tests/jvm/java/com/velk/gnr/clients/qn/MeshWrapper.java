package com.velk.gnr.clients.qn;

/** One generated mesh, filled by the bridge into the arrays its factory made. */
public final class MeshWrapper {
    /** Test switch: the factory makes every array one element short. */
    public static volatile boolean shortArrays;
    /** Test switch: the factory gives null. */
    public static volatile boolean failing;
    /** Every object the factory made, weakly. */
    public static final java.util.Queue<java.lang.ref.WeakReference<MeshWrapper>> made =
        new java.util.concurrent.ConcurrentLinkedQueue<>();

    public String name;
    public float[] vertices;
    public int[] indices;
    public float[] texCoords;
    public int[] tcIndices;
    public int[] counts;
    public String[] textures;
    public int[] texturesStartFaces;
    public int[] holes;

    private static int shortened(int n) {
        return shortArrays ? Math.max(0, n - 1) : n;
    }

    public static MeshWrapper createEmptyMeshWrapper(int vertexCount, int indexCount, int uvCount, int uvIndexCount,
                                                     int faceCount, int textureCount, int holeCount) {
        if (failing) {
            return null;
        }
        MeshWrapper m = new MeshWrapper();
        made.add(new java.lang.ref.WeakReference<>(m));
        m.vertices = new float[shortened(3 * vertexCount)];
        m.indices = new int[shortened(indexCount)];
        // Marked, so that a test sees what the bridge leaves untouched.
        m.texCoords = new float[] {-1f};
        m.tcIndices = new int[] {-1};
        if (uvCount > 0) {
            m.texCoords = new float[shortened(2 * uvCount)];
        }
        if (uvIndexCount > 0) {
            m.tcIndices = new int[shortened(uvIndexCount)];
        }
        m.counts = new int[shortened(faceCount)];
        m.textures = new String[shortened(textureCount)];
        m.texturesStartFaces = new int[shortened(textureCount)];
        m.holes = new int[] {-1};
        if (holeCount > 0) {
            m.holes = new int[shortened(holeCount)];
        }
        return m;
    }
}
