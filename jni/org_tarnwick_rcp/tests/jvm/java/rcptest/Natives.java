package rcptest;

/** Logging on request, through the test library liborg_tarnwick_rcp_test_natives.so. */
final class Natives {
    static {
        System.loadLibrary("org_tarnwick_rcp");
        System.loadLibrary("org_tarnwick_rcp_test_natives");
    }

    private Natives() {}

    /** dummy_function() of liborg_tarnwick_util.so and of liborg_tarnwick_rcp.so, "|" between. */
    static native String buildTags();

    /** THERCPLogger::mLog.warning(flag, "%s", message). */
    static native void warnThroughLibraryLog(String message, boolean flag);

    /** A fresh Log named {@code name} logs the raw bytes as its first record at that severity. */
    static native void logAs(String name, int severity, byte[] message, boolean flag);

    /** Log::consoleOut("out", "%d:%s:%d", 1, text, 2) with a text of {@code length} characters 'x'. */
    static native void consoleOut(int length);

    /** Log::consoleErr("err", "%s", text) with a text of {@code length} characters 'y'. */
    static native void consoleErr(int length);

    /**
     * {@code threads} native threads log {@code records} records each through a Log named
     * "thread-N", as "N:I"; thread 0 logs {@code special} as its record 5. Returns after all ended.
     */
    static native void logFromNativeThreads(int threads, int records, String special);
}
