// The natives that create and destroy the callbacks object and take the generated results out of
// its stores.
#include "src/Frame.h"
#include "src/QNCallbacks.h"

#include "org_tarnwick_util/Memory.h"

#include <jni.h>

#include <cstdio>
#include <new>

using namespace qnbridge;

namespace {

// A plain cast with no lookup: the number must come from _createCallback and not yet have gone to
// _destroyCallback. Both directions use QNCallbacks itself, so a change to a base pointer on one
// side would have to be made on the other too.
QNCallbacks* callbacksOf(jlong handle) {
    return reinterpret_cast<QNCallbacks*>(handle);
}

// Sign-extended, so that a negative index finds nothing.
std::size_t indexOf(jint index) {
    // On a 64-bit platform -1 becomes 18446744073709551615, beyond the size of any store, so the
    // index needs no separate test for negative values.
    return static_cast<std::size_t>(static_cast<std::int64_t>(index));
}

} // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_com_velk_gnr_clients_qn_QNClient__1createCallback(JNIEnv* env, jclass, jobject callbacks) {
    return framed<FrameKind::A>(env, __func__, jlong(0), [&] {
        // On this Java thread, whose class loader finds the application's classes.
        buildCallbackTables();
        // The tables are built before the object, so a failure there leaves no QNCallbacks behind.
        // From here on the Java side holds the object through this number until it calls
        // _destroyCallback.
        return reinterpret_cast<jlong>(new QNCallbacks(env, callbacks));
    });
}

JNIEXPORT jlong JNICALL Java_com_velk_gnr_clients_qn_QNClient__1destroyCallback(JNIEnv* env, jclass, jlong handle) {
    return framed<FrameKind::A>(env, __func__, jlong(0), [&] {
        // Deleting a null pointer does nothing, so a handle of 0 needs no test. The result is 0
        // after a failure too and therefore says nothing about success.
        delete callbacksOf(handle);
        return jlong(0);
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_velk_gnr_clients_qn_QNClient__1getGeometry(JNIEnv* env, jclass, jlong handle,
                                                                                   jint index) {
    // Java calls this a get, but it ends in takeGeometry, which takes the result out of the
    // callbacks object. Null is also the neutral result for a refused handle or a failure.
    return framed<FrameKind::H_A>(env, __func__, handle, jobjectArray(nullptr),
                                  [&] { return callbacksOf(handle)->takeGeometry(env, indexOf(index)); });
}

JNIEXPORT jobjectArray JNICALL Java_com_velk_gnr_clients_qn_QNClient__1getImmutableShapeTree(JNIEnv* env, jclass,
                                                                                             jlong handle, jint index) {
    return framed<FrameKind::H_A>(env, __func__, handle, jobjectArray(nullptr),
                                  [&] { return callbacksOf(handle)->takeShapeTree(env, indexOf(index)); });
}

JNIEXPORT void JNICALL Java_com_velk_gnr_clients_qn_QNClient__1getShapeAttributes(JNIEnv* env, jclass, jlong handle,
                                                                                  jint index, jint shapeId,
                                                                                  jobjectArray target) {
    // With no return value, the attributes reach Java through target; a refused handle leaves that
    // array as it was.
    framedVoid<FrameKind::H_A>(env, __func__, handle,
                               [&] { callbacksOf(handle)->takeShapeAttributes(env, indexOf(index), shapeId, target); });
}

JNIEXPORT jlong JNICALL Java_com_velk_gnr_clients_qn_QNClient__1getShapeRenderHandle(JNIEnv* env, jclass, jlong handle,
                                                                                     jint index) {
    return framed<FrameKind::H_A>(env, __func__, handle, jlong(0), [&] {
        // The cast keeps the bits of the render handle, so one with the top bit set looks negative
        // in Java but is still valid. 0 doubles as the neutral result.
        return static_cast<jlong>(callbacksOf(handle)->takeRenderHandle(indexOf(index)));
    });
}

JNIEXPORT jlong JNICALL Java_com_velk_gnr_clients_qn_QNClient__1getPickerHandle(JNIEnv* env, jclass, jlong handle,
                                                                                jint index) {
    return framed<FrameKind::H_A>(env, __func__, handle, jlong(0), [&] {
        return static_cast<jlong>(callbacksOf(handle)->takePickerHandle(indexOf(index)));
    });
}

JNIEXPORT jlong JNICALL Java_com_velk_gnr_clients_qn_QNClient_getShapeTreeNodeGeometry(JNIEnv*, jclass, jlong, jint,
                                                                                       jint) {
    std::fprintf(stderr, "%s not implemented yet.\n", __func__);
    return 0;
}

} // extern "C"
