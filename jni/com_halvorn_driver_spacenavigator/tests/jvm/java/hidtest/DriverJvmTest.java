package hidtest;

import com.halvorn.driver.spacenavigator.SpaceNavigatorDriver;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.Comparator;
import java.util.List;
import java.util.stream.Stream;
import org.tarnwick.rcp.Log;

/** The driver in a real VM over fake hidraw trees; the argument names the case. */
public final class DriverJvmTest {
    private DriverJvmTest() {}

    private static void check(boolean condition, String what) {
        if (!condition) {
            throw new AssertionError(what);
        }
    }

    private static void checkEquals(Object expected, Object actual, String what) {
        if (!expected.equals(actual)) {
            throw new AssertionError(what + ": expected <" + expected + "> but was <" + actual + ">");
        }
    }

    private static long id(long vendor, long product) {
        return (vendor << 32) | product;
    }

    private static final int SENTINEL = 77;

    /** An event array holding the device handle in 0 and 1 and sentinels elsewhere, flags 0. */
    private static int[] event(long handle) {
        int[] e = new int[16];
        Arrays.fill(e, SENTINEL);
        e[0] = (int) handle;
        e[1] = (int) (handle >>> 32);
        e[15] = 0;
        return e;
    }

    private static int[] expected(int[] changes) {
        int[] e = new int[16];
        Arrays.fill(e, SENTINEL);
        e[0] = 0;
        e[1] = 0;
        e[15] = 0;
        for (int i = 0; i < changes.length; i += 2) {
            e[changes[i]] = changes[i + 1];
        }
        return e;
    }

    private static void checkEvent(int[] expected, int[] actual, String what) {
        if (!Arrays.equals(expected, actual)) {
            throw new AssertionError(what + ": expected " + Arrays.toString(expected) + " but was "
                    + Arrays.toString(actual));
        }
    }

    private static byte[] bytes(int... values) {
        byte[] b = new byte[values.length];
        for (int i = 0; i < values.length; ++i) {
            b[i] = (byte) values[i];
        }
        return b;
    }

    /** Only the multi-axis controller of a tree with a keyboard and a mouse. */
    private static void enumeration(String root) {
        FakeHid.addDevice(root, 0, FakeHid.KEYBOARD, 0x0001, 0x0002, true);
        FakeHid.addDevice(root, 1, FakeHid.MULTI_AXIS, 0x1234, 0xC0DE, true);
        FakeHid.addDevice(root, 2, FakeHid.MOUSE, 0x0003, 0x0004, true);
        FakeHid.useRoot(root);
        long[] handles = new long[8];
        long[] ids = new long[8];
        check(SpaceNavigatorDriver.init(0, handles, ids), "init finds a device");
        checkEquals(1L, handles[0], "handle count");
        checkEquals(1L, ids[0], "id count");
        checkEquals(id(0x1234, 0xC0DE), ids[1], "(vendor << 32) | product, product above 0x7FFF");
        check((int) handles[1] < 0, "the handle's low half has its top bit set");
        check((handles[1] >>> 32) != 0, "the handle is no descriptor number");
        for (int i = 2; i < 8; ++i) {
            check(handles[i] == 0 && ids[i] == 0, "nothing written at " + i);
        }
        SpaceNavigatorDriver.terminate();
    }

    /** Two controllers at 1 and 2; a second init appends after them. */
    private static void two(String root) {
        FakeHid.addDevice(root, 3, FakeHid.MULTI_AXIS, 0x1234, 0x0001, true);
        FakeHid.addDevice(root, 4, FakeHid.KEYBOARD, 0x1234, 0x0002, true);
        FakeHid.addDevice(root, 10, FakeHid.MULTI_AXIS, 0x5678, 0x8000, true);
        FakeHid.useRoot(root);
        long[] handles = new long[8];
        long[] ids = new long[8];
        check(SpaceNavigatorDriver.init(0, handles, ids), "init");
        checkEquals(2L, handles[0], "handle count");
        checkEquals(2L, ids[0], "id count");
        checkEquals(id(0x1234, 0x0001), ids[1], "first device");
        checkEquals(id(0x5678, 0x8000), ids[2], "second device (hidraw10 after hidraw3)");
        check(handles[1] != handles[2], "distinct handles");
        check(SpaceNavigatorDriver.init(0, handles, ids), "second init");
        checkEquals(4L, handles[0], "handle count after the second init");
        checkEquals(4L, ids[0], "id count after the second init");
        checkEquals(ids[1], ids[3], "appended first device");
        checkEquals(ids[2], ids[4], "appended second device");
        checkEquals(handles[1], handles[3], "an open device keeps its handle");
        checkEquals(handles[2], handles[4], "an open device keeps its handle");
    }

