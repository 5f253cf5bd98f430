// The natives of QNToolbox: the runtime's polygon operations on float arrays, and the toolbox's
// mesh clean-ups on MeshWrapper objects. Each names itself by its Java method name.
#include "src/Bridge.h"
#include "src/Frame.h"
#include "src/MeshRecord.h"
#include "src/QNCallbacks.h"

#include "qnjni/Conversions.h"
#include "qnjni/JNIHelper.h"

#include "org_tarnwick_util/Log.h"

#include "coretoolbox/PolygonOps.h"
#include "toolbox/Toolbox.h"

#include <jni.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace qnbridge;

namespace {

// Gives the vector back to the toolbox that returned it instead of deleting it here. unique_ptr
// skips the call for a null pointer, so a failed operation needs no special case.
struct VectorRelease {
    void operator()(const std::vector<float>* v) const { CoreToolbox::PolygonOps::deleteVector(v); }
};

// The same arrangement for mesh results: freeMeshData releases the whole record, so nothing taken
// from it may be used once the owning pointer is gone.
struct ResultRelease {
    void operator()(Cleanup::MeshData* r) const { Cleanup::freeMeshData(r); }
};

// Pins the polygon, passes whole points of `pointSize` floats, copies a non-empty result.
template <class Operation>
jfloatArray polygonOperation(JNIEnv* env, const char* method, jfloatArray polygon, std::uint64_t pointSize,
                             Operation&& operation) {
    return framedToolbox(env, method, jfloatArray(nullptr), [&]() -> jfloatArray {
        // The Java caller keeps its reference to the array. The pin must last until the operation
        // has returned, because the operation gets a raw pointer to these elements.
        const qnjni::Array<float> points(polygon, qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);
        // The division drops a trailing partial point: 8 floats at a point size of 3 give 2
        // points, and the last two floats are ignored. Fewer floats than one point give 0, and the
        // operation is then not called.
        const std::uint64_t count = static_cast<std::uint64_t>(points.size()) / pointSize;
        if (count == 0) {
            return nullptr;
        }
        const std::unique_ptr<const std::vector<float>, VectorRelease> result(operation(points.data(), count));
        // Java gets null both for no result and for an empty one, so it never receives an array of
        // length zero from here.
        if (result == nullptr || result->empty()) {
            return nullptr;
        }
        // The Java array is filled before the locals are destroyed, so the toolbox's vector is
        // still alive during the copy.
        return qnjni::floatArrayFromValues(result->data(), static_cast<jsize>(result->size()));
    });
}

// The records carry signed counts. A negative one becomes 0, since a bare cast would turn -1 into
// 4294967295 and send the readers of the array far past its end.
std::uint32_t countOf(std::int32_t n) {
    return n > 0 ? static_cast<std::uint32_t>(n) : 0u;
}

// Converts the wrapper, runs the clean-up, builds the result's MeshWrapper; both records are
// released on every path.
template <class Cleanup_> jobject meshCleanup(JNIEnv* env, const char* method, jobject mesh, Cleanup_&& cleanup) {
    return framedToolbox(env, method, jobject(nullptr), [&]() -> jobject {
        if (mesh == nullptr) {
            return nullptr;
        }
        // Declared before the result, so it's released after it. The clean-up only borrows the
        // record by reference and leaves its ownership here.
        const MeshRecord input = meshRecordFromWrapper(env, mesh);
        if (input == nullptr) {
            return nullptr;
        }
        const std::unique_ptr<Cleanup::MeshData, ResultRelease> result(cleanup(*input));
        // A null result is taken to mean that the toolbox refused the mesh, and this is the one
        // null return that logs an error here. A null wrapper or a failed conversion returns
        // earlier without a message from this function.
        if (result == nullptr) {
            bridgeLog().error(false, "%s : input mesh inconsistent.", method);
            return nullptr;
        }
        const Cleanup::MeshData& r = *result;
        if (r.mLog != nullptr) {
            bridgeLog().info(false, "%s", r.mLog);
        }
        // One start face per texture: entries the result lacks are 0.
        const std::uint32_t textureCount = r.mTextures != nullptr ? countOf(r.mTexturesCount) : 0u;
        // Sized by the textures and not by the start faces the result reports, because the wrapper
        // is built with a single count for both lists.
        std::vector<std::uint32_t> startFaces(textureCount, 0u);
        if (r.mTexturesStartFaces != nullptr) {
            // The smaller count bounds the copy on both sides. With 3 textures, start faces {0,
            // 12} become {0, 12, 0}, and a list of 5 start faces loses its last two.
            std::copy_n(r.mTexturesStartFaces, std::min(textureCount, countOf(r.mTexturesStartFacesCount)),
                        startFaces.begin());
        }
        // Coordinate counts are in floats and are divided down to items: 24 vertex coordinates
        // make 8 vertices, 16 texture coordinates make 8 pairs. Texture coordinates, their
        // indices, textures and holes may be absent, and a null array then goes with a count of 0.
        // The call reads straight from the result, so it has to finish before the record is
        // released on return.
        return createMeshWrapper<float>(
            env, r.mName, r.mVertexCoords, countOf(r.mVCCount) / 3, r.mIndices, countOf(r.mIndexCount), r.mTexCoords,
            r.mTexCoords != nullptr ? countOf(r.mTCCount) / 2 : 0u, r.mTCIndices,
            r.mTCIndices != nullptr ? countOf(r.mTCIndexCount) : 0u, reinterpret_cast<const std::uint32_t*>(r.mCounts),
            countOf(r.mCountCount), r.mTextures, textureCount, startFaces.data(), r.mHoles,
            r.mHoles != nullptr ? countOf(r.mHolesCount) : 0u);
    });
}

// A jboolean is a whole byte, so it can hold more than 0 and 1. A value of 2 counts as false here,
// although a plain conversion to bool would make it true.
bool javaTrue(jboolean flag) {
    // Only the byte 1 is true.
    return static_cast<unsigned char>(flag) == 1;
}

} // namespace

