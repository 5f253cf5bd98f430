package qntest;

import com.velk.gnr.clients.qn.AbstractCallbacks;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.atomic.AtomicLong;

/**
 * Callbacks that record every call as "method|argument|..." and answer with scripted values. The
 * runtime calls them from several threads at once without a lock: the records are kept in a
 * concurrent queue, and nothing else is shared.
 *   _srlPrint of "throw" throws; of "count" is counted only.
 *   _open answers its name as a number, _tell its handle less 100, _logStats 9.
 */
class RecordingCallbacks extends AbstractCallbacks {
    final ConcurrentLinkedQueue<String> records = new ConcurrentLinkedQueue<>();
    final AtomicLong counted = new AtomicLong();

    private int rec(Object... parts) {
        StringBuilder b = new StringBuilder();
        for (Object part : parts) {
            if (b.length() > 0) {
                b.append('|');
            }
            if (part instanceof char[]) {
                b.append(new String((char[]) part));
            } else if (part instanceof Object[]) {
                b.append(Arrays.deepToString((Object[]) part));
            } else if (part instanceof boolean[]) {
                b.append(Arrays.toString((boolean[]) part));
            } else if (part instanceof int[]) {
                b.append(Arrays.toString((int[]) part));
            } else if (part instanceof double[]) {
                b.append(Arrays.toString((double[]) part));
            } else if (part instanceof float[]) {
                b.append(Arrays.toString((float[]) part));
            } else if (part instanceof byte[]) {
                b.append(Arrays.toString((byte[]) part));
            } else {
                b.append(part);
            }
        }
        records.add(b.toString());
        return 0;
    }

    List<String> take() {
        List<String> out = new ArrayList<>();
        for (String r; (r = records.poll()) != null;) {
            out.add(r);
        }
        return out;
    }

    @Override public int _assetError(int i, int level, char[] key, char[] uri, char[] message) { return rec("assetError", i, level, key, uri, message); }
    @Override public int _srlError(int i, int shape, int level, int method, int pc, char[] message) { return rec("srlError", i, shape, level, method, pc, message); }
    @Override public int _generateError(int i, int status, char[] message) { return rec("generateError", i, status, message); }
    @Override public int _srlPrint(int i, int shape, char[] text) {
        String t = new String(text);
        if (t.equals("count")) {
            counted.incrementAndGet();
            return 0;
        }
        if (t.equals("throw")) {
            throw new IllegalStateException("thrown on purpose");
        }
        return rec("srlPrint", i, shape, text);
    }
    @Override public int _srlReportBool(int i, int shape, char[] key, boolean value) { return rec("srlReportBool", i, shape, key, value); }
    @Override public int _srlReportFloat(int i, int shape, char[] key, double value) { return rec("srlReportFloat", i, shape, key, value); }
    @Override public int _srlReportString(int i, int shape, char[] key, char[] value) { return rec("srlReportString", i, shape, key, value); }
    @Override public int _evalBool(int i, int shape, char[] key, boolean value) { return rec("evalBool", i, shape, key, value); }
    @Override public int _evalFloat(int i, int shape, char[] key, double value) { return rec("evalFloat", i, shape, key, value); }
    @Override public int _evalString(int i, int shape, char[] key, char[] value) { return rec("evalString", i, shape, key, value); }
    @Override public int _evalBoolArray(int i, int shape, char[] key, boolean[] values, int rows) { return rec("evalBoolArray", i, shape, key, values, rows); }
    @Override public int _evalFloatArray(int i, int shape, char[] key, double[] values, int rows) { return rec("evalFloatArray", i, shape, key, values, rows); }
    @Override public int _evalStringArray(int i, int shape, char[] key, String[] values, int rows) { return rec("evalStringArray", i, shape, key, values, rows); }
    @Override public double _srlGetCoord(int i, int selector, double x, double y, double z) {
        rec("srlGetCoord", i, selector, x, y, z);
        return x + y + z + selector;
    }
    @Override public int _progress(float fraction) { return rec("progress", fraction); }
    @Override public boolean _canSeek() {
        rec("canSeek");
        return true;
    }
    @Override public long _open(char[] encoder, int type, char[] name, int encoding, int mode) {
        rec("open", encoder, type, name, encoding, mode);
        return Long.parseLong(new String(name));
    }
    @Override public int _write(long handle, char[] text) { return rec("writeText", handle, text); }
    @Override public int _write(long handle, byte[] bytes) { return rec("writeBytes", handle, bytes); }
    @Override public int _seek(long handle, long offset, int origin) { return rec("seek", handle, offset, origin); }
    @Override public long _tell(long handle) {
        rec("tell", handle);
        return handle - 100;
    }
    @Override public int _logStats(long handle, int[] indices, int type, String[] boolKeys, boolean[] bools,
                                   String[] intKeys, int[] ints, String[] floatKeys, double[] floats,
                                   String[] stringKeys, String[] strings, String[] boolArrayKeys,
                                   boolean[][] boolArrays, String[] intArrayKeys, int[][] intArrays,
                                   String[] floatArrayKeys, double[][] floatArrays, String[] stringArrayKeys,
                                   String[][] stringArrays) {
        rec("logStats", handle, indices, type, boolKeys, bools, intKeys, ints, floatKeys, floats, stringKeys, strings,
            boolArrayKeys, boolArrays, intArrayKeys, intArrays, floatArrayKeys, floatArrays, stringArrayKeys,
            stringArrays);
        return 9;
    }
    @Override public int _close(long handle, int[] indices) { return rec("close", handle, indices); }
    @Override public int _openSRLError(char[] name) { return rec("openSRLError", name); }
    @Override public int _openSRLPrint(char[] name) { return rec("openSRLPrint", name); }
    @Override public int _openSRLReport(char[] name) { return rec("openSRLReport", name); }
    @Override public int _closeSRLError() { return rec("closeSRLError"); }
    @Override public int _closeSRLPrint() { return rec("closeSRLPrint"); }
    @Override public int _closeSRLReport() { return rec("closeSRLReport"); }
    @Override public int _addModel(int i, long render, long intersector, float[] bounds) { return rec("addModel", i, render, intersector, bounds); }
    @Override public int _addReadAttributes(int i, char[] text, int[] data) { return rec("addReadAttributes", i, text, data); }
}
