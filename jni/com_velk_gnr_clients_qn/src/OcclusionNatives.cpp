// The natives of QNClientOcclusion: occlusion sets of the runtime, filled and read by _generate.
#include "src/Frame.h"

#include "qnjni/JNIHelper.h"

#include "gnr/OcclusionSet.h"

#include <jni.h>

#include <stdexcept>

using namespace qnbridge;

extern "C" {

// The set's address travels to Java as a long, and the other natives cast that number back to a
// pointer; 0 is the result when the frame ends the call with its fallback.
JNIEXPORT jlong JNICALL Java_com_velk_gnr_clients_qn_QNClientOcclusion__1createOcclusionSet(JNIEnv* env, jclass) {
    return framed<FrameKind::A>(env, __func__, jlong(0),
                                [] { return reinterpret_cast<jlong>(gnr::OcclusionSet::create()); });
}

JNIEXPORT void JNICALL Java_com_velk_gnr_clients_qn_QNClientOcclusion__1destroyOcclusionSet(JNIEnv* env, jclass,
                                                                                            jlong set) {
    framedVoid<FrameKind::A>(env, __func__, 0, [set] {
        // Destroying 0 does nothing, so a set that was never created can be passed.
        if (set != 0) {
            reinterpret_cast<gnr::OcclusionSet*>(set)->destroy();
        }
    });
}

JNIEXPORT void JNICALL Java_com_velk_gnr_clients_qn_QNClientOcclusion__1disposeOcclusionHandles(JNIEnv* env, jclass,
                                                                                                jlong set,
                                                                                                jlongArray handles,
                                                                                                jint count) {
    // A count of zero or less returns before the set or the array is touched.
    if (count < 1) {
        return;
    }
    framedVoid<FrameKind::H_A>(env, __func__, set, [&] {
        const qnjni::Array<long long> pinned(handles, qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);
        // Only the first count handles are passed on, so count may be below the array's length but
        // not above it: with 5 handles, 3 disposes the first three and 6 throws.
        if (count > pinned.size()) {
            throw std::out_of_range("_disposeOcclusionHandles: count above the handles' length");
        }
        // The Java longs are reinterpreted in place as handles, which works only while both have
        // the same size.
        static_assert(sizeof(gnr::OcclusionSet::Handle) == sizeof(jlong));
        reinterpret_cast<gnr::OcclusionSet*>(set)->dispose(
            reinterpret_cast<const gnr::OcclusionSet::Handle*>(pinned.data()), static_cast<std::size_t>(count));
    });
}

} // extern "C"
