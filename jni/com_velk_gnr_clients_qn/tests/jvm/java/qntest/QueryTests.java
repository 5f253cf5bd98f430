package qntest;

import static qntest.Checks.check;
import static qntest.Checks.checkEquals;

import com.velk.gnr.clients.qn.MeshWrapper;
import com.velk.gnr.clients.qn.QNClient;
import com.velk.gnr.clients.qn.QNClientOcclusion;
import com.velk.gnr.clients.qn.QNLogHandler;
import com.velk.gnr.clients.qn.QNToolbox;
import java.io.ByteArrayOutputStream;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/** What the application asks the runtime: ids, information, validation, textures, toolbox, occlusion. */
final class QueryTests {
    private QueryTests() {}

    private static final String VALIDATE = "Java_com_velk_gnr_clients_qn_QNClient__1validate";
    private static final String PNG = "com.velk.gnr.codecs.PNGEncoder";

    private static List<String> records() {
        return Arrays.asList(Natives.takeRecords());
    }

    /** Typed attribute arrays in the bridge's layout, types 0 bool, 1 int, 2 float, 3 string. */
    static final class Attributes {
        final GenerateTests.Table table = new GenerateTests.Table();
        final List<List<Integer>> keys = List.of(new ArrayList<>(), new ArrayList<>(), new ArrayList<>(), new ArrayList<>());
        final List<List<Integer>> ranges = List.of(new ArrayList<>(), new ArrayList<>(), new ArrayList<>(), new ArrayList<>());
        final List<Integer> ints = new ArrayList<>();
        final List<Integer> strings = new ArrayList<>();
        final List<Double> doubles = new ArrayList<>();
        byte[] bits = new byte[4];
        int nextBool;
        char[] chars;
        int[] offsets;

        private void range(int type, int start, int end, boolean single) {
            List<Integer> r = ranges.get(type);
            if (r.isEmpty()) {
                r.add(start);
            }
            check(Math.abs(r.get(r.size() - 1)) == start, "ranges run on");
            r.add(single ? -(start + 1) : end);
        }

        Attributes string(String key, String value) {
            keys.get(3).add(table.add(key));
            strings.add(table.add(value));
            range(3, strings.size() - 1, strings.size(), true);
            return this;
        }

        Attributes integer(String key, int value) {
            keys.get(1).add(table.add(key));
            ints.add(value);
            range(1, ints.size() - 1, ints.size(), true);
            return this;
        }

        Attributes bools(String key, int start, boolean... values) {
            keys.get(0).add(table.add(key));
            if (bits.length * 8 < start + values.length) {
                bits = Arrays.copyOf(bits, (start + values.length + 7) / 8);
            }
            for (int i = 0; i < values.length; ++i) {
                int v = start + i;
                if (values[i]) {
                    bits[v / 8] |= (byte) (0x80 >>> (v % 8));
                }
            }
            range(0, start, start + values.length, false);
            nextBool = start + values.length;
            return this;
        }

        Attributes bool(String key, boolean value) {
            int at = nextBool;
            bools(key, at, value);
            List<Integer> r = ranges.get(0);
            r.set(r.size() - 1, -(at + 1));
            return this;
        }

        Attributes real(String key, double value) {
            keys.get(2).add(table.add(key));
            doubles.add(value);
            range(2, doubles.size() - 1, doubles.size(), true);
            return this;
        }

        Attributes reals(String key, List<Double> values) {
            keys.get(2).add(table.add(key));
            int start = doubles.size();
            doubles.addAll(values);
            range(2, start, doubles.size(), false);
            return this;
        }

        Attributes integers(String key, List<Integer> values) {
            keys.get(1).add(table.add(key));
            int start = ints.size();
            ints.addAll(values);
            range(1, start, ints.size(), false);
            return this;
        }

        Attributes texts(String key, List<String> values) {
            keys.get(3).add(table.add(key));
            int start = strings.size();
            for (String v : values) {
                strings.add(table.add(v));
            }
            range(3, start, strings.size(), false);
            return this;
        }

