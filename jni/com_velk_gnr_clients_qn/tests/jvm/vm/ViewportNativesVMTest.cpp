// The renderer, picker and intersector natives called as C functions in an embedded VM (with
// -Xcheck:jni): handle guards, argument checks, misses, the boolean bytes, the raster cache and
// running out of memory. Nothing here draws: the renderer is only queued to, never given GL.
#include "../natives/RecordingLogger.h"

#include "src/Frame.h"
#include "src/ViewportSupport.h"

#include "jvmtest/EmbeddedVM.h"

#include "org_tarnwick_util/Log.h"
#include "org_tarnwick_util/Logger.h"

#include "gnrtest/TestMeshes.h"
#include "renderer/Renderer.h"
#include "toolbox/Toolbox.h"
#include "util/Triangulator.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
// Pastes the name onto the exported symbol of a QNClient method. In JNI names "_1" stands for an
// underscore, so QN(render) is the native of the Java method _render, the spelling the argument
// messages use.
#define QN(name) Java_com_velk_gnr_clients_qn_QNClient__1##name
// These prototypes repeat the natives' signatures by hand. With C linkage the linker matches names
// alone, so a parameter added or reordered in a native has to be changed here as well, or the call
// passes mismatched arguments.
JNIEXPORT jlong JNICALL QN(createRenderer)(JNIEnv*, jclass);
JNIEXPORT void JNICALL QN(processRenderQueue)(JNIEnv*, jclass, jlong);
JNIEXPORT jint JNICALL QN(getRenderQueueSize)(JNIEnv*, jclass, jlong);
JNIEXPORT void JNICALL QN(setRendererEditModelAlpha)(JNIEnv*, jclass, jlong, jfloat);
JNIEXPORT void JNICALL QN(relocateRenderHandle)(JNIEnv*, jclass, jlong, jdouble, jdouble, jdouble);
JNIEXPORT jint JNICALL QN(disposeRenderHandles)(JNIEnv*, jclass, jlongArray, jint);
JNIEXPORT jlong JNICALL QN(render)(JNIEnv*, jclass, jlong, jlongArray, jintArray, jint, jobject, jint, jint, jfloat,
                                   jfloat, jboolean, jboolean, jint, jdoubleArray, jdoubleArray, jint, jfloatArray,
                                   jint, jboolean, jboolean, jboolean);
JNIEXPORT void JNICALL QN(processPickerQueue)(JNIEnv*, jclass, jlong);
JNIEXPORT jint JNICALL QN(getPickerQueueSize)(JNIEnv*, jclass, jlong);
JNIEXPORT void JNICALL QN(disposeFromShapePicker)(JNIEnv*, jclass, jlong);
JNIEXPORT void JNICALL QN(relocateShapePickerEntry)(JNIEnv*, jclass, jlong, jdouble, jdouble, jdouble);
JNIEXPORT jfloat JNICALL QN(getDistanceToShapeInShapePicker)(JNIEnv*, jclass, jlong, jint, jfloatArray, jfloatArray,
                                                             jfloatArray);
JNIEXPORT jintArray JNICALL QN(getIntersectingShapesInShapePicker)(JNIEnv*, jclass, jlong, jfloatArray, jfloatArray,
                                                                   jboolean);
JNIEXPORT void JNICALL QN(processIntersectorQueue)(JNIEnv*, jclass, jlong);
JNIEXPORT jint JNICALL QN(getIntersectorQueueSize)(JNIEnv*, jclass, jlong);
JNIEXPORT void JNICALL QN(disposeFromIntersector)(JNIEnv*, jclass, jlong);
JNIEXPORT void JNICALL QN(relocateIntersectorHandle)(JNIEnv*, jclass, jlong, jdouble, jdouble, jdouble);
JNIEXPORT jfloat JNICALL QN(getDistanceToIntersectorHandle)(JNIEnv*, jclass, jlong, jfloatArray, jfloatArray,
                                                            jfloatArray);
JNIEXPORT jboolean JNICALL QN(intersects)(JNIEnv*, jclass, jlong, jfloatArray, jboolean);
JNIEXPORT jboolean JNICALL QN(snap)(JNIEnv*, jclass, jlong, jfloatArray, jfloatArray, jfloatArray, jfloatArray,
                                    jfloatArray, jfloatArray, jfloatArray);
JNIEXPORT jboolean JNICALL QN(lassoIntersects)(JNIEnv*, jclass, jlong, jfloatArray, jintArray, jintArray, jint, jint,
                                               jint, jint, jlong);
JNIEXPORT void JNICALL QN(clearRasterCache)(JNIEnv*, jclass);
}

namespace {

// The text of the QN prefix as a string: it starts the names in expected log records and in
// failing, so it must change together with the macro.
const std::string PREFIX = "Java_com_velk_gnr_clients_qn_QNClient__1";

std::vector<std::string> takeRecords() {
    return qntest::RecordingLogger::take();
}

// The frame seam: the native it fails with std::bad_alloc (none while empty).
std::string failing;
// Copies the raster cache made.
int rasterCopies = 0;

} // namespace

// Throws when symbol equals failing as a whole string, so failing holds the full exported name,
// PREFIX included. The definition stands outside the unnamed namespace because the function is
// declared in testseams.
void testseams::insideNative(const char* symbol) {
    if (!failing.empty() && failing == symbol) {
        throw std::bad_alloc();
    }
}

// Counts calls, not elements. The total runs on across tests until a test sets it back to 0.
void testseams::rasterCopied(std::size_t) {
    ++rasterCopies;
}

