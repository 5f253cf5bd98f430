#pragma once

#include "org_tarnwick_util/Exception.h"
#include "org_tarnwick_util/Export.h"

#include <jni.h>

#include <cstdarg>
#include <vector>

namespace jni {

// The calling thread's JNI environment, or null when the process has no Java VM (or its VM has
// shut down). The VM is found by the symbol JNI_GetCreatedJavaVMs of the already loaded VM
// library (the java launcher loads it globally); nothing links libjvm. A thread the VM has not
// seen is attached as a daemon on first use and detached when it ends, while the VM still exists.
TARNWICK_UTIL_API JNIEnv* env();

namespace detail {

class TARNWICK_UTIL_API JNIBase {
public:
    virtual ~JNIBase();

protected:
    // A pending Java exception is described by the VM, cleared and raised as Exception
    // "JNI Exception occurred." with this check's source location. Without one, returns.
    static void handleExceptions();
};

} // namespace detail

// A Java class held by a global reference, with the static methods looked up so far; a method is
// addressed by the index addStaticMethod returned. Header code: each library compiles its own.
// Every operation needs the VM: without one it throws Exception.
class Class : public detail::JNIBase {
public:
    // FindClass and a global reference; a class that cannot be found ends in Exception
    // "JNI Exception occurred." with nothing left pending.
    explicit Class(const char* className) : mClass(nullptr), mKind(GLOBAL_REFERENCE) {
        JNIEnv* e = requireEnv();
        jclass local = e->FindClass(className);
        if (local != nullptr) {
            mClass = static_cast<jclass>(e->NewGlobalRef(local));
            e->DeleteLocalRef(local);
        }
        if (mClass == nullptr) {
            handleExceptions();
            throw Exception("JNI Exception occurred.", __FILE__, __LINE__);
        }
    }

    Class(const Class&) = delete;
    Class& operator=(const Class&) = delete;

    ~Class() override {
        JNIEnv* e = env();
        if (e == nullptr || mClass == nullptr) {
            return;
        }
        if (mKind == GLOBAL_REFERENCE) {
            e->DeleteGlobalRef(mClass);
        } else {
            e->DeleteLocalRef(mClass);
        }
    }

    // Looks the static method up and returns its index; a missing method ends in Exception.
    int addStaticMethod(const char* name, const char* signature) {
        JNIEnv* e = requireEnv();
        jmethodID id = e->GetStaticMethodID(mClass, name, signature);
        if (id == nullptr) {
            handleExceptions();
            throw Exception("JNI Exception occurred.", __FILE__, __LINE__);
        }
        mMethods.push_back(id);
        return static_cast<int>(mMethods.size()) - 1;
    }

    // Calls a static void method. A Java exception it throws is described and cleared here: left
    // pending, it would make the thread's next JNI call undefined and reach the Java caller of an
    // unrelated native method.
    void callStatic(int index, ...) {
        JNIEnv* e = requireEnv();
        jmethodID id = mMethods.at(static_cast<std::size_t>(index));
        va_list args;
        va_start(args, index);
        e->CallStaticVoidMethodV(mClass, id, args);
        va_end(args);
        if (e->ExceptionCheck()) {
            e->ExceptionDescribe();
            e->ExceptionClear();
        }
    }

    jclass get() const { return mClass; }

private:
    static constexpr int LOCAL_REFERENCE = 0;
    static constexpr int GLOBAL_REFERENCE = 1;

    static JNIEnv* requireEnv() {
        JNIEnv* e = env();
        if (e == nullptr) {
            throw Exception("No Java VM in this process.", __FILE__, __LINE__);
        }
        return e;
    }

    jclass mClass;
    int mKind;
    std::vector<jmethodID> mMethods;
};

} // namespace jni
