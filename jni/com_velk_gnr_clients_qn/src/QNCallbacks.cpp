/*
 * Passes the runtime's callbacks on to a Java object and stores generated results until Java
 * collects them. Reports, evaluations and stream operations go through callJava, which provides
 * the environment, a local frame and a strong reference and clears Java exceptions; callStatus
 * adds the status result. Meshes, shape trees and attributes become Java objects held by global
 * references, filed with render and picker handles under the initial shape index. mMutex guards
 * these stores, and the add methods build their objects before locking. Each take method hands a
 * result over once; the destructor releases references that remain.
 */
#include "src/QNCallbacks.h"

#include "src/Bridge.h"

#include "qnjni/Conversions.h"

#include "org_tarnwick_util/JavaString.h"
#include "org_tarnwick_util/Log.h"

#include "gnr/AttributeMap.h"

#include <algorithm>
#include <cwchar>
#include <limits>
#include <stdexcept>
#include <utility>

namespace qnbridge {

namespace {

// The one status for every failure on the bridge's side, whether Java was unreachable, threw or
// got no arguments.
constexpr gnr::Status FAILED = gnr::STATUS_UNSPECIFIED_ERROR;

// Keeps the low 32 bits, going through unsigned so that the bits carry over unchanged: 4294967295
// becomes -1.
jint javaIndex(std::size_t index) {
    return static_cast<jint>(static_cast<std::uint32_t>(index));
}

// The result is a local reference and is freed with the frame that callJava pushes around each
// call.
jcharArray chars(const wchar_t* text) {
    return qnjni::charArrayFromWString(text);
}

// The low 32 bits of each index.
jintArray indexArray(const std::uint64_t* indices, std::size_t count) {
    std::vector<jint> values;
    // Null indices give an empty Java array whatever the count says.
    if (indices != nullptr) {
        values.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            values.push_back(static_cast<jint>(static_cast<std::uint32_t>(indices[i])));
        }
    }
    return qnjni::intArrayFromValues(values.data(), static_cast<jsize>(values.size()));
}

// Java array lengths are signed 32-bit, so a larger count throws here rather than wrapping to a
// wrong or negative length.
jsize javaLength(std::size_t count) {
    if (count > static_cast<std::size_t>(std::numeric_limits<jsize>::max())) {
        throw std::length_error("array too long for Java");
    }
    return static_cast<jsize>(count);
}

// A Java long as a handle or position: above 0 the value with status 0, else 0 with the negated
// value as status.
std::uint64_t handleOrStatus(jlong value, gnr::Status* status) {
    // Java packs two answers into one long: 42 gives handle 42, while -7 gives 0 with status 7.
    // The status pointer may be null.
    if (value > 0) {
        if (status != nullptr) {
            *status = gnr::STATUS_OK;
        }
        return static_cast<std::uint64_t>(value);
    }
    if (status != nullptr) {
        *status = static_cast<gnr::Status>(
            static_cast<std::int32_t>(static_cast<std::uint32_t>(-static_cast<std::uint64_t>(value))));
    }
    return 0;
}

// Pops a pushed local frame on every path, keeping one result.
class FrameGuard {
public:
    // Throws if the frame cannot be pushed. The destructor does not run then, so a frame that was
    // never pushed is not popped.
    FrameGuard(JNIEnv* e, jint capacity) : mEnv(e) {
        if (e->PushLocalFrame(capacity) != 0) {
            e->ExceptionClear();
            throw std::bad_alloc();
        }
    }
    FrameGuard(const FrameGuard&) = delete;
    FrameGuard& operator=(const FrameGuard&) = delete;
    ~FrameGuard() {
        // Null here means keep() has already popped the frame.
        if (mEnv != nullptr) {
            mEnv->PopLocalFrame(nullptr);
        }
    }
    // Pops the frame and returns a new reference to the result that is valid in the enclosing
    // frame; the reference passed in dies with the popped one. Call it at most once, as the last
    // step.
    jobject keep(jobject result) {
        JNIEnv* e = mEnv;
        mEnv = nullptr;
        return e->PopLocalFrame(result);
    }

private:
    JNIEnv* mEnv;
};

// The single exit for anything wrong with the wrapper class or its arrays. addMesh catches the
// exception and answers with a failure status.
[[noreturn]] void meshWrapperFailed() {
    throw std::runtime_error("Creating MeshWrapper failed!");
}

// Asking also clears: after true the exception is gone, so a second call answers false. Callers
// must act on the first answer.
bool pending(JNIEnv* e) {
    return qnjni::detail::clearPendingException(e);
}

// Whether `target` can hold every one of `elements`; when it cannot, an ArrayStoreException is
// left pending for Java, as a store of the first misfit would have raised it.
bool holdsElements(JNIEnv* e, jobjectArray target, const std::vector<jobject>& elements) {
    // JNI has no direct call for an array's element type, so it is asked reflectively through
    // Class.getComponentType.
    const jclass arrayClass = e->GetObjectClass(target);
    const jclass classClass = e->GetObjectClass(arrayClass);
    const jmethodID componentType = e->GetMethodID(classClass, "getComponentType", "()Ljava/lang/Class;");
    e->DeleteLocalRef(classClass);
    if (componentType == nullptr) {
        e->DeleteLocalRef(arrayClass);
        return false;
    }
    const auto component = static_cast<jclass>(e->CallObjectMethod(arrayClass, componentType));
    e->DeleteLocalRef(arrayClass);
    // An exception thrown by the reflective call is left pending for Java; the caller sees false
    // either way.
    if (e->ExceptionCheck() || component == nullptr) {
        return false;
    }
    bool fits = true;
    for (jobject element : elements) {
        // Null can be stored in any object array and is not tested. An Object[] target takes every
        // entry, while a String[] fails at the first byte[] or double[].
        if (element != nullptr && !e->IsInstanceOf(element, component)) {
            fits = false;
            break;
        }
    }
    e->DeleteLocalRef(component);
    if (!fits) {
        // Raised before any element is stored, so the target array is left untouched on a
        // mismatch.
        const jclass thrown = e->FindClass("java/lang/ArrayStoreException");
        if (thrown != nullptr) {
            e->ThrowNew(thrown, "the shape's attribute arrays cannot be stored in the target array");
            e->DeleteLocalRef(thrown);
        }
    }
    return fits;
}

// The array in the object's field, when it holds at least `needed` elements.
jarray fieldArray(JNIEnv* e, jobject object, jfieldID field, std::uint64_t needed) {
    // A missing field id, a Java exception, or an array that is null or too short all end in the
    // same exception. A null array passes only when no elements are needed; a longer array is
    // accepted.
    if (field == nullptr) {
        meshWrapperFailed();
    }
    auto array = static_cast<jarray>(e->GetObjectField(object, field));
    if (pending(e) || (array == nullptr && needed > 0) ||
        (array != nullptr && static_cast<std::uint64_t>(e->GetArrayLength(array)) < needed)) {
        meshWrapperFailed();
    }
    return array;
}

// Java's mesh arrays are float, so double coordinates are rounded here; float input is merely
// copied.
template <class Real> std::vector<jfloat> floats(const Real* values, std::uint64_t count) {
    std::vector<jfloat> out(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<jfloat>(values[i]);
    }
    return out;
}

// Writes nothing for a null source, leaving Java's array as the factory made it. The unsigned
// values keep their bits, so one above 2147483647 would show as negative in Java.
void setInts(JNIEnv* e, jarray array, const std::uint32_t* values, std::uint32_t count) {
    if (count > 0 && values != nullptr) {
        e->SetIntArrayRegion(static_cast<jintArray>(array), 0, static_cast<jsize>(count),
                             reinterpret_cast<const jint*>(values));
    }
}

} // namespace

jstring stringFromUTF8(JNIEnv* env, const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    const jni::JavaString s(env, text);
    // The wrapper owns its reference, so a second local one is made for the caller, who must
    // delete it or let a frame do so.
    return s.get() != nullptr ? static_cast<jstring>(env->NewLocalRef(s.get())) : nullptr;
}