namespace {

using Floats16 = std::array<float, 16>;

// The orthographic clip matrix (column order) that maps the box lo..hi onto the cube -1..1.
Floats16 boxClip(const std::array<float, 3>& lo, const std::array<float, 3>& hi) {
    Floats16 m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Writes the scale to the diagonal (m[0], m[5], m[10]) and the offset to the last column
    // (m[12] to m[14]). For lo = -1 and hi = 3 they are 0.5 and -0.5, which takes -1 to -1 and 3
    // to 1. lo and hi must differ on each axis, or the division is by zero.
    for (int a = 0; a < 3; ++a) {
        m[5 * a] = 2 / (hi[a] - lo[a]);
        m[12 + a] = -(hi[a] + lo[a]) / (hi[a] - lo[a]);
    }
    return m;
}

// The eight corners of the box lo..hi as a pick region: the near face (z = hi) first, wound so
// that (P1 - P0) x (P3 - P0) points out through it, then the far face.
std::vector<float> boxCorners(const std::array<float, 3>& lo, const std::array<float, 3>& hi) {
    std::vector<float> c;
    // Gives 24 floats. For (-1, -1, -1) to (3, 3, 1) the near face is (-1, -1, 1), (3, -1, 1), (3,
    // 3, 1), (-1, 3, 1), and (4, 0, 0) x (0, 4, 0) = (0, 0, 16) points towards +z. The far face
    // repeats the same order of x and y at z = -1.
    for (const float z : {hi[2], lo[2]}) {
        for (const auto& xy : {std::array<float, 2>{lo[0], lo[1]}, {hi[0], lo[1]}, {hi[0], hi[1]}, {lo[0], hi[1]}}) {
            c.insert(c.end(), {xy[0], xy[1], z});
        }
    }
    return c;
}

// Bits 0, 1 and 2 of the vertex index choose hi or lo for x, y and z: vertex 5 is (hi, lo, hi).
// The six faces list their corners counter-clockwise seen from outside, for example {4, 5, 7, 6}
// on the z = hi side, so the face lists depend on this vertex order.
std::unique_ptr<util::Mesh> boxMesh(const std::array<float, 3>& lo, const std::array<float, 3>& hi) {
    std::vector<util::Vector3f> v;
    for (int i = 0; i < 8; ++i) {
        v.push_back({i & 1 ? hi[0] : lo[0], i & 2 ? hi[1] : lo[1], i & 4 ? hi[2] : lo[2]});
    }
    return gnrtest::meshOf(v, {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}});
}

