package qntest;

/** Test natives that drive the bridge's cache and log handler as the runtime's threads do. */
final class ServiceNatives {
    static {
        System.loadLibrary("com_velk_gnr_clients_qn_test");
    }

    private ServiceNatives() {}

    /** Persistent and transient blobs through the cache from `threads` native threads: "ok" or what failed. */
    static native String roundTrip(long cache, int threads);

    /** The answers of a failing cache and of an insert without a buffer. */
    static native String failures(long cache);

    /** Native threads that log warnings in a loop until stopLogging. */
    static native void startLogging(int threads);

    static native void stopLogging();
}