// Null text becomes an empty Java string, unlike stringFromUTF8, which keeps null as null.
jstring stringFromWide(JNIEnv* env, const wchar_t* text) {
    std::vector<jchar> units;
    if (text != nullptr) {
        qnjni::codeUnitsFromWString(std::wstring(text), units);
    }
    jstring s = env->NewString(units.data(), static_cast<jsize>(units.size()));
    if (s == nullptr) {
        qnjni::detail::JNIBase::handleExceptions();
    }
    return s;
}

// Needs only one spare local reference at a time, as each string is dropped once the array holds
// it. The array itself belongs to the caller's frame.
jobjectArray stringArrayFromUTF8(JNIEnv* env, const std::vector<std::string>& texts) {
    const ArrayClassTable& table = qnjni::classTable<ArrayClassTable>();
    jobjectArray array = env->NewObjectArray(javaLength(texts.size()), table.string.get(), nullptr);
    if (array == nullptr) {
        qnjni::detail::JNIBase::handleExceptions();
        throw std::bad_alloc();
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        jstring s = stringFromUTF8(env, texts[i].c_str());
        env->SetObjectArrayElement(array, static_cast<jsize>(i), s);
        if (s != nullptr) {
            env->DeleteLocalRef(s);
        }
    }
    return array;
}

// The returned tables are ignored; the calls are made for classTable itself, which the callbacks
// later ask for the same three tables.
void buildCallbackTables() {
    qnjni::classTable<CallbacksMethodTable>();
    qnjni::classTable<ArrayClassTable>();
    qnjni::classTable<MeshWrapperClassTable>();
}

// Has a Java factory allocate a mesh of the given sizes and then fills its arrays. The factory's
// arrays are not taken on trust: each must be long enough before the first write. Sizes are
// multiplied in 64 bits, so 1500000000 vertices ask for 4500000000 floats and fail the check
// instead of wrapping to 205032704. Every failure throws, and the local frame is popped on all
// paths.
template <class Real>
jobject createMeshWrapper(JNIEnv* e, const char* name, const Real* vertexCoords, std::uint32_t vertexCount,
                          const std::uint32_t* indices, std::uint32_t indexCount, const Real* uvCoords,
                          std::uint32_t uvCount, const std::uint32_t* uvIndices, std::uint32_t uvIndexCount,
                          const std::uint32_t* faceCounts, std::uint32_t faceCount, const char* const* textureNames,
                          std::uint32_t textureCount, const std::uint32_t* textureStartFaces,
                          const std::uint32_t* holes, std::uint32_t holeCount) {
    const MeshWrapperClassTable& t = qnjni::classTable<MeshWrapperClassTable>();
    // Checked up front, since calling through a null class or method id is undefined in JNI.
    if (t.meshWrapper.get() == nullptr || t.meshWrapper.method(t.create) == nullptr) {
        meshWrapperFailed();
    }
    FrameGuard frame(e, 24);
    // The argument order is the factory's signature: vertices, indices, texture coordinates, their
    // indices, faces, textures, holes. Vertices and texture coordinates are counted as points, not
    // as floats.
    jobject mesh = t.meshWrapper.callStaticObject(t.create, static_cast<jint>(vertexCount),
                                                  static_cast<jint>(indexCount), static_cast<jint>(uvCount),
                                                  static_cast<jint>(uvIndexCount), static_cast<jint>(faceCount),
                                                  static_cast<jint>(textureCount), static_cast<jint>(holeCount));
    if (pending(e) || mesh == nullptr) {
        meshWrapperFailed();
    }
    // Every array is checked before anything is written.
    const jarray vertices = fieldArray(e, mesh, t.meshWrapper.field(t.vertices), 3ull * vertexCount);
    const jarray vertexIndices = fieldArray(e, mesh, t.meshWrapper.field(t.indices), indexCount);
    // Optional arrays are fetched only when they have content; a null here makes the matching
    // write below be skipped.
    const jarray texCoords =
        uvCount > 0 ? fieldArray(e, mesh, t.meshWrapper.field(t.texCoords), 2ull * uvCount) : nullptr;
    const jarray tcIndices =
        uvIndexCount > 0 ? fieldArray(e, mesh, t.meshWrapper.field(t.tcIndices), uvIndexCount) : nullptr;
    const jarray counts = fieldArray(e, mesh, t.meshWrapper.field(t.counts), faceCount);
    const jarray textures = fieldArray(e, mesh, t.meshWrapper.field(t.textures), textureCount);
    const jarray startFaces = fieldArray(e, mesh, t.meshWrapper.field(t.texturesStartFaces), textureCount);
    const jarray holeArray = holeCount > 0 ? fieldArray(e, mesh, t.meshWrapper.field(t.holes), holeCount) : nullptr;
    if (t.meshWrapper.field(t.name) == nullptr) {
        meshWrapperFailed();
    }

    // A null name is stored as null in the mesh.
    jstring meshName = stringFromUTF8(e, name);
    e->SetObjectField(mesh, t.meshWrapper.field(t.name), meshName);
    if (vertexCount > 0 && vertexCoords != nullptr) {
        // The length fits a jsize, because fieldArray has already found a Java array of at least
        // that many elements.
        const std::vector<jfloat> v = floats(vertexCoords, 3ull * vertexCount);
        e->SetFloatArrayRegion(static_cast<jfloatArray>(vertices), 0, static_cast<jsize>(v.size()), v.data());
    }
    setInts(e, vertexIndices, indices, indexCount);
    if (texCoords != nullptr && uvCoords != nullptr) {
        const std::vector<jfloat> uv = floats(uvCoords, 2ull * uvCount);
        e->SetFloatArrayRegion(static_cast<jfloatArray>(texCoords), 0, static_cast<jsize>(uv.size()), uv.data());
    }
    if (tcIndices != nullptr) {
        setInts(e, tcIndices, uvIndices, uvIndexCount);
    }
    setInts(e, counts, faceCounts, faceCount);
    if (textureCount > 0) {
        // Without start faces every texture is given 0, because the region write below always
        // covers textureCount entries.
        std::vector<jint> starts(textureCount, 0);
        for (std::uint32_t i = 0; i < textureCount; ++i) {
            // A missing name table, or a null entry in it, gives a null element rather than a
            // failure, and the texture keeps its position.
            jstring texture = textureNames != nullptr ? stringFromUTF8(e, textureNames[i]) : nullptr;
            e->SetObjectArrayElement(static_cast<jobjectArray>(textures), static_cast<jsize>(i), texture);
            if (texture != nullptr) {
                // Released on each pass, so the frame's 24 references are enough for any number of
                // textures.
                e->DeleteLocalRef(texture);
            }
            if (textureStartFaces != nullptr) {
                starts[i] = static_cast<jint>(textureStartFaces[i]);
            }
        }
        e->SetIntArrayRegion(static_cast<jintArray>(startFaces), 0, static_cast<jsize>(textureCount), starts.data());
    }
    if (holeArray != nullptr) {
        setInts(e, holeArray, holes, holeCount);
    }
    // Catches an exception left by the writes above, so a half-filled mesh is never returned.
    if (pending(e)) {
        meshWrapperFailed();
    }
    return frame.keep(mesh);
}

// The template's body is in this file, so other files can link only to the types instantiated
// here. Another coordinate type would need its own instantiation.
template jobject createMeshWrapper<double>(JNIEnv*, const char*, const double*, std::uint32_t, const std::uint32_t*,
                                           std::uint32_t, const double*, std::uint32_t, const std::uint32_t*,
                                           std::uint32_t, const std::uint32_t*, std::uint32_t, const char* const*,
                                           std::uint32_t, const std::uint32_t*, const std::uint32_t*, std::uint32_t);
