// The native methods of the Java class org.tarnwick.util.SystemInfo.
#include "org_tarnwick_util/ArrayElements.h"
#include "org_tarnwick_util/JNI.h"
#include "org_tarnwick_util/NativeGuard.h"
#include "org_tarnwick_util/SystemInfo.h"

namespace {

// The pending-exception check of the JNI support, for functions outside its class family.
struct PendingException : jni::detail::JNIBase {
    static void check() { handleExceptions(); }
};

} // namespace

extern "C" {

// Takes and releases both arrays, changing nothing: there are no system colours to set here.
JNIEXPORT void JNICALL Java_org_tarnwick_util_SystemInfo_setSysColors(JNIEnv*, jclass, jintArray elements,
                                                                      jintArray colours) {
    JNIEnv* e = jni::env();
    if (e == nullptr || elements == nullptr || colours == nullptr) {
        return;
    }
    jni::guardNative(e, [&] {
        // Released in reverse order, colours first, without copying back, on every path.
        const jni::IntArrayElements elementValues(e, elements, JNI_ABORT);
        PendingException::check();
        const jni::IntArrayElements colourValues(e, colours, JNI_ABORT);
        PendingException::check();
    });
}

JNIEXPORT void JNICALL Java_org_tarnwick_util_SystemInfo_getCPUInfo(JNIEnv*, jclass, jintArray info, jint leaf) {
    JNIEnv* e = jni::env();
    if (e == nullptr || info == nullptr) {
        return;
    }
    jni::guardNative(e, [&] {
        if (e->GetArrayLength(info) < 4) {
            return;
        }
        jint values[4];
        SystemInfo::getCPUInfo(values, leaf);
        e->SetIntArrayRegion(info, 0, 4, values);
        PendingException::check();
    });
}

JNIEXPORT jlong JNICALL Java_org_tarnwick_util_SystemInfo_getFreeGPUMemory(JNIEnv*, jclass) {
    return SystemInfo::getFreeGPUMemory();
}

JNIEXPORT jlong JNICALL Java_org_tarnwick_util_SystemInfo_getTotalGPUMemory(JNIEnv*, jclass) {
    return SystemInfo::getTotalGPUMemory();
}

JNIEXPORT jlong JNICALL Java_org_tarnwick_util_SystemInfo_getFreePhysicalMemory(JNIEnv*, jclass) {
    return SystemInfo::getFreePhysicalMemory();
}

} // extern "C"
