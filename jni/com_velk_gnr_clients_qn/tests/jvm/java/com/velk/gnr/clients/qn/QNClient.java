package com.velk.gnr.clients.qn;

/** The bridge's natives of the application class, with their names and descriptors. */
public final class QNClient {
    static {
        System.loadLibrary("com_velk_gnr_clients_qn");
    }

    private QNClient() {}

    public static native int _init(char[][] pluginPaths, int logLevel);
    public static native void _exit();
    public static native String _getGNRVersion();

    public static native boolean _hasBooleanPref(String name);
    public static native boolean _hasLongPref(String name);
    public static native boolean _hasDoublePref(String name);
    public static native boolean _hasStringPref(String name);
    public static native boolean _getBooleanPref(String name);
    public static native long _getLongPref(String name);
    public static native double _getDoublePref(String name);
    public static native String _getStringPref(String name);
    public static native void _setBooleanPref(String name, boolean value);
    public static native void _setLongPref(String name, long value);
    public static native void _setDoublePref(String name, double value);
    public static native void _setStringPref(String name, String value);
    public static native String _getPrefKeys();

    public static native long _createCallback(AbstractCallbacks callbacks);
    public static native long _destroyCallback(long callbackHandle);
    public static native MeshWrapper[] _getGeometry(long callbackHandle, int isIndex);
    public static native ImmutableShapeTree[] _getImmutableShapeTree(long callbackHandle, int isIndex);
    public static native void _getShapeAttributes(long callbackHandle, int isIndex, int shapeId, Object[] target);
    public static native long _getShapeRenderHandle(long callbackHandle, int isIndex);
    public static native long _getPickerHandle(long callbackHandle, int isIndex);
    public static native long _createCache(GNRCache cache);
    public static native void _destroyCache(long cacheHandle);
    public static native long _createDefaultCache();
    public static native void _destroyDefaultCache(long cacheHandle);
    public static native void _deleteTransientBlob(long blob);
    public static native void _flushAll(long cacheHandle);
    public static native void _flushCacheEntry(int contentType, char[] key, long cacheHandle);
    public static native long _createLogHandler(QNLogHandler handler);
    public static native long _destroyLogHandler(long handlerHandle);
    public static native char[][] _createResolveMap(char[] uri);
    public static native char[] _searchKey(char[] chars, int[] offsets, char[] project, char[] key, int[] entries,
                                           int[] descriptors);

    public static native int _generate(long callbacks, long cache, char[] mainChars, int[] mainOffsets, char[] resChars,
                                       int[] resOffsets, double[] coords, int[] indices, int[] faceCounts, int[] holes,
                                       int[] holeCounts, double[] uvs0, double[] uvs1, double[] uvs2, int[] uvIndices0,
                                       int[] uvIndices1, int[] uvIndices2, int[] startFaces, int[] texturePairs,
                                       int[] textureCounts, int[] coordCounts, int[] indexCounts, int[] uvCounts0,
                                       int[] uvCounts1, int[] uvCounts2, int[] uvIndexCounts0, int[] uvIndexCounts1,
                                       int[] uvIndexCounts2, int[] faceCountCounts, long occlusionSet,
                                       long[] occlusionSets, long[] occlusionSetCounts, long[] occlusionHandles,
                                       int[] boolKeys, byte[] boolValues, int[] boolCounts, int[] boolRanges,
                                       int[] intKeys, int[] intValues, int[] intCounts, int[] intRanges,
                                       int[] floatKeys, double[] floatValues, int[] floatCounts, int[] floatRanges,
                                       int[] stringKeys, int[] stringValues, int[] stringCounts, int[] stringRanges,
                                       int[] mapEntries, int[] mapDescriptors, int[] mapIndices, int[] encoderIds);

