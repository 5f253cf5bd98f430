/*
 * Wraps JNI classes, ids and strings in C++ objects that release in their destructors what they
 * acquired. Lookups do not throw: a failure prints and clears the Java exception and leaves a null
 * behind. The current thread's environment is fetched anew in each constructor, method and
 * destructor and never stored, because a JNIEnv belongs to one thread.
 */
#include "qnjni/JNIHelper.h"

#include "org_tarnwick_util/JNI.h"

#include <cstdio>

namespace qnjni {

JNIEnv* env() {
    return jni::env();
}

namespace detail {

JNIBase::~JNIBase() = default;

// Describing must come before clearing, which discards the exception. Afterwards JNI calls are
// allowed again, but Java never sees the exception.
void JNIBase::handleExceptions() {
    JNIEnv* e = env();
    if (e == nullptr || !e->ExceptionCheck()) {
        return;
    }
    e->ExceptionDescribe();
    e->ExceptionClear();
    std::printf("JNI Exception occurred at %s:%d\n", __FILE__, __LINE__);
    std::fflush(nullptr);
}

// Each kind has its own JNI release call; a reference of any other kind is left alone.
void deleteReference(JNIEnv* e, jobject ref, std::int32_t kind) {
    if (ref == nullptr) {
        return;
    }
    if (kind == LOCAL_REFERENCE) {
        e->DeleteLocalRef(ref);
    } else if (kind == GLOBAL_REFERENCE) {
        e->DeleteGlobalRef(ref);
    }
}

// Tells the caller whether the preceding JNI call had thrown, after clearing the exception.
bool clearPendingException(JNIEnv* e) {
    if (!e->ExceptionCheck()) {
        return false;
    }
    JNIBase::handleExceptions();
    return true;
}

} // namespace detail

Class::Class(const char* className) : mClass(nullptr), mKind(GLOBAL_REFERENCE) {
    JNIEnv* e = env();
    if (e == nullptr) {
        return;
    }
    jclass local = e->FindClass(className);
    if (local != nullptr) {
        // FindClass returns a local reference, which ends with the native call; the global one can
        // be kept across calls and threads.
        mClass = static_cast<jclass>(e->NewGlobalRef(local));
        e->DeleteLocalRef(local);
    }
    if (mClass == nullptr) {
        handleExceptions();
    }
}

Class::~Class() {
    JNIEnv* e = env();
    if (e != nullptr) {
        detail::deleteReference(e, mClass, mKind);
    }
}

// Stores a failed lookup too, so positions follow the order of the calls: the third add returns 2
// even if the second found nothing.
int Class::add(void* id) {
    if (id == nullptr) {
        handleExceptions();
    }
    mIds.push_back(id);
    return static_cast<int>(mIds.size()) - 1;
}

int Class::addMethod(const char* name, const char* descriptor) {
    JNIEnv* e = env();
    // GetMethodID must not be called with a null class, so a class that was not found yields a
    // null id here.
    return add(e != nullptr && mClass != nullptr ? e->GetMethodID(mClass, name, descriptor) : nullptr);
}

int Class::addStaticMethod(const char* name, const char* descriptor) {
    JNIEnv* e = env();
    return add(e != nullptr && mClass != nullptr ? e->GetStaticMethodID(mClass, name, descriptor) : nullptr);
}

int Class::addField(const char* name, const char* descriptor) {
    JNIEnv* e = env();
    return add(e != nullptr && mClass != nullptr ? e->GetFieldID(mClass, name, descriptor) : nullptr);
}

// Keeps the caller's reference without making its own; the string must stay valid until the
// destructor, which needs it to release the characters.
String::String(jstring string) : mString(string), mChars(nullptr) {
    JNIEnv* e = env();
    if (e == nullptr || string == nullptr) {
        return;
    }
    mChars = e->GetStringUTFChars(string, nullptr);
    if (mChars == nullptr) {
        handleExceptions();
    }
}

String::~String() {
    JNIEnv* e = env();
    if (e != nullptr && mChars != nullptr) {
        e->ReleaseStringUTFChars(mString, mChars);
    }
}

} // namespace qnjni
