package qntest;

import static qntest.Checks.check;
import static qntest.Checks.checkEquals;

import com.velk.gnr.clients.qn.QNClient;
import java.util.Arrays;
import java.util.List;

/** The bridge in a real VM; the first argument names the case. */
public final class QnJvmTest {
    private QnJvmTest() {}

    private static List<String> records() {
        return Arrays.asList(Natives.takeRecords());
    }

    private static final String INIT = "Java_com_velk_gnr_clients_qn_QNClient__1init";
    private static final String FRAME = "Java_qntest_Natives_frame";

    /** _init with the plug-in folder, a second _init, the version, _exit, _init after _exit. */
    private static void lifecycle(String pluginFolder) {
        checkEquals(0, QNClient._init(new char[][] {pluginFolder.toCharArray()}, 1000), "first _init");
        checkEquals(35, QNClient._init(new char[][] {pluginFolder.toCharArray()}, 1000), "second _init");
        checkEquals(Natives.versionFields(), QNClient._getGNRVersion(), "version text");
        QNClient._exit();
        checkEquals(35, QNClient._init(new char[0][], 1000), "_init after _exit");
        QNClient._exit();
    }

    private static void emptyInit() {
        checkEquals(0, QNClient._init(new char[0][], 1000), "_init without plug-in paths");
        QNClient._exit();
    }

    /** _init(null) is refused and leaves the runtime unstarted: a later _init with plug-ins starts it. */
    private static void nullInit(String pluginFolder) {
        checkEquals(1, QNClient._init(null, 1000), "_init(null)");
        checkEquals(List.of("4|Fatal error in " + INIT + ". [the plug-in path array is null]"), records(),
                    "_init(null) is logged");
        checkEquals(0, QNClient._init(new char[][] {pluginFolder.toCharArray()}, 1000), "_init after _init(null)");
        checkEquals(35, QNClient._init(new char[][] {pluginFolder.toCharArray()}, 1000), "then a second _init");
        QNClient._exit();
    }

    private static void exitFirst() {
        QNClient._exit(); // no handle: nothing happens
        checkEquals(0, QNClient._init(new char[0][], 1000), "_init after an _exit without a handle");
        QNClient._exit();
    }

    private static int frame(String kind, long handle, int what) {
        return Natives.frame(kind, handle, what);
    }

    private static void expectPendingOutOfMemory(String kind, long handle) {
        try {
            frame(kind, handle, 2);
            throw new AssertionError(kind + ": no exception pending");
        } catch (org.tarnwick.util.NativeOutOfMemoryException e) {
            checkEquals("QNClient out of memory.", e.getMessage(), kind + ": message");
        }
        checkEquals(List.of(), records(), kind + ": bad_alloc is not logged");
    }

    private static void frames() {
        checkEquals(7, frame("A", 0, 3), "A without a failure");
        checkEquals(-1, frame("A", 0, 0), "A with runtime_error");
        checkEquals(List.of("4|Fatal error in " + FRAME + ". [broken on purpose]"), records(), "A runtime_error");
        checkEquals(-1, frame("A", 0, 1), "A with int");
        checkEquals(List.of("4|Fatal error in " + FRAME + "."), records(), "A int");
        checkEquals(-1, frame("A", 0, 2), "A with bad_alloc");
        checkEquals(List.of("4|Fatal error in " + FRAME + ". [std::bad_alloc]"), records(), "A bad_alloc only logs");
        checkEquals(-1, frame("B", 0, 0), "B with runtime_error");
        checkEquals(List.of("4|Fatal error in " + FRAME + ". [broken on purpose]"), records(), "B runtime_error");
        expectPendingOutOfMemory("B", 0);
        expectPendingOutOfMemory("HB", 5);

        int before = Natives.bodies();
        checkEquals(-1, frame("HA", 0, 3), "HA with 0");
        checkEquals(-1, frame("HB", 0, 2), "HB with 0");
        checkEquals(before, Natives.bodies(), "a 0 handle runs no body");
        checkEquals(List.of("4|Error in " + FRAME + " : 0-handle.", "4|Error in " + FRAME + " : 0-handle."), records(),
                "0-handle");
        checkEquals(7, frame("HA", 9, 3), "HA with a handle");
        // The seam fails a named native before its body, in the frame's own handling.
        before = Natives.bodies();
        Natives.failInside(FRAME, 0);
        checkEquals(-1, frame("A", 0, 3), "A failed by the seam");
        checkEquals(List.of("4|Fatal error in " + FRAME + ". [broken on purpose]"), records(), "seam runtime_error");
        Natives.failInside(FRAME, 2);
        expectPendingOutOfMemory("B", 0);
        checkEquals(-1, frame("HA", 0, 3), "the handle guard comes before the seam");
        checkEquals(List.of("4|Error in " + FRAME + " : 0-handle."), records(), "0-handle before the seam");
        Natives.failInside(null, 0);
        checkEquals(before, Natives.bodies(), "no body ran under the seam");
        checkEquals(7, frame("A", 0, 3), "no seam after it is stopped");
        checkEquals(-1, frame("T", 0, 0), "toolbox frame");
        checkEquals(List.of("4|Fatal error in toolboxMethod. [broken on purpose]"), records(), "toolbox frame names the method");
    }