template jobject createMeshWrapper<float>(JNIEnv*, const char*, const float*, std::uint32_t, const std::uint32_t*,
                                          std::uint32_t, const float*, std::uint32_t, const std::uint32_t*,
                                          std::uint32_t, const std::uint32_t*, std::uint32_t, const char* const*,
                                          std::uint32_t, const std::uint32_t*, const std::uint32_t*, std::uint32_t);

// Holds the Java object weakly, so this object does not keep it alive. The native pointers are
// read from the object's long fields once, here; later changes to those fields in Java go
// unnoticed. A class lacking one of the fields leaves that pointer null.
QNCallbacks::QNCallbacks(JNIEnv* env, jobject object)
    : mJavaObject(nullptr), mTable(nullptr), mRenderer(nullptr), mIntersector(nullptr), mPicker(nullptr) {
    if (env == nullptr || object == nullptr) {
        throw std::invalid_argument("no Java callbacks object");
    }
    mJavaObject = env->NewWeakGlobalRef(object);
    if (mJavaObject == nullptr) {
        // The exceptions are handled first; the bad_alloc covers the case in which that call
        // returns.
        qnjni::detail::JNIBase::handleExceptions();
        throw std::bad_alloc();
    }
    mTable = &qnjni::classTable<CallbacksMethodTable>();
    const qnjni::Class& c = mTable->callbacks;
    if (c.field(mTable->intersectorField) != nullptr) {
        mIntersector = reinterpret_cast<Intersector*>(env->GetLongField(object, c.field(mTable->intersectorField)));
    }
    if (c.field(mTable->pickerField) != nullptr) {
        mPicker = reinterpret_cast<Picker*>(env->GetLongField(object, c.field(mTable->pickerField)));
    }
    if (c.field(mTable->rendererField) != nullptr) {
        jobject render = env->GetObjectField(object, c.field(mTable->rendererField));
        // The renderer sits one step further away: the object's field holds a Java render object,
        // and that object's own long field holds the pointer.
        const jfieldID inner = mTable->nativeRender.field(mTable->nativeRendererField);
        if (render != nullptr && inner != nullptr) {
            mRenderer = reinterpret_cast<Renderer*>(env->GetLongField(render, inner));
        }
        if (render != nullptr) {
            env->DeleteLocalRef(render);
        }
    }
}

// Deletes the references that no take method collected. The renderer, intersector and picker are
// not deleted, as this class only borrows them.
QNCallbacks::~QNCallbacks() {
    JNIEnv* e = qnjni::env();
    if (e == nullptr) {
        return;
    }
    e->DeleteWeakGlobalRef(mJavaObject);
    mJavaObject = nullptr;
    mRenderer = nullptr;
    // Nested by initial shape index and then by shape id, with six references per shape, some of
    // them null.
    for (auto& shape : mShapeAttributes) {
        for (auto& entry : shape.second) {
            for (jobject ref : entry.second) {
                qnjni::detail::deleteReference(e, ref, qnjni::GLOBAL_REFERENCE);
            }
        }
    }
    for (jobject ref : mShapeTrees) {
        qnjni::detail::deleteReference(e, ref, qnjni::GLOBAL_REFERENCE);
    }
    for (auto& meshes : mGeometry) {
        for (jobject ref : meshes.second) {
            qnjni::detail::deleteReference(e, ref, qnjni::GLOBAL_REFERENCE);
        }
    }
}

// Calls `call(env, object, id)` in a local frame of its own: an attached runtime thread never
// returns through a native frame. Java is not called without an environment, with an unset id or
// when the object was collected; a Java exception is described and cleared. False when Java was
// not called or threw.
template <class F> bool QNCallbacks::callJava(const char* slot, int method, F&& call) {
    JNIEnv* e = qnjni::env();
    if (e == nullptr) {
        bridgeLog().error(false, "QNCallbacks::%s() : no Java environment.", slot);
        return false;
    }
    // A method the Java class lacks has a null id. That is an ordinary failure of this one
    // callback and does not affect the others.
    const jmethodID id = mTable->callbacks.method(method);
    if (id == nullptr) {
        bridgeLog().error(false, "QNCallbacks::%s() : the Java method is missing.", slot);
        return false;
    }
    // Every local reference the lambda makes belongs to this frame and goes when callJava returns,
    // so results must be plain values, not Java objects.
    const qnjni::LocalFrame frame(e, 32);
    if (!frame.pushed()) {
        bridgeLog().error(false, "QNCallbacks::%s() : out of local references.", slot);
        return false;
    }
    // Turns the weak reference into a strong one for the length of the call; it comes back null
    // once the object has been collected.
    const jobject object = e->NewLocalRef(mJavaObject);
    if (object == nullptr) {
        bridgeLog().error(false, "QNCallbacks::%s() : the Java callbacks object is gone.", slot);
        return false;
    }
    // Arguments that could not be made leave their exception pending: Java is not called then.
    if (!pending(e)) {
        // The lambda may clear a failure of its own arguments and return without calling Java. No
        // exception is left then, and callJava still answers true.
        call(e, object, id);
    }
    if (pending(e)) {
        bridgeLog().error(false, "QNCallbacks::%s() : the Java call failed.", slot);
        return false;
    }
    return true;
}

// Adds an int result to callJava. Java's value is returned as the status without a range check; if
// Java was not reached or threw, the result is FAILED.
template <class F> gnr::Status QNCallbacks::callStatus(const char* slot, int method, F&& call) {
    // Starts as a failure, so it counts as one unless the lambda assigns something else.
    jint result = FAILED;
    const bool called =
        callJava(slot, method, [&](JNIEnv* e, jobject object, jmethodID id) { result = call(e, object, id); });
    return called ? static_cast<gnr::Status>(result) : FAILED;
}

gnr::Status QNCallbacks::generateError(size_t isIndex, gnr::Status status, const wchar_t* message) {
    return callStatus("generateError", mTable->generateError, [&](JNIEnv* e, jobject o, jmethodID id) {
        // CallIntMethod takes C varargs, which are not converted to the Java signature. Each
        // argument therefore has to be cast to the exact JNI type, here and in every callback
        // below.
        return e->CallIntMethod(o, id, javaIndex(isIndex), static_cast<jint>(status), chars(message));
    });
}

gnr::Status QNCallbacks::assetError(size_t isIndex, std::int32_t level, const wchar_t* key, const wchar_t* uri,
                                    const wchar_t* message) {
    return callStatus("assetError", mTable->assetError, [&](JNIEnv* e, jobject o, jmethodID id) {
        jcharArray k = chars(key);
        jcharArray u = chars(uri);
        jcharArray m = chars(message);
        // With several arrays to make, the call is skipped if any of them failed. pending() has
        // cleared the exception by then, so FAILED reaches the runtime as an ordinary result
        // through callStatus.
        return pending(e) ? FAILED : e->CallIntMethod(o, id, javaIndex(isIndex), static_cast<jint>(level), k, u, m);
    });
}

gnr::Status QNCallbacks::srlError(size_t isIndex, std::int32_t shapeID, std::int32_t level, std::int32_t methodId,
                                  std::int32_t pc, const wchar_t* message) {
    return callStatus("srlError", mTable->srlError, [&](JNIEnv* e, jobject o, jmethodID id) {
        return e->CallIntMethod(o, id, javaIndex(isIndex), static_cast<jint>(shapeID), static_cast<jint>(level),
                                static_cast<jint>(methodId), static_cast<jint>(pc), chars(message));
    });
}

gnr::Status QNCallbacks::srlPrint(size_t isIndex, std::int32_t shapeID, const wchar_t* text) {
    return callStatus("srlPrint", mTable->srlPrint, [&](JNIEnv* e, jobject o, jmethodID id) {
        return e->CallIntMethod(o, id, javaIndex(isIndex), static_cast<jint>(shapeID), chars(text));
    });
}