        /** Every default option of an encoder information document, "_state" keys included. */
        Attributes defaults(byte[] info) throws Exception {
            org.w3c.dom.Document d = javax.xml.parsers.DocumentBuilderFactory.newInstance().newDocumentBuilder()
                .parse(new java.io.ByteArrayInputStream(info));
            org.w3c.dom.Element options = (org.w3c.dom.Element) d.getElementsByTagName("DefaultOptions").item(0);
            org.w3c.dom.NodeList all = options.getElementsByTagName("attribute");
            for (int i = 0; i < all.getLength(); ++i) {
                org.w3c.dom.Element e = (org.w3c.dom.Element) all.item(i);
                if (!e.getParentNode().getNodeName().equals("attributable")) {
                    continue;
                }
                String key = e.getAttribute("key");
                String value = e.getAttribute("value");
                List<String> items = new ArrayList<>();
                org.w3c.dom.NodeList itemNodes = e.getElementsByTagName("item");
                for (int k = 0; k < itemNodes.getLength(); ++k) {
                    items.add(itemNodes.item(k).getTextContent());
                }
                switch (e.getAttribute("type")) {
                    case "str": string(key, value); break;
                    case "int": integer(key, Integer.parseInt(value)); break;
                    case "float": real(key, Double.parseDouble(value)); break;
                    case "bool": bool(key, value.equals("true")); break;
                    case "str_array": texts(key, items); break;
                    case "float_array": reals(key, items.stream().map(Double::valueOf).collect(java.util.stream.Collectors.toList())); break;
                    case "int_array": integers(key, items.stream().map(Integer::valueOf).collect(java.util.stream.Collectors.toList())); break;
                    default: throw new AssertionError("option type " + e.getAttribute("type") + " of " + key);
                }
            }
            return this;
        }

        int[] keys(int type) {
            return keys.get(type).stream().mapToInt(Integer::intValue).toArray();
        }

        int[] ranges(int type) {
            return ranges.get(type).stream().mapToInt(Integer::intValue).toArray();
        }

        double[] reals() {
            return doubles.stream().mapToDouble(Double::doubleValue).toArray();
        }

        int[] values(List<Integer> v) {
            return v.stream().mapToInt(Integer::intValue).toArray();
        }

        /** The arrays are made once, so that a test sees what the native wrote into them. */
        Attributes freeze() {
            chars = table.chars();
            offsets = table.offsets();
            return this;
        }

        char[] validate(String encoder) {
            return QNClient._validate(encoder.toCharArray(), chars, offsets, keys(0), bits, ranges(0), keys(1),
                                      values(ints), ranges(1), keys(2), reals(), ranges(2), keys(3),
                                      values(strings), ranges(3));
        }

        String text(char[] c, int k) {
            return new String(c, offsets[k], offsets[k + 1] - offsets[k]);
        }
    }

    /** Callbacks that keep the bytes written to their blocks. */
    static final class ByteCallbacks extends RecordingCallbacks {
        final ByteArrayOutputStream bytes = new ByteArrayOutputStream();

        @Override public long _open(char[] encoder, int type, char[] name, int encoding, int mode) {
            return 1;
        }

        @Override public int _write(long handle, byte[] b) {
            bytes.write(b, 0, b.length);
            return 0;
        }
    }

    private static void xmllint(String xmllint, Path folder, String name, byte[] document) throws Exception {
        check(document != null && document.length > 0, name + ": a document");
        check(document[document.length - 1] != 0, name + ": no NUL");
        Path file = folder.resolve(name + ".xml");
        Files.write(file, document);
        Process p = new ProcessBuilder(xmllint, "--noout", "--encode", "UTF-8", file.toString()).inheritIO().start();
        checkEquals(0, p.waitFor(), name + ": xmllint");
    }

