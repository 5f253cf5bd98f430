package qntest;

import static qntest.Checks.check;
import static qntest.Checks.checkEquals;

import com.velk.gnr.clients.qn.ImmutableShapeTree;
import com.velk.gnr.clients.qn.MeshWrapper;
import com.velk.gnr.clients.qn.NativeRender;
import com.velk.gnr.clients.qn.QNClient;
import java.lang.ref.WeakReference;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;

/** The callbacks object and the result natives in a real VM. */
final class CallbackTests {
    private CallbackTests() {}

    private static final String BIG = "-2147483643"; // 2^31 + 5, its low 32 bits
    private static final String EMPTY16 = String.join("", Collections.nCopies(16, "|[]"));

    /** What Java receives from one thread of CallbackNatives.slots. */
    private static List<String> slotRecords(int t) {
        return List.of(
            "generateError|" + BIG + "|3|generate",
            "assetError|1|1|key|uri|asset",
            "srlError|2|" + t + "|2|7|9|rule",
            "srlPrint|3|" + t + "|after",
            "srlReportBool|4|" + t + "|rb|true",
            "srlReportFloat|4|" + t + "|rf|1.5",
            "srlReportString|4|" + t + "|rs|v",
            "evalBool|4|" + t + "|eb|false",
            "evalFloat|4|" + t + "|ef|-2.5",
            "evalString|4|" + t + "|es|w",
            "evalBoolArray|5|" + t + "|none|[]|0",
            "evalBoolArray|5|" + t + "|bools|[true, false]|1",
            "evalFloatArray|5|" + t + "|floats|[1.5, 2.5]|2",
            "evalStringArray|5|" + t + "|texts|[\u00e9, \ud83d\ude00]|1",
            "srlGetCoord|6|1|1.0|2.0|3.0",
            "progress|0.5",
            "canSeek",
            "open|enc|1|5|1|0",
            "open|enc|1|-7|2|1",
            "writeBytes|5|[1, 2, -1]",
            "writeText|5|text\ud83d\ude00",
            "seek|5|-4|2",
            "tell|100",
            "tell|142",
            "logStats|5|[" + BIG + ", 1]|1" + EMPTY16,
            "close|5|[" + BIG + ", 1]",
            "openSRLError|e", "openSRLPrint|p", "openSRLReport|r",
            "closeSRLError", "closeSRLPrint", "closeSRLReport",
            "addModel|7|11|12|[0.0, 1.0, 2.0, 3.0, 4.0, 5.0]",
            "addReadAttributes|8|a\u00e9\ud83d\ude00|[1, 2]");
    }

    // The results of CallbackNatives.slots, in its order, named.
    private static String slotResults(boolean called) {
        String ok = called ? "0" : "1";
        List<String> r = new ArrayList<>();
        r.addAll(Collections.nCopies(3, ok)); // generateError, assetError, srlError
        r.add("1");                           // srlPrint that throws
        r.addAll(Collections.nCopies(11, ok)); // srlPrint after it, reports, evals, the four arrays
        r.add(called ? "7" : "0");             // srlGetCoord: x + y + z + selector
        r.add(called ? "99" : "1");            // its status untouched when Java answered
        r.add("0");                            // progress: continue
        r.add(called ? "1" : "0");             // canSeek
        r.addAll(called ? List.of("5", "0", "0", "7") : List.of("0", "1", "0", "1")); // open 5, open -7
        r.addAll(Collections.nCopies(3, ok));  // write, write, seek
        r.addAll(called ? List.of("0", "0", "42", "0") : List.of("0", "1", "0", "1")); // tell 0, tell 42
        r.add(ok);                             // logStats: 0 whatever Java answers
        r.addAll(Collections.nCopies(9, ok));  // close, the six SRL streams, addModel, addReadAttributes
        return String.join(",", r);
    }

