package hidtest;

/** Fake hidraw trees for the driver, through the test build of the driver. */
final class FakeHid {
    static final int MULTI_AXIS = 0;
    static final int KEYBOARD = 1;
    static final int MOUSE = 2;

    static {
        System.loadLibrary("com_halvorn_driver_spacenavigator_test");
    }

    private FakeHid() {}

    /** Adds hidraw{number} of that kind under root, with a FIFO as its node when {@code node}. */
    static native void addDevice(String root, int number, int kind, int vendor, int product, boolean node);

    /** The driver enumerates the fake tree under root from now on. */
    static native void useRoot(String root);

    /** Writes one report into hidraw{number}'s FIFO; false when the driver does not have it open. */
    static native boolean writeReport(String root, int number, byte[] report);

    /** A descriptor number open in this process (not a device of the driver). */
    static native int openDescriptor();
}