    /** Id lists, information documents and option validation. */
    static void information(String plugins, String testPlugins, String ruleFile, String xmllint) throws Exception {
        checkEquals(0, QNClient._listEncoderIds().length, "encoder ids before _init");
        checkEquals(0, QNClient._listDecoderIds().length, "decoder ids before _init");
        checkEquals(0, QNClient._init(new char[][] {plugins.toCharArray(), testPlugins.toCharArray()}, 0), "_init");
        Natives.installRecorder();
        QNLogHandler runtimeLog = new QNLogHandler();
        long logHandle = QNClient._createLogHandler(runtimeLog);

        String encoders = new String(QNClient._listEncoderIds());
        check(encoders.contains(PNG + ";") && encoders.contains("qntest.ValidatingEncoder;"), "encoder ids: " + encoders);
        String decoders = new String(QNClient._listDecoderIds());
        check(decoders.contains(";"), "decoder ids: " + decoders);

        Path folder = Files.createTempDirectory("qninfo");
        byte[] mine = QNClient._getEncoderInfo("qntest.ValidatingEncoder".toCharArray());
        xmllint(xmllint, folder, "validating", mine);
        String text = new String(mine, StandardCharsets.UTF_8);
        check(text.startsWith("<?xml"), "declaration first");
        check(text.contains("Caf\u00e9 &amp; Co"), "the name intact: " + text);
        xmllint(xmllint, folder, "png", QNClient._getEncoderInfo(PNG.toCharArray()));
        xmllint(xmllint, folder, "decoder", QNClient._getDecoderInfo(decoders.substring(0, decoders.indexOf(';')).toCharArray()));
        xmllint(xmllint, folder, "rulefile", QNClient._getRuleFileInfo(Path.of(ruleFile).toUri().toString().toCharArray(), 0));
        checkEquals(List.of(), records(), "nothing logged");

        runtimeLog.records.clear();
        check(QNClient._getEncoderInfo("no.such.\u00e9ncoder".toCharArray()) == null, "unknown encoder");
        checkEquals(List.of("4|createEncoderInfo() for 'no.such.\u00e9ncoder' failed (error 20 - 'Encoder not found.')"),
                    records(), "bridge line");
        check(runtimeLog.records.stream().anyMatch(r -> r.startsWith("4|") && r.endsWith("] createEncoderInfo status error: Encoder not found.")),
              "runtime line: " + runtimeLog.records);
        check(QNClient._getDecoderInfo("no.such.decoder".toCharArray()) == null, "unknown decoder");
        checkEquals(List.of("4|getDecoderInfo() for 'no.such.decoder' failed (error 19 - 'Decoder not found.')"), records(),
                    "decoder line");
        check(QNClient._getRuleFileInfo("file:///no/such.srb".toCharArray(), 0) == null, "missing rule file");
        check(records().get(0).startsWith("4|getRuleFileInfo() for 'file:///no/such.srb' failed (error "), "rule file line");

        validation();
        QNClient._destroyLogHandler(logHandle);
        QNClient._exit();
    }

    private static void validation() {
        // Unchanged strings: the same array back, offsets unchanged.
        Attributes same = new Attributes().string("other", "k\uD83D\uDE00pt").freeze();
        int[] before = same.offsets.clone();
        check(same.validate("qntest.ValidatingEncoder") == same.chars, "the caller's own char[]");
        check(Arrays.equals(before, same.offsets), "offsets unchanged");

        // The lengthened label shifts every later entry by its three new units; the state of count
        // arrives under count_state, the flags' bits from value index 7.
        Attributes a = new Attributes().string("label", "ab").string("other", "k\uD83D\uDE00pt")
            .string("count_state", "").integer("count", 5).bools("flags", 7, false, false, false).freeze();
        a.bits[0] = (byte) 0x80; // value 0 is no option's: left alone
        before = a.offsets.clone();
        char[] result = a.validate("qntest.ValidatingEncoder");
        check(result != null && result != a.chars, "a new char[]");
        char[] old = a.chars;
        a.chars = result;
        checkEquals("ab\uD83D\uDE00!", a.text(result, 1), "lengthened label");
        checkEquals("k\uD83D\uDE00pt", a.text(result, 3), "later entry moved intact");
        checkEquals("DISABLED", a.text(result, 5), "state of count");
        for (int k = 0; k < before.length; ++k) {
            checkEquals(before[k] + (k >= 2 ? 3 + "DISABLED".length() * (k >= 6 ? 1 : 0) : 0), a.offsets[k], "offset " + k);
        }
        checkEquals("label", new String(old, before[0], before[1]), "keys copied");
        checkEquals((byte) 0x81, a.bits[0], "first flag: mask 0x01");
        checkEquals((byte) 0xC0, a.bits[1], "then 0x80 and 0x40");
        checkEquals(List.of(), records(), "nothing logged");

        // Two flags where the encoder validates three: null and the line.
        Attributes wrong = new Attributes().bools("flags", 0, false, false).freeze();
        check(wrong.validate("qntest.ValidatingEncoder") == null, "wrong length");
        checkEquals(List.of("4|function " + VALIDATE + " : gnr::Status = 'Unspecified error.'"), records(), "line");
        check(new Attributes().freeze().validate("no.such.Encoder") == null, "unknown encoder");
    }

    private static final byte[] PIXELS = new byte[24];
    static {
        for (int i = 0; i < PIXELS.length; ++i) {
            PIXELS[i] = (byte) (i * 10 + 3);
        }
    }

