// Arrays shorter than the natives need, in an embedded VM with -Xcheck:jni (whose array copies are
// guarded) and, in the asan preset, AddressSanitizer: nothing is written past an array's end.
#include "FakeHidTree.h"

#include "gnrtest/TempDir.h"
#include "jvmtest/EmbeddedVM.h"

#include <gtest/gtest.h>

#include <vector>

extern "C" {
// Declared by hand and called as plain C functions. C linkage carries no parameter types, so the
// linker would not notice if these signatures differed from the definitions.
jboolean JNICALL Java_com_halvorn_driver_spacenavigator_SpaceNavigatorDriver_init(JNIEnv*, jclass, jlong, jlongArray,
                                                                                  jlongArray);
void JNICALL Java_com_halvorn_driver_spacenavigator_SpaceNavigatorDriver_getDeviceEvent(JNIEnv*, jclass, jintArray);
}

namespace {

// Gives each test two fake controllers with the same vendor and products 1 and 2, in a directory
// of its own, and points the driver's device roots there. The helpers copy between Java long
// arrays and vectors, so that expectations can be written as plain lists.
class ShortArrays : public ::testing::Test {
protected:
    void SetUp() override {
        env = jvmtest::env();
        ASSERT_NE(env, nullptr);
        spacenavtest::addFakeDevice(dir.path().string(), 0, spacenavtest::DeviceKind::MULTI_AXIS, 0x1234, 0x0001);
        spacenavtest::addFakeDevice(dir.path().string(), 1, spacenavtest::DeviceKind::MULTI_AXIS, 0x1234, 0x0002);
        spacenavtest::useRoots(spacenavtest::fakeRoots(dir.path().string()));
    }
    // The roots are process-wide, so they are reset before the next test, while the directory they
    // name still exists.
    void TearDown() override { spacenavtest::useRoots(std::nullopt); }

    // Returns a local reference, which the caller deletes.
    jlongArray longs(const std::vector<jlong>& values) {
        jlongArray a = env->NewLongArray(static_cast<jsize>(values.size()));
        env->SetLongArrayRegion(a, 0, static_cast<jsize>(values.size()), values.data());
        return a;
    }
    std::vector<jlong> values(jlongArray a) {
        std::vector<jlong> out(static_cast<std::size_t>(env->GetArrayLength(a)));
        env->GetLongArrayRegion(a, 0, static_cast<jsize>(out.size()), out.data());
        return out;
    }
    bool init(jlongArray handles, jlongArray ids) {
        return Java_com_halvorn_driver_spacenavigator_SpaceNavigatorDriver_init(env, nullptr, 0, handles, ids) ==
               JNI_TRUE;
    }