gnr::Status QNCallbacks::srlReportBool(size_t isIndex, std::int32_t shapeID, const wchar_t* key, bool value) {
    return callStatus("srlReportBool", mTable->srlReportBool, [&](JNIEnv* e, jobject o, jmethodID id) {
        // Converted explicitly to JNI's two boolean values, as the argument passes through varargs
        // as an integer.
        return e->CallIntMethod(o, id, javaIndex(isIndex), static_cast<jint>(shapeID), chars(key),
                                static_cast<jboolean>(value ? JNI_TRUE : JNI_FALSE));
    });
}

gnr::Status QNCallbacks::srlReportFloat(size_t isIndex, std::int32_t shapeID, const wchar_t* key, double value) {
    return callStatus("srlReportFloat", mTable->srlReportFloat, [&](JNIEnv* e, jobject o, jmethodID id) {
        return e->CallIntMethod(o, id, javaIndex(isIndex), static_cast<jint>(shapeID), chars(key),
                                static_cast<jdouble>(value));
    });
}

gnr::Status QNCallbacks::srlReportString(size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                         const wchar_t* value) {
    return callStatus("srlReportString", mTable->srlReportString, [&](JNIEnv* e, jobject o, jmethodID id) {
        jcharArray k = chars(key);
        jcharArray v = chars(value);
        // Key and value are made before the call so that one check covers both.
        return pending(e) ? FAILED : e->CallIntMethod(o, id, javaIndex(isIndex), static_cast<jint>(shapeID), k, v);
    });
}

gnr::Status QNCallbacks::evalBool(size_t isIndex, std::int32_t shapeID, const wchar_t* key, bool value) {
    return callStatus("evalBool", mTable->evalBool, [&](JNIEnv* e, jobject o, jmethodID id) {
        return e->CallIntMethod(o, id, javaIndex(isIndex), static_cast<jint>(shapeID), chars(key),
                                static_cast<jboolean>(value ? JNI_TRUE : JNI_FALSE));
    });
}

gnr::Status QNCallbacks::evalFloat(size_t isIndex, std::int32_t shapeID, const wchar_t* key, double value) {
    return callStatus("evalFloat", mTable->evalFloat, [&](JNIEnv* e, jobject o, jmethodID id) {
        return e->CallIntMethod(o, id, javaIndex(isIndex), static_cast<jint>(shapeID), chars(key),
                                static_cast<jdouble>(value));
    });
}

gnr::Status QNCallbacks::evalString(size_t isIndex, std::int32_t shapeID, const wchar_t* key, const wchar_t* value) {
    return callStatus("evalString", mTable->evalString, [&](JNIEnv* e, jobject o, jmethodID id) {
        jcharArray k = chars(key);
        jcharArray v = chars(value);
        return pending(e) ? FAILED : e->CallIntMethod(o, id, javaIndex(isIndex), static_cast<jint>(shapeID), k, v);
    });
}

// The values cross as one flat array with the row count beside it; no nested Java array is made.
// Null values give an empty array whatever the count, and nRows is passed on unchanged.
gnr::Status QNCallbacks::evalBoolArray(size_t isIndex, std::int32_t shapeID, const wchar_t* key, const bool* values,
                                       size_t count, size_t nRows) {
    return callStatus("evalBoolArray", mTable->evalBoolArray, [&](JNIEnv* e, jobject o, jmethodID id) {
        // Converted one by one into jboolean, the element type SetBooleanArrayRegion expects,
        // rather than casting the bool pointer.
        std::vector<jboolean> v(values != nullptr ? count : 0);
        for (std::size_t i = 0; i < v.size(); ++i) {
            v[i] = values[i] ? JNI_TRUE : JNI_FALSE;
        }
        jcharArray k = chars(key);
        jbooleanArray a = e->NewBooleanArray(javaLength(v.size()));
        if (a != nullptr && !v.empty()) {
            e->SetBooleanArrayRegion(a, 0, static_cast<jsize>(v.size()), v.data());
        }
        return pending(e) ? FAILED
                          : e->CallIntMethod(o, id, javaIndex(isIndex), static_cast<jint>(shapeID), k, a,
                                             static_cast<jint>(nRows));
    });
}

// Works like evalBoolArray, but the doubles already have Java's layout and are passed without an
// intermediate copy in this method.
gnr::Status QNCallbacks::evalFloatArray(size_t isIndex, std::int32_t shapeID, const wchar_t* key, const double* values,
                                        size_t count, size_t nRows) {
    return callStatus("evalFloatArray", mTable->evalFloatArray, [&](JNIEnv* e, jobject o, jmethodID id) {
        jcharArray k = chars(key);
        jdoubleArray a = qnjni::doubleArrayFromValues(values, values != nullptr ? javaLength(count) : 0);
        return pending(e) ? FAILED
                          : e->CallIntMethod(o, id, javaIndex(isIndex), static_cast<jint>(shapeID), k, a,
                                             static_cast<jint>(nRows));
    });
}

// Builds a String[] by way of char arrays and the String constructor taken from the class table.
// An element that cannot be prepared stays null, so later elements keep their positions.
gnr::Status QNCallbacks::evalStringArray(size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                         const wchar_t* const* values, size_t count, size_t nRows) {
    const ArrayClassTable& strings = qnjni::classTable<ArrayClassTable>();
    return callStatus("evalStringArray", mTable->evalStringArray, [&](JNIEnv* e, jobject o, jmethodID id) {
        const jsize n = values != nullptr ? javaLength(count) : 0;
        jcharArray k = chars(key);
        jobjectArray a = e->NewObjectArray(n, strings.string.get(), nullptr);
        const jmethodID fromChars = strings.string.method(strings.fromChars);
        // Tests the array and the constructor id as well, so the loop does not run when either is
        // missing.
        for (jsize i = 0; a != nullptr && fromChars != nullptr && i < n; ++i) {
            // Room for the two references an iteration makes, the char array and the string. On
            // failure the exception is cleared and the element is left null.
            if (e->EnsureLocalCapacity(2) != 0) {
                e->ExceptionClear();
                continue;
            }
            jcharArray units = chars(values[i]);
            if (units == nullptr) {
                continue;
            }
            jobject s = e->NewObject(strings.string.get(), fromChars, units);
            if (s != nullptr) {
                e->SetObjectArrayElement(a, i, s);
                e->DeleteLocalRef(s);
            }
            e->DeleteLocalRef(units);
            // Further JNI calls with an exception pending are not allowed, so the loop stops and
            // the check below turns it into FAILED.
            if (e->ExceptionCheck()) {
                break;
            }
        }
        return pending(e) ? FAILED
                          : e->CallIntMethod(o, id, javaIndex(isIndex), static_cast<jint>(shapeID), k, a,
                                             static_cast<jint>(nRows));
    });
}

// The coordinate is the return value, so a failure has to be told through status. After a
// successful call *status is left as the caller set it.
double QNCallbacks::srlGetCoord(size_t isIndex, CoordSelector selector, double x, double y, double z,
                                gnr::Status* status) {
    double result = 0.0;
    const bool called = callJava("srlGetCoord", mTable->srlGetCoord, [&](JNIEnv* e, jobject o, jmethodID id) {
        result = e->CallDoubleMethod(o, id, javaIndex(isIndex), static_cast<jint>(selector), x, y, z);
    });
    if (!called) {
        if (status != nullptr) {
            *status = FAILED;
        }
        return 0.0;
    }
    return result;
}

// A failing or unreachable Java side answers CONTINUE, so a broken progress listener does not
// cancel a generation.
gnr::Callbacks::Continuation QNCallbacks::progress(float percentageCompleted) {
    jint result = CONTINUE;
    const bool called = callJava("progress", mTable->progress, [&](JNIEnv* e, jobject o, jmethodID id) {
        result = e->CallIntMethod(o, id, static_cast<jfloat>(percentageCompleted));
    });
    return called ? static_cast<Continuation>(result) : CONTINUE;
}

