// Natives of the Java class hidtest.FakeHid: fake hidraw trees for the test build of the driver.
#include "FakeHidTree.h"

#include "org_tarnwick_util/NativeGuard.h"

#include <fcntl.h>
#include <jni.h>

#include <string>
#include <vector>

namespace {

// Copies the characters, so the result stays valid after they are released. JNI hands out modified
// UTF-8, which equals UTF-8 except for NUL and characters above U+FFFF.
std::string stringOf(JNIEnv* env, jstring text) {
    const char* chars = env->GetStringUTFChars(text, nullptr);
    std::string out = chars != nullptr ? chars : "";
    env->ReleaseStringUTFChars(text, chars);
    return out;
}

} // namespace

extern "C" {

// kind is cast straight to DeviceKind, so the Java side must number the kinds in the order of that
// enum: 0 multi-axis, 1 keyboard, 2 mouse. Vendor and product keep their low 16 bits.
JNIEXPORT void JNICALL Java_hidtest_FakeHid_addDevice(JNIEnv* env, jclass, jstring root, jint number, jint kind,
                                                      jint vendor, jint product, jboolean node) {
    // addFakeDevice throws when a directory or the FIFO cannot be made, and a C++ exception must
    // not unwind into the VM.
    jni::guardNative(env, [&] {
        spacenavtest::addFakeDevice(stringOf(env, root), number, static_cast<spacenavtest::DeviceKind>(kind),
                                    static_cast<std::uint16_t>(vendor), static_cast<std::uint16_t>(product),
                                    node == JNI_TRUE);
    });
}

// Replaces the roots for the whole process, not just for the calling thread.
JNIEXPORT void JNICALL Java_hidtest_FakeHid_useRoot(JNIEnv* env, jclass, jstring root) {
    spacenavtest::useRoots(spacenavtest::fakeRoots(stringOf(env, root)));
}

// False when the driver does not have that device's FIFO open, or when the report was not written
// whole.
JNIEXPORT jboolean JNICALL Java_hidtest_FakeHid_writeReport(JNIEnv* env, jclass, jstring root, jint number,
                                                            jbyteArray report) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(env->GetArrayLength(report)));
    env->GetByteArrayRegion(report, 0, static_cast<jsize>(bytes.size()), reinterpret_cast<jbyte*>(bytes.data()));
    const std::string fifo = spacenavtest::fakeRoots(stringOf(env, root)).devDir + "/hidraw" + std::to_string(number);
    return spacenavtest::writeReport(fifo, bytes) ? JNI_TRUE : JNI_FALSE;
}

// Yields a descriptor number that is valid but belongs to no hidraw device, or -1 if the open
// fails.
JNIEXPORT jint JNICALL Java_hidtest_FakeHid_openDescriptor(JNIEnv*, jclass) {
    // Kept open for the process: the test passes its number as a device id.
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

} // extern "C"