    public static native char[] _listEncoderIds();
    public static native char[] _listDecoderIds();
    public static native byte[] _getRuleFileInfo(char[] uri, long cacheHandle);
    public static native byte[] _getDecoderInfo(char[] id);
    public static native byte[] _getEncoderInfo(char[] id);
    public static native char[] _validate(char[] id, char[] chars, int[] offsets, int[] boolKeys, byte[] boolValues,
                                          int[] boolRanges, int[] intKeys, int[] intValues, int[] intRanges,
                                          int[] floatKeys, double[] floatValues, int[] floatRanges, int[] stringKeys,
                                          int[] stringValues, int[] stringRanges);
    public static native int _encodeTexture(char[] id, java.nio.ByteBuffer pixels, char[] chars, int[] offsets,
                                            int boolCount, int intCount, int floatCount, int stringCount,
                                            int[] boolKeys, byte[] boolValues, int[] boolRanges, int[] intKeys,
                                            int[] intValues, int[] intRanges, int[] floatKeys, double[] floatValues,
                                            int[] floatRanges, int[] stringKeys, int[] stringValues,
                                            int[] stringRanges, long callbackHandle);
    public static native int _readTexturePixelData(char[] uri, java.nio.ByteBuffer target, long cacheHandle);
    public static native int _readTexturePixelData(java.nio.ByteBuffer data, char[] name, java.nio.ByteBuffer target,
                                                   long cacheHandle);
    public static native byte[] _readTextureMetaData(char[] uri, long cacheHandle);
    public static native byte[] _readTextureMetaData(java.nio.ByteBuffer data, char[] name, long cacheHandle);

    public static native long getShapeTreeNodeGeometry(long callbackHandle, int isIndex, int shapeId);

    public static native long _createRenderer();
    public static native void _destroyRenderer(long renderer);
    public static native void _abortRenderer(long renderer);
    public static native void _processRenderQueue(long renderer);
    public static native int _getRenderQueueSize(long renderer);
    public static native void _setRendererEditModelAlpha(long renderer, float alpha);
    public static native void _relocateRenderHandle(long handle, double x, double y, double z);
    public static native int _disposeRenderHandles(long[] handles, int count);
    public static native long _render(long renderer, long[] handles, int[] renderBits, int count,
                                      org.tarnwick.lib3d2.T3DContext context, int nativeShader, int nativeShaderBasic,
                                      float wireframeOffsetFactor, float wireframeOffsetUnits, boolean wireframeOnShaded,
                                      boolean twoSidedLighting, int mode, double[] modelViewMatrix,
                                      double[] projectionMatrix, int reflectionTextureName, float[] viewMatrixInverse,
                                      int panoramaVisible, boolean drawOpaque, boolean drawTransparent,
                                      boolean processQueue);

    public static native long _createPicker();
    public static native void _destroyPicker(long picker);
    public static native void _processPickerQueue(long picker);
    public static native int _getPickerQueueSize(long picker);
    public static native void _disposeFromShapePicker(long handle);
    public static native void _relocateShapePickerEntry(long handle, double x, double y, double z);
    public static native float _getDistanceToShapeInShapePicker(long handle, int shapeIndex, float[] origin,
                                                                float[] direction, float[] hitPoint);
    public static native int[] _getIntersectingShapesInShapePicker(long handle, float[] corners, float[] matrix,
                                                                   boolean insideOnly);

    public static native long _createIntersector();
    public static native void _destroyIntersector(long intersector);
    public static native void _processIntersectorQueue(long intersector);
    public static native int _getIntersectorQueueSize(long intersector);
    public static native void _disposeFromIntersector(long handle);
    public static native void _relocateIntersectorHandle(long handle, double x, double y, double z);
    public static native float _getDistanceToIntersectorHandle(long handle, float[] origin, float[] direction,
                                                               float[] hitPoint);
    public static native boolean _intersects(long handle, float[] matrix, boolean insideOnly);
    public static native boolean _snap(long handle, float[] matrix, float[] origin, float[] direction, float[] point,
                                       float[] corner1, float[] corner2, float[] corner3);
    public static native boolean _lassoIntersects(long handle, float[] matrix, int[] viewport, int[] raster, int width,
                                                  int height, int rasterX, int rasterY, long rasterKey);
    public static native void _clearRasterCache();
}
