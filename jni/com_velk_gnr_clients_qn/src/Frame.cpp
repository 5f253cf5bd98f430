#include "src/Frame.h"

#include "org_tarnwick_util/Log.h"

namespace qnbridge {

void logZeroHandle(const char* symbol) {
    bridgeLog().error(false, "Error in %s : 0-handle.", symbol);
}

void logFatal(const char* symbol, const char* what) {
    if (what != nullptr) {
        bridgeLog().error(false, "Fatal error in %s. [%s]", symbol, what);
    } else {
        bridgeLog().error(false, "Fatal error in %s.", symbol);
    }
}

void beforeBody(const char* symbol) {
    if (&testseams::insideNative != nullptr) {
        testseams::insideNative(symbol);
    }
}

void raiseOutOfMemory(JNIEnv* env) {
    if (env == nullptr) {
        return;
    }
    jclass type = env->FindClass("org/tarnwick/util/NativeOutOfMemoryException");
    if (type == nullptr) {
        env->ExceptionClear();
        return;
    }
    env->ThrowNew(type, "QNClient out of memory.");
    env->DeleteLocalRef(type);
}

} // namespace qnbridge