    private static void text() {
        String[][] cases = {
            {"empty", ""}, {"embedded NUL", "a\0b"}, {"BMP", "Gr\u00FC\u00DFe \u20AC"}, {"emoji", "\uD83D\uDE00"},
            {"lone high", "\uD83Dx"}, {"lone low", "\uDE00"},
        };
        for (String[] c : cases) {
            char[] units = c[1].toCharArray();
            String expected = c[0].equals("embedded NUL") ? "a" : c[1];
            checkEquals(expected, new String(Natives.roundTrip(units)), c[0]);
        }
        checkEquals(3, Natives.wideLength("a\0b".toCharArray()), "embedded NUL kept one way");
        checkEquals(1, Natives.wideLength("\uD83D\uDE00".toCharArray()), "emoji is one wchar_t");
        checkEquals(1, Natives.wideLength("\uDE00".toCharArray()), "a lone surrogate stays one unit");
    }

    private static void classTable() {
        checkEquals("0,1,2,null,id,clear,once,global,frame", Natives.classTable(), "class table");
        String printed = records().toString();
        checkEquals("[]", printed, "nothing logged");
    }

    private static void attach(boolean keep) {
        checkEquals("attached,found", Natives.attachFromNativeThread(keep), "qnjni::env on a native thread");
    }

    private static void preferences() {
        String keys = QNClient._getPrefKeys();
        checkEquals(558, keys.length(), "key text length");
        check(keys.startsWith("3dview.show_trimplanes_normals;disable_gl_mipmaps;"), "keys start");
        check(keys.endsWith("comp_vertices_size;pivot_line_width;pivot_size;scope_line_width;touches_maxdist;"
                + "trimplanescomputesize;trimplanessize;"), "keys end: " + keys);
        check(QNClient._hasLongPref("texmaxwidth"), "texmaxwidth is long");
        check(!QNClient._hasDoublePref("texmaxwidth"), "texmaxwidth is not double");
        check(!QNClient._hasStringPref("texmaxwidth"), "no string preferences");
        check(QNClient._getStringPref("texmaxwidth") == null, "string getter");
        QNClient._setStringPref("a", "b");
        check(QNClient._getBooleanPref("generate_trimplanes"), "boolean default");
        checkEquals(32768L, QNClient._getLongPref("max_vbo_size"), "long default");
        checkEquals(2.0, QNClient._getDoublePref("pivot_line_width"), "double default");
        checkEquals(List.of(), records(), "nothing logged so far");

        checkEquals(0L, QNClient._getLongPref("nosuch"), "unknown long");
        checkEquals(0.0, QNClient._getDoublePref("texmaxwidth"), "long asked as double");
        check(!QNClient._getBooleanPref("nosuch"), "unknown boolean");
        QNClient._setLongPref("nosuch", 5);
        QNClient._setDoublePref("nosuch", 0.05);
        QNClient._setBooleanPref("nosuch", true);
        check(!QNClient._hasLongPref("nosuch"), "no entry created");
        String p = "4|Fatal error in Java_com_velk_gnr_clients_qn_QNClient__1";
        checkEquals(List.of(p + "getLongPref. [getValue(nosuch) : invalid name]",
                p + "getDoublePref. [getValue(texmaxwidth) : invalid name]",
                p + "getBooleanPref. [getValue(nosuch) : invalid name]",
                p + "setLongPref. [setValue(nosuch, 5) : invalid name]",
                p + "setDoublePref. [setValue(nosuch, 0.05) : invalid name]",
                p + "setBooleanPref. [setValue(nosuch, 1) : invalid name]"), records(), "unknown names");

        QNClient._setDoublePref("touches_maxdist", 0.5);
        checkEquals(0.5, QNClient._getDoublePref("touches_maxdist"), "set and read back");
        QNClient._setLongPref("texmaxwidth", 4096);
        checkEquals(4096L, QNClient._getLongPref("texmaxwidth"), "long set and read back");
        QNClient._setBooleanPref("print_lot_names", true);
        check(QNClient._getBooleanPref("print_lot_names"), "boolean set and read back");
        check(!Natives.setBooleanByte("print_lot_names", (byte) 2), "a boolean byte of 2 stores false");
        check(Natives.setBooleanByte("print_lot_names", (byte) 1), "the byte 1 stores true");
    }

    public static void main(String[] args) throws Exception {
        if (args[0].equals("classloader")) {
            // The libraries load in the child loader only.
            CallbackTests.classLoader();
            System.out.println("passed " + args[0]);
            return;
        }
        Natives.installRecorder();
        switch (args[0]) {
            case "lifecycle": lifecycle(args[1]); break;
            case "emptyinit": emptyInit(); break;
            case "nullinit": nullInit(args[1]); break;
            case "exitfirst": exitFirst(); break;
            case "frames": frames(); break;
            case "text": text(); break;
            case "classtable": classTable(); break;
            case "attach_alive": attach(true); break;
            case "attach_ended": attach(false); break;
            case "preferences": preferences(); break;
            case "slots": CallbackTests.slots(); break;
            case "stores": CallbackTests.stores(); break;
            case "stats": CallbackTests.stats(); break;
            case "lifetimes": CallbackTests.lifetimes(); break;
            case "million": CallbackTests.million(); break;
            case "generation": CallbackTests.generation(args[1], args[2]); break;
            case "caches": ServiceTests.caches(); break;
            case "loghandler": ServiceTests.logHandler(); break;
            case "generate": GenerateTests.generate(args[1], args[2]); break;
            case "resolvemaps": ServiceTests.resolveMaps(args[1], args[2]); break;
            case "information": QueryTests.information(args[1], args[2], args[3], args[4]); break;
            case "textures": QueryTests.textures(args[1]); break;
            case "toolbox": QueryTests.toolbox(); break;
            case "occlusion": QueryTests.occlusion(args[1], args[2]); break;
            case "draw": RenderTests.draw(args[1], args[2]); break;
            case "drawstress": RenderTests.stress(args[1], args[2]); break;
            default: throw new AssertionError("unknown case " + args[0]);
        }
        System.out.println("passed " + args[0]);
    }
}
