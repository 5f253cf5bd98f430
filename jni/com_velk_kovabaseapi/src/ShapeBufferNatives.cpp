// The natives of ShapeBuffer and its four typed classes. Array getters and setters copy the Java
// array's length of elements, and only when the buffer holds that many there.

#include "Natives.h"

using namespace KovabaseAPI;
using namespace jnikovabase;

#define SHAPE_NATIVE(Class, name) JNIEXPORT jint JNICALL Java_com_velk_kovabaseapi_##Class##_##name

namespace {

template <class T, class F> jint onShape(JNIEnv* env, jobject self, F&& body) noexcept {
    return guarded([&]() -> jint {
        T* shape = shapeBufferOf<T>(env, self);
        return shape == nullptr ? E_INVALID_HANDLE : body(*shape);
    });
}

// A getter of one pointer: its elements copied into the Java array.
template <class T, class E, class A, class G> jint arrayOut(JNIEnv* env, jobject self, A array, G&& getter) {
    return onShape<T>(env, self, [&](T& shape) -> jint {
        E* pointer = nullptr;
        uint64_t values = 0;
        if (const int status = getter(shape, pointer, values); status != S_OK) {
            return status;
        }
        return copyToJava(env, array, pointer, values);
    });
}

// A setter: the Java array's elements copied to where the getter points.
template <class T, class E, class A, class G> jint arrayIn(JNIEnv* env, jobject self, A array, G&& getter) {
    return onShape<T>(env, self, [&](T& shape) -> jint {
        E* pointer = nullptr;
        uint64_t values = 0;
        if (const int status = getter(shape, pointer, values); status != S_OK) {
            return status;
        }
        return copyFromJava(env, array, pointer, values);
    });
}

template <class T, class F> jint countOut(JNIEnv* env, jobject self, jobject num, F&& count) {
    return onShape<T>(env, self, [&](T& shape) -> jint {
        if (!present(num)) {
            return E_INVALID_ARGUMENT;
        }
        int value = 0;
        const int status = count(shape, value);
        setNum(env, num, value);
        return status;
    });
}

template <class T> void create(JNIEnv* env, jobject self) noexcept {
    guarded([&]() -> jint {
        if (self != nullptr) {
            attachHandle(env, self, toHandle(newShapeBuffer<T>()));
        }
        return S_OK;
    });
}

template <class T> void setBytes(JNIEnv* env, jobject self, jbyteArray bytes) noexcept {
    onShape<T>(env, self, [&](T& shape) -> jint {
        if (present(bytes)) {
            setShapeBytes(env, shape, bytes);
        }
        return S_OK;
    });
}

jboolean test(bool (*has)(ShapeType), jint type) {
    return has(static_cast<ShapeType>(type)) ? JNI_TRUE : JNI_FALSE;
}

} // namespace

// The natives every typed class has: Create and SetShapeBuffer.
#define SHAPE_COMMON(Class)                                                                                            \
    JNIEXPORT void JNICALL Java_com_velk_kovabaseapi_##Class##_Create(JNIEnv* env, jobject self) {                     \
        create<Class>(env, self);                                                                                      \
    }                                                                                                                  \
    JNIEXPORT void JNICALL Java_com_velk_kovabaseapi_##Class##_SetShapeBuffer(JNIEnv* env, jobject self,               \
                                                                              jbyteArray bytes) {                      \
        setBytes<Class>(env, self, bytes);                                                                             \
    }

