// Natives of qntest.GLNatives: the GL test support's headless context, current on the calling
// Java thread, its test programs and its pixels, for the renderer natives drawn from Java.
#include "gltest/GLContext.h"
#include "gltest/TestPrograms.h"

#include <jni.h>

#include <exception>
#include <memory>

namespace {

// Shared by all natives below: makeCurrent() has to fill it before clear() or pixelsOtherThan()
// use it, and release() empties it.
std::unique_ptr<gltest::GLContext> context;

// A C++ exception must not run into the VM. A std::exception becomes a pending RuntimeException
// and the native returns its type's zero value: 0, null or nothing. If FindClass fails, its own
// exception is pending instead.
template <class F> auto javaGuard(JNIEnv* env, F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const std::exception& e) {
        jclass type = env->FindClass("java/lang/RuntimeException");
        if (type != nullptr) {
            env->ThrowNew(type, e.what());
        }
    }
    return decltype(body())();
}

} // namespace

extern "C" {

JNIEXPORT void JNICALL Java_qntest_GLNatives_makeCurrent(JNIEnv* env, jclass, jint width, jint height) {
    // The new context is built before the assignment drops an earlier one; if building it throws,
    // the earlier one stays.
    javaGuard(env, [&] { context = std::make_unique<gltest::GLContext>(width, height); });
}

JNIEXPORT jintArray JNICALL Java_qntest_GLNatives_programs(JNIEnv* env, jclass) {
    return javaGuard(env, [&]() -> jintArray {
        const jint names[2] = {static_cast<jint>(gltest::buildShadedProgram()),
                               static_cast<jint>(gltest::buildLineProgram())};
        jintArray out = env->NewIntArray(2);
        // On null an OutOfMemoryError is already pending and reaches Java.
        if (out != nullptr) {
            env->SetIntArrayRegion(out, 0, 2, names);
        }
        return out;
    });
}

JNIEXPORT void JNICALL Java_qntest_GLNatives_clear(JNIEnv* env, jclass, jfloat r, jfloat g, jfloat b) {
    javaGuard(env, [&] {
        context->makeCurrent();
        context->clear(r, g, b, 1);
    });
}

JNIEXPORT jint JNICALL Java_qntest_GLNatives_pixelsOtherThan(JNIEnv* env, jclass, jint r, jint g, jint b) {
    return javaGuard(env, [&]() -> jint {
        jint count = 0;
        for (const gltest::Pixel& p : context->readPixels()) {
            // A pixel counts once however many of its three channels differ.
            count += p.r != r || p.g != g || p.b != b ? 1 : 0;
        }
        return count;
    });
}

JNIEXPORT void JNICALL Java_qntest_GLNatives_release(JNIEnv* env, jclass) {
    javaGuard(env, [&] { context.reset(); });
}

} // extern "C"