// Seeking is claimed only when Java was reached and returned exactly JNI_TRUE.
bool QNCallbacks::canSeek() {
    jboolean result = JNI_FALSE;
    const bool called = callJava("canSeek", mTable->canSeek,
                                 [&](JNIEnv* e, jobject o, jmethodID id) { result = e->CallBooleanMethod(o, id); });
    return called && result == JNI_TRUE;
}

// Asks Java to open an output and returns its handle. Java answers with one long, which
// handleOrStatus splits: a positive number is the handle, a negative one carries the error code.
std::uint64_t QNCallbacks::open(const wchar_t* encoderId, gnr::ContentType contentType, const wchar_t* name,
                                StringEncoding encoding, OpenMode openMode, gnr::Status* status) {
    jlong result = 0;
    const bool called = callJava("open", mTable->open, [&](JNIEnv* e, jobject o, jmethodID id) {
        jcharArray encoder = chars(encoderId);
        jcharArray n = chars(name);
        if (!pending(e)) {
            result = e->CallLongMethod(o, id, encoder, static_cast<jint>(contentType), n, static_cast<jint>(encoding),
                                       static_cast<jint>(openMode));
        }
    });
    if (!called) {
        if (status != nullptr) {
            *status = FAILED;
        }
        return 0;
    }
    return handleOrStatus(result, status);
}

// Copies the bytes into a Java byte array for each call. Null bytes are sent as an empty array,
// and Java still receives the call.
gnr::Status QNCallbacks::write(std::uint64_t handle, const std::uint8_t* bytes, size_t size) {
    return callStatus("write", mTable->writeBytes, [&](JNIEnv* e, jobject o, jmethodID id) {
        jbyteArray a =
            qnjni::byteArrayFromValues(reinterpret_cast<const jbyte*>(bytes), bytes != nullptr ? javaLength(size) : 0);
        return pending(e) ? FAILED : e->CallIntMethod(o, id, static_cast<jlong>(handle), a);
    });
}

// The text overload reaches a Java method of its own, although both overloads log under the name
// "write".
gnr::Status QNCallbacks::write(std::uint64_t handle, const wchar_t* text) {
    return callStatus("write", mTable->writeString, [&](JNIEnv* e, jobject o, jmethodID id) {
        return e->CallIntMethod(o, id, static_cast<jlong>(handle), chars(text));
    });
}

// Offset and origin are passed through unchecked; judging them is left to Java, whose int becomes
// the status.
gnr::Status QNCallbacks::seek(std::uint64_t handle, std::int64_t offset, SeekOrigin origin) {
    return callStatus("seek", mTable->seek, [&](JNIEnv* e, jobject o, jmethodID id) {
        return e->CallIntMethod(o, id, static_cast<jlong>(handle), static_cast<jlong>(offset),
                                static_cast<jint>(origin));
    });
}

std::uint64_t QNCallbacks::tell(std::uint64_t handle, gnr::Status* status) {
    jlong result = 0;
    const bool called = callJava("tell", mTable->tell, [&](JNIEnv* e, jobject o, jmethodID id) {
        result = e->CallLongMethod(o, id, static_cast<jlong>(handle));
    });
    if (!called) {
        if (status != nullptr) {
            *status = FAILED;
        }
        return 0;
    }
    // Position 0 comes back as 0 with status 0, so a stream at its start is not taken for an
    // error.
    return handleOrStatus(result, status);
}

namespace {

// The sixteen statistics arrays: for each of the eight value types its keys, then its values.
class StatsArrays {
public:
    // Sorts the keys, splits them by value type and builds one key array and one value array for
    // each type. Key i and value i of a type belong together, which holds because each case
    // appends to both lists. Type t ends up in slots 2t and 2t+1: the floats, t = 2, in 4 and 5.
    // Null stats give sixteen empty arrays.
    StatsArrays(JNIEnv* e, const gnr::AttributeMap* stats) : mEnv(e), mTable(qnjni::classTable<ArrayClassTable>()) {
        std::vector<std::wstring> keys;
        std::size_t count = 0;
        const wchar_t* const* raw = stats != nullptr ? stats->getKeys(&count) : nullptr;
        for (std::size_t i = 0; raw != nullptr && i < count; ++i) {
            keys.emplace_back(raw[i]);
        }
        // Makes the order independent of the one the map returns its keys in.
        std::sort(keys.begin(), keys.end());

        std::vector<jboolean> bools;
        std::vector<jint> ints;
        std::vector<jdouble> doubles;
        std::vector<jobject> strings;
        std::vector<jobject> boolArrays, intArrays, doubleArrays, stringArrays;
        // Pointers into keys, which stay valid because that vector is not changed after the sort.
        std::vector<const std::wstring*> k[8];
        for (const std::wstring& key : keys) {
            const wchar_t* name = key.c_str();
            std::size_t n = 0;
            switch (stats->getType(name)) {
            case gnr::Attributable::PT_BOOL:
                k[0].push_back(&key);
                bools.push_back(stats->getBool(name) ? JNI_TRUE : JNI_FALSE);
                break;
            case gnr::Attributable::PT_INT:
                k[1].push_back(&key);
                ints.push_back(stats->getInt(name));
                break;
            case gnr::Attributable::PT_FLOAT:
                k[2].push_back(&key);
                doubles.push_back(stats->getFloat(name));
                break;
            case gnr::Attributable::PT_STRING:
                k[3].push_back(&key);
                // The string stays a local reference until filled() stores it, so it counts
                // against the capacity that logStats reserves.
                strings.push_back(stringFromWide(e, stats->getString(name)));
                break;
            case gnr::Attributable::PT_BOOL_ARRAY: {
                const bool* v = stats->getBoolArray(name, &n);
                // A null result from the map is treated as an empty array, and the key is still
                // listed.
                std::vector<jboolean> b(v != nullptr ? n : 0);
                for (std::size_t i = 0; i < b.size(); ++i) {
                    b[i] = v[i] ? JNI_TRUE : JNI_FALSE;
                }
                jbooleanArray a = e->NewBooleanArray(javaLength(b.size()));
                if (a != nullptr && !b.empty()) {
                    e->SetBooleanArrayRegion(a, 0, static_cast<jsize>(b.size()), b.data());
                }
                k[4].push_back(&key);
                boolArrays.push_back(a);
                break;
            }
            case gnr::Attributable::PT_INT_ARRAY: {
                const std::int32_t* v = stats->getIntArray(name, &n);
                k[5].push_back(&key);
                intArrays.push_back(qnjni::intArrayFromValues(v, v != nullptr ? javaLength(n) : 0));
                break;
            }
            case gnr::Attributable::PT_FLOAT_ARRAY: {
                const double* v = stats->getFloatArray(name, &n);
                k[6].push_back(&key);
                doubleArrays.push_back(qnjni::doubleArrayFromValues(v, v != nullptr ? javaLength(n) : 0));
                break;
            }
            case gnr::Attributable::PT_STRING_ARRAY: {
                const wchar_t* const* v = stats->getStringArray(name, &n);
                const jsize length = v != nullptr ? javaLength(n) : 0;
                jobjectArray a = objects(mTable.string.get(), length);
                for (jsize i = 0; i < length; ++i) {
                    jstring s = stringFromWide(e, v[i]);
                    e->SetObjectArrayElement(a, i, s);
                    // Only the outer array has to stay referenced, so a long string array costs no
                    // more local references than a short one.
                    e->DeleteLocalRef(s);
                }
                k[7].push_back(&key);
                stringArrays.push_back(a);
                break;
            }
            default:
                break; // blind data stays out
            }
        }
        jbooleanArray b = e->NewBooleanArray(static_cast<jsize>(bools.size()));
        check(b);
        if (!bools.empty()) {
            e->SetBooleanArrayRegion(b, 0, static_cast<jsize>(bools.size()), bools.data());
        }
        // From here on the order is the parameter order of the Java method, as logStats passes the
        // slots from 0 to 15 in sequence.
        mArrays[0] = keyArray(k[0]);
        mArrays[1] = b;
        mArrays[2] = keyArray(k[1]);
        mArrays[3] = qnjni::intArrayFromValues(ints.data(), static_cast<jsize>(ints.size()));
        mArrays[4] = keyArray(k[2]);
        mArrays[5] = qnjni::doubleArrayFromValues(doubles.data(), static_cast<jsize>(doubles.size()));
        mArrays[6] = keyArray(k[3]);
        mArrays[7] = filled(mTable.string.get(), strings);
        mArrays[8] = keyArray(k[4]);
        // An array of arrays: the component type is boolean[], and each element is one statistic's
        // values.
        mArrays[9] = filled(mTable.booleans.get(), boolArrays);
        mArrays[10] = keyArray(k[5]);
        mArrays[11] = filled(mTable.ints.get(), intArrays);
        mArrays[12] = keyArray(k[6]);
        mArrays[13] = filled(mTable.doubles.get(), doubleArrays);
        mArrays[14] = keyArray(k[7]);
        mArrays[15] = filled(mTable.strings.get(), stringArrays);
    }

