#pragma once

// The shapes every native takes: argument checks, the receiver's object, the guard.

#include "Handles.h"
#include "JNIHelper.h"

#include <kovabase/KovabaseAPI.h>

namespace jnikovabase {

// Runs body(object) for the receiver's live object of T; invalid handle otherwise.
template <class T, class F> jint withReceiver(JNIEnv* env, jobject self, F&& body) noexcept {
    return guarded([&]() -> jint {
        T* object = objectOf<T>(env, self);
        if (object == nullptr) {
            return KovabaseAPI::E_INVALID_HANDLE;
        }
        return body(*object);
    });
}

// Whether every argument is there.
template <class... A> bool present(A... arguments) {
    return ((arguments != nullptr) && ...);
}

// Makes a new native object for `wrapper`, runs the call and attaches the object after it.
template <class T, class F> jint withNewObjectAfter(JNIEnv* env, jobject wrapper, F&& call) {
    T* object = newObject<T>();
    jint status = KovabaseAPI::E_GDAL_FAILURE;
    try {
        status = call(*object);
    } catch (...) {
        attachHandle(env, wrapper, toHandle(object));
        throw;
    }
    attachHandle(env, wrapper, toHandle(object));
    return status;
}

} // namespace jnikovabase
