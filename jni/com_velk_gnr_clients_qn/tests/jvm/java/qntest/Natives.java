package qntest;

/** Test natives over the bridge's own frames and JNI layer (libcom_velk_gnr_clients_qn_test.so). */
final class Natives {
    static {
        System.loadLibrary("com_velk_gnr_clients_qn_test");
    }

    private Natives() {}

    int probeField;

    /** Builds a class table over this class twice: "indices,ids,pending,once,global,frame". */
    static native String classTable();

    /** Installs a recording default logger; call before any bridge record. */
    static native void installRecorder();

    /** The records since the last call, "severity|text" each. */
    static native String[] takeRecords();

    /** A native in frame "A" or "B" (also "HA", "HB" with the handle) that throws: 0 runtime_error, 1 int, 2 bad_alloc, 3 nothing. Returns 7 when the body ran to its end, else the neutral -1. */
    static native int frame(String kind, long handle, int what);

    /**
     * Makes the frame of the native with that exported symbol (in this library's copy of the
     * bridge) throw before its body: 0 runtime_error, 1 int, 2 bad_alloc; null stops it.
     */
    static native void failInside(String symbol, int what);

    /** How often a frame body started. */
    static native int bodies();

    /** char[] to wide and back. */
    static native char[] roundTrip(char[] units);

    /** The wide length of the char[]. */
    static native int wideLength(char[] units);

    /** A native thread calls qnjni::env twice: "attached,found" when the first attached and the second found it attached. With {@code keep} the thread stays alive (parked) after. */
    static native String attachFromNativeThread(boolean keep);

    /** The five version fields in the version text's form. */
    static native String versionFields();

    /** Calls the C function of _setBooleanPref with the raw byte, then _getBooleanPref. */
    static native boolean setBooleanByte(String name, byte value);
}