    private static ByteBuffer direct(byte[] bytes) {
        ByteBuffer b = ByteBuffer.allocateDirect(bytes.length);
        b.put(bytes).flip();
        return b;
    }

    private static byte[] contents(ByteBuffer b) {
        byte[] out = new byte[b.capacity()];
        b.duplicate().clear().get(out);
        return out;
    }

    private static int encode(Attributes m, ByteBuffer pixels, long callbacks, int[] counts) {
        return QNClient._encodeTexture(PNG.toCharArray(), pixels, m.chars, m.offsets, counts[0], counts[1], counts[2],
                                       counts[3], m.keys(0), m.bits, m.ranges(0), m.keys(1), m.values(m.ints), m.ranges(1),
                                       m.keys(2), m.reals(), m.ranges(2), m.keys(3), m.values(m.strings), m.ranges(3),
                                       callbacks);
    }

    /** _encodeTexture through the PNG encoder, then the four readers on what it wrote. */
    static void textures(String plugins) throws Exception {
        ByteBuffer pixels = direct(PIXELS);
        ByteCallbacks callbacks = new ByteCallbacks();
        long h = QNClient._createCallback(callbacks);
        int[] metadata = {0, 2, 0, 1};
        Attributes early = new Attributes().string("format", "RGB8").integer("width", 4).integer("height", 2).freeze();
        checkEquals(34, encode(early, pixels, h, metadata), "before _init");
        checkEquals(0, QNClient._init(new char[][] {plugins.toCharArray()}, 1000), "_init");
        Natives.installRecorder();

        // The encoder takes exactly its option keys: the "_state" keys of its defaults must go.
        Attributes m = new Attributes().string("format", "RGB8").integer("width", 4).integer("height", 2)
            .defaults(QNClient._getEncoderInfo(PNG.toCharArray())).freeze();
        check(m.table.chars.indexOf("_state") > 0, "state keys among the options");
        checkEquals(0, encode(m, pixels, h, metadata), "_encodeTexture");
        byte[] png = callbacks.bytes.toByteArray();
        byte[] decoded = QueryNatives.decodePNG(png);
        check(decoded != null, "libpng reads the PNG");
        check(Arrays.equals(PIXELS, decoded), "libpng's pixels: " + Arrays.toString(decoded));

        int written = callbacks.bytes.size();
        checkEquals(41, encode(m, direct(Arrays.copyOf(PIXELS, 23)), h, metadata), "a 23-byte buffer");
        checkEquals(written, callbacks.bytes.size(), "nothing encoded");
        checkEquals(23, encode(m, pixels, h, new int[4]), "all counts 0");
        checkEquals(1, encode(m, ByteBuffer.allocate(24), h, metadata), "a buffer that is not direct");
        Attributes unknown = new Attributes().string("format", "CMYK").integer("width", 4).integer("height", 2).freeze();
        checkEquals(42, encode(unknown, pixels, h, new int[] {0, 2, 0, 1}), "unknown format");
        Attributes empty = new Attributes().string("format", "RGB8").integer("width", 0).integer("height", 2).freeze();
        checkEquals(36, encode(empty, pixels, h, new int[] {0, 2, 0, 1}), "width 0");
        checkEquals(List.of(), records(), "nothing logged");

        // The readers on the file and on the same bytes in memory.
        Path file = Files.createTempDirectory("qntex").resolve("t.png");
        Files.write(file, png);
        char[] uri = file.toUri().toString().toCharArray();
        ByteBuffer target = ByteBuffer.allocateDirect(24);
        checkEquals(0, QNClient._readTexturePixelData(uri, target, 0), "URI form");
        // The readers give the bottom row first.
        byte[] bottomFirst = new byte[24];
        System.arraycopy(PIXELS, 12, bottomFirst, 0, 12);
        System.arraycopy(PIXELS, 0, bottomFirst, 12, 12);
        check(Arrays.equals(bottomFirst, contents(target)), "the pixels back: " + Arrays.toString(contents(target)));
        ByteBuffer shortTarget = direct(new byte[23]);
        checkEquals(41, QNClient._readTexturePixelData(uri, shortTarget, 0), "one byte short");
        check(Arrays.equals(new byte[23], contents(shortTarget)), "untouched");
        ByteBuffer data = direct(png);
        ByteBuffer fromMemory = ByteBuffer.allocateDirect(24);
        checkEquals(0, QNClient._readTexturePixelData(data, ".png".toCharArray(), fromMemory, 0), "buffer form");
        check(Arrays.equals(bottomFirst, contents(fromMemory)), "the same pixels from memory");
        String meta = new String(QNClient._readTextureMetaData(uri, 0), StandardCharsets.UTF_8);
        check(meta.startsWith("<?xml") && meta.contains("RGB8"), "metadata: " + meta);
        check(QNClient._readTextureMetaData(data, ".png".toCharArray(), 0) != null, "metadata from memory");

        // Refused before the runtime is called.
        checkEquals(1, QNClient._readTexturePixelData(ByteBuffer.wrap(png), ".png".toCharArray(), fromMemory, 0), "heap data");
        checkEquals(1, QNClient._readTexturePixelData(uri, ByteBuffer.allocate(24), 0), "heap target");
        for (String name : new String[] {"png", ".png?x", ".png#x", "/.png", ".png!/a.png", ""}) {
            checkEquals(1, QNClient._readTexturePixelData(data, name.toCharArray(), fromMemory, 0), "name " + name);
            check(QNClient._readTextureMetaData(data, name.toCharArray(), 0) == null, "metadata name " + name);
        }
        check(QNClient._readTextureMetaData(ByteBuffer.wrap(png), ".png".toCharArray(), 0) == null, "heap metadata");
        check(QNClient._readTextureMetaData("file:///no/such.png".toCharArray(), 0) == null, "a failed creation");
        checkEquals(List.of(), records(), "refusals log nothing");

        // An exception inside a reader: 1 or null and the handler's line of its kind.
        String pixelsSymbol = "Java_com_velk_gnr_clients_qn_QNClient__1readTexturePixelData___3CLjava_nio_ByteBuffer_2J";
        String metaSymbol = "Java_com_velk_gnr_clients_qn_QNClient__1readTextureMetaData___3CJ";
        Natives.failInside(pixelsSymbol, 0);
        checkEquals(1, QueryNatives.readPixels(uri, target), "a standard exception");
        Natives.failInside(metaSymbol, 1);
        check(QueryNatives.readMetadata(uri) == null, "any other exception");
        Natives.failInside(null, 0);
        checkEquals(List.of("4|Fatal error in handleExceptions. [broken on purpose]", "4|Fatal error in handleExceptions."),
                    records(), "handler lines");
        checkEquals(0, QueryNatives.readPixels(uri, target), "the seam off");

        QNClient._destroyCallback(h);
        QNClient._exit();
    }

