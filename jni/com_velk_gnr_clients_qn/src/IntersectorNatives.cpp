// The intersector natives of QNClient: intersectors created, worked and destroyed, intersector
// handles moved and disposed, and the ray, snap, frustum and lasso queries of the viewport, with
// the process-wide lasso raster cache.
//
// Array lengths (the lasso raster's against width x height in 64 bits, negative sizes refused)
// are checked before anything is pinned (std::out_of_range naming the argument, logged by the
// frame). The handle natives and the queue natives refuse 0; a non-zero handle the toolbox no
// longer knows is answered as no such handle (nothing queued, false, -1).
#include "src/Frame.h"
#include "src/ViewportSupport.h"

#include "toolbox/Toolbox.h"

#include <jni.h>

#include <cstdint>
#include <mutex>

using namespace qnbridge;

namespace {

// Reverses the cast made in _createIntersector. It suits only values that native returned; the
// handles taken by the query natives are different numbers and go through getAssociatedIntersector
// instead.
Intersector* intersectorOf(jlong intersector) {
    return reinterpret_cast<Intersector*>(static_cast<std::uintptr_t>(intersector));
}

} // namespace

extern "C" {

// The new object's address travels to Java as a jlong. Java then holds the only reference given
// out here, and the object lives until that value is passed to _destroyIntersector.
JNIEXPORT jlong JNICALL Java_com_velk_gnr_clients_qn_QNClient__1createIntersector(JNIEnv* env, jclass) {
    return framed<FrameKind::A>(env, __func__, jlong(0), [&]() {
        return static_cast<jlong>(reinterpret_cast<std::uintptr_t>(Intersector::createIntersector()));
    });
}

JNIEXPORT void JNICALL Java_com_velk_gnr_clients_qn_QNClient__1destroyIntersector(JNIEnv* env, jclass,
                                                                                  jlong intersector) {
    // Returns before the frame is entered, so destroying 0 does nothing at all. Any other value
    // must come from _createIntersector and be passed here only once, because it is deleted
    // without a lookup.
    if (intersector == 0) {
        return;
    }
    framedVoid<FrameKind::A>(env, __func__, intersector, [&]() { delete intersectorOf(intersector); });
}

JNIEXPORT void JNICALL Java_com_velk_gnr_clients_qn_QNClient__1processIntersectorQueue(JNIEnv* env, jclass,
                                                                                       jlong intersector) {
    // The value is used directly as a pointer, with no lookup, so the intersector must not have
    // been destroyed yet.
    framedVoid<FrameKind::H_B>(env, __func__, intersector, [&]() { intersectorOf(intersector)->processQueue(); });
}

JNIEXPORT jint JNICALL Java_com_velk_gnr_clients_qn_QNClient__1getIntersectorQueueSize(JNIEnv* env, jclass,
                                                                                       jlong intersector) {
    return framed<FrameKind::H_A>(env, __func__, intersector, jint(0),
                                  [&]() { return queueSizeToJava(intersectorOf(intersector)->getQueueSize()); });
}

JNIEXPORT void JNICALL Java_com_velk_gnr_clients_qn_QNClient__1disposeFromIntersector(JNIEnv* env, jclass,
                                                                                      jlong handle) {
    framedVoid<FrameKind::H_A>(env, __func__, handle, [&]() {
        const auto h = static_cast<std::uint64_t>(handle);
        // The handle names something inside an intersector, not the intersector itself, so its
        // owner is looked up first. A null owner means there is nothing to dispose.
        if (Intersector* i = Intersector::getAssociatedIntersector(h)) {
            i->dispose(h);
        }
    });
}

JNIEXPORT void JNICALL Java_com_velk_gnr_clients_qn_QNClient__1relocateIntersectorHandle(JNIEnv* env, jclass,
                                                                                         jlong handle, jdouble x,
                                                                                         jdouble y, jdouble z) {
    framedVoid<FrameKind::H_A>(env, __func__, handle, [&]() {
        const auto h = static_cast<std::uint64_t>(handle);
        if (Intersector* i = Intersector::getAssociatedIntersector(h)) {
            i->relocateHandle(h, x, y, z);
        }
    });
}

JNIEXPORT jfloat JNICALL Java_com_velk_gnr_clients_qn_QNClient__1getDistanceToIntersectorHandle(
    JNIEnv* env, jclass, jlong handle, jfloatArray origin, jfloatArray direction, jfloatArray hitPoint) {
    // The result -1 stands for no hit as well as for an unknown handle, so Java cannot tell the
    // two apart. A hit returns the distance and fills hitPoint.
    return framed<FrameKind::H_B>(env, __func__, handle, jfloat(-1), [&]() -> jfloat {
        const char* native = "_getDistanceToIntersectorHandle";
        requireLength(env, origin, 3, native, "origin");
        requireLength(env, direction, 3, native, "direction");
        requireLength(env, hitPoint, 3, native, "hit point");
        const auto h = static_cast<std::uint64_t>(handle);
        // Looked up before pinning, so an unknown handle returns without pinning the three arrays.
        Intersector* i = Intersector::getAssociatedIntersector(h);
        if (i == nullptr) {
            return -1;
        }
        // The release mode follows the direction of the data: origin and direction are only inputs
        // and need no copy back, while hitPoint is an output whose changes must reach the Java
        // array.
        PinnedArgument<float> o(origin, qnjni::FREE_WITHOUT_COPY);
        PinnedArgument<float> d(direction, qnjni::FREE_WITHOUT_COPY);
        PinnedArgument<float> hit(hitPoint, qnjni::COPY_BACK_AND_FREE);
        float distance = 0;
        if (i->getDistanceToHandle(h, o.elements(), d.elements(), &distance, hit.elements())) {
            return distance;
        }
        return -1;
    });
}

JNIEXPORT jboolean JNICALL Java_com_velk_gnr_clients_qn_QNClient__1intersects(JNIEnv* env, jclass, jlong handle,
                                                                              jfloatArray matrix, jboolean insideOnly) {
    return framed<FrameKind::H_B>(env, __func__, handle, jboolean(JNI_FALSE), [&]() -> jboolean {
        requireLength(env, matrix, 16, "_intersects", "matrix");
        const auto h = static_cast<std::uint64_t>(handle);
        Intersector* i = Intersector::getAssociatedIntersector(h);
        if (i == nullptr) {
            return JNI_FALSE;
        }
        PinnedArgument<float> m(matrix, qnjni::FREE_WITHOUT_COPY);
        // A jboolean is an 8-bit number, so the comparison accepts exactly JNI_TRUE; another
        // non-zero value would count as false.
        return i->intersects(h, m.elements(), insideOnly == 1) ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_velk_gnr_clients_qn_QNClient__1snap(JNIEnv* env, jclass, jlong handle,
                                                                        jfloatArray matrix, jfloatArray origin,
                                                                        jfloatArray direction, jfloatArray point,
                                                                        jfloatArray corner1, jfloatArray corner2,
                                                                        jfloatArray corner3) {
    // All seven lengths are tested before the lookup, so an array of the wrong length is reported
    // even when the handle is unknown. The matrix needs 16 floats and the others 3 each.
    return framed<FrameKind::H_B>(env, __func__, handle, jboolean(JNI_FALSE), [&]() -> jboolean {
        const char* native = "_snap";
        requireLength(env, matrix, 16, native, "matrix");
        requireLength(env, origin, 3, native, "origin");
        requireLength(env, direction, 3, native, "direction");
        requireLength(env, point, 3, native, "point");
        requireLength(env, corner1, 3, native, "first corner");
        requireLength(env, corner2, 3, native, "second corner");
        requireLength(env, corner3, 3, native, "third corner");
        const auto h = static_cast<std::uint64_t>(handle);
        Intersector* i = Intersector::getAssociatedIntersector(h);
        if (i == nullptr) {
            return JNI_FALSE;
        }
        PinnedArgument<float> m(matrix, qnjni::FREE_WITHOUT_COPY);
        PinnedArgument<float> o(origin, qnjni::FREE_WITHOUT_COPY);
        PinnedArgument<float> d(direction, qnjni::FREE_WITHOUT_COPY);
        // The snapped point and the three corners are outputs, so these four are released with
        // copy back. With FREE_WITHOUT_COPY, results written to a copied buffer would be lost.
        PinnedArgument<float> p(point, qnjni::COPY_BACK_AND_FREE);
        PinnedArgument<float> c1(corner1, qnjni::COPY_BACK_AND_FREE);
        PinnedArgument<float> c2(corner2, qnjni::COPY_BACK_AND_FREE);
        PinnedArgument<float> c3(corner3, qnjni::COPY_BACK_AND_FREE);
        // The toolbox call returns a value that is compared with 0, so every non-zero result
        // reaches Java as true.
        return i->snap(h, m.elements(), o.elements(), d.elements(), p.elements(), c1.elements(), c2.elements(),
                       c3.elements()) != 0
                   ? JNI_TRUE
                   : JNI_FALSE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_velk_gnr_clients_qn_QNClient__1lassoIntersects(
    JNIEnv* env, jclass, jlong handle, jfloatArray matrix, jintArray viewport, jintArray raster, jint width,
    jint height, jint rasterX, jint rasterY, jlong key) {
    // The raster is copied into a shared cache under the caller's key, so repeated queries with
    // one lasso need not transfer it again. Staleness is judged from the key and the pixel count
    // alone, so changed pixels must come with a new key.
    return framed<FrameKind::H_B>(env, __func__, handle, jboolean(JNI_FALSE), [&]() -> jboolean {
        const char* native = "_lassoIntersects";
        requireLength(env, matrix, 16, native, "matrix");
        requireLength(env, viewport, 4, native, "viewport");
        // Tested separately because two negative sizes would multiply to a plausible positive
        // count: -4 x -5 gives 20.
        if (width < 0 || height < 0) {
            throw std::out_of_range("_lassoIntersects: raster width and height must not be negative");
        }
        // Widening one factor first makes the product 64-bit. For 65,536 x 65,536 it is
        // 4,294,967,296, which a 32-bit int cannot hold.
        const std::int64_t ints = static_cast<std::int64_t>(width) * height;
        const auto h = static_cast<std::uint64_t>(handle);
        Intersector* i = Intersector::getAssociatedIntersector(h);
        if (i == nullptr) {
            return JNI_FALSE;
        }
        RasterCache& cache = rasterCache();
        // Held until the query has returned, not just while storing, because lassoIntersects reads
        // the cache's own pixels. Another thread's store or clear could otherwise change them
        // during the query.
        std::lock_guard<std::mutex> lock(cache.mutex());
        const auto k = static_cast<std::uint64_t>(key);
        if (cache.stale(k, ints)) {
            // The raster's length is required only here. While the cache is current, the raster
            // argument is neither checked nor read.
            const jsize length = requireLength(env, raster, ints, native, "raster");
            // This pin lasts only for the block: store takes the pixels, and the query below reads
            // them from the cache instead of the Java array.
            PinnedArgument<int> r(raster, qnjni::FREE_WITHOUT_COPY);
            cache.store(k, reinterpret_cast<const std::int32_t*>(r.elements()), static_cast<std::size_t>(length));
        }
        PinnedArgument<float> m(matrix, qnjni::FREE_WITHOUT_COPY);
        PinnedArgument<int> v(viewport, qnjni::FREE_WITHOUT_COPY);
        return i->lassoIntersects(h, m.elements(), reinterpret_cast<const std::int32_t*>(v.elements()), cache.pixels(),
                                  width, height, rasterX, rasterY)
                   ? JNI_TRUE
                   : JNI_FALSE;
    });
}

JNIEXPORT void JNICALL Java_com_velk_gnr_clients_qn_QNClient__1clearRasterCache(JNIEnv* env, jclass) {
    // No handle is involved, so a constant 1 is passed where other natives pass theirs.
    framedVoid<FrameKind::A>(env, __func__, 1, [&]() {
        RasterCache& cache = rasterCache();
        // The same mutex as in _lassoIntersects, so clearing waits for a running query to finish
        // with the pixels.
        std::lock_guard<std::mutex> lock(cache.mutex());
        cache.clear();
    });
}

} // extern "C"
