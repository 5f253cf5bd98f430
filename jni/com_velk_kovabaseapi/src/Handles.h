#pragma once

// The live native objects handed to Java, with their types. A handle is the object's address;
// one that is unknown, freed or of another type answers nothing.

#include "JNIHelper.h"

#include <kovabase/KovabaseAPI.h>

#include <jni.h>

#include <new>
#include <utility>

namespace jnikovabase {

enum class Kind {
    ByteArray,
    ShapeBuffer,
    Row,
    EnumRows,
    Envelope,
    FieldInfo,
    FieldDef,
    Table,
    Geodatabase,
    SpatialReference
};

template <class T> struct KindOf;
template <> struct KindOf<KovabaseAPI::ByteArray> { static constexpr Kind VALUE = Kind::ByteArray; };
template <> struct KindOf<KovabaseAPI::ShapeBuffer> { static constexpr Kind VALUE = Kind::ShapeBuffer; };
template <> struct KindOf<KovabaseAPI::Row> { static constexpr Kind VALUE = Kind::Row; };
template <> struct KindOf<KovabaseAPI::EnumRows> { static constexpr Kind VALUE = Kind::EnumRows; };
template <> struct KindOf<KovabaseAPI::Envelope> { static constexpr Kind VALUE = Kind::Envelope; };
template <> struct KindOf<KovabaseAPI::FieldInfo> { static constexpr Kind VALUE = Kind::FieldInfo; };
template <> struct KindOf<KovabaseAPI::FieldDef> { static constexpr Kind VALUE = Kind::FieldDef; };
template <> struct KindOf<KovabaseAPI::Table> { static constexpr Kind VALUE = Kind::Table; };
template <> struct KindOf<KovabaseAPI::Geodatabase> { static constexpr Kind VALUE = Kind::Geodatabase; };
template <> struct KindOf<KovabaseAPI::SpatialReferenceInfo> { static constexpr Kind VALUE = Kind::SpatialReference; };

void registerObject(const void* object, Kind kind);
bool isLive(const void* object, Kind kind);
// Removes the object when it is live with that kind; whether it was.
bool unregisterObject(const void* object, Kind kind);

// A new object of T, registered, as a handle.
template <class T> T* newObject() {
    T* object = new T();
    try {
        registerObject(object, KindOf<T>::VALUE);
    } catch (...) {
        delete object;
        throw;
    }
    return object;
}

// A new shape buffer of T, registered as a shape buffer (Dispose codes 2 to 6 free any).
template <class T> T* newShapeBuffer() {
    T* object = new T();
    try {
        registerObject(static_cast<KovabaseAPI::ShapeBuffer*>(object), Kind::ShapeBuffer);
    } catch (...) {
        delete object;
        throw;
    }
    return object;
}

template <class T> jlong toHandle(T* object) {
    return static_cast<jlong>(reinterpret_cast<intptr_t>(object));
}

// The live object of T the wrapper's handle holds, or null.
template <class T> T* objectOf(JNIEnv* env, jobject wrapper) {
    if (wrapper == nullptr) {
        return nullptr;
    }
    T* object = reinterpret_cast<T*>(static_cast<intptr_t>(handleOf(env, wrapper)));
    return object != nullptr && isLive(object, KindOf<T>::VALUE) ? object : nullptr;
}

// The live shape buffer the wrapper's handle holds when it is a T, or null.
template <class T> T* shapeBufferOf(JNIEnv* env, jobject wrapper) {
    return dynamic_cast<T*>(objectOf<KovabaseAPI::ShapeBuffer>(env, wrapper));
}

// Frees every spatial-reference record (no Dispose code names them): at the library's unloading.
void releaseSpatialReferences();

// Frees the object of `code` (the Dispose codes) when the handle is live with that type.
void disposeObject(jint code, jlong handle);

// Runs a native's body: nothing thrown reaches the VM.
template <class F> jint guarded(F&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return KovabaseAPI::E_OUT_OF_MEMORY;
    } catch (...) {
        return KovabaseAPI::E_GDAL_FAILURE;
    }
}

} // namespace jnikovabase