// The natives of the multipoint, multipart and multipatch classes.
#define SHAPE_MULTI(Class)                                                                                             \
    SHAPE_NATIVE(Class, CalculateExtent)(JNIEnv * env, jobject self) {                                                 \
        return onShape<Class>(env, self, [](Class& s) { return s.CalculateExtent(); });                                \
    }                                                                                                                  \
    SHAPE_NATIVE(Class, GetNumPoints)(JNIEnv * env, jobject self, jobject num) {                                       \
        return countOut<Class>(env, self, num, [](Class& s, int& n) { return s.GetNumPoints(n); });                    \
    }                                                                                                                  \
    SHAPE_NATIVE(Class, GetPoints)(JNIEnv * env, jobject self, jdoubleArray out) {                                     \
        return arrayOut<Class, Point>(env, self, out,                                                                  \
                                      [](Class& s, Point*& p, uint64_t& n) { return s.GetPoints(p, &n); });            \
    }                                                                                                                  \
    SHAPE_NATIVE(Class, GetZs)(JNIEnv * env, jobject self, jdoubleArray out) {                                         \
        return arrayOut<Class, double>(env, self, out,                                                                 \
                                       [](Class& s, double*& p, uint64_t& n) { return s.GetZs(p, &n); });              \
    }                                                                                                                  \
    SHAPE_NATIVE(Class, GetMs)(JNIEnv * env, jobject self, jdoubleArray out) {                                         \
        return arrayOut<Class, double>(env, self, out,                                                                 \
                                       [](Class& s, double*& p, uint64_t& n) { return s.GetMs(p, &n); });              \
    }                                                                                                                  \
    SHAPE_NATIVE(Class, GetIDs)(JNIEnv * env, jobject self, jintArray out) {                                           \
        return arrayOut<Class, int32_t>(env, self, out,                                                                \
                                        [](Class& s, int32_t*& p, uint64_t& n) { return s.GetIDs(p, &n); });           \
    }                                                                                                                  \
    SHAPE_NATIVE(Class, GetExtent)(JNIEnv * env, jobject self, jdoubleArray out) {                                     \
        return arrayOut<Class, double>(env, self, out,                                                                 \
                                       [](Class& s, double*& p, uint64_t& n) { return s.GetExtent(p, &n); });          \
    }                                                                                                                  \
    SHAPE_NATIVE(Class, GetZExtent)(JNIEnv * env, jobject self, jdoubleArray out) {                                    \
        return arrayOut<Class, double>(env, self, out,                                                                 \
                                       [](Class& s, double*& p, uint64_t& n) { return s.GetZExtent(p, &n); });         \
    }                                                                                                                  \
    SHAPE_NATIVE(Class, GetMExtent)(JNIEnv * env, jobject self, jdoubleArray out) {                                    \
        return arrayOut<Class, double>(env, self, out,                                                                 \
                                       [](Class& s, double*& p, uint64_t& n) { return s.GetMExtent(p, &n); });         \
    }

