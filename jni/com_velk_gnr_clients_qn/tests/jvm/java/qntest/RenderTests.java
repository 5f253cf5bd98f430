package qntest;

import static qntest.Checks.check;
import static qntest.Checks.checkEquals;

import com.velk.gnr.clients.qn.NativeRender;
import com.velk.gnr.clients.qn.QNClient;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.atomic.AtomicReference;
import org.tarnwick.lib3d2.T3DColor;
import org.tarnwick.lib3d2.T3DContext;

/** The renderer natives drawing generated models into a headless GL context (label gl). */
final class RenderTests {
    private RenderTests() {}

    private static final int ENABLED = 0x1, SELECTED = 0x2, SELECTED2 = 0x8;
    private static final int SIZE = 64;
    private static final double[] IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // x, y and z from 0 to 20 map to 0 to 1: the lot lands in the upper right quarter.
    private static final double[] PROJECTION = {0.05, 0, 0, 0, 0, 0.05, 0, 0, 0, 0, 0.05, 0, 0, 0, 0, 1};
    private static final float[] IDENTITY_F = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    /** The viewport's three objects and a callbacks object that hands them to the render encoder. */
    static final class Viewport {
        final long renderer = QNClient._createRenderer();
        final long picker = QNClient._createPicker();
        final long intersector = QNClient._createIntersector();
        final RecordingCallbacks callbacks = new RecordingCallbacks();
        final long handle;

        Viewport() {
            check(renderer != 0 && picker != 0 && intersector != 0, "created");
            callbacks.renderer = new NativeRender(renderer);
            callbacks.picker = picker;
            callbacks.intersector = intersector;
            handle = QNClient._createCallback(callbacks);
        }

        /** The render handles of the models delivered since the last call. */
        List<Long> takeRenderHandles() {
            List<Long> handles = new ArrayList<>();
            for (String r : callbacks.take()) {
                String[] parts = r.split("\\|");
                if (parts[0].equals("addModel")) {
                    handles.add(Long.parseLong(parts[2]));
                }
            }
            return handles;
        }

        void destroy() {
            QNClient._destroyCallback(handle);
            QNClient._destroyRenderer(renderer);
            QNClient._destroyPicker(picker);
            QNClient._destroyIntersector(intersector);
        }
    }

    /** One 10 x 10 lot of the example package's start rule through the render encoder. */
    static GenerateTests.Call lotCall(String examplePackage) {
        char[][] pairs = QNClient._createResolveMap(Path.of(examplePackage).toUri().toString().toCharArray());
        check(pairs != null, "example package");
        GenerateTests.Call call = new GenerateTests.Call();
        call.projectMap(pairs);
        call.shape(new double[] {0, 0, 0, 10, 0, 0, 10, 0, 10, 0, 0, 10}, new int[] {0, 3, 2, 1}, new int[] {4},
                   new int[0], new String[0], new int[0]);
        call.group("/qn/rule/ruleFile", "rules/main.srb", "/qn/rule/startRule", "Default$Lot");
        call.encoders.add(call.main.add("com.velk.gnr.codecs.qn.RenderEncoder"));
        call.floatGroup("origin", 0, 0, 0);
        // The encoder's int options: errorHandling 0 and no edited models.
        call.intKeys = new int[] {call.main.add("errorHandling"), call.main.add("editModels")};
        call.intValues = new int[] {0};
        call.intCounts = new int[] {0, 2, 0};
        call.intRanges = new int[] {0, -1, 1};
        call.group(); // generate options
        return call;
    }

    private static long render(long renderer, long[] handles, int[] bits, int shader, int line, boolean processQueue) {
        T3DContext context = new T3DContext(SIZE, SIZE);
        context.backgroundColor = new T3DColor(0, 0, 1);
        return QNClient._render(renderer, handles, bits, handles.length, context, shader, line, 1, 1, false, false, 1,
                                IDENTITY, PROJECTION, -1, IDENTITY_F, 0, true, true, processQueue);
    }

    private static List<String> records() {
        return Arrays.asList(Natives.takeRecords());
    }