    jobject operator[](std::size_t i) const { return mArrays[i]; }

private:
    // Used after creating an array: null means that Java ran out of memory, and throwing ends the
    // construction.
    void check(jobject array) const {
        if (array == nullptr) {
            qnjni::detail::JNIBase::handleExceptions();
            throw std::bad_alloc();
        }
    }
    jobjectArray objects(jclass type, jsize length) const {
        jobjectArray a = mEnv->NewObjectArray(length, type, nullptr);
        check(a);
        return a;
    }
    // Turns the key pointers into a String[] in the order they were appended, which keeps them
    // aligned with the value list.
    jobjectArray keyArray(const std::vector<const std::wstring*>& keys) const {
        jobjectArray a = objects(mTable.string.get(), static_cast<jsize>(keys.size()));
        for (std::size_t i = 0; i < keys.size(); ++i) {
            jstring s = stringFromWide(mEnv, keys[i]->c_str());
            mEnv->SetObjectArrayElement(a, static_cast<jsize>(i), s);
            mEnv->DeleteLocalRef(s);
        }
        return a;
    }
    // Stores each element and deletes its local reference.
    jobjectArray filled(jclass type, const std::vector<jobject>& elements) const {
        jobjectArray a = objects(type, static_cast<jsize>(elements.size()));
        for (std::size_t i = 0; i < elements.size(); ++i) {
            mEnv->SetObjectArrayElement(a, static_cast<jsize>(i), elements[i]);
            if (elements[i] != nullptr) {
                mEnv->DeleteLocalRef(elements[i]);
            }
        }
        return a;
    }

    JNIEnv* mEnv;
    const ArrayClassTable& mTable;
    jobject mArrays[16] = {};
};

} // namespace

// The int returned by the Java method is not looked at; the status says only whether the call came
// through.
gnr::Status QNCallbacks::logStats(std::uint64_t handle, const std::uint64_t* isIndices, size_t isIndexCount,
                                  gnr::ContentType contentType, const gnr::AttributeMap* stats) {
    const bool called = callJava("logStats", mTable->logStats, [&](JNIEnv* e, jobject o, jmethodID id) {
        // Asked for the count alone. StatsArrays fetches the keys again for itself.
        std::size_t keyCount = 0;
        if (stats != nullptr) {
            stats->getKeys(&keyCount);
        }
        // Up to one value per key is alive at once, on top of the sixteen result arrays and the
        // index array, which goes past the frame's 32. The comparison keeps the sum below from
        // overflowing an int.
        if (keyCount < static_cast<std::size_t>(std::numeric_limits<jint>::max() - 64) &&
            e->EnsureLocalCapacity(static_cast<jint>(keyCount) + 23) != 0) {
            return; // the exception stays pending: a failed call
        }
        jintArray indices = indexArray(isIndices, isIndexCount);
        const StatsArrays a(e, stats);
        if (pending(e)) {
            return;
        }
        e->CallIntMethod(o, id, static_cast<jlong>(handle), indices, static_cast<jint>(contentType), a[0], a[1], a[2],
                         a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13], a[14], a[15]);
    });
    return called ? gnr::STATUS_OK : FAILED;
}

// Passes along the initial shape indices, each cut to 32 bits, and is the last use of the handle
// in this call sequence.
gnr::Status QNCallbacks::close(std::uint64_t handle, const std::uint64_t* isIndices, size_t isIndexCount) {
    return callStatus("close", mTable->close, [&](JNIEnv* e, jobject o, jmethodID id) {
        jintArray indices = indexArray(isIndices, isIndexCount);
        return pending(e) ? FAILED : e->CallIntMethod(o, id, static_cast<jlong>(handle), indices);
    });
}

// Takes a name and no handle, and closeSRLError takes no argument either, so Java has to remember
// which error output is open.
gnr::Status QNCallbacks::openSRLError(const wchar_t* name) {
    return callStatus("openSRLError", mTable->openSRLError,
                      [&](JNIEnv* e, jobject o, jmethodID id) { return e->CallIntMethod(o, id, chars(name)); });
}

gnr::Status QNCallbacks::openSRLPrint(const wchar_t* name) {
    return callStatus("openSRLPrint", mTable->openSRLPrint,
                      [&](JNIEnv* e, jobject o, jmethodID id) { return e->CallIntMethod(o, id, chars(name)); });
}

gnr::Status QNCallbacks::openSRLReport(const wchar_t* name) {
    return callStatus("openSRLReport", mTable->openSRLReport,
                      [&](JNIEnv* e, jobject o, jmethodID id) { return e->CallIntMethod(o, id, chars(name)); });
}

gnr::Status QNCallbacks::closeSRLError() {
    return callStatus("closeSRLError", mTable->closeSRLError,
                      [&](JNIEnv* e, jobject o, jmethodID id) { return e->CallIntMethod(o, id); });
}

gnr::Status QNCallbacks::closeSRLPrint() {
    return callStatus("closeSRLPrint", mTable->closeSRLPrint,
                      [&](JNIEnv* e, jobject o, jmethodID id) { return e->CallIntMethod(o, id); });
}

gnr::Status QNCallbacks::closeSRLReport() {
    return callStatus("closeSRLReport", mTable->closeSRLReport,
                      [&](JNIEnv* e, jobject o, jmethodID id) { return e->CallIntMethod(o, id); });
}

gnr::Status QNCallbacks::addModel(std::size_t initialShapeIndex, std::uint64_t renderHandle,
                                  std::uint64_t intersectorHandle, const float* bounds) {
    return callStatus("addModel", mTable->addModel, [&](JNIEnv* e, jobject o, jmethodID id) {
        // Null bounds are sent as six zeros, so Java receives a box of the same length in either
        // case.
        const jfloat none[6] = {};
        jfloatArray box = qnjni::floatArrayFromValues(bounds != nullptr ? bounds : none, 6);
        return pending(e) ? FAILED
                          : e->CallIntMethod(o, id, javaIndex(initialShapeIndex), static_cast<jlong>(renderHandle),
                                             static_cast<jlong>(intersectorHandle), box);
    });
}

// Both arrays are passed in one call because the data refers to the text by position.
gnr::Status QNCallbacks::addReadAttributes(std::size_t initialShapeIndex, const std::vector<char16_t>& text,
                                           const std::vector<std::int32_t>& data) {
    return callStatus("addReadAttributes", mTable->addReadAttributes, [&](JNIEnv* e, jobject o, jmethodID id) {
        // The units pass unchanged: the data's offsets count them.
        jcharArray units =
            qnjni::charArrayFromUnits(reinterpret_cast<const jchar*>(text.data()), javaLength(text.size()));
        jintArray values = qnjni::intArrayFromValues(data.data(), javaLength(data.size()));
        return pending(e) ? FAILED : e->CallIntMethod(o, id, javaIndex(initialShapeIndex), units, values);
    });
}