// Gives each test its own intersector and picker holding the same quad, and brackets it with a JNI
// local frame and an emptied record list. The tests call the natives directly from C++, with null
// for the jclass.
class ViewportNatives : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static std::once_flag once;
        // The VM and the default logger last for the whole process, so this setup runs once even
        // when the suite is set up again, as with --gtest_repeat.
        std::call_once(once, [] {
            // Before the VM starts: the stand-ins' class folder.
            setenv("JVMTEST_CLASS_PATH", QN_VM_CLASSES, 1);
            Log::setDefaultLogger(std::make_shared<qntest::RecordingLogger>("recorder"));
        });
    }

    void SetUp() override {
        env = jvmtest::env();
        ASSERT_NE(env, nullptr);
        // Calls from C++ do not return to Java, so nothing would free their local references. The
        // helpers below create arrays freely and rely on this frame, which TearDown pops.
        ASSERT_EQ(env->PushLocalFrame(512), 0);
        failing.clear();
        // A unit quad at z = 0 (0..2 in x and y), in an intersector (with its box) and a picker (id 5).
        const auto quad = gnrtest::meshOf({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {{0, 1, 2, 3}});
        // Scale 2 / 2 and offset 0 make this the identity, so the quad's coordinates are used as
        // they are.
        const Floats16 identity = boxClip({-1, -1, -1}, {1, 1, 1});
        intersector.reset(Intersector::createIntersector());
        intersectorHandle = static_cast<jlong>(intersector->createHandle());
        intersector->addEntry(static_cast<std::uint64_t>(intersectorHandle), *quad, identity.data(), triangulator);
        intersector->setOABBox(static_cast<std::uint64_t>(intersectorHandle), *boxMesh({0, 0, 0}, {2, 2, 0}),
                               triangulator);
        // Both queues are worked while quad is still alive: it is destroyed when SetUp returns.
        intersector->processQueue();
        picker.reset(Picker::createPicker());
        pickerHandle = static_cast<jlong>(picker->createHandle());
        picker->addEntry(static_cast<std::uint64_t>(pickerHandle), 5, {quad.get()}, identity.data());
        picker->processQueue();
        // Drops what the setup logged, so a test compares its own records alone.
        takeRecords();
    }

    void TearDown() override {
        failing.clear();
        // TearDown also runs after a failed assertion in SetUp, when env may still be null.
        if (env != nullptr) {
            // A test that provokes an exception has to take it first, as takeOutOfMemory does.
            ASSERT_FALSE(env->ExceptionCheck());
            env->PopLocalFrame(nullptr);
        }
        // Records that a test did not take make it fail, so calls expected to log must be followed
        // by takeRecords.
        EXPECT_EQ(takeRecords(), std::vector<std::string>{}) << "records left unchecked";
    }

    // Returns a local reference that lives until the frame is popped; the same holds for the other
    // array helpers.
    jfloatArray floats(const std::vector<float>& values) {
        jfloatArray a = env->NewFloatArray(static_cast<jsize>(values.size()));
        env->SetFloatArrayRegion(a, 0, static_cast<jsize>(values.size()), values.data());
        return a;
    }
    jfloatArray matrix(const Floats16& m) { return floats(std::vector<float>(m.begin(), m.end())); }
    std::vector<float> read(jfloatArray a) {
        std::vector<float> v(static_cast<std::size_t>(env->GetArrayLength(a)));
        env->GetFloatArrayRegion(a, 0, static_cast<jsize>(v.size()), v.data());
        return v;
    }
    jintArray ints(const std::vector<jint>& values) {
        jintArray a = env->NewIntArray(static_cast<jsize>(values.size()));
        env->SetIntArrayRegion(a, 0, static_cast<jsize>(values.size()), values.data());
        return a;
    }
    jlongArray longs(const std::vector<jlong>& values) {
        jlongArray a = env->NewLongArray(static_cast<jsize>(values.size()));
        env->SetLongArrayRegion(a, 0, static_cast<jsize>(values.size()), values.data());
        return a;
    }
    jdoubleArray doubles(std::size_t n) { return env->NewDoubleArray(static_cast<jsize>(n)); }

    // A T3DContext of a 64 x 64 viewport.
    jobject t3dContext() {
        jclass type = env->FindClass("org/tarnwick/lib3d2/T3DContext");
        EXPECT_NE(type, nullptr);
        jobject context = env->NewObject(type, env->GetMethodID(type, "<init>", "(II)V"), 64, 64);
        env->DeleteLocalRef(type);
        return context;
    }
    // The name and descriptor must match the Java field exactly, otherwise GetFieldID returns null
    // and leaves NoSuchFieldError pending. A null value clears the field, which is how the tests
    // make a context incomplete.
    void setField(jobject object, const char* name, const char* descriptor, jobject value) {
        jclass type = env->GetObjectClass(object);
        env->SetObjectField(object, env->GetFieldID(type, name, descriptor), value);
        env->DeleteLocalRef(type);
    }
    // Returns a reference to the object the field holds, not a copy, so a change made through it
    // is seen by the owner.
    jobject getField(jobject object, const char* name, const char* descriptor) {
        jclass type = env->GetObjectClass(object);
        jobject value = env->GetObjectField(object, env->GetFieldID(type, name, descriptor));
        env->DeleteLocalRef(type);
        return value;
    }

    // _render with the renderer, handles, bits and count given and everything else plain.
    jlong render(jlong renderer, jlongArray handles, jintArray bits, jint count, jobject context, jint shader = 1,
                 jdoubleArray modelView = nullptr, jdoubleArray projection = nullptr, jfloatArray inverse = nullptr,
                 jboolean processQueue = JNI_TRUE) {
        // One shader value fills both shader parameters. Null matrices count as absent, not as
        // errors: a short projection passed with a null model-view is reported as the projection.
        // processQueue is true unless a caller says otherwise.
        return QN(render)(env, nullptr, renderer, handles, bits, count, context, shader, shader, 0, 0, JNI_FALSE,
                          JNI_FALSE, 1, modelView, projection, -1, inverse, 0, JNI_TRUE, JNI_TRUE, processQueue);
    }

    // The message of a pending NativeOutOfMemoryException, cleared; "" without one.
    std::string takeOutOfMemory() {
        if (!env->ExceptionCheck()) {
            return "";
        }
        // The exception is kept and cleared before the lookups below, because JNI forbids calls
        // such as FindClass while one is pending, and -Xcheck:jni reports them.
        jthrowable pending = env->ExceptionOccurred();
        env->ExceptionClear();
        jclass type = env->FindClass("org/tarnwick/util/NativeOutOfMemoryException");
        // An exception of another type is marked in the text, so a comparison with the expected
        // message fails and still shows what was raised.
        std::string text = env->IsInstanceOf(pending, type) ? "" : "another exception: ";
        jclass throwable = env->FindClass("java/lang/Throwable");
        auto message = static_cast<jstring>(
            env->CallObjectMethod(pending, env->GetMethodID(throwable, "getMessage", "()Ljava/lang/String;")));
        // getMessage is Java code and may throw itself; that exception is cleared so that it does
        // not reach the next JNI call.
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            return "getMessage failed";
        }
        if (message != nullptr) {
            const char* chars = env->GetStringUTFChars(message, nullptr);
            text += chars;
            env->ReleaseStringUTFChars(message, chars);
        }
        return text;
    }

    JNIEnv* env = nullptr;
    // Declared before the intersector that is filled with it, so it is destroyed after it.
    util::Triangulator triangulator;
    std::unique_ptr<Intersector> intersector;
    std::unique_ptr<Picker> picker;
    // Handles name one entry and come from createHandle. The natives that process a queue take
    // something else in the same jlong type: the address of the Intersector, Picker or Renderer.
    jlong intersectorHandle = 0;
    jlong pickerHandle = 0;
};