    /** Reports come back decoded, one per call; other ids are refused. */
    private static void events(String root) {
        FakeHid.addDevice(root, 0, FakeHid.MULTI_AXIS, 0x1234, 0xC0DE, true);
        FakeHid.useRoot(root);
        long[] handles = new long[2];
        long[] ids = new long[2];
        check(SpaceNavigatorDriver.init(0, handles, ids), "init");
        long handle = handles[1];
        check((int) handle < 0, "a handle whose low half has its top bit set");

        int[] e = event(handle);
        SpaceNavigatorDriver.getDeviceEvent(e);
        checkEvent(expected(new int[] {}), e, "nothing pending");

        check(FakeHid.writeReport(root, 0, bytes(1, 3, 0, 0xFB, 0xFF, 200, 0)), "write");
        e = event(handle);
        SpaceNavigatorDriver.getDeviceEvent(e);
        checkEvent(expected(new int[] {1, -5, 2, 200, 15, 2}), e, "translation");
        e = event(handle);
        SpaceNavigatorDriver.getDeviceEvent(e);
        checkEvent(expected(new int[] {}), e, "one report per call");

        check(FakeHid.writeReport(root, 0, bytes(1, 10, 0, 20, 0, 30, 0, 40, 0, 50, 0, 60, 0)), "write");
        e = event(handle);
        SpaceNavigatorDriver.getDeviceEvent(e);
        checkEvent(expected(new int[] {0, 10, 1, 20, 2, 30, 3, 40, 4, 50, 5, 60, 15, 3}), e, "full motion");

        check(FakeHid.writeReport(root, 0, bytes(2, 0xFB, 0xFF, 4, 0, 5, 0)), "write");
        e = event(handle);
        e[15] = 4;
        SpaceNavigatorDriver.getDeviceEvent(e);
        checkEvent(expected(new int[] {3, -5, 4, 0, 5, 5, 15, 5}), e, "rotation, earlier flag kept");

        check(FakeHid.writeReport(root, 0, bytes(3, 0x00, 0x01)), "write");
        e = event(handle);
        SpaceNavigatorDriver.getDeviceEvent(e);
        checkEvent(expected(new int[] {6, 131584, 15, 4}), e, "buttons");

        // Refused ids leave the pending report to its device.
        check(FakeHid.writeReport(root, 0, bytes(1, 9, 0, 9, 0, 9, 0)), "write");
        for (long refused : new long[] {handle + 1, handle & 0xFFFFFFFFL, FakeHid.openDescriptor(), 0}) {
            e = event(refused);
            SpaceNavigatorDriver.getDeviceEvent(e);
            checkEvent(expected(new int[] {}), e, "refused id " + Long.toHexString(refused));
        }
        e = event(handle);
        SpaceNavigatorDriver.getDeviceEvent(e);
        checkEvent(expected(new int[] {0, 9, 1, 9, 2, 9, 15, 2}), e, "the report after the refused ids");
    }

