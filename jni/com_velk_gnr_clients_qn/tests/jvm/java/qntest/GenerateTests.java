package qntest;

import static qntest.Checks.check;
import static qntest.Checks.checkEquals;

import com.velk.gnr.clients.qn.MeshWrapper;
import com.velk.gnr.clients.qn.QNClient;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/** _generate from Java over the example rule package. */
final class GenerateTests {
    private GenerateTests() {}

    /** A string table: characters and offsets. */
    static final class Table {
        final StringBuilder chars = new StringBuilder();
        final List<Integer> offsets = new ArrayList<>(List.of(0));

        int add(String s) {
            chars.append(s);
            offsets.add(chars.length());
            return offsets.size() - 2;
        }

        char[] chars() {
            return chars.toString().toCharArray();
        }

        int[] offsets() {
            return offsets.stream().mapToInt(Integer::intValue).toArray();
        }
    }

    private static int[] ints(List<Integer> v) {
        return v.stream().mapToInt(Integer::intValue).toArray();
    }

    /** One call's arguments; shapes and groups are appended in order. */
    static final class Call {
        final Table main = new Table();
        final Table resources = new Table();
        final List<Double> coords = new ArrayList<>();
        final List<Integer> indices = new ArrayList<>(), faces = new ArrayList<>(), holes = new ArrayList<>(),
            holeCounts = new ArrayList<>(), startFaces = new ArrayList<>(), pairs = new ArrayList<>(),
            textureCounts = new ArrayList<>(), coordCounts = new ArrayList<>(), indexCounts = new ArrayList<>(),
            faceCounts = new ArrayList<>(), zeros = new ArrayList<>();
        final List<Integer> stringKeys = new ArrayList<>(), stringValues = new ArrayList<>(),
            stringCounts = new ArrayList<>(), stringRanges = new ArrayList<>(List.of(0));
        final List<Integer> entries = new ArrayList<>(), descriptors = new ArrayList<>(), mapIndices = new ArrayList<>(),
            encoders = new ArrayList<>();
        final List<Integer> floatKeys = new ArrayList<>(), floatCounts = new ArrayList<>(),
            floatRanges = new ArrayList<>(List.of(0));
        final List<Double> floatValues = new ArrayList<>();
        int groups;
        /** Int attributes, set whole: keys, values, counts per group (null: none) and ranges. */
        int[] intKeys = new int[0], intValues = new int[0], intCounts, intRanges = new int[0];

        /** The project resolve map of the key and URI pairs of _createResolveMap, built anew. */
        void projectMap(char[][] pairs) {
            for (int i = 0; i < pairs.length; i += 2) {
                String uri = new String(pairs[i + 1]);
                int cut = uri.lastIndexOf('/');
                entries.add(resources.add("proj"));
                entries.add(resources.add(new String(pairs[i])));
                entries.add(resources.add(uri.substring(0, cut)));
                entries.add(resources.add(uri.substring(cut + 1)));
            }
            descriptors.add((pairs.length / 2) | 0x80000000);
        }

        /** A group with one float array attribute. */
        void floatGroup(String key, double... values) {
            floatKeys.add(main.add(key));
            for (double v : values) {
                floatValues.add(v);
            }
            floatRanges.add(floatValues.size());
            floatCounts.add(1);
            stringCounts.add(0);
            ++groups;
        }

        void shape(double[] v, int[] idx, int[] counts, int[] holeList, String[] textures, int[] starts) {
            for (double d : v) {
                coords.add(d);
            }
            for (int i : idx) {
                indices.add(i);
            }
            for (int c : counts) {
                faces.add(c);
            }
            for (int h : holeList) {
                holes.add(h);
            }
            holeCounts.add(holeList.length);
            for (String t : textures) {
                pairs.add(resources.add(""));
                pairs.add(resources.add(t));
            }
            for (int s : starts) {
                startFaces.add(s);
            }
            textureCounts.add(textures.length);
            coordCounts.add(v.length);
            indexCounts.add(idx.length);
            faceCounts.add(counts.length);
            zeros.add(0);
            mapIndices.add(0);
        }

        /** A group of single string attributes. */
        void group(String... keyValues) {
            for (int i = 0; i < keyValues.length; i += 2) {
                stringKeys.add(main.add(keyValues[i]));
                stringValues.add(main.add(keyValues[i + 1]));
                int start = stringValues.size() - 1;
                stringRanges.set(stringRanges.size() - 1, start);
                stringRanges.add(-(start + 1));
            }
            stringCounts.add(keyValues.length / 2);
            floatCounts.add(0);
            ++groups;
        }

        int run(long callbacks, long occlusionSet) {
            return invoke(arguments(callbacks, occlusionSet));
        }