// The bare index expression creates an empty entry. It makes takeGeometry return an empty array,
// not null, for a shape that produced no meshes; an existing entry is kept.
gnr::Status QNCallbacks::startGeometry(std::size_t initialShapeIndex) {
    const std::lock_guard<std::mutex> lock(mMutex);
    mGeometry[initialShapeIndex];
    return gnr::STATUS_OK;
}

// Builds the Java mesh, turns it into a global reference and appends it to the list of its initial
// shape. Exceptions do not leave this method: each is logged and becomes FAILED, and the list is
// then unchanged.
gnr::Status QNCallbacks::addMesh(std::size_t initialShapeIndex, const char* name, const double* vertexCoords,
                                 std::uint32_t vertexCount, const std::uint32_t* faceVertexIndices,
                                 std::uint32_t faceVertexIndexCount, const double* uvCoords, std::uint32_t uvCount,
                                 const std::uint32_t* uvIndices, std::uint32_t uvIndexCount,
                                 const std::uint32_t* faceVertexCounts, std::uint32_t faceCount,
                                 const char* const* textureNames, std::uint32_t textureNameCount,
                                 const std::uint32_t* textureStartFaces, std::uint32_t, const std::uint32_t* holes,
                                 std::uint32_t holeCount) {
    JNIEnv* e = qnjni::env();
    if (e == nullptr) {
        bridgeLog().error(false, "QNCallbacks::addMesh() : no Java environment.");
        return FAILED;
    }
    try {
        // Built outside the lock: a Java factory may call back into the bridge.
        jobject global = nullptr;
        {
            // The block ends the frame before the lock is taken; only the global reference
            // survives it.
            const qnjni::LocalFrame frame(e, 8);
            jobject mesh =
                createMeshWrapper<double>(e, name, vertexCoords, vertexCount, faceVertexIndices, faceVertexIndexCount,
                                          uvCoords, uvCount, uvIndices, uvIndexCount, faceVertexCounts, faceCount,
                                          textureNames, textureNameCount, textureStartFaces, holes, holeCount);
            // A local reference is valid only on its thread and within its frame, whereas the mesh
            // may be collected later from another thread.
            global = e->NewGlobalRef(mesh);
        }
        if (global == nullptr) {
            pending(e);
            throw std::bad_alloc();
        }
        // Growing the map or the vector can throw. The reference has no owner yet at that point
        // and has to be deleted here.
        try {
            const std::lock_guard<std::mutex> lock(mMutex);
            mGeometry[initialShapeIndex].push_back(global);
        } catch (...) {
            e->DeleteGlobalRef(global);
            throw;
        }
        return gnr::STATUS_OK;
    } catch (const std::exception& ex) {
        bridgeLog().error(false, "QNCallbacks::addMesh() : %s", ex.what());
        return FAILED;
    }
}

// Has a Java factory allocate a tree with arrays of the eight given lengths, checks them all, then
// fills them. The finished tree goes into the slot of its initial shape and replaces an earlier
// one. A failure before that leaves the old tree in place.
gnr::Status
QNCallbacks::addShapeTree(std::size_t initialShapeIndex, const std::vector<std::int32_t>& attrDef,
                          const std::vector<std::int32_t>& offsets, const std::vector<std::int32_t>& shapeData,
                          const std::vector<std::int32_t>& indices, const std::vector<std::int32_t>& stringArrays,
                          const std::vector<double>& doubleAttributes, const std::vector<char16_t>& stringAttributes,
                          const std::vector<std::uint8_t>& boolAttributes) {
    JNIEnv* e = qnjni::env();
    const CallbacksMethodTable& t = *mTable;
    const qnjni::Class& c = t.shapeTree;
    if (e == nullptr || c.get() == nullptr || c.method(t.createShapeTree) == nullptr) {
        bridgeLog().error(false, "QNCallbacks::addShapeTree() : no Java environment or class.");
        return FAILED;
    }
    jobject global = nullptr;
    {
        const qnjni::LocalFrame frame(e, 16);
        if (!frame.pushed()) {
            return FAILED;
        }
        // These five tables run in parallel with the first five entries of lengths and fields; the
        // doubles, characters and booleans follow as 5, 6 and 7. The order must be the same in all
        // of them.
        const std::vector<std::int32_t>* ints[5] = {&attrDef, &offsets, &shapeData, &indices, &stringArrays};
        const int intFields[5] = {t.attrDef, t.offsets, t.shapeData, t.indices, t.stringArrays};
        jint lengths[8];
        for (int i = 0; i < 5; ++i) {
            lengths[i] = javaLength(ints[i]->size());
        }
        lengths[5] = javaLength(doubleAttributes.size());
        lengths[6] = javaLength(stringAttributes.size());
        lengths[7] = javaLength(boolAttributes.size());
        jobject tree = c.callStaticObject(t.createShapeTree, lengths[0], lengths[1], lengths[2], lengths[3], lengths[4],
                                          lengths[5], lengths[6], lengths[7]);
        if (pending(e) || tree == nullptr) {
            bridgeLog().error(false, "QNCallbacks::addShapeTree() : creating ImmutableShapeTree failed.");
            return FAILED;
        }
        const int fields[8] = {intFields[0], intFields[1],       intFields[2],       intFields[3],
                               intFields[4], t.doubleAttributes, t.stringAttributes, t.boolAttributes};
        jarray arrays[8];
        for (int i = 0; i < 8; ++i) {
            const jfieldID f = c.field(fields[i]);
            arrays[i] = f != nullptr ? static_cast<jarray>(e->GetObjectField(tree, f)) : nullptr;
            // An array longer than needed is accepted, and an empty section may have no array at
            // all. Everything is checked before the first write.
            if (pending(e) || (lengths[i] > 0 && (arrays[i] == nullptr || e->GetArrayLength(arrays[i]) < lengths[i]))) {
                bridgeLog().error(false, "QNCallbacks::addShapeTree() : the ImmutableShapeTree arrays are too short.");
                return FAILED;
            }
        }
        for (int i = 0; i < 5; ++i) {
            if (lengths[i] > 0) {
                e->SetIntArrayRegion(static_cast<jintArray>(arrays[i]), 0, lengths[i], ints[i]->data());
            }
        }
        if (lengths[5] > 0) {
            e->SetDoubleArrayRegion(static_cast<jdoubleArray>(arrays[5]), 0, lengths[5], doubleAttributes.data());
        }
        if (lengths[6] > 0) {
            e->SetCharArrayRegion(static_cast<jcharArray>(arrays[6]), 0, lengths[6],
                                  reinterpret_cast<const jchar*>(stringAttributes.data()));
        }
        if (lengths[7] > 0) {
            // Any non-zero byte becomes JNI_TRUE, so a 5 reaches Java as a plain true.
            std::vector<jboolean> b(boolAttributes.size());
            for (std::size_t i = 0; i < b.size(); ++i) {
                b[i] = boolAttributes[i] != 0 ? JNI_TRUE : JNI_FALSE;
            }
            e->SetBooleanArrayRegion(static_cast<jbooleanArray>(arrays[7]), 0, lengths[7], b.data());
        }
        if (pending(e)) {
            return FAILED;
        }
        global = e->NewGlobalRef(tree);
    }
    if (global == nullptr) {
        pending(e);
        return FAILED;
    }
    jobject replaced = nullptr;
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        // Indices may arrive in any order. Storing index 3 in a vector of one grows it to four and
        // leaves slots 1 and 2 null.
        if (mShapeTrees.size() < initialShapeIndex + 1) {
            mShapeTrees.resize(initialShapeIndex + 1, nullptr);
        }
        // The old reference is only taken out under the lock; it is deleted after the lock is
        // released.
        std::swap(replaced, mShapeTrees[initialShapeIndex]);
        mShapeTrees[initialShapeIndex] = global;
    }
    qnjni::detail::deleteReference(e, replaced, qnjni::GLOBAL_REFERENCE);
    return gnr::STATUS_OK;
}