    /** A device unplugged and another plugged in at its node: a new handle, the old one refused. */
    private static void replug(String root) throws IOException {
        FakeHid.addDevice(root, 0, FakeHid.MULTI_AXIS, 0x1234, 0x0001, true);
        FakeHid.useRoot(root);
        long[] handles = new long[4];
        long[] ids = new long[4];
        check(SpaceNavigatorDriver.init(0, handles, ids), "init");
        long old = handles[1];

        Files.delete(Path.of(root, "dev", "hidraw0"));
        FakeHid.addDevice(root, 0, FakeHid.MULTI_AXIS, 0x1234, 0x0002, true);
        check(SpaceNavigatorDriver.init(0, handles, ids), "init after the replug");
        checkEquals(2L, handles[0], "count");
        checkEquals(id(0x1234, 0x0002), ids[2], "the new device");
        check(handles[2] != old, "the new device has a handle of its own");

        check(FakeHid.writeReport(root, 0, bytes(1, 9, 0, 9, 0, 9, 0)), "write");
        int[] e = event(old);
        SpaceNavigatorDriver.getDeviceEvent(e);
        checkEvent(expected(new int[] {}), e, "the old handle is refused");
        e = event(handles[2]);
        SpaceNavigatorDriver.getDeviceEvent(e);
        checkEvent(expected(new int[] {0, 9, 1, 9, 2, 9, 15, 2}), e, "the new handle reads the new device");
    }

    /** No device list, and no qualifying device. */
    private static void missing(String root) {
        FakeHid.useRoot(root + "/nothing here");
        long[] handles = {0, 5, 6};
        long[] ids = {0, 7, 8};
        check(!SpaceNavigatorDriver.init(0, handles, ids), "no device list: false");
        check(Arrays.equals(new long[] {0, 5, 6}, handles) && Arrays.equals(new long[] {0, 7, 8}, ids),
                "no device list: arrays unchanged");

        FakeHid.addDevice(root, 0, FakeHid.KEYBOARD, 1, 2, true);
        FakeHid.addDevice(root, 1, FakeHid.MOUSE, 1, 3, true);
        FakeHid.useRoot(root);
        check(!SpaceNavigatorDriver.init(0, handles, ids), "no qualifying device: false");
        check(handles[0] == 0 && ids[0] == 0, "no qualifying device: counts stay 0");
    }

    /** A node that cannot be opened is skipped with a warning; enumeration goes on. */
    private static void unopenable(String root) {
        System.loadLibrary("org_tarnwick_rcp");
        FakeHid.addDevice(root, 0, FakeHid.MULTI_AXIS, 0x1111, 0x0001, false);
        FakeHid.addDevice(root, 1, FakeHid.MULTI_AXIS, 0x2222, 0x0002, true);
        FakeHid.useRoot(root);
        long[] handles = new long[4];
        long[] ids = new long[4];
        check(SpaceNavigatorDriver.init(0, handles, ids), "init with one device opened");
        checkEquals(1L, handles[0], "count");
        checkEquals(id(0x2222, 0x0002), ids[1], "the device that opened");
        List<Log.Entry> records = Log.take();
        checkEquals(1, records.size(), "warnings");
        checkEquals(2, records.get(0).severity, "severity");
        checkEquals("com.halvorn.driver.spacenavigator", records.get(0).id, "logger");
        check(records.get(0).text.contains("/hidraw0"), "the warning names the node: " + records.get(0).text);

        String only = root + "/only-unopenable";
        FakeHid.addDevice(only, 0, FakeHid.MULTI_AXIS, 0x1111, 0x0001, false);
        FakeHid.useRoot(only);
        long[] none = new long[4];
        check(!SpaceNavigatorDriver.init(0, none, new long[4]), "nothing opened: false");
        checkEquals(0L, none[0], "nothing opened: count 0");
    }

    private static void removeTree(Path root) throws IOException {
        try (Stream<Path> paths = Files.walk(root)) {
            paths.sorted(Comparator.reverseOrder()).forEach(p -> p.toFile().delete());
        }
    }

    public static void main(String[] args) throws Exception {
        Path root = Files.createTempDirectory("fake-hidraw");
        try {
            switch (args.length > 0 ? args[0] : "") {
                case "enumeration":
                    enumeration(root.toString());
                    break;
                case "two":
                    two(root.toString());
                    break;
                case "events":
                    events(root.toString());
                    break;
                case "replug":
                    replug(root.toString());
                    break;
                case "missing":
                    missing(root.toString());
                    break;
                case "unopenable":
                    unopenable(root.toString());
                    break;
                default:
                    throw new AssertionError("unknown case " + Arrays.toString(args));
            }
        } finally {
            removeTree(root);
        }
        System.out.println(args[0] + ": passed");
    }
}