        Object[] arguments(long callbacks, long occlusionSet) {
            int[] none = new int[groups];
            int[] z = ints(zeros);
            return new Object[] {callbacks, 0L, main.chars(), main.offsets(), resources.chars(), resources.offsets(),
                coords.stream().mapToDouble(Double::doubleValue).toArray(), ints(indices), ints(faces), ints(holes),
                ints(holeCounts), new double[0], new double[0], new double[0], new int[0], new int[0], new int[0],
                ints(startFaces), ints(pairs), ints(textureCounts), ints(coordCounts), ints(indexCounts), z, z, z, z, z,
                z, ints(faceCounts), occlusionSet, null, null, new long[faceCounts.size()], new int[0], new byte[0], none,
                new int[0], intKeys, intValues, intCounts != null ? intCounts : none, intRanges, ints(floatKeys),
                floatValues.stream().mapToDouble(Double::doubleValue).toArray(), ints(floatCounts),
                floatKeys.isEmpty() ? new int[0] : ints(floatRanges),
                ints(stringKeys), ints(stringValues), ints(stringCounts), singleRanges(stringKeys.size()),
                ints(entries), ints(descriptors), ints(mapIndices), ints(encoders)};
        }
    }

    private static java.lang.reflect.Method generateMethod() {
        for (java.lang.reflect.Method m : QNClient.class.getMethods()) {
            if (m.getName().equals("_generate")) {
                return m;
            }
        }
        throw new AssertionError("no _generate");
    }

    static int invoke(Object[] args) {
        try {
            return (Integer) generateMethod().invoke(null, args);
        } catch (ReflectiveOperationException e) {
            throw new AssertionError(e);
        }
    }

    /**
     * The statuses a call may answer whose argument i is mutated from `before` to `after`: an
     * unchanged array gives the valid call's 0, and so do changed texture start faces (the textures
     * are dropped) and occlusion handles (unused without an occlusion set); any other shortened
     * array is refused with 1; changed values the runtime only carries (integer and float
     * attribute values) give 0; a changed resource text gives 0, or leaves its shape out (4, "not
     * all is generated") when it no longer names what the shape needs; a coordinate made NaN or too
     * large for a vertex leaves its shape out (no encoder writes it); any other changed value is
     * refused with 1 or leaves its shape out, never answered 0.
     */
    static java.util.Set<Integer> statusesOf(int i, Object before, Object after) {
        if (java.util.Objects.deepEquals(before, after) || i == 17 || i == 32) {
            return java.util.Set.of(0);
        }
        if (java.lang.reflect.Array.getLength(before) != java.lang.reflect.Array.getLength(after)) {
            return java.util.Set.of(1);
        }
        if (i == 4) {
            return java.util.Set.of(0, 4);
        }
        if (i == 6) {
            return java.util.Set.of(4);
        }
        return i == 38 || i == 42 ? java.util.Set.of(0) : java.util.Set.of(1, 4);
    }

    /** A copy of the array argument truncated, emptied, or with one element made hostile. */
    static Object mutate(Object array, java.util.Random random) {
        int length = java.lang.reflect.Array.getLength(array);
        int kind = random.nextInt(3);
        if (kind == 0 || length == 0) {
            int n = length == 0 ? 0 : random.nextInt(length);
            Object out = java.lang.reflect.Array.newInstance(array.getClass().getComponentType(), n);
            System.arraycopy(array, 0, out, 0, n);
            return out;
        }
        Object out = java.lang.reflect.Array.newInstance(array.getClass().getComponentType(), length);
        System.arraycopy(array, 0, out, 0, length);
        int at = random.nextInt(length);
        int[] hostile = {-1, Integer.MAX_VALUE, Integer.MIN_VALUE, 1 << 24, length + 1, random.nextInt()};
        int v = hostile[random.nextInt(hostile.length)];
        if (out instanceof int[]) {
            ((int[]) out)[at] = v;
        } else if (out instanceof char[]) {
            ((char[]) out)[at] = (char) v;
        } else if (out instanceof byte[]) {
            ((byte[]) out)[at] = (byte) v;
        } else if (out instanceof double[]) {
            ((double[]) out)[at] = kind == 1 ? Double.NaN : 1e300;
        } else if (out instanceof long[]) {
            ((long[]) out)[at] = v;
        }
        return out;
    }

    // Ranges of n single values: attribute i at i, each closed by a negative next entry.
    static int[] singleRanges(int n) {
        int[] r = new int[n + 1];
        for (int i = 0; i <= n; ++i) {
            r[i] = i == 0 ? 0 : -i;
        }
        return r;
    }