extern "C" {

// The default JNI lookup finds this function by a name built from the Java package, class and
// method, so a rename on either side must be made on both. Points are two floats here but three in
// the other polygon natives: 12 floats are 6 points here and 4 there.
JNIEXPORT jfloatArray JNICALL Java_com_velk_gnr_clients_qn_QNToolbox_convexify(JNIEnv* env, jclass,
                                                                               jfloatArray polygon) {
    return polygonOperation(env, "convexify", polygon, 2,
                            [](float* p, std::uint64_t n) { return CoreToolbox::PolygonOps::convexify(p, n); });
}

JNIEXPORT jfloatArray JNICALL Java_com_velk_gnr_clients_qn_QNToolbox_computeSkeleton(JNIEnv* env, jclass,
                                                                                     jfloatArray polygon) {
    return polygonOperation(env, "computeSkeleton", polygon, 3, [](const float* p, std::uint64_t n) {
        return CoreToolbox::PolygonOps::computeSkeleton(p, n);
    });
}

// The distance isn't part of the array, so the lambda carries it along by value. The count that
// goes with the pointer is in points, not floats.
JNIEXPORT jfloatArray JNICALL Java_com_velk_gnr_clients_qn_QNToolbox_computeOffset(JNIEnv* env, jclass, jfloat distance,
                                                                                   jfloatArray polygon) {
    return polygonOperation(env, "computeOffset", polygon, 3, [distance](const float* p, std::uint64_t n) {
        return CoreToolbox::PolygonOps::computeOffset(distance, p, n);
    });
}

// Like the other mesh natives, it returns a new wrapper built from the result and doesn't write to
// the one passed in here. The Java side has to take the returned object, and must expect null.
JNIEXPORT jobject JNICALL Java_com_velk_gnr_clients_qn_QNToolbox_nativeConformNormals(JNIEnv* env, jclass,
                                                                                      jobject mesh) {
    return meshCleanup(env, "nativeConformNormals", mesh,
                       [](const Cleanup::MeshData& d) { return Cleanup::conformNormals(d); });
}

// The toolbox takes the tolerance before the mesh, the reverse of the Java signature. The value is
// passed on unchanged, with no range applied here.
JNIEXPORT jobject JNICALL Java_com_velk_gnr_clients_qn_QNToolbox_nativeRemoveEdgesZero(JNIEnv* env, jclass,
                                                                                       jobject mesh, jfloat tolerance) {
    return meshCleanup(env, "nativeRemoveEdgesZero", mesh,
                       [tolerance](const Cleanup::MeshData& d) { return Cleanup::removeEdgesZero(tolerance, d); });
}

JNIEXPORT jobject JNICALL Java_com_velk_gnr_clients_qn_QNToolbox_nativeRemoveFacesZero(JNIEnv* env, jclass,
                                                                                       jobject mesh, jfloat tolerance) {
    return meshCleanup(env, "nativeRemoveFacesZero", mesh,
                       [tolerance](const Cleanup::MeshData& d) { return Cleanup::removeFacesZero(tolerance, d); });
}

// The flag is turned into a bool by javaTrue and not by an implicit conversion, so the rule for
// odd byte values is the same in each native that takes one.
JNIEXPORT jobject JNICALL Java_com_velk_gnr_clients_qn_QNToolbox_nativeRemoveFacesDouble(JNIEnv* env, jclass,
                                                                                         jobject mesh, jboolean flag) {
    return meshCleanup(env, "nativeRemoveFacesDouble", mesh,
                       [flag](const Cleanup::MeshData& d) { return Cleanup::removeFacesDouble(javaTrue(flag), d); });
}

JNIEXPORT jobject JNICALL Java_com_velk_gnr_clients_qn_QNToolbox_nativeRemoveEdgesCoplanar(JNIEnv* env, jclass,
                                                                                           jobject mesh,
                                                                                           jfloat tolerance,
                                                                                           jboolean flag) {
    return meshCleanup(env, "nativeRemoveEdgesCoplanar", mesh, [tolerance, flag](const Cleanup::MeshData& d) {
        return Cleanup::removeEdgesCoplanar(tolerance, javaTrue(flag), d);
    });
}

// The signature equals that of nativeRemoveEdgesCoplanar, so the compiler wouldn't notice if the
// two toolbox calls were swapped. Keep the exported name, the logged name and the call in step.
JNIEXPORT jobject JNICALL Java_com_velk_gnr_clients_qn_QNToolbox_nativeRemoveVerticesColinear(JNIEnv* env, jclass,
                                                                                              jobject mesh,
                                                                                              jfloat tolerance,
                                                                                              jboolean flag) {
    return meshCleanup(env, "nativeRemoveVerticesColinear", mesh, [tolerance, flag](const Cleanup::MeshData& d) {
        return Cleanup::removeVerticesColinear(tolerance, javaTrue(flag), d);
    });
}

// The name string is what the error log shows when the toolbox returns no mesh, so a copied native
// needs its own.
JNIEXPORT jobject JNICALL Java_com_velk_gnr_clients_qn_QNToolbox_nativeMergeVertices(JNIEnv* env, jclass, jobject mesh,
                                                                                     jfloat tolerance) {
    return meshCleanup(env, "nativeMergeVertices", mesh,
                       [tolerance](const Cleanup::MeshData& d) { return Cleanup::mergeVertices(tolerance, d); });
}

} // extern "C"