extern "C" {

// ---- ShapeBuffer

JNIEXPORT jbyteArray JNICALL Java_com_velk_kovabaseapi_ShapeBuffer_GetShapeBuffer(JNIEnv* env, jobject self) {
    try {
        const ShapeBuffer* shape = objectOf<ShapeBuffer>(env, self);
        return shape == nullptr ? nullptr : shapeBytes(env, *shape);
    } catch (...) {
        return nullptr;
    }
}

SHAPE_NATIVE(ShapeBuffer, GetGeometryType)(JNIEnv* env, jobject self, jobject num) {
    return onShape<ShapeBuffer>(env, self, [&](ShapeBuffer& shape) -> jint {
        if (!present(num)) {
            return E_INVALID_ARGUMENT;
        }
        GeometryType type = geometryNull;
        const int status = shape.GetGeometryType(type);
        setNum(env, num, type);
        return status;
    });
}

SHAPE_NATIVE(ShapeBuffer, GetShapeType)(JNIEnv* env, jobject self, jobject num) {
    return onShape<ShapeBuffer>(env, self, [&](ShapeBuffer& shape) -> jint {
        if (!present(num)) {
            return E_INVALID_ARGUMENT;
        }
        ShapeType type = shapeNull;
        const int status = shape.GetShapeType(type);
        setNum(env, num, type);
        return status;
    });
}

JNIEXPORT jboolean JNICALL Java_com_velk_kovabaseapi_ShapeBuffer_HasZs(JNIEnv*, jobject, jint type) {
    return test(ShapeBuffer::HasZs, type);
}
JNIEXPORT jboolean JNICALL Java_com_velk_kovabaseapi_ShapeBuffer_HasMs(JNIEnv*, jobject, jint type) {
    return test(ShapeBuffer::HasMs, type);
}
JNIEXPORT jboolean JNICALL Java_com_velk_kovabaseapi_ShapeBuffer_HasIDs(JNIEnv*, jobject, jint type) {
    return test(ShapeBuffer::HasIDs, type);
}
JNIEXPORT jboolean JNICALL Java_com_velk_kovabaseapi_ShapeBuffer_HasCurves(JNIEnv*, jobject, jint type) {
    return test(ShapeBuffer::HasCurves, type);
}
JNIEXPORT jboolean JNICALL Java_com_velk_kovabaseapi_ShapeBuffer_HasNormals(JNIEnv*, jobject, jint type) {
    return test(ShapeBuffer::HasNormals, type);
}
JNIEXPORT jboolean JNICALL Java_com_velk_kovabaseapi_ShapeBuffer_HasTextures(JNIEnv*, jobject, jint type) {
    return test(ShapeBuffer::HasTextures, type);
}
JNIEXPORT jboolean JNICALL Java_com_velk_kovabaseapi_ShapeBuffer_HasMaterials(JNIEnv*, jobject, jint type) {
    return test(ShapeBuffer::HasMaterials, type);
}

JNIEXPORT void JNICALL Java_com_velk_kovabaseapi_ShapeBuffer_SetEmpty(JNIEnv* env, jobject self) {
    onShape<ShapeBuffer>(env, self, [](ShapeBuffer& shape) -> jint {
        shape.SetEmpty();
        return S_OK;
    });
}

JNIEXPORT jboolean JNICALL Java_com_velk_kovabaseapi_ShapeBuffer_IsEmpty(JNIEnv* env, jobject self) {
    bool empty = true;
    onShape<ShapeBuffer>(env, self, [&](ShapeBuffer& shape) -> jint {
        empty = shape.IsEmpty();
        return S_OK;
    });
    return empty ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_com_velk_kovabaseapi_ShapeBuffer_Allocate(JNIEnv* env, jobject self, jint size) {
    bool allocated = false;
    onShape<ShapeBuffer>(env, self, [&](ShapeBuffer& shape) -> jint {
        // A negative size, sign-extended, asks for more than any storage holds.
        allocated = shape.Allocate(static_cast<uint64_t>(static_cast<int64_t>(size)));
        return S_OK;
    });
    return allocated ? JNI_TRUE : JNI_FALSE;
}

// ---- PointShapeBuffer

SHAPE_COMMON(PointShapeBuffer)

SHAPE_NATIVE(PointShapeBuffer, Setup)(JNIEnv* env, jobject self, jint type) {
    return onShape<PointShapeBuffer>(env, self,
                                     [&](PointShapeBuffer& s) { return s.Setup(static_cast<ShapeType>(type)); });
}

SHAPE_NATIVE(PointShapeBuffer, GetPoint)(JNIEnv* env, jobject self, jdoubleArray out) {
    return arrayOut<PointShapeBuffer, Point>(
        env, self, out, [](PointShapeBuffer& s, Point*& p, uint64_t& n) { return s.GetPoint(p, &n); });
}

SHAPE_NATIVE(PointShapeBuffer, GetZ)(JNIEnv* env, jobject self, jdoubleArray out) {
    return arrayOut<PointShapeBuffer, double>(
        env, self, out, [](PointShapeBuffer& s, double*& p, uint64_t& n) { return s.GetZ(p, &n); });
}

SHAPE_NATIVE(PointShapeBuffer, GetM)(JNIEnv* env, jobject self, jdoubleArray out) {
    return arrayOut<PointShapeBuffer, double>(
        env, self, out, [](PointShapeBuffer& s, double*& p, uint64_t& n) { return s.GetM(p, &n); });
}

SHAPE_NATIVE(PointShapeBuffer, GetID)(JNIEnv* env, jobject self, jintArray out) {
    return arrayOut<PointShapeBuffer, int32_t>(
        env, self, out, [](PointShapeBuffer& s, int32_t*& p, uint64_t& n) { return s.GetID(p, &n); });
}

// ---- MultiPointShapeBuffer

SHAPE_COMMON(MultiPointShapeBuffer)
SHAPE_MULTI(MultiPointShapeBuffer)

SHAPE_NATIVE(MultiPointShapeBuffer, Setup)(JNIEnv* env, jobject self, jint type, jint numPoints) {
    return onShape<MultiPointShapeBuffer>(
        env, self, [&](MultiPointShapeBuffer& s) { return s.Setup(static_cast<ShapeType>(type), numPoints); });
}

// ---- MultiPartShapeBuffer

SHAPE_COMMON(MultiPartShapeBuffer)
SHAPE_MULTI(MultiPartShapeBuffer)

SHAPE_NATIVE(MultiPartShapeBuffer, Setup)
(JNIEnv* env, jobject self, jint type, jint numParts, jint numPoints, jint numCurves) {
    return onShape<MultiPartShapeBuffer>(env, self, [&](MultiPartShapeBuffer& s) {
        return s.Setup(static_cast<ShapeType>(type), numParts, numPoints, numCurves);
    });
}

SHAPE_NATIVE(MultiPartShapeBuffer, PackCurves)(JNIEnv* env, jobject self) {
    return onShape<MultiPartShapeBuffer>(env, self, [](MultiPartShapeBuffer& s) { return s.PackCurves(); });
}

SHAPE_NATIVE(MultiPartShapeBuffer, GetNumParts)(JNIEnv* env, jobject self, jobject num) {
    return countOut<MultiPartShapeBuffer>(env, self, num,
                                          [](MultiPartShapeBuffer& s, int& n) { return s.GetNumParts(n); });
}

SHAPE_NATIVE(MultiPartShapeBuffer, GetNumCurves)(JNIEnv* env, jobject self, jobject num) {
    return countOut<MultiPartShapeBuffer>(env, self, num,
                                          [](MultiPartShapeBuffer& s, int& n) { return s.GetNumCurves(n); });
}

SHAPE_NATIVE(MultiPartShapeBuffer, GetParts)(JNIEnv* env, jobject self, jintArray out) {
    return arrayOut<MultiPartShapeBuffer, int32_t>(
        env, self, out, [](MultiPartShapeBuffer& s, int32_t*& p, uint64_t& n) { return s.GetParts(p, &n); });
}

SHAPE_NATIVE(MultiPartShapeBuffer, GetCurves)(JNIEnv* env, jobject self, jbyteArray out) {
    return arrayOut<MultiPartShapeBuffer, uint8_t>(
        env, self, out, [](MultiPartShapeBuffer& s, uint8_t*& p, uint64_t& n) { return s.GetCurves(p, &n); });
}

SHAPE_NATIVE(MultiPartShapeBuffer, SetPoints)(JNIEnv* env, jobject self, jdoubleArray in) {
    return arrayIn<MultiPartShapeBuffer, Point>(
        env, self, in, [](MultiPartShapeBuffer& s, Point*& p, uint64_t& n) { return s.GetPoints(p, &n); });
}

SHAPE_NATIVE(MultiPartShapeBuffer, SetParts)(JNIEnv* env, jobject self, jintArray in) {
    return arrayIn<MultiPartShapeBuffer, int32_t>(
        env, self, in, [](MultiPartShapeBuffer& s, int32_t*& p, uint64_t& n) { return s.GetParts(p, &n); });
}

SHAPE_NATIVE(MultiPartShapeBuffer, SetZs)(JNIEnv* env, jobject self, jdoubleArray in) {
    return arrayIn<MultiPartShapeBuffer, double>(
        env, self, in, [](MultiPartShapeBuffer& s, double*& p, uint64_t& n) { return s.GetZs(p, &n); });
}

// ---- MultiPatchShapeBuffer

SHAPE_COMMON(MultiPatchShapeBuffer)
SHAPE_MULTI(MultiPatchShapeBuffer)

SHAPE_NATIVE(MultiPatchShapeBuffer, Setup)
(JNIEnv* env, jobject self, jint type, jint numParts, jint numPoints, jint numTextures, jint textureDimension,
 jint numMaterials) {
    return onShape<MultiPatchShapeBuffer>(env, self, [&](MultiPatchShapeBuffer& s) {
        return s.Setup(static_cast<ShapeType>(type), numParts, numPoints, numTextures, textureDimension, numMaterials,
                       0);
    });
}

SHAPE_NATIVE(MultiPatchShapeBuffer, GetNumParts)(JNIEnv* env, jobject self, jobject num) {
    return countOut<MultiPatchShapeBuffer>(env, self, num,
                                           [](MultiPatchShapeBuffer& s, int& n) { return s.GetNumParts(n); });
}

SHAPE_NATIVE(MultiPatchShapeBuffer, GetParts)(JNIEnv* env, jobject self, jintArray out) {
    return arrayOut<MultiPatchShapeBuffer, int32_t>(
        env, self, out, [](MultiPatchShapeBuffer& s, int32_t*& p, uint64_t& n) { return s.GetParts(p, &n); });
}

SHAPE_NATIVE(MultiPatchShapeBuffer, GetPartDescriptors)(JNIEnv* env, jobject self, jintArray out) {
    return arrayOut<MultiPatchShapeBuffer, int32_t>(
        env, self, out, [](MultiPatchShapeBuffer& s, int32_t*& p, uint64_t& n) { return s.GetPartDescriptors(p, &n); });
}

SHAPE_NATIVE(MultiPatchShapeBuffer, GetNormals)(JNIEnv* env, jobject self, jfloatArray out) {
    return arrayOut<MultiPatchShapeBuffer, float>(
        env, self, out, [](MultiPatchShapeBuffer& s, float*& p, uint64_t& n) { return s.GetNormals(p, &n); });
}

// Both counts go to the Nums whatever the status; each array is checked against its own data.
SHAPE_NATIVE(MultiPatchShapeBuffer, GetMaterials)
(JNIEnv* env, jobject self, jobject numMaterials, jobject compressionType, jintArray offsets, jbyteArray data) {
    return onShape<MultiPatchShapeBuffer>(env, self, [&](MultiPatchShapeBuffer& s) -> jint {
        if (!present(numMaterials, compressionType, offsets, data)) {
            return E_INVALID_ARGUMENT;
        }
        int count = 0, compression = 0;
        int32_t* offsetPointer = nullptr;
        uint8_t* dataPointer = nullptr;
        uint64_t offsetValues = 0, dataBytes = 0;
        const int status = s.GetMaterials(count, compression, offsetPointer, dataPointer, &offsetValues, &dataBytes);
        setNum(env, numMaterials, count);
        setNum(env, compressionType, compression);
        if (status != S_OK) {
            return status;
        }
        if (static_cast<uint64_t>(env->GetArrayLength(offsets)) > offsetValues ||
            static_cast<uint64_t>(env->GetArrayLength(data)) > dataBytes) {
            return E_INVALID_ARGUMENT;
        }
        copyToJava(env, offsets, offsetPointer, offsetValues);
        return copyToJava(env, data, dataPointer, dataBytes);
    });
}

SHAPE_NATIVE(MultiPatchShapeBuffer, GetTextures)
(JNIEnv* env, jobject self, jobject numTextures, jobject textureDimension, jintArray parts, jfloatArray coords) {
    return onShape<MultiPatchShapeBuffer>(env, self, [&](MultiPatchShapeBuffer& s) -> jint {
        if (!present(numTextures, textureDimension, parts, coords)) {
            return E_INVALID_ARGUMENT;
        }
        int count = 0, dimension = 0;
        int32_t* partPointer = nullptr;
        float* coordPointer = nullptr;
        uint64_t partValues = 0, coordValues = 0;
        const int status = s.GetTextures(count, dimension, partPointer, coordPointer, &partValues, &coordValues);
        setNum(env, numTextures, count);
        setNum(env, textureDimension, dimension);
        if (status != S_OK) {
            return status;
        }
        if (static_cast<uint64_t>(env->GetArrayLength(parts)) > partValues ||
            static_cast<uint64_t>(env->GetArrayLength(coords)) > coordValues) {
            return E_INVALID_ARGUMENT;
        }
        copyToJava(env, parts, partPointer, partValues);
        return copyToJava(env, coords, coordPointer, coordValues);
    });
}

} // extern "C"
