#include "EnvGuard.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace dozovo {

JavaVM* javaVM() {
    using GetCreated = jint (*)(JavaVM**, jsize, jsize*);
    static const auto getCreated = reinterpret_cast<GetCreated>(dlsym(RTLD_DEFAULT, "JNI_GetCreatedJavaVMs"));
    if (getCreated == nullptr) {
        return nullptr;
    }
    JavaVM* vm = nullptr;
    jsize count = 0;
    if (getCreated(&vm, 1, &count) != JNI_OK || count < 1) {
        return nullptr;
    }
    return vm;
}

void fatalNoEnv() {
    std::fputs("fatal: cannot get jni env\n", stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

EnvGuard::EnvGuard() : mVM(javaVM()) {
    if (mVM == nullptr) {
        fatalNoEnv();
    }
    const jint state = mVM->GetEnv(reinterpret_cast<void**>(&mEnv), JNI_VERSION_1_6);
    if (state == JNI_OK) {
        return;
    }
    if (state != JNI_EDETACHED || mVM->AttachCurrentThread(reinterpret_cast<void**>(&mEnv), nullptr) != JNI_OK) {
        fatalNoEnv();
    }
    mAttached = true;
}

EnvGuard::~EnvGuard() {
    if (mAttached) {
        mVM->DetachCurrentThread();
    }
}

ThreadAttachment::ThreadAttachment() {
    JavaVM* vm = javaVM();
    JNIEnv* env = nullptr;
    if (vm != nullptr && vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), nullptr) == JNI_OK) {
        mVM = vm;
    }
}

ThreadAttachment::~ThreadAttachment() {
    if (mVM != nullptr) {
        mVM->DetachCurrentThread();
    }
}

bool clearJavaException(JNIEnv* env) {
    if (!env->ExceptionCheck()) {
        return false;
    }
    env->ExceptionDescribe();
    env->ExceptionClear();
    return true;
}

} // namespace dozovo