    private static MeshWrapper mesh(float[] vertices, int[] indices, int[] counts) {
        MeshWrapper m = new MeshWrapper();
        m.vertices = vertices;
        m.indices = indices;
        m.counts = counts;
        return m;
    }

    /** Polygon operations and mesh clean-ups. */
    static void toolbox() {
        Natives.installRecorder();
        float[] square = {0, 0, 4, 0, 4, 4, 0, 4};
        float[] seven = Arrays.copyOf(new float[] {0, 0, 4, 0, 4, 4, 99}, 7);
        check(Arrays.equals(QNToolbox.convexify(Arrays.copyOf(seven, 6)), QNToolbox.convexify(seven)), "7 floats as 6");
        check(QNToolbox.convexify(square) != null, "a square is convex");
        check(QNToolbox.convexify(new float[] {1}) == null, "1 float");
        check(QNToolbox.computeSkeleton(new float[] {1, 2}) == null, "skeleton of 2 floats");
        check(QNToolbox.computeOffset(1, new float[] {1, 2}) == null, "offset of 2 floats");
        float[] ring = {0, 0, 4, 4, 0, 4, 4, 0, 0, 0, 0, 0};
        check(QNToolbox.computeSkeleton(ring) != null, "skeleton of a square");
        check(QNToolbox.computeOffset(-0.5f, ring) != null, "offset of a square");
        check(QNToolbox.computeSkeleton(new float[] {0, 0, 0, 0, 0, 0, 0, 0, 0}) == null, "an empty result");
        checkEquals(List.of(), records(), "nothing logged");

        // Two triangles over a quad with the shared corners doubled.
        float[] doubled = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 1};
        MeshWrapper merged = QNToolbox.nativeMergeVertices(mesh(doubled, new int[] {0, 1, 2, 3, 4, 5}, new int[] {3, 3}), 0.001f);
        check(merged != null && merged.vertices.length == 12, "four vertices left");
        checkEquals(List.of(), records(), "no message");

