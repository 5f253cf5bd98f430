package com.velk.gnr.clients.qn;

/**
 * The Java side of the bridge's callbacks: every runtime callback of a generation arrives here on
 * the runtime's worker threads, several at a time and without a lock, so implementations must
 * accept concurrent calls.
 */
public abstract class AbstractCallbacks {
    public NativeRender renderer;
    public long intersector;
    public long picker;

    public abstract int _assetError(int isIndex, int level, char[] key, char[] uri, char[] message);
    public abstract int _srlError(int isIndex, int shapeId, int level, int methodId, int pc, char[] message);
    public abstract int _generateError(int isIndex, int status, char[] message);
    public abstract int _srlPrint(int isIndex, int shapeId, char[] text);
    public abstract int _srlReportBool(int isIndex, int shapeId, char[] key, boolean value);
    public abstract int _srlReportFloat(int isIndex, int shapeId, char[] key, double value);
    public abstract int _srlReportString(int isIndex, int shapeId, char[] key, char[] value);
    public abstract int _evalBool(int isIndex, int shapeId, char[] key, boolean value);
    public abstract int _evalFloat(int isIndex, int shapeId, char[] key, double value);
    public abstract int _evalString(int isIndex, int shapeId, char[] key, char[] value);
    public abstract int _evalBoolArray(int isIndex, int shapeId, char[] key, boolean[] values, int rows);
    public abstract int _evalFloatArray(int isIndex, int shapeId, char[] key, double[] values, int rows);
    public abstract int _evalStringArray(int isIndex, int shapeId, char[] key, String[] values, int rows);
    public abstract double _srlGetCoord(int isIndex, int selector, double x, double y, double z);
    public abstract int _progress(float fraction);
    public abstract boolean _canSeek();
    public abstract long _open(char[] encoderId, int contentType, char[] name, int encoding, int openMode);
    public abstract int _write(long handle, char[] text);
    public abstract int _write(long handle, byte[] bytes);
    public abstract int _seek(long handle, long offset, int origin);
    public abstract long _tell(long handle);
    public abstract int _logStats(long handle, int[] isIndices, int contentType,
                                  String[] boolKeys, boolean[] bools, String[] intKeys, int[] ints,
                                  String[] floatKeys, double[] floats, String[] stringKeys, String[] strings,
                                  String[] boolArrayKeys, boolean[][] boolArrays, String[] intArrayKeys, int[][] intArrays,
                                  String[] floatArrayKeys, double[][] floatArrays,
                                  String[] stringArrayKeys, String[][] stringArrays);
    public abstract int _close(long handle, int[] isIndices);
    public abstract int _openSRLError(char[] name);
    public abstract int _openSRLPrint(char[] name);
    public abstract int _openSRLReport(char[] name);
    public abstract int _closeSRLError();
    public abstract int _closeSRLPrint();
    public abstract int _closeSRLReport();
    public abstract int _addModel(int isIndex, long renderHandle, long intersectorHandle, float[] bounds);
    public abstract int _addReadAttributes(int isIndex, char[] text, int[] data);
}