    static void slots() {
        RecordingCallbacks callbacks = new RecordingCallbacks();
        callbacks.picker = 5;
        callbacks.intersector = 6;
        long h = QNClient._createCallback(callbacks);
        check(h != 0, "_createCallback");
        final int threads = 8;
        checkEquals(slotResults(true), CallbackNatives.slots(h, threads), "slot results");
        List<String> expected = new ArrayList<>();
        for (int t = 0; t < threads; ++t) {
            expected.addAll(slotRecords(t));
        }
        List<String> actual = callbacks.take();
        Collections.sort(expected);
        Collections.sort(actual);
        checkEquals(expected, actual, "what Java received");
        // Without a NativeRender the renderer is null; the other two are read as they are.
        checkEquals("[0, 6, 5]", Arrays.toString(CallbackNatives.pointers(h)), "null NativeRender");
        QNClient._destroyCallback(h);

        RecordingCallbacks withRenderer = new RecordingCallbacks();
        withRenderer.renderer = new NativeRender(0x1234);
        withRenderer.picker = 5;
        withRenderer.intersector = 6;
        long h2 = QNClient._createCallback(withRenderer);
        withRenderer.renderer = new NativeRender(0x9999); // read once, at construction
        checkEquals("[4660, 6, 5]", Arrays.toString(CallbackNatives.pointers(h2)), "renderer read at construction");
        QNClient._destroyCallback(h2);
    }

    static void stats() {
        RecordingCallbacks callbacks = new RecordingCallbacks();
        long h = QNClient._createCallback(callbacks);
        checkEquals(0, CallbackNatives.logStats(h, false), "logStats status");
        checkEquals(List.of("logStats|4|[3]|1|[a2_bool, a_bool]|[false, true]|[b_int]|[-3]|[c_float]|[2.5]"
                            + "|[d_str, \ud83d\ude00]|[\u00e9, \ud83d\ude00\u00e9]|[e_bools]|[[true, false]]"
                            + "|[f_empty, f_ints]|[[], [1, 2]]|[g_floats]|[[0.5]]|[h_strs]|[[\ud83d\ude00, x]]"),
                    callbacks.take(), "the sixteen arrays in key order");
        checkEquals(0, CallbackNatives.logStats(h, true), "logStats of an empty map");
        checkEquals(List.of("logStats|4|[3]|1" + EMPTY16), callbacks.take(), "sixteen empty arrays");
        QNClient._destroyCallback(h);
    }

    private static final String MESH_NAME = "M\u00e4sh\ud83d\ude00";
    private static final String TEXTURE = "t\u00ebx\ud83d\ude00.png";

    private static int addPlainMesh(long h, long index, String name) {
        return CallbackNatives.addMesh(h, index, name, new double[] {0.1, 1, 2, 3, 4, 5.25}, new int[] {0, 1, 0}, null,
                                       null, new int[] {3}, new String[] {TEXTURE, null}, null, null, false);
    }