        MeshWrapper.failing = true;
        MeshWrapper twoCorners = mesh(doubled, new int[] {0, 1, 2, 3, 4, 5, 0, 1}, new int[] {3, 3, 2});
        check(QNToolbox.nativeMergeVertices(twoCorners, 0.001f) == null, "the factory fails");
        MeshWrapper.failing = false;
        checkEquals(List.of("1|Constructing Mesh from array : 1 illegal faces (<3 vertices) were ignored.",
                            "4|Fatal error in nativeMergeVertices. [Creating MeshWrapper failed!]"), records(),
                    "the message before the MeshWrapper");

        MeshWrapper noCounts = mesh(doubled, new int[] {0, 1, 2}, null);
        check(QNToolbox.nativeMergeVertices(noCounts, 0.001f) == null, "no counts");
        check(QNToolbox.nativeConformNormals(null) == null, "no mesh");
        checkEquals(List.of(), records(), "no log without counts");
        check(QNToolbox.nativeRemoveFacesZero(mesh(doubled, new int[] {0, 1, 99}, new int[] {3}), 0f) == null, "inconsistent");
        checkEquals(List.of("4|nativeRemoveFacesZero : input mesh inconsistent."), records(), "its line");

        // One triangle twice, the second with other texture coordinates: only a comparison of
        // attributes keeps both, and only the byte 1 asks for it.
        MeshWrapper twice = mesh(new float[] {0, 0, 0, 1, 0, 0, 1, 0, 1}, new int[] {0, 1, 2, 0, 1, 2}, new int[] {3, 3});
        twice.texCoords = new float[] {0, 0, 1, 0, 1, 1};
        twice.tcIndices = new int[] {0, 1, 2, 0, 0, 0};
        twice.textures = new String[] {"a.png"};
        twice.texturesStartFaces = new int[] {0};
        checkEquals(2, QueryNatives.removeFacesDouble(twice, (byte) 1).counts.length, "byte 1 compares");
        checkEquals(1, QueryNatives.removeFacesDouble(twice, (byte) 2).counts.length, "byte 2 is false");
        checkEquals(1, QNToolbox.nativeRemoveFacesDouble(twice, false).counts.length, "false");
        checkEquals(List.of(), records(), "nothing logged");
    }

    /** An occlusion set filled by _generate, its handles disposed, then destroyed. */
    static void occlusion(String plugins, String examplePackage) {
        checkEquals(0, QNClient._init(new char[][] {plugins.toCharArray()}, 1000), "_init");
        Natives.installRecorder();
        char[][] pairs = QNClient._createResolveMap(Path.of(examplePackage).toUri().toString().toCharArray());
        RecordingCallbacks callbacks = new RecordingCallbacks();
        long h = QNClient._createCallback(callbacks);
        long set = QNClientOcclusion._createOcclusionSet();
        check(set != 0, "a set");

        GenerateTests.Call call = new GenerateTests.Call();
        call.projectMap(pairs);
        call.shape(new double[] {0, 0, 0, 10, 0, 0, 10, 0, 10, 0, 0, 10}, new int[] {0, 3, 2, 1}, new int[] {4},
                   new int[0], new String[0], new int[0]);
        call.group("/qn/rule/ruleFile", "rules/main.srb", "/qn/rule/startRule", "Default$Lot");
        call.group();
        Object[] args = call.arguments(h, set);
        checkEquals(0, GenerateTests.invoke(args), "_generate into the set " + records() + " " + callbacks.take());
        long[] handles = (long[]) args[32];
        check(handles[0] != 0, "an occlusion handle");

        QNClientOcclusion._disposeOcclusionHandles(0x10, null, 0); // count 0: neither is read
        QNClientOcclusion._disposeOcclusionHandles(set, handles, 5);
        QNClientOcclusion._disposeOcclusionHandles(0, handles, 1);
        String d = "Java_com_velk_gnr_clients_qn_QNClientOcclusion__1disposeOcclusionHandles";
        checkEquals(List.of("4|Fatal error in " + d + ". [_disposeOcclusionHandles: count above the handles' length]",
                            "4|Error in " + d + " : 0-handle."), records(), "refused counts and sets");
        QNClientOcclusion._disposeOcclusionHandles(set, handles, 1);
        checkEquals(List.of(), records(), "disposed");
        QNClientOcclusion._destroyOcclusionSet(set);
        QNClientOcclusion._destroyOcclusionSet(0);
        QNClient._destroyCallback(h);
        QNClient._exit();
    }
}