    gnrtest::TempDir dir;
    JNIEnv* env = nullptr;
};

TEST_F(ShortArrays, HandleAndIdArraysWithoutRoomAreNotWrittenPastTheirEnd) {
    struct Case {
        const char* what;
        std::vector<jlong> handles;
        std::vector<jlong> ids;
        bool result;
        std::vector<jlong> handlesAfter; // ids: element 0 like handles, then (vendor << 32) | product
        std::vector<jlong> idsAfter;
    };
    // The id of the controller with product 1; the second one differs only in its product, so its
    // id is first + 1.
    const jlong first = (jlong{0x1234} << 32) | 1;
    // Element 0 is a count, read on entry and updated on return; devices are stored from element 1
    // on. With two elements only one of the two devices fits: it is stored and counted, yet the
    // result is false. In the last case the low 32 bits of 1 << 32 are 0, so storing starts at
    // element 1; two devices make the low half 2, and the handle array keeps its high half, giving
    // (1 << 32) + 2. The spare element 3 stays 0.
    const Case cases[] = {
        {"empty handle array", {}, {0, 0, 0}, false, {}, {0, 0, 0}},
        {"empty id array", {0, 0, 0}, {}, false, {0, 0, 0}, {}},
        {"no room for the first device", {0}, {0, 0, 0}, false, {0}, {0, 0, 0}},
        {"id array without room for the first device", {0, 0, 0}, {0}, false, {0, 0, 0}, {0}},
        {"room for one of two devices", {0, 0}, {0, 0}, false, {1, -1}, {1, first}},
        {"a count beyond the arrays", {5, 0, 0}, {5, 0, 0}, false, {5, 0, 0}, {5, 0, 0}},
        {"a negative count", {-1, 0, 0}, {-1, 0, 0}, false, {-1, 0, 0}, {-1, 0, 0}},
        {"the count is read as a 32-bit integer",
         {jlong{1} << 32, 0, 0, 0},
         {0, 0, 0, 0},
         true,
         {(jlong{1} << 32) + 2, -1, -1, 0},
         {2, first, first + 1, 0}},
    };
    for (const Case& c : cases) {
        jlongArray handles = longs(c.handles);
        jlongArray ids = longs(c.ids);
        EXPECT_EQ(init(handles, ids), c.result) << c.what;
        // A region copy outside an array's bounds leaves an exception pending. It is looked for
        // before the arrays are read back, because most JNI calls are not allowed while one is
        // pending.
        EXPECT_FALSE(env->ExceptionCheck()) << c.what;
        const std::vector<jlong> h = values(handles);
        const std::vector<jlong> i = values(ids);
        ASSERT_EQ(h.size(), c.handlesAfter.size()) << c.what;
        for (std::size_t k = 0; k < h.size(); ++k) {
            // -1 marks a handle: an opaque value, not 0.
            if (c.handlesAfter[k] == -1) {
                EXPECT_NE(h[k], 0) << c.what << " handle " << k;
            } else {
                EXPECT_EQ(h[k], c.handlesAfter[k]) << c.what << " handle " << k;
            }
        }
        EXPECT_EQ(i, c.idsAfter) << c.what;
        // No Java method returns here to free local references, so each round deletes its own.
        env->DeleteLocalRef(handles);
        env->DeleteLocalRef(ids);
    }
}

TEST_F(ShortArrays, EventArraysOfFewerThan16ElementsAreLeftAlone) {
    jlongArray handles = longs({0, 0, 0});
    jlongArray ids = longs({0, 0, 0});
    // This has to come before writeReport, which fails while nobody has the FIFO open for reading.
    ASSERT_TRUE(init(handles, ids));
    const jlong handle = values(handles)[1];
    ASSERT_TRUE(spacenavtest::writeReport(spacenavtest::fakeRoots(dir.path().string()).devDir + "/hidraw0",
                                          {1, 9, 0, 9, 0, 9, 0}));
    // The sizes run from empty, through too short for a handle and just long enough for one, up to
    // one element below the required 16.
    for (const jsize size : {0, 1, 2, 7, 15}) {
        std::vector<jint> before(static_cast<std::size_t>(size), 55);
        // From two elements on, the array names a real, open device with a report waiting, so only
        // its length can be the reason that nothing happens. The remaining elements hold 55 to
        // expose a stray write.
        if (size >= 2) {
            before[0] = static_cast<jint>(handle);
            before[1] = static_cast<jint>(handle >> 32);
        }
        jintArray event = env->NewIntArray(size);
        env->SetIntArrayRegion(event, 0, size, before.data());
        Java_com_halvorn_driver_spacenavigator_SpaceNavigatorDriver_getDeviceEvent(env, nullptr, event);
        std::vector<jint> after(static_cast<std::size_t>(size));
        env->GetIntArrayRegion(event, 0, size, after.data());
        EXPECT_EQ(after, before) << size << " elements";
        env->DeleteLocalRef(event);
    }
    // The report is still there for a full event array.
    std::vector<jint> full(16, 0);
    // A handle travels as two ints, low half in element 0 and high half in element 1:
    // 0x0000000500000007 becomes 7 and 5.
    full[0] = static_cast<jint>(handle);
    full[1] = static_cast<jint>(handle >> 32);
    jintArray event = env->NewIntArray(16);
    env->SetIntArrayRegion(event, 0, 16, full.data());
    Java_com_halvorn_driver_spacenavigator_SpaceNavigatorDriver_getDeviceEvent(env, nullptr, event);
    env->GetIntArrayRegion(event, 0, 16, full.data());
    // The native overwrites the handle halves with its results: element 0 now holds the first
    // value of the report, bytes 9 and 0. Had one of the short calls consumed the report, the 9
    // would be missing.
    EXPECT_EQ(full[0], 9);
    EXPECT_EQ(full[15], 2);
    env->DeleteLocalRef(event);

    // Null arrays do nothing.
    EXPECT_FALSE(init(nullptr, ids));
    EXPECT_FALSE(init(handles, nullptr));
    Java_com_halvorn_driver_spacenavigator_SpaceNavigatorDriver_getDeviceEvent(env, nullptr, nullptr);
    EXPECT_FALSE(env->ExceptionCheck());
    env->DeleteLocalRef(handles);
    env->DeleteLocalRef(ids);
}

} // namespace
