// The picker natives of QNClient: pickers created, worked and destroyed, picker handles moved and
// disposed, and the region and ray queries of the viewport.
//
// Array lengths are checked before anything is pinned (std::out_of_range naming the argument,
// logged by the frame). Every native that takes a picker or a picker handle refuses 0; a non-zero
// handle the toolbox no longer knows is answered as no such handle (nothing queued, no ids, -1).
#include "src/Frame.h"
#include "src/ViewportSupport.h"

#include "toolbox/Toolbox.h"

#include <jni.h>

#include <algorithm>
#include <cstdint>

using namespace qnbridge;

namespace {

// Goes through uintptr_t so the Java long narrows to pointer width as an unsigned number; the
// exact reverse of the casts in _1createPicker.
Picker* pickerOf(jlong picker) {
    return reinterpret_cast<Picker*>(static_cast<std::uintptr_t>(picker));
}

} // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_com_velk_gnr_clients_qn_QNClient__1createPicker(JNIEnv* env, jclass) {
    return framed<FrameKind::A>(env, __func__, jlong(0), [&]() {
        return static_cast<jlong>(reinterpret_cast<std::uintptr_t>(Picker::createPicker()));
    });
}

// Takes the picker itself, not a picker handle, and deletes it. The Java long is a dangling
// address afterwards and must not be passed to any native again.
JNIEXPORT void JNICALL Java_com_velk_gnr_clients_qn_QNClient__1destroyPicker(JNIEnv* env, jclass, jlong picker) {
    if (picker == 0) {
        return;
    }
    framedVoid<FrameKind::A>(env, __func__, picker, [&]() { delete pickerOf(picker); });
}

JNIEXPORT void JNICALL Java_com_velk_gnr_clients_qn_QNClient__1processPickerQueue(JNIEnv* env, jclass, jlong picker) {
    framedVoid<FrameKind::H_B>(env, __func__, picker, [&]() { pickerOf(picker)->processQueue(); });
}

JNIEXPORT jint JNICALL Java_com_velk_gnr_clients_qn_QNClient__1getPickerQueueSize(JNIEnv* env, jclass, jlong picker) {
    return framed<FrameKind::H_A>(env, __func__, picker, jint(0),
                                  [&]() { return queueSizeToJava(pickerOf(picker)->getQueueSize()); });
}

// The handle alone is enough: the toolbox looks up which picker it belongs to, and an unknown
// handle finds none and is ignored.
JNIEXPORT void JNICALL Java_com_velk_gnr_clients_qn_QNClient__1disposeFromShapePicker(JNIEnv* env, jclass,
                                                                                      jlong handle) {
    framedVoid<FrameKind::H_A>(env, __func__, handle, [&]() {
        const auto h = static_cast<std::uint64_t>(handle);
        if (Picker* p = Picker::getAssociatedPicker(h)) {
            p->dispose(h);
        }
    });
}

// Java's doubles are narrowed to float for the picker, so coordinates keep about seven significant
// digits: 16777217 arrives as 16777216.
JNIEXPORT void JNICALL Java_com_velk_gnr_clients_qn_QNClient__1relocateShapePickerEntry(JNIEnv* env, jclass,
                                                                                        jlong handle, jdouble x,
                                                                                        jdouble y, jdouble z) {
    framedVoid<FrameKind::H_A>(env, __func__, handle, [&]() {
        const auto h = static_cast<std::uint64_t>(handle);
        if (Picker* p = Picker::getAssociatedPicker(h)) {
            p->relocateEntry(h, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
        }
    });
}

// Returns the distance along the ray query and writes the hit point into the caller's array; -1
// stands for a miss, an unknown handle or a failed call.
JNIEXPORT jfloat JNICALL Java_com_velk_gnr_clients_qn_QNClient__1getDistanceToShapeInShapePicker(
    JNIEnv* env, jclass, jlong handle, jint shapeIndex, jfloatArray origin, jfloatArray direction,
    jfloatArray hitPoint) {
    return framed<FrameKind::H_B>(env, __func__, handle, jfloat(-1), [&]() -> jfloat {
        // Spelled out because __func__ inside the lambda would name the lambda's call operator
        // rather than the native.
        const char* native = "_getDistanceToShapeInShapePicker";
        requireLength(env, origin, 3, native, "origin");
        requireLength(env, direction, 3, native, "direction");
        requireLength(env, hitPoint, 3, native, "hit point");
        const auto h = static_cast<std::uint64_t>(handle);
        Picker* p = Picker::getAssociatedPicker(h);
        if (p == nullptr) {
            return -1;
        }
        PinnedArgument<float> o(origin, qnjni::FREE_WITHOUT_COPY);
        PinnedArgument<float> d(direction, qnjni::FREE_WITHOUT_COPY);
        // The one array written to, so it is pinned with copy-back while the two inputs are
        // released without it.
        PinnedArgument<float> hit(hitPoint, qnjni::COPY_BACK_AND_FREE);
        // The picker clears its point on a miss; the Java array keeps its values then.
        float distance = 0;
        float point[3] = {0, 0, 0};
        if (p->getDistanceToShape(h, shapeIndex, o.elements(), d.elements(), &distance, point)) {
            // Copied only on a hit; passing hit.elements() straight to the picker would let a miss
            // overwrite the caller's values.
            std::copy_n(point, 3, hit.elements());
            return distance;
        }
        return -1;
    });
}

// Collects the ids into a vector first and then makes a Java array of exactly that length. Corners
// are 24 floats, and the matrix is 16.
JNIEXPORT jintArray JNICALL Java_com_velk_gnr_clients_qn_QNClient__1getIntersectingShapesInShapePicker(
    JNIEnv* env, jclass, jlong handle, jfloatArray corners, jfloatArray matrix, jboolean insideOnly) {
    return framed<FrameKind::H_B>(env, __func__, handle, jintArray(nullptr), [&]() -> jintArray {
        const char* native = "_getIntersectingShapesInShapePicker";
        requireLength(env, corners, 24, native, "corners");
        requireLength(env, matrix, 16, native, "matrix");
        const auto h = static_cast<std::uint64_t>(handle);
        // Stays empty for an unknown handle, so Java gets an array of length 0 there and null only
        // when the call fails.
        std::vector<std::int32_t> ids;
        if (Picker* p = Picker::getAssociatedPicker(h)) {
            PinnedArgument<float> c(corners, qnjni::FREE_WITHOUT_COPY);
            PinnedArgument<float> m(matrix, qnjni::FREE_WITHOUT_COPY);
            // The pinned arrays stay alive around the whole collection, since the lambda reads
            // them whenever it is called.
            ids = collectIntersectingShapes([&](std::int32_t* buffer, std::uint64_t capacity) {
                return p->getIntersectingShapes(h, c.elements(), m.elements(), insideOnly == 1, buffer, capacity);
            });
        }
        jintArray result = env->NewIntArray(static_cast<jsize>(ids.size()));
        if (result == nullptr) {
            // The Java exception is cleared and replaced by a C++ one, so that the frame deals
            // with a single kind of failure.
            env->ExceptionClear();
            throw std::bad_alloc();
        }
        if (!ids.empty()) {
            env->SetIntArrayRegion(result, 0, static_cast<jsize>(ids.size()), ids.data());
        }
        return result;
    });
}

} // extern "C"