    static void stores() {
        Natives.installRecorder();
        RecordingCallbacks callbacks = new RecordingCallbacks();
        long h = QNClient._createCallback(callbacks);

        // Geometry: startGeometry alone, neither, append in order, a second fetch.
        checkEquals(0, CallbackNatives.startGeometry(h, 1), "startGeometry");
        checkEquals(0, QNClient._getGeometry(h, 1).length, "startGeometry alone");
        check(QNClient._getGeometry(h, 1) == null, "second fetch");
        check(QNClient._getGeometry(h, 2) == null, "neither startGeometry nor addMesh");
        checkEquals(0, addPlainMesh(h, 3, MESH_NAME), "addMesh");
        checkEquals(0, CallbackNatives.addMesh(h, 3, "second", new double[] {1, 2, 3}, new int[] {0, 0, 0},
                                               new double[] {0.5, 0.25, 1, 0}, new int[] {1, 0, 1}, new int[] {3},
                                               null, new int[] {0, 2}, new int[] {0}, false), "addMesh with UVs");
        MeshWrapper[] meshes = QNClient._getGeometry(h, 3);
        checkEquals(2, meshes.length, "meshes");
        MeshWrapper m = meshes[0];
        checkEquals(MESH_NAME, m.name, "mesh name");
        checkEquals(Arrays.toString(new float[] {0.1f, 1, 2, 3, 4, 5.25f}), Arrays.toString(m.vertices), "vertices narrowed");
        checkEquals("[0, 1, 0]", Arrays.toString(m.indices), "indices");
        checkEquals("[-1.0]", Arrays.toString(m.texCoords), "no UVs: texCoords untouched");
        checkEquals("[-1]", Arrays.toString(m.tcIndices), "no UVs: tcIndices untouched");
        checkEquals("[3]", Arrays.toString(m.counts), "counts");
        checkEquals(Arrays.asList(TEXTURE, null), Arrays.asList(m.textures), "texture names, null kept");
        checkEquals("[0, 0]", Arrays.toString(m.texturesStartFaces), "no start faces: zeros");
        checkEquals("[-1]", Arrays.toString(m.holes), "no holes: untouched");
        MeshWrapper s = meshes[1];
        checkEquals("second", s.name, "append order");
        checkEquals("[0.5, 0.25, 1.0, 0.0]", Arrays.toString(s.texCoords), "texCoords");
        checkEquals("[1, 0, 1]", Arrays.toString(s.tcIndices), "tcIndices");
        checkEquals(Arrays.asList(null, null), Arrays.asList(s.textures), "no names");
        checkEquals("[0, 2]", Arrays.toString(s.texturesStartFaces), "start faces");
        checkEquals("[0]", Arrays.toString(s.holes), "holes");

        // A factory that gives short arrays or null: status 1, nothing stored.
        MeshWrapper.shortArrays = true;
        checkEquals(1, addPlainMesh(h, 4, "short"), "short arrays");
        MeshWrapper.shortArrays = false;
        MeshWrapper.failing = true;
        checkEquals(1, addPlainMesh(h, 4, "null"), "null factory");
        MeshWrapper.failing = false;
        check(QNClient._getGeometry(h, 4) == null, "nothing stored after a failed mesh");
        List<String> failures = Arrays.asList(Natives.takeRecords());
        checkEquals(List.of("4|QNCallbacks::addMesh() : Creating MeshWrapper failed!",
                            "4|QNCallbacks::addMesh() : Creating MeshWrapper failed!"), failures, "addMesh failures logged");

        // Shape trees: replaced on delivery, taken out, [null] beyond and below.
        checkEquals(0, CallbackNatives.addShapeTree(h, 2, new int[] {9}, new int[] {}, new int[] {}, new int[] {},
                                                    new int[] {}, new double[] {}, new char[] {}, new byte[] {}), "tree");
        checkEquals(0, CallbackNatives.addShapeTree(h, 2, new int[] {1, 2}, new int[] {3}, new int[] {4, 5},
                                                    new int[] {6}, new int[] {7}, new double[] {0.5},
                                                    "a\ud83d\ude00".toCharArray(), new byte[] {0, 1, 2}), "replacing tree");
        ImmutableShapeTree[] trees = QNClient._getImmutableShapeTree(h, 2);
        checkEquals(1, trees.length, "tree array");
        ImmutableShapeTree t = trees[0];
        checkEquals("[1, 2]|[3]|[4, 5]|[6]|[7]|[0.5]|a\ud83d\ude00|[false, true, true]",
                    Arrays.toString(t.attrDef) + "|" + Arrays.toString(t.offsets) + "|" + Arrays.toString(t.shapeData)
                        + "|" + Arrays.toString(t.indices) + "|" + Arrays.toString(t.stringArrays) + "|"
                        + Arrays.toString(t.doubleAttributes) + "|" + new String(t.stringAttributes) + "|"
                        + Arrays.toString(t.boolAttributes), "tree content");
        for (int index : new int[] {2, 0, 10, -1}) {
            ImmutableShapeTree[] none = QNClient._getImmutableShapeTree(h, index);
            check(none.length == 1 && none[0] == null, "no tree at " + index);
        }

        // Shape attributes.
        String[] keys = {"k\u00e9", "\ud83d\ude00"};
        checkEquals(0, CallbackNatives.addShapeAttributes(h, 5, 7, new String[] {}, new byte[] {}, new String[] {"f"},
                                                          new double[] {1.5}, keys, keys), "attributes");
        checkEquals(0, CallbackNatives.addShapeAttributes(h, 5, 8, new String[] {"b"}, new byte[] {1}, new String[] {},
                                                          new double[] {}, new String[] {}, new String[] {}), "attributes");
        Object[] small = new Object[5];
        QNClient._getShapeAttributes(h, 5, 7, small);
        checkEquals(Arrays.asList(new Object[5]), Arrays.asList(small), "a short target stays unchanged");
        Object[] target = {"x", "x", "x", "x", "x", "x", "kept"};
        QNClient._getShapeAttributes(h, 5, 7, target);
        check(target[0] == null && target[1] == null, "empty boolean keys give null");
        checkEquals("[f]|[1.5]|[k\u00e9, \ud83d\ude00]|[k\u00e9, \ud83d\ude00]|kept",
                    Arrays.toString((String[]) target[2]) + "|" + Arrays.toString((double[]) target[3]) + "|"
                        + Arrays.toString((String[]) target[4]) + "|" + Arrays.toString((String[]) target[5]) + "|"
                        + target[6], "attribute entry");
        Object[] again = new Object[6];
        QNClient._getShapeAttributes(h, 5, 7, again);
        checkEquals(Arrays.asList(new Object[6]), Arrays.asList(again), "taken out");
        // A target that cannot hold the entry's byte[] gets Java's ArrayStoreException; the entry
        // stays for a fetch into a fitting array.
        String[] strings = new String[6];
        Natives.takeRecords();
        try {
            QNClient._getShapeAttributes(h, 5, 8, strings);
            throw new AssertionError("a String[] target: no ArrayStoreException");
        } catch (ArrayStoreException expected) {
            check(expected.getMessage() != null, "ArrayStoreException with a message");
        }
        checkEquals(List.of(), Arrays.asList(Natives.takeRecords()), "a wrong target is not logged");
        QNClient._getShapeAttributes(h, 5, 8, again);
        checkEquals("[b]|[1]", Arrays.toString((String[]) again[0]) + "|" + Arrays.toString((byte[]) again[1]), "boolean entry");

        // Handles: replaced, taken out.
        CallbackNatives.setHandles(h, 6, 77, 88);
        CallbackNatives.setHandles(h, 6, 78, 89);
        checkEquals(78L, QNClient._getShapeRenderHandle(h, 6), "render handle replaced");
        checkEquals(0L, QNClient._getShapeRenderHandle(h, 6), "render handle taken");
        checkEquals(89L, QNClient._getPickerHandle(h, 6), "picker handle replaced");
        checkEquals(0L, QNClient._getPickerHandle(h, 6), "picker handle taken");
        checkEquals(0L, QNClient._getPickerHandle(h, -1), "negative index");
        QNClient._destroyCallback(h);

        // Handle 0.
        check(QNClient._getGeometry(0, 1) == null, "_getGeometry of 0");
        check(QNClient._getImmutableShapeTree(0, 1) == null, "_getImmutableShapeTree of 0");
        QNClient._getShapeAttributes(0, 1, 1, target);
        checkEquals(0L, QNClient._getShapeRenderHandle(0, 1), "_getShapeRenderHandle of 0");
        checkEquals(0L, QNClient._getPickerHandle(0, 1), "_getPickerHandle of 0");
        checkEquals(0L, QNClient._destroyCallback(0), "_destroyCallback of 0");
        List<String> expected = new ArrayList<>();
        for (String name : new String[] {"_1getGeometry", "_1getImmutableShapeTree", "_1getShapeAttributes",
                                         "_1getShapeRenderHandle", "_1getPickerHandle"}) {
            expected.add("4|Error in Java_com_velk_gnr_clients_qn_QNClient_" + name + " : 0-handle.");
        }
        checkEquals(expected, Arrays.asList(Natives.takeRecords()), "0-handle messages");
        checkEquals(0L, QNClient._createCallback(null), "_createCallback of null");
        checkEquals(List.of("4|Fatal error in Java_com_velk_gnr_clients_qn_QNClient__1createCallback. [no Java callbacks object]"),
                    Arrays.asList(Natives.takeRecords()), "_createCallback failure");
        checkEquals(0L, QNClient.getShapeTreeNodeGeometry(1, 2, 3), "getShapeTreeNodeGeometry");
    }