    static void generate(String pluginFolder, String examplePackage) {
        checkEquals(0, QNClient._init(new char[][] {pluginFolder.toCharArray()}, 1000), "_init");
        Natives.installRecorder();
        char[][] pairs = QNClient._createResolveMap(Path.of(examplePackage).toUri().toString().toCharArray());
        check(pairs != null, "example package");
        RecordingCallbacks callbacks = new RecordingCallbacks();
        long h = QNClient._createCallback(callbacks);
        com.velk.gnr.clients.qn.QNLogHandler runtimeLog = new com.velk.gnr.clients.qn.QNLogHandler();
        long logHandle = QNClient._createLogHandler(runtimeLog);

        Call call = new Call();
        call.projectMap(pairs);
        // Shape 0: a quad with a triangular hole face; shape 1: a quad with three textures.
        call.shape(new double[] {0, 0, 0, 10, 0, 0, 10, 0, 10, 0, 0, 10, 2, 0, 2, 4, 0, 2, 3, 0, 4},
                   new int[] {0, 3, 2, 1, 4, 5, 6}, new int[] {4, 3}, new int[] {0, 1, -1}, new String[0], new int[0]);
        call.shape(new double[] {20, 0, 0, 30, 0, 0, 30, 0, 10, 20, 0, 10}, new int[] {0, 3, 2, 1}, new int[] {4},
                   new int[0], new String[] {"a.png", "b.png", "c.png"}, new int[] {0, 0, 1});
        call.group("/qn/rule/ruleFile", "rules/main.srb", "/qn/rule/startRule", "Default$Lot", "/qn/rule/name", "lot");
        call.group(); // the rule file and start rule carry over
        call.encoders.add(call.main.add("com.velk.gnr.codecs.qn.GeometryEncoder"));
        call.floatGroup("origin", 0, 0, 0);
        call.group(); // generate options
        checkEquals(0, call.run(h, 0), "_generate " + Arrays.asList(Natives.takeRecords()) + " " + callbacks.take() + " " + runtimeLog.records);
        MeshWrapper[] first = QNClient._getGeometry(h, 0);
        MeshWrapper[] second = QNClient._getGeometry(h, 1);
        check(first != null && first.length > 0, "meshes of shape 0");
        check(second != null && second.length > 0, "meshes of shape 1 (the rule file carried over)");
        boolean hole = false;
        for (MeshWrapper m : first) {
            hole |= m.holes.length > 0 && m.holes[0] != -1;
        }
        check(hole, "shape 0 keeps its hole");

        // A shape whose setGeometry fails reaches the runtime as a null slot; the next one builds.
        Call failing = new Call();
        failing.entries.addAll(call.entries);
        failing.resources.chars.append(call.resources.chars);
        failing.resources.offsets.clear();
        failing.resources.offsets.addAll(call.resources.offsets);
        failing.descriptors.add(pairs.length / 2);
        failing.shape(new double[] {0, 0, 0, 1, 0, 0, 1, 0, 1}, new int[] {0, 99, 1}, new int[] {3}, new int[0],
                      new String[0], new int[0]);
        failing.shape(new double[] {0, 0, 0, 10, 0, 0, 10, 0, 10, 0, 0, 10}, new int[] {0, 3, 2, 1}, new int[] {4},
                      new int[0], new String[0], new int[0]);
        failing.group("/qn/rule/ruleFile", "rules/main.srb", "/qn/rule/startRule", "Default$Lot");
        failing.group();
        failing.encoders.add(failing.main.add("com.velk.gnr.codecs.qn.GeometryEncoder"));
        failing.floatGroup("origin", 0, 0, 0);
        failing.group();
        failing.run(h, 0);
        check(QNClient._getGeometry(h, 0) == null, "no meshes for the failed shape");
        MeshWrapper[] next = QNClient._getGeometry(h, 1);
        check(next != null && next.length > 0, "the shape after a failed one builds");

        // No encoder and no occlusion set: 1 and the message.
        Call none = new Call();
        none.descriptors.add(0);
        none.shape(new double[] {0, 0, 0, 1, 0, 0, 1, 0, 1}, new int[] {0, 2, 1}, new int[] {3}, new int[0],
                   new String[0], new int[0]);
        none.group();
        none.group();
        Natives.takeRecords();
        checkEquals(1, none.run(h, 0), "no encoder");
        check(Arrays.asList(Natives.takeRecords()).contains("4|QNClient::_generate() : no encoder specified!"),
              "no-encoder message");

        // Every array argument but the occlusion ones, truncated or corrupted in turn: the status
        // its mutation must give (statusesOf), never a crash.
        java.util.Random random = new java.util.Random(145);
        Object[] valid = call.arguments(h, 0);
        for (int round = 0; round < 3; ++round) {
            for (int i = 2; i < valid.length; ++i) {
                if (i == 29 || i == 30 || i == 31 || valid[i] == null) {
                    continue;
                }
                Object[] args = valid.clone();
                args[i] = mutate(valid[i], random);
                int status = invoke(args);
                check(statusesOf(i, valid[i], args[i]).contains(status),
                      "argument " + i + " (round " + round + "): status " + status);
                QNClient._getGeometry(h, 0);
                QNClient._getGeometry(h, 1);
            }
        }
        Natives.takeRecords();

        QNClient._destroyCallback(h);
        QNClient._destroyLogHandler(logHandle);
        QNClient._exit();
    }
}