    static void draw(String pluginFolder, String examplePackage) {
        checkEquals(0, QNClient._init(new char[][] {pluginFolder.toCharArray()}, 1000), "_init");
        Natives.installRecorder();
        GLNatives.makeCurrent(SIZE, SIZE);
        int[] programs = GLNatives.programs();
        Viewport v = new Viewport();
        checkEquals(0, lotCall(examplePackage).run(v.handle, 0), "_generate " + records());
        List<Long> handles = v.takeRenderHandles();
        checkEquals(1, handles.size(), "one model delivered");
        long h = handles.get(0);
        check(QNClient._getRenderQueueSize(v.renderer) > 0, "the model is queued");
        QNClient._processRenderQueue(v.renderer);
        checkEquals(0, QNClient._getRenderQueueSize(v.renderer), "the queue is applied");

        GLNatives.clear(0, 0, 1);
        long packed = render(v.renderer, new long[] {h}, new int[] {ENABLED}, programs[0], programs[1], false);
        int enabled = (int) packed;
        check(enabled > 0, "the ENABLED total in the low half: " + packed);
        checkEquals(0, (int) (packed >>> 32), "nothing selected");
        check(GLNatives.pixelsOtherThan(0, 0, 255) > 0, "the model changed pixels");
        // The same handle selected: its total in both halves; SELECTED2 counts as selected.
        for (int bits : new int[] {ENABLED | SELECTED, ENABLED | SELECTED2}) {
            long both = render(v.renderer, new long[] {h}, new int[] {bits}, programs[0], programs[1], false);
            checkEquals(enabled, (int) both, "low half, bits " + bits);
            checkEquals(enabled, (int) (both >>> 32), "high half, bits " + bits);
        }
        // Renderer 0 takes the first handle's renderer.
        checkEquals(packed, render(0, new long[] {h}, new int[] {ENABLED}, programs[0], programs[1], false), "renderer 0");

        GLNatives.clear(0, 0, 1);
        checkEquals(0L, render(v.renderer, new long[] {h}, new int[] {ENABLED}, -1, programs[1], true), "shader -1");
        checkEquals(0, GLNatives.pixelsOtherThan(0, 0, 255), "shader -1 draws nothing");
        checkEquals(List.of(), records(), "nothing logged");

        checkEquals(0, QNClient._disposeRenderHandles(new long[] {0, h}, 2), "dispose");
        checkEquals(1, QNClient._getRenderQueueSize(v.renderer), "one disposal queued, the zero skipped");
        QNClient._processRenderQueue(v.renderer);
        checkEquals(0, QNClient._getRenderQueueSize(v.renderer), "disposed");
        checkEquals(List.of(), records(), "nothing logged");
        v.destroy();
        GLNatives.release();
        QNClient._exit();
    }

    /** A generation thread queues models while this thread draws and works the three queues. */
    static void stress(String pluginFolder, String examplePackage) throws InterruptedException {
        checkEquals(0, QNClient._init(new char[][] {pluginFolder.toCharArray()}, 1000), "_init");
        Natives.installRecorder();
        GLNatives.makeCurrent(SIZE, SIZE);
        int[] programs = GLNatives.programs();
        Viewport v = new Viewport();
        GenerateTests.Call call = lotCall(examplePackage);
        AtomicReference<String> failure = new AtomicReference<>();
        Thread generation = new Thread(() -> {
            for (int i = 0; i < 12; ++i) {
                int status = call.run(v.handle, 0);
                if (status != 0) {
                    failure.compareAndSet(null, "_generate " + status);
                }
            }
        });
        generation.start();
        List<Long> handles = new ArrayList<>();
        for (int frame = 0; frame < 400 && (generation.isAlive() || frame < 10); ++frame) {
            handles.addAll(v.takeRenderHandles());
            long[] h = handles.stream().mapToLong(Long::longValue).toArray();
            int[] bits = new int[h.length];
            Arrays.fill(bits, ENABLED);
            GLNatives.clear(0, 0, 1);
            render(v.renderer, h, bits, programs[0], programs[1], frame % 2 == 0);
            QNClient._processRenderQueue(v.renderer);
            QNClient._processPickerQueue(v.picker);
            QNClient._processIntersectorQueue(v.intersector);
        }
        generation.join();
        check(failure.get() == null, "generations: " + failure.get());
        handles.addAll(v.takeRenderHandles());
        checkEquals(12, handles.size(), "every model delivered");
        long[] all = handles.stream().mapToLong(Long::longValue).toArray();
        QNClient._processRenderQueue(v.renderer);
        checkEquals(0, QNClient._getRenderQueueSize(v.renderer), "queue worked off");
        checkEquals(0, QNClient._disposeRenderHandles(all, all.length), "dispose all");
        QNClient._processRenderQueue(v.renderer);
        QNClient._processIntersectorQueue(v.intersector);
        checkEquals(0, QNClient._getRenderQueueSize(v.renderer), "final queue size");
        checkEquals(0, QNClient._getIntersectorQueueSize(v.intersector), "intersector queue");
        checkEquals(List.of(), records(), "nothing logged");
        v.destroy();
        GLNatives.release();
        QNClient._exit();
    }
}
