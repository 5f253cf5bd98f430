package com.halvorn.driver.spacenavigator;

/**
 * The driver's natives, declared as the application declares them, bound to the test build of
 * the driver (the same code with the device-roots seam defined).
 */
public final class SpaceNavigatorDriver {
    static {
        System.loadLibrary("com_halvorn_driver_spacenavigator_test");
    }

    private SpaceNavigatorDriver() {}

    public static native boolean init(long window, long[] handles, long[] ids);

    public static native void getDeviceEvent(int[] event);

    public static native void terminate();
}