// Keeps the latest handle for an index, overwriting an earlier one, until takePickerHandle removes
// it.
gnr::Status QNCallbacks::setPickerHandle(std::size_t initialShapeIndex, std::uint64_t pickerHandle) {
    const std::lock_guard<std::mutex> lock(mMutex);
    mPickerHandles[initialShapeIndex] = pickerHandle;
    return gnr::STATUS_OK;
}

// Stores a shape's attributes as six Java arrays: bool keys and values in 0 and 1, floats in 2 and
// 3, strings in 4 and 5. A second call for the same shape replaces the first set.
gnr::Status
QNCallbacks::addShapeAttributes(std::size_t initialShapeIndex, std::int32_t shapeId,
                                const std::vector<std::string>& boolKeys, const std::vector<std::uint8_t>& bools,
                                const std::vector<std::string>& floatKeys, const std::vector<double>& floats,
                                const std::vector<std::string>& stringKeys, const std::vector<std::string>& strings) {
    JNIEnv* e = qnjni::env();
    if (e == nullptr) {
        bridgeLog().error(false, "QNCallbacks::addShapeAttributes() : no Java environment.");
        return FAILED;
    }
    std::vector<jobject> entry(6, nullptr);
    {
        const qnjni::LocalFrame frame(e, 16);
        jobject local[6] = {};
        // A type without keys leaves both of its slots null instead of creating empty arrays.
        if (!boolKeys.empty()) {
            local[0] = stringArrayFromUTF8(e, boolKeys);
            // Bools are sent as a Java byte[], not a boolean[], so a target array must be able to
            // hold that type.
            local[1] =
                qnjni::byteArrayFromValues(reinterpret_cast<const jbyte*>(bools.data()), javaLength(bools.size()));
        }
        if (!floatKeys.empty()) {
            local[2] = stringArrayFromUTF8(e, floatKeys);
            local[3] = qnjni::doubleArrayFromValues(floats.data(), javaLength(floats.size()));
        }
        if (!stringKeys.empty()) {
            local[4] = stringArrayFromUTF8(e, stringKeys);
            local[5] = stringArrayFromUTF8(e, strings);
        }
        for (int i = 0; i < 6; ++i) {
            // The local arrays end with the frame, so each one that exists gets a global reference
            // of its own.
            entry[static_cast<std::size_t>(i)] = local[i] != nullptr ? e->NewGlobalRef(local[i]) : nullptr;
        }
    }
    std::vector<jobject> replaced;
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        // Creates the shape's entry if it is missing. After the swap the old references sit in
        // replaced, to be deleted once the lock is free.
        std::vector<jobject>& slot = mShapeAttributes[initialShapeIndex][shapeId];
        replaced.swap(slot);
        slot = std::move(entry);
    }
    for (jobject ref : replaced) {
        qnjni::detail::deleteReference(e, ref, qnjni::GLOBAL_REFERENCE);
    }
    return gnr::STATUS_OK;
}

// One number per initial shape, with the newest winning; it is handed out by takeRenderHandle.
gnr::Status QNCallbacks::setShapeRenderHandle(std::size_t initialShapeIndex, std::uint64_t renderHandle) {
    const std::lock_guard<std::mutex> lock(mMutex);
    mRenderHandles[initialShapeIndex] = renderHandle;
    return gnr::STATUS_OK;
}

// True as soon as startGeometry or addMesh has made an entry, even one without meshes, and false
// again once every entry has been taken.
bool QNCallbacks::hasGeometry() {
    const std::lock_guard<std::mutex> lock(mMutex);
    return !mGeometry.empty();
}

// Returns the meshes of one initial shape in the order they were added and forgets them. Null
// means no entry, so a second call for the same index gives null.
jobjectArray QNCallbacks::takeGeometry(JNIEnv* e, std::size_t index) {
    std::vector<jobject> meshes;
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        const auto found = mGeometry.find(index);
        if (found == mGeometry.end()) {
            return nullptr;
        }
        // Moved out under the lock, so the Java array is built without blocking the callbacks.
        meshes.swap(found->second);
        mGeometry.erase(found);
    }
    const MeshWrapperClassTable& t = qnjni::classTable<MeshWrapperClassTable>();
    jobjectArray array = t.meshWrapper.get() != nullptr
                             ? e->NewObjectArray(static_cast<jsize>(meshes.size()), t.meshWrapper.get(), nullptr)
                             : nullptr;
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        if (array != nullptr) {
            e->SetObjectArrayElement(array, static_cast<jsize>(i), meshes[i]);
        }
        // Deleted whether or not the array could be made, since the entry is already gone and
        // nothing else holds these references.
        e->DeleteGlobalRef(meshes[i]);
    }
    return array;
}

// The result is an array of length 1 whose element is null when there is no tree for the index, so
// Java has to check the element.
jobjectArray QNCallbacks::takeShapeTree(JNIEnv* e, std::size_t index) {
    jobject tree = nullptr;
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        if (index < mShapeTrees.size()) {
            // Leaves null in the slot instead of removing it, which keeps the other trees at their
            // indices.
            std::swap(tree, mShapeTrees[index]);
        }
    }
    jobjectArray array = e->NewObjectArray(1, mTable->shapeTree.get(), nullptr);
    if (tree != nullptr) {
        if (array != nullptr) {
            e->SetObjectArrayElement(array, 0, tree);
        }
        e->DeleteGlobalRef(tree);
    }
    return array;
}

// Stores the six arrays of one shape into target and removes the entry. False without an exception
// means that target is null or too short or that nothing is stored; false with a pending exception
// means that a store was refused.
bool QNCallbacks::takeShapeAttributes(JNIEnv* e, std::size_t index, std::int32_t shapeId, jobjectArray target) {
    if (target == nullptr || e->GetArrayLength(target) < 6) {
        return false;
    }
    // Held to the end, because entry refers into the map and a concurrent addShapeAttributes for
    // the same shape would replace it.
    const std::lock_guard<std::mutex> lock(mMutex);
    const auto shape = mShapeAttributes.find(index);
    if (shape == mShapeAttributes.end()) {
        return false;
    }
    const auto found = shape->second.find(shapeId);
    if (found == shape->second.end()) {
        return false;
    }
    const std::vector<jobject>& entry = found->second;
    // The entry stays until every element is stored: an array that cannot hold one of them gets
    // Java's ArrayStoreException, and a later fetch into a fitting array still finds the entry.
    if (!holdsElements(e, target, entry)) {
        return false;
    }
    for (std::size_t i = 0; i < entry.size(); ++i) {
        e->SetObjectArrayElement(target, static_cast<jsize>(i), entry[i]);
        if (e->ExceptionCheck()) {
            return false;
        }
    }
    // Java's array now holds the objects itself, so the global references can go.
    for (jobject reference : entry) {
        qnjni::detail::deleteReference(e, reference, qnjni::GLOBAL_REFERENCE);
    }
    shape->second.erase(found);
    // An emptied inner map is dropped too, so shapes already fetched leave nothing behind.
    if (shape->second.empty()) {
        mShapeAttributes.erase(shape);
    }
    return true;
}

// Hands the stored handle over once: it is erased here, and a later call gives 0, the same answer
// as for an index that never had one.
std::uint64_t QNCallbacks::takeRenderHandle(std::size_t index) {
    const std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mRenderHandles.find(index);
    if (found == mRenderHandles.end()) {
        return 0;
    }
    const std::uint64_t handle = found->second;
    mRenderHandles.erase(found);
    return handle;
}

// Follows the same rule for pickers: 0 means nothing to hand over, and a handle that has been
// taken is the caller's to dispose of.
std::uint64_t QNCallbacks::takePickerHandle(std::size_t index) {
    const std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mPickerHandles.find(index);
    if (found == mPickerHandles.end()) {
        return 0;
    }
    const std::uint64_t handle = found->second;
    mPickerHandles.erase(found);
    return handle;
}

} // namespace qnbridge
