#pragma once

// The frames of the natives: no C++ exception leaves a native, every failure is logged through
// the bridge's Log with the native's exported symbol name and answered with its neutral result.
//   H  a 0 handle is logged ("Error in %s : 0-handle.") and nothing else runs;
//   A  exceptions are logged ("Fatal error in %s. [%s]", "Fatal error in %s.");
//   B  as A, and std::bad_alloc raises org/tarnwick/util/NativeOutOfMemoryException when that
//      class exists.
// Natives without a frame of their own use A, so nothing escapes them either. The toolbox natives
// log their short Java method name in the place of the symbol.

#include "src/Bridge.h"

#include "util/base/TestSeam.h"

#include <jni.h>

#include <exception>
#include <new>
#include <type_traits>
#include <utility>

namespace testseams {
// Called first inside the frame of the native `symbol` (after its handle guard); what it throws
// stands for a failure of that native's body.
GNR_TEST_SEAM void insideNative(const char* symbol);
} // namespace testseams

namespace qnbridge {

enum class FrameKind { A, B, H_A, H_B };

void logZeroHandle(const char* symbol);
void logFatal(const char* symbol, const char* what);
// Raises NativeOutOfMemoryException when the class is found; a failed lookup leaves nothing
// pending.
void raiseOutOfMemory(JNIEnv* env);
// Runs testseams::insideNative when a test defines it.
void beforeBody(const char* symbol);

namespace detail {

template <class R, class F> R runBody(F&& body) {
    if constexpr (std::is_void_v<R>) {
        std::forward<F>(body)();
    } else {
        return std::forward<F>(body)();
    }
}

} // namespace detail

// Runs `body` inside the frame `K`; `neutral` is returned on every failure (ignored for void).
// In frame B `onOutOfMemory` runs before the Java exception is raised.
template <FrameKind K, class R, class F, class C>
R framedWith(JNIEnv* env, const char* symbol, jlong handle, R neutral, C&& onOutOfMemory, F&& body) {
    if constexpr (K == FrameKind::H_A || K == FrameKind::H_B) {
        if (handle == 0) {
            logZeroHandle(symbol);
            return neutral;
        }
    }
    try {
        try {
            beforeBody(symbol);
            return std::forward<F>(body)();
        } catch (const std::bad_alloc&) {
            if constexpr (K == FrameKind::B || K == FrameKind::H_B) {
                onOutOfMemory();
                raiseOutOfMemory(env);
                return neutral;
            } else {
                throw;
            }
        }
    } catch (const std::exception& e) {
        logFatal(symbol, e.what());
    } catch (...) {
        logFatal(symbol, nullptr);
    }
    return neutral;
}

template <FrameKind K, class R, class F> R framed(JNIEnv* env, const char* symbol, jlong handle, R neutral, F&& body) {
    return framedWith<K, R>(
        env, symbol, handle, neutral, [] {}, std::forward<F>(body));
}

// The void form.
template <FrameKind K, class F> void framedVoid(JNIEnv* env, const char* symbol, jlong handle, F&& body) {
    framed<K, int>(env, symbol, handle, 0, [&body]() {
        std::forward<F>(body)();
        return 0;
    });
}

// A native whose handle argument does not exist.
template <FrameKind K, class R, class F> R framed(JNIEnv* env, const char* symbol, R neutral, F&& body) {
    static_assert(K == FrameKind::A || K == FrameKind::B, "a handle frame needs the handle");
    return framed<K, R>(env, symbol, jlong(1), neutral, std::forward<F>(body));
}

// The toolbox natives: frame A with the short Java method name.
template <class R, class F> R framedToolbox(JNIEnv* env, const char* methodName, R neutral, F&& body) {
    return framed<FrameKind::A, R>(env, methodName, neutral, std::forward<F>(body));
}

} // namespace qnbridge
