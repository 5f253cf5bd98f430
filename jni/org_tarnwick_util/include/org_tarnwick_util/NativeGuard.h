#pragma once

#include <jni.h>

#include <exception>
#include <utility>

namespace jni {

// Runs the body of a native method so that no C++ exception leaves it into the VM. A failure
// becomes a java.lang.RuntimeException with the exception's what() text, unless a Java exception
// is pending already (that one reaches the caller), and the native answers `fallback`.
template <class R, class Body> R guardNative(JNIEnv* env, R fallback, Body&& body) noexcept {
    const auto raise = [env](const char* text) noexcept {
        if (env == nullptr || env->ExceptionCheck()) {
            return;
        }
        jclass type = env->FindClass("java/lang/RuntimeException");
        if (type != nullptr) {
            env->ThrowNew(type, text);
            env->DeleteLocalRef(type);
        }
    };
    try {
        return std::forward<Body>(body)();
    } catch (const std::exception& e) {
        raise(e.what());
    } catch (...) {
        raise("Unknown native exception");
    }
    return fallback;
}

template <class Body> void guardNative(JNIEnv* env, Body&& body) noexcept {
    guardNative(env, 0, [&] {
        std::forward<Body>(body)();
        return 0;
    });
}

} // namespace jni
