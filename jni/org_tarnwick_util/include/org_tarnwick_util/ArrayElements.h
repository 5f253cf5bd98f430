#pragma once

#include <jni.h>

namespace jni {

// The elements of a Java primitive array, released with the given mode when this object goes, on
// every path (0 writes them back, JNI_ABORT drops changes). A null array, or one whose elements
// the VM could not give, has data() null and size() 0; the VM's exception stays pending for the
// caller's check.
template <class Array, class Element, Element* (JNIEnv::*GET)(Array, jboolean*),
          void (JNIEnv::*RELEASE)(Array, Element*, jint)>
class ArrayElements {
public:
    ArrayElements(JNIEnv* env, Array array, jint releaseMode)
        : mEnv(env), mArray(array), mElements(nullptr), mSize(0), mMode(releaseMode) {
        if (array == nullptr) {
            return;
        }
        mElements = (env->*GET)(array, nullptr);
        if (mElements != nullptr) {
            mSize = env->GetArrayLength(array);
        }
    }
    ArrayElements(const ArrayElements&) = delete;
    ArrayElements& operator=(const ArrayElements&) = delete;
    ~ArrayElements() {
        if (mElements != nullptr) {
            (mEnv->*RELEASE)(mArray, mElements, mMode);
        }
    }

    Element* data() const { return mElements; }
    jsize size() const { return mSize; }
    Element& operator[](jsize i) const { return mElements[i]; }

private:
    JNIEnv* mEnv;
    Array mArray;
    Element* mElements;
    jsize mSize;
    jint mMode;
};

using IntArrayElements = ArrayElements<jintArray, jint, &JNIEnv::GetIntArrayElements, &JNIEnv::ReleaseIntArrayElements>;
using LongArrayElements =
    ArrayElements<jlongArray, jlong, &JNIEnv::GetLongArrayElements, &JNIEnv::ReleaseLongArrayElements>;

} // namespace jni