// Each native gets 0 for its handle and must answer with its neutral value: -1 for a distance, 0
// for a boolean or a size, null for an array.
TEST_F(ViewportNatives, ZeroHandlesAreRefusedBeforeAnyArrayIsTouched) {
    // Null arrays: a native that read one would log its argument check instead.
    const struct {
        const char* name;
        std::function<std::string()> call;
        // Results are compared as text so that one table serves natives of different return types.
        // A void native yields "", and -1.0f becomes "-1.000000", hence to_string in the
        // expectation.
        std::string result;
    } rows[] = {
        {"getDistanceToIntersectorHandle",
         [&] { return std::to_string(QN(getDistanceToIntersectorHandle)(env, nullptr, 0, nullptr, nullptr, nullptr)); },
         std::to_string(-1.0f)},
        {"intersects", [&] { return std::to_string(QN(intersects)(env, nullptr, 0, nullptr, JNI_TRUE)); }, "0"},
        {"snap",
         [&] {
             return std::to_string(
                 QN(snap)(env, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
         },
         "0"},
        {"lassoIntersects",
         [&] { return std::to_string(QN(lassoIntersects)(env, nullptr, 0, nullptr, nullptr, nullptr, 4, 4, 0, 0, 1)); },
         "0"},
        {"disposeFromIntersector",
         [&] {
             QN(disposeFromIntersector)(env, nullptr, 0);
             return std::string();
         },
         ""},
        {"relocateIntersectorHandle",
         [&] {
             QN(relocateIntersectorHandle)(env, nullptr, 0, 1, 2, 3);
             return std::string();
         },
         ""},
        {"processIntersectorQueue",
         [&] {
             QN(processIntersectorQueue)(env, nullptr, 0);
             return std::string();
         },
         ""},
        {"getIntersectorQueueSize", [&] { return std::to_string(QN(getIntersectorQueueSize)(env, nullptr, 0)); }, "0"},
        {"processRenderQueue",
         [&] {
             QN(processRenderQueue)(env, nullptr, 0);
             return std::string();
         },
         ""},
        {"getRenderQueueSize", [&] { return std::to_string(QN(getRenderQueueSize)(env, nullptr, 0)); }, "0"},
        {"setRendererEditModelAlpha",
         [&] {
             QN(setRendererEditModelAlpha)(env, nullptr, 0, 0.5f);
             return std::string();
         },
         ""},
        {"relocateRenderHandle",
         [&] {
             QN(relocateRenderHandle)(env, nullptr, 0, 1, 2, 3);
             return std::string();
         },
         ""},
        {"processPickerQueue",
         [&] {
             QN(processPickerQueue)(env, nullptr, 0);
             return std::string();
         },
         ""},
        {"getPickerQueueSize", [&] { return std::to_string(QN(getPickerQueueSize)(env, nullptr, 0)); }, "0"},
        {"disposeFromShapePicker",
         [&] {
             QN(disposeFromShapePicker)(env, nullptr, 0);
             return std::string();
         },
         ""},
        {"relocateShapePickerEntry",
         [&] {
             QN(relocateShapePickerEntry)(env, nullptr, 0, 1, 2, 3);
             return std::string();
         },
         ""},
        {"getDistanceToShapeInShapePicker",
         [&] {
             return std::to_string(QN(getDistanceToShapeInShapePicker)(env, nullptr, 0, 5, nullptr, nullptr, nullptr));
         },
         std::to_string(-1.0f)},
        {"getIntersectingShapesInShapePicker",
         [&] {
             // Null means refused; a region that matches nothing gives an empty array instead.
             return QN(getIntersectingShapesInShapePicker)(env, nullptr, 0, nullptr, nullptr, JNI_FALSE) == nullptr
                        ? "null"
                        : "array";
         },
         "null"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.call(), row.result) << row.name;
        // Comparing the whole list also catches a second record. The text differs from that of a
        // failed argument check, which begins with "Fatal error in", so the two refusals can be
        // told apart.
        EXPECT_EQ(takeRecords(), std::vector<std::string>{"4|Error in " + PREFIX + row.name + " : 0-handle."})
            << row.name;
    }
}

TEST_F(ViewportNatives, MissesLeaveTheOutputArraysAsTheyWere) {
    const Floats16 far = boxClip({100, 100, -1}, {101, 101, 1});
    // The sevens are marks: a native that wrote to an output, even zeros, would change them.
    jfloatArray outs[4] = {floats({7, 7, 7}), floats({7, 7, 7}), floats({7, 7, 7}), floats({7, 7, 7})};
    EXPECT_FALSE(QN(snap)(env, nullptr, intersectorHandle, matrix(far), floats({100.5f, 100.5f, 5}), floats({0, 0, -1}),
                          outs[0], outs[1], outs[2], outs[3]));
    for (jfloatArray out : outs) {
        EXPECT_EQ(read(out), (std::vector<float>{7, 7, 7}));
    }
    // A ray past the quad misses both toolbox objects; one through it hits at distance 5.
    jfloatArray hit = floats({7, 7, 7});
    // Down from (10, 10, 5) the ray meets z = 0 at (10, 10), outside 0 to 2.
    EXPECT_EQ(QN(getDistanceToIntersectorHandle)(env, nullptr, intersectorHandle, floats({10, 10, 5}),
                                                 floats({0, 0, -1}), hit),
              -1);
    EXPECT_EQ(read(hit), (std::vector<float>{7, 7, 7}));
    EXPECT_EQ(QN(getDistanceToShapeInShapePicker)(env, nullptr, pickerHandle, 5, floats({10, 10, 5}),
                                                  floats({0, 0, -1}), hit),
              -1);
    EXPECT_EQ(read(hit), (std::vector<float>{7, 7, 7}));
    // The hits come last, as they share the array hit with the misses and may overwrite its
    // sevens.
    EXPECT_FLOAT_EQ(
        QN(getDistanceToShapeInShapePicker)(env, nullptr, pickerHandle, 5, floats({1, 1, 5}), floats({0, 0, -1}), hit),
        5);
    EXPECT_FLOAT_EQ(
        QN(getDistanceToIntersectorHandle)(env, nullptr, intersectorHandle, floats({1, 1, 5}), floats({0, 0, -1}), hit),
        5);
}

TEST_F(ViewportNatives, PickerRegionWithoutAMatchIsAnEmptyArray) {
    // The region goes in twice, as corners and as clip matrix, and both have to describe the same
    // box; lo and hi are the one source for them.
    const auto ids = [&](const std::array<float, 3>& lo, const std::array<float, 3>& hi) {
        jintArray result = QN(getIntersectingShapesInShapePicker)(
            env, nullptr, pickerHandle, floats(boxCorners(lo, hi)), matrix(boxClip(lo, hi)), JNI_FALSE);
        EXPECT_NE(result, nullptr);
        std::vector<jint> v(result != nullptr ? static_cast<std::size_t>(env->GetArrayLength(result)) : 0);
        // data() of an empty vector may be null, so the copy is skipped.
        if (!v.empty()) {
            env->GetIntArrayRegion(result, 0, static_cast<jsize>(v.size()), v.data());
        }
        return v;
    };
    EXPECT_EQ(ids({100, 100, -1}, {101, 101, 1}), std::vector<jint>{});
    // The box from -1 to 3 encloses the quad, which was added with id 5.
    EXPECT_EQ(ids({-1, -1, -1}, {3, 3, 1}), std::vector<jint>{5});
}

TEST_F(ViewportNatives, OnlyTheByteOneIsTrue) {
    // The quad reaches out of this clip cube: it touches it without lying inside.
    const Floats16 clip = boxClip({1, 1, -1}, {3, 3, 1});
    // The last argument of intersects asks whether the quad must lie wholly inside. Read as true
    // it gives false for this clip; 0, 2 and 255 count as false and give the answer for touching,
    // true. A plain test for non-zero would fail the rows 2 and 255.
    const struct {
        jboolean byte;
        jboolean expected;
    } rows[] = {{0, JNI_TRUE}, {1, JNI_FALSE}, {2, JNI_TRUE}, {255, JNI_TRUE}};
    for (const auto& row : rows) {
        EXPECT_EQ(QN(intersects)(env, nullptr, intersectorHandle, matrix(clip), row.byte), row.expected)
            << int(row.byte);
    }
}

TEST_F(ViewportNatives, RasterCacheCopiesOnlyForANewKeyOrSize) {
    // The cache belongs to the process, not to an intersector, so it is emptied before counting.
    QN(clearRasterCache)(env, nullptr);
    rasterCopies = 0;
    const Floats16 clip = boxClip({-1, -1, -1}, {3, 3, 1});
    jintArray viewport = ints({0, 0, 4, 4});
    // copies is a running total. It stays at 1 for the repeated key 1 with 2 x 2, and rises for a
    // new key, width or height. Key 0 with 5 x 0 needs no elements, so a null raster passes
    // without a copy. Five ints for 2 x 2 are accepted but copied on both calls, giving 7 and then
    // 8.
    const struct {
        const char* what;
        jlong key;
        jint width, height;
        jsize length; // -1: a null raster
        int copies;   // after the call
    } rows[] = {
        {"first", 1, 2, 2, 4, 1},
        {"same key and size", 1, 2, 2, 4, 1},
        {"new key", 2, 2, 2, 4, 2},
        {"new width", 2, 3, 2, 6, 3},
        {"new height", 2, 3, 3, 9, 4},
        {"same again", 2, 3, 3, 9, 4},
        {"clear", 0, 0, 0, 0, 4},
        {"after clear", 2, 3, 3, 9, 5},
        {"clear", 0, 0, 0, 0, 5},
        {"key 0, no ints", 0, 0, 0, -1, 5},
        {"key 0, a zero height", 0, 5, 0, -1, 5},
        {"key 0, ints", 0, 1, 1, 1, 6},
        {"longer", 7, 2, 2, 5, 7},
        {"longer again", 7, 2, 2, 5, 8},
    };
    for (const auto& row : rows) {
        // Compared as a string, since == on two const char* compares addresses.
        if (std::string(row.what) == "clear") {
            QN(clearRasterCache)(env, nullptr);
        } else {
            jintArray raster =
                row.length < 0 ? nullptr : ints(std::vector<jint>(static_cast<std::size_t>(row.length), 1));
            QN(lassoIntersects)
            (env, nullptr, intersectorHandle, matrix(clip), viewport, raster, row.width, row.height, 0, 0, row.key);
        }
        EXPECT_EQ(rasterCopies, row.copies) << row.what;
    }
    // Shorter than width x height: refused, nothing copied, nothing read past its end.
    EXPECT_FALSE(
        QN(lassoIntersects)(env, nullptr, intersectorHandle, matrix(clip), viewport, ints({1, 1, 1}), 2, 2, 0, 0, 8));
    // The refused call needs 2 x 2 = 4 ints and has 3; it is turned down before a copy is made.
    EXPECT_EQ(rasterCopies, 8);
    EXPECT_EQ(takeRecords(),
              std::vector<std::string>{"4|Fatal error in " + PREFIX +
                                       "lassoIntersects. [_lassoIntersects: raster holds fewer than 4 elements]"});
    QN(clearRasterCache)(env, nullptr);
}

TEST_F(ViewportNatives, RenderWithoutARendererOrWithAnInvalidShaderDrawsNothing) {
    std::unique_ptr<Renderer> renderer(Renderer::createRenderer());
    // Natives take the renderer as its address in a jlong; the unique_ptr keeps the ownership, so
    // r is good until the test ends.
    const auto r = static_cast<jlong>(reinterpret_cast<std::uintptr_t>(renderer.get()));
    // Puts one entry in the queue, the 1 that is counted at the end.
    renderer->setSpecialAlpha(0.5f);
    jobject context = t3dContext();
    EXPECT_EQ(render(0, nullptr, nullptr, 0, nullptr), 0) << "renderer 0 and no handles: quietly nothing";
    EXPECT_EQ(takeRecords(), std::vector<std::string>{});
    // A value no renderer made has no renderer.
    EXPECT_EQ(render(0, longs({0x10}), ints({1}), 1, context), 0);
    EXPECT_EQ(takeRecords(), std::vector<std::string>{"4|Fatal error in " + PREFIX + "render: invalid renderer."});
    const jlong handle = static_cast<jlong>(renderer->createHandle());
    // A real handle this time, and the invalid shader ends the call quietly with 0.
    EXPECT_EQ(render(0, longs({handle}), ints({1}), 1, context, RenderContext::INVALID_GL_NAME), 0);
    // The helper passes processQueue as true, so the invalid shader is what keeps the queued entry
    // from being worked.
    EXPECT_EQ(render(r, nullptr, nullptr, 0, context, RenderContext::INVALID_GL_NAME), 0);
    EXPECT_EQ(takeRecords(), std::vector<std::string>{});
    EXPECT_EQ(QN(getRenderQueueSize)(env, nullptr, r), 1) << "with shader -1 not even the queue is worked";
    // Discards the entry instead of working it, since no GL context exists here.
    renderer->clearQueue();
}

TEST_F(ViewportNatives, DisposeSkipsZeroHandlesAndReadsNoArrayForCountZero) {
    std::unique_ptr<Renderer> renderer(Renderer::createRenderer());
    const auto r = static_cast<jlong>(reinterpret_cast<std::uintptr_t>(renderer.get()));
    // Count 0 makes the null array acceptable; 0 is the answer for success and 1 for refused
    // arguments.
    EXPECT_EQ(QN(disposeRenderHandles)(env, nullptr, nullptr, 0), 0);
    // A negative count is treated like 0, so the made-up handles 1 and 2 are not looked at.
    EXPECT_EQ(QN(disposeRenderHandles)(env, nullptr, longs({1, 2}), -3), 0);
    const jlong handle = static_cast<jlong>(renderer->createHandle());
    // No renderer is passed, so the entry found in the queue of r below shows that the handle led
    // to it.
    EXPECT_EQ(QN(disposeRenderHandles)(env, nullptr, longs({0, handle, 0}), 3), 0);
    EXPECT_EQ(QN(getRenderQueueSize)(env, nullptr, r), 1) << "one disposal queued";
    EXPECT_EQ(takeRecords(), std::vector<std::string>{});
    renderer->clearQueue();
}

TEST_F(ViewportNatives, ShortOrNullArgumentsAreLoggedAndAnsweredNeutrally) {
    std::unique_ptr<Renderer> renderer(Renderer::createRenderer());
    const auto r = static_cast<jlong>(reinterpret_cast<std::uintptr_t>(renderer.get()));
    const jlong handle = static_cast<jlong>(renderer->createHandle());
    const Floats16 clip = boxClip({-1, -1, -1}, {3, 3, 1});
    jintArray viewport = ints({0, 0, 4, 4});
    // Starts from a complete context and applies one change, so the message can name that change
    // alone.
    const auto renderWith = [&](const std::function<void(jobject)>& change) {
        jobject context = t3dContext();
        change(context);
        return std::to_string(render(r, longs({handle}), ints({1}), 1, context));
    };
    // field is captured by value because the returned lambda outlives the parameter.
    const auto noColour = [&](const char* field) {
        return [&, field](jobject c) { setField(c, field, "Lorg/tarnwick/lib3d2/T3DColor;", nullptr); };
    };
    // Makes one of the seven arrays too short, in the order of the native's parameters: 0 is the
    // matrix, 1 the origin, 2 the direction, 3 to 6 the outputs.
    const auto snap = [&](int shortIndex) {
        std::vector<jfloatArray> a = {matrix(clip),      floats({1, 1, 5}), floats({0, 0, -1}), floats({0, 0, 0}),
                                      floats({0, 0, 0}), floats({0, 0, 0}), floats({0, 0, 0})};
        a[static_cast<std::size_t>(shortIndex)] = floats({0, 0});
        return std::to_string(QN(snap)(env, nullptr, intersectorHandle, a[0], a[1], a[2], a[3], a[4], a[5], a[6]));
    };
    // native and what form the expected record. call runs later, in the loop, so the locals its
    // lambda refers to must stay in scope until then.
    const struct {
        const char* native;
        std::function<std::string()> call;
        std::string result;
        std::string what;
    } rows[] = {
        {"render", [&] { return std::to_string(render(r, longs({handle}), ints({1}), 2, t3dContext())); }, "0",
         "_render: handles holds fewer than 2 elements"},
        {"render",
         [&] {
             // In the row above, both arrays are short and handles is reported first; with two
             // handles the check reaches the render bits.
             return std::to_string(render(r, longs({handle, handle}), ints({1}), 2, t3dContext()));
         },
         "0", "_render: render bits holds fewer than 2 elements"},
        {"render", [&] { return std::to_string(render(r, longs({handle}), nullptr, 1, t3dContext())); }, "0",
         "_render: render bits is null"},
        {"render",
         [&] { return std::to_string(render(r, longs({handle}), ints({1}), 1, t3dContext(), 1, doubles(15))); }, "0",
         "_render: model-view matrix holds fewer than 16 elements"},
        {"render",
         [&] { return std::to_string(render(r, longs({handle}), ints({1}), 1, t3dContext(), 1, nullptr, doubles(3))); },
         "0", "_render: projection matrix holds fewer than 16 elements"},
        {"render",
         [&] {
             return std::to_string(
                 render(r, longs({handle}), ints({1}), 1, t3dContext(), 1, nullptr, nullptr, floats({1, 0})));
         },
         "0", "_render: inverse view matrix holds fewer than 16 elements"},
        {"render", [&] { return std::to_string(render(r, longs({handle}), ints({1}), 1, nullptr)); }, "0",
         "_render: T3DContext is null"},
        {"render", [&] { return renderWith([&](jobject c) { setField(c, "viewport", "[I", nullptr); }); }, "0",
         "_render: viewport is null"},
        {"render", [&] { return renderWith([&](jobject c) {
                             setField(c, "viewport", "[I", ints({0, 0, 4}));
                         }); }, "0",
         "_render: viewport holds fewer than 4 elements"},
        {"render", [&] { return renderWith(noColour("backgroundColor")); }, "0", "_render: backgroundColor is null"},
        {"render", [&] { return renderWith(noColour("highlightColor")); }, "0", "_render: highlightColor is null"},
        {"render",
         [&] {
             // The colour object itself is present; what is short is the float array one level
             // down, and the message still names the context's field.
             return renderWith([&](jobject c) {
                 jobject colour = getField(c, "wireframeSelColor", "Lorg/tarnwick/lib3d2/T3DColor;");
                 setField(colour, "color", "[F", floats({1, 0}));
             });
         },
         "0", "_render: wireframeSelColor holds fewer than 3 elements"},
        {"render",
         [&] {
             // A null array inside a colour is reported in the same words as a null colour.
             return renderWith([&](jobject c) {
                 jobject colour = getField(c, "wireframeColor", "Lorg/tarnwick/lib3d2/T3DColor;");
                 setField(colour, "color", "[F", nullptr);
             });
         },
         "0", "_render: wireframeColor is null"},
        {"disposeRenderHandles",
         [&] {
             // Two elements for count 3 refuse the whole call: the valid handle at index 0 is not
             // disposed either, which the empty queue checked at the end confirms.
             return std::to_string(QN(disposeRenderHandles)(env, nullptr, longs({handle, 0}), 3));
         },
         "1", "_disposeRenderHandles: handles holds fewer than 3 elements"},
        {"disposeRenderHandles", [&] { return std::to_string(QN(disposeRenderHandles)(env, nullptr, nullptr, 1)); },
         "1", "_disposeRenderHandles: handles is null"},
        {"getDistanceToShapeInShapePicker",
         [&] {
             return std::to_string(QN(getDistanceToShapeInShapePicker)(env, nullptr, pickerHandle, 5, nullptr,
                                                                       floats({0, 0, -1}), floats({0, 0, 0})));
         },
         std::to_string(-1.0f), "_getDistanceToShapeInShapePicker: origin is null"},
        {"getDistanceToShapeInShapePicker",
         [&] {
             // This ray would hit, so the refusal shows that the output array's length is checked
             // and not just the inputs.
             return std::to_string(QN(getDistanceToShapeInShapePicker)(env, nullptr, pickerHandle, 5, floats({1, 1, 5}),
                                                                       floats({0, 0, -1}), floats({0, 0})));
         },
         std::to_string(-1.0f), "_getDistanceToShapeInShapePicker: hit point holds fewer than 3 elements"},
        {"getIntersectingShapesInShapePicker",
         [&] {
             std::vector<float> corners = boxCorners({-1, -1, -1}, {3, 3, 1});
             corners.pop_back();
             return QN(getIntersectingShapesInShapePicker)(env, nullptr, pickerHandle, floats(corners), matrix(clip),
                                                           JNI_FALSE) == nullptr
                        ? "null"
                        : "array";
         },
         "null", "_getIntersectingShapesInShapePicker: corners holds fewer than 24 elements"},
        {"getIntersectingShapesInShapePicker",
         [&] {
             return QN(getIntersectingShapesInShapePicker)(env, nullptr, pickerHandle,
                                                           floats(boxCorners({-1, -1, -1}, {3, 3, 1})), nullptr,
                                                           JNI_FALSE) == nullptr
                        ? "null"
                        : "array";
         },
         "null", "_getIntersectingShapesInShapePicker: matrix is null"},
        {"getDistanceToIntersectorHandle",
         [&] {
             return std::to_string(QN(getDistanceToIntersectorHandle)(
                 env, nullptr, intersectorHandle, floats({1, 1, 5}), floats({0, 0}), floats({0, 0, 0})));
         },
         std::to_string(-1.0f), "_getDistanceToIntersectorHandle: direction holds fewer than 3 elements"},
        {"intersects",
         [&] {
             return std::to_string(
                 QN(intersects)(env, nullptr, intersectorHandle, floats(std::vector<float>(15, 1)), JNI_FALSE));
         },
         "0", "_intersects: matrix holds fewer than 16 elements"},
        {"snap", [&] { return snap(0); }, "0", "_snap: matrix holds fewer than 16 elements"},
        {"snap", [&] { return snap(1); }, "0", "_snap: origin holds fewer than 3 elements"},
        {"snap", [&] { return snap(6); }, "0", "_snap: third corner holds fewer than 3 elements"},
        {"lassoIntersects",
         [&] {
             return std::to_string(QN(lassoIntersects)(env, nullptr, intersectorHandle, matrix(clip), ints({0, 0, 4}),
                                                       ints({1}), 1, 1, 0, 0, 3));
         },
         "0", "_lassoIntersects: viewport holds fewer than 4 elements"},
        {"lassoIntersects",
         [&] {
             return std::to_string(
                 QN(lassoIntersects)(env, nullptr, intersectorHandle, nullptr, viewport, ints({1}), 1, 1, 0, 0, 3));
         },
         "0", "_lassoIntersects: matrix is null"},
        {"lassoIntersects",
         [&] {
             // 2 x 2 needs four ints, so null is refused here, while a raster of zero height may
             // be null.
             return std::to_string(
                 QN(lassoIntersects)(env, nullptr, intersectorHandle, matrix(clip), viewport, nullptr, 2, 2, 0, 0, 3));
         },
         "0", "_lassoIntersects: raster is null"},
        {"lassoIntersects",
         [&] {
             // -1 x -1 is 1, just the length of this raster, so a check of the product alone would
             // pass it. In the next row the product is 4294967296, which would wrap to 0 in 32
             // bits and pass as well.
             return std::to_string(QN(lassoIntersects)(env, nullptr, intersectorHandle, matrix(clip), viewport,
                                                       ints({1}), -1, -1, 0, 0, 3));
         },
         "0", "_lassoIntersects: raster width and height must not be negative"},
        {"lassoIntersects",
         [&] {
             // 65536 x 65536 overflows 32 bits.
             return std::to_string(QN(lassoIntersects)(env, nullptr, intersectorHandle, matrix(clip), viewport,
                                                       ints({1}), 65536, 65536, 0, 0, 3));
         },
         "0", "_lassoIntersects: raster holds fewer than 4294967296 elements"},
    };
    QN(clearRasterCache)(env, nullptr);
    for (const auto& row : rows) {
        EXPECT_EQ(row.call(), row.result) << row.what;
        EXPECT_EQ(takeRecords(),
                  std::vector<std::string>{"4|Fatal error in " + PREFIX + row.native + ". [" + row.what + "]"})
            << row.what;
    }
    // Covers the refused render calls and the refused disposal that named a real handle.
    EXPECT_EQ(QN(getRenderQueueSize)(env, nullptr, r), 0) << "nothing drawn or queued";
}

TEST_F(ViewportNatives, OutOfMemoryRaisesTheJavaException) {
    std::unique_ptr<Renderer> renderer(Renderer::createRenderer());
    const auto r = static_cast<jlong>(reinterpret_cast<std::uintptr_t>(renderer.get()));
    const Floats16 clip = boxClip({-1, -1, -1}, {3, 3, 1});
    const auto p = static_cast<jlong>(reinterpret_cast<std::uintptr_t>(picker.get()));
    const auto i = static_cast<jlong>(reinterpret_cast<std::uintptr_t>(intersector.get()));
    const struct {
        const char* native;
        std::function<std::string()> call;
        std::string result;
    } rows[] = {
        {"render",
         [&] {
             // Queues one entry for the failing render to clear, which the last assertion of the
             // test relies on.
             renderer->setSpecialAlpha(0.5f);
             return std::to_string(render(r, longs({0}), ints({1}), 1, t3dContext()));
         },
         "0"},
        {"processRenderQueue",
         [&] {
             QN(processRenderQueue)(env, nullptr, r);
             return std::string();
         },
         ""},
        {"processPickerQueue",
         [&] {
             QN(processPickerQueue)(env, nullptr, p);
             return std::string();
         },
         ""},
        {"getIntersectingShapesInShapePicker",
         [&] {
             // The arguments are valid and the region would match the quad, so null comes from the
             // failure.
             return QN(getIntersectingShapesInShapePicker)(env, nullptr, pickerHandle,
                                                           floats(boxCorners({-1, -1, -1}, {3, 3, 1})), matrix(clip),
                                                           JNI_FALSE) == nullptr
                        ? "null"
                        : "array";
         },
         "null"},
        {"getDistanceToShapeInShapePicker",
         [&] {
             // Without the failure this ray would return 5, so -1 is the answer of the error path.
             return std::to_string(QN(getDistanceToShapeInShapePicker)(env, nullptr, pickerHandle, 5, floats({1, 1, 5}),
                                                                       floats({0, 0, -1}), floats({0, 0, 0})));
         },
         std::to_string(-1.0f)},
        {"processIntersectorQueue",
         [&] {
             QN(processIntersectorQueue)(env, nullptr, i);
             return std::string();
         },
         ""},
        {"intersects",
         [&] { return std::to_string(QN(intersects)(env, nullptr, intersectorHandle, matrix(clip), JNI_FALSE)); }, "0"},
        {"lassoIntersects",
         [&] {
             return std::to_string(QN(lassoIntersects)(env, nullptr, intersectorHandle, matrix(clip),
                                                       ints({0, 0, 4, 4}), ints({1}), 1, 1, 0, 0, 3));
         },
         "0"},
        {"snap",
         [&] {
             // The ray and clip box meet the quad, and the arrays have the needed lengths, so no
             // argument check answers first.
             return std::to_string(QN(snap)(env, nullptr, intersectorHandle, matrix(clip), floats({1, 1, 5}),
                                            floats({0, 0, -1}), floats({0, 0, 0}), floats({0, 0, 0}), floats({0, 0, 0}),
                                            floats({0, 0, 0})));
         },
         "0"},
        {"getDistanceToIntersectorHandle",
         [&] {
             return std::to_string(QN(getDistanceToIntersectorHandle)(
                 env, nullptr, intersectorHandle, floats({1, 1, 5}), floats({0, 0, -1}), floats({0, 0, 0})));
         },
         std::to_string(-1.0f)},
    };
    for (const auto& row : rows) {
        // Set right before the call and cleared right after it, so this native is the one that
        // throws and the others run as normal.
        failing = PREFIX + row.native;
        EXPECT_EQ(row.call(), row.result) << row.native;
        failing.clear();
        // Has to come before the next row: with the exception still pending, creating that row's
        // arrays would break the JNI rules.
        EXPECT_EQ(takeOutOfMemory(), "QNClient out of memory.") << row.native;
        // Running out of memory is reported by the exception alone, without a log record.
        EXPECT_EQ(takeRecords(), std::vector<std::string>{}) << row.native;
    }
    EXPECT_EQ(renderer->getQueueSize(), 0u) << "_render cleared the queue of its renderer";
}

} // namespace