    private static void collect(WeakReference<?> ref) {
        for (int i = 0; i < 100 && ref.get() != null; ++i) {
            System.gc();
            try {
                Thread.sleep(10);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        }
    }

    static void lifetimes() {
        // Unfetched meshes are released with the callbacks object.
        RecordingCallbacks callbacks = new RecordingCallbacks();
        long h = QNClient._createCallback(callbacks);
        MeshWrapper.made.clear();
        for (int i = 0; i < 3; ++i) {
            checkEquals(0, addPlainMesh(h, i, "kept"), "addMesh");
        }
        checkEquals(0, CallbackNatives.addShapeTree(h, 1, new int[] {1}, new int[] {}, new int[] {}, new int[] {},
                                                    new int[] {}, new double[] {}, new char[] {}, new byte[] {}), "tree");
        checkEquals(3, MeshWrapper.made.size(), "meshes made");
        QNClient._destroyCallback(h);
        for (WeakReference<MeshWrapper> ref : MeshWrapper.made) {
            collect(ref);
            check(ref.get() == null, "an unfetched MeshWrapper was released");
        }

        // A collected Java object: no call into Java, status 1 and the neutral values.
        Natives.installRecorder();
        RecordingCallbacks gone = new RecordingCallbacks();
        WeakReference<RecordingCallbacks> goneRef = new WeakReference<>(gone);
        long g = QNClient._createCallback(gone);
        gone = null;
        collect(goneRef);
        check(goneRef.get() == null, "callbacks object collected");
        checkEquals(slotResults(false), CallbackNatives.slots(g, 1), "slots without their Java object");
        List<String> logged = Arrays.asList(Natives.takeRecords());
        check(logged.contains("4|QNCallbacks::generateError() : the Java callbacks object is gone."), "logged: " + logged);
        QNClient._destroyCallback(g);
    }

    static void million() {
        RecordingCallbacks callbacks = new RecordingCallbacks();
        long h = QNClient._createCallback(callbacks);
        final long calls = 1_000_000L;
        checkEquals(calls, CallbackNatives.printMany(h, calls), "calls answered 0");
        checkEquals(calls, callbacks.counted.get(), "calls received");
        QNClient._destroyCallback(h);
    }

    /** Run inside the child loader: its own MeshWrapper class, built from a native thread. */
    public static String childRun() {
        RecordingCallbacks callbacks = new RecordingCallbacks();
        long h = QNClient._createCallback(callbacks);
        int status = CallbackNatives.addMesh(h, 0, "child", new double[] {1, 2, 3}, new int[] {0}, null, null,
                                             new int[] {1}, null, null, null, true);
        MeshWrapper[] meshes = QNClient._getGeometry(h, 0);
        QNClient._destroyCallback(h);
        return status + "," + (meshes == null ? "null" : meshes.length + "," + meshes[0].name + ","
                                   + (meshes[0].getClass().getClassLoader() == CallbackTests.class.getClassLoader()));
    }

    static void classLoader() throws Exception {
        URL classes = CallbackTests.class.getProtectionDomain().getCodeSource().getLocation();
        try (URLClassLoader child = new URLClassLoader(new URL[] {classes}, ClassLoader.getPlatformClassLoader())) {
            Class<?> tests = child.loadClass("qntest.CallbackTests");
            check(tests != CallbackTests.class, "a class of the child loader");
            Method run = tests.getMethod("childRun");
            run.setAccessible(true);
            checkEquals("0,1,child,true", run.invoke(null), "MeshWrapper of the child loader");
        }
    }

    /** A generation through the application codecs, loaded by the runtime, into this callbacks object. */
    static void generation(String pluginFolder, String ruleFile) {
        checkEquals(0, QNClient._init(new char[][] {pluginFolder.toCharArray()}, 1000), "_init");
        RecordingCallbacks callbacks = new RecordingCallbacks();
        long h = QNClient._createCallback(callbacks);
        checkEquals(0, CallbackNatives.generate(h, "file:" + ruleFile), "generate");
        MeshWrapper[] meshes = QNClient._getGeometry(h, 0);
        check(meshes != null && meshes.length > 0, "meshes delivered");
        int faces = 0;
        for (MeshWrapper m : meshes) {
            check(m.vertices.length > 0 && m.counts.length > 0, "mesh content");
            faces += m.counts.length;
        }
        checkEquals(5, faces, "the extruded lot's roof and four walls");
        Object[] target = new Object[6];
        QNClient._getShapeAttributes(h, 0, 1, target);
        check(target[2] != null && Arrays.asList((String[]) target[2]).toString().contains("height"),
              "the root shape's float attributes: " + Arrays.deepToString(target));
        QNClient._destroyCallback(h);
        QNClient._exit();
    }
}
