package org.tarnwick.util;

/** The natives of liborg_tarnwick_rcp.so, declared as the application declares them. */
public final class SystemInfo {
    static {
        System.loadLibrary("org_tarnwick_rcp");
    }

    private SystemInfo() {}

    public static native void setSysColors(int[] elements, int[] colours);

    public static native void getCPUInfo(int[] info, int leaf);

    public static native long getFreeGPUMemory();

    public static native long getTotalGPUMemory();

    public static native long getFreePhysicalMemory();
}
