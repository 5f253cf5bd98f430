#include "org_tarnwick_util/JNI.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>

namespace jni {

namespace {

using GetCreatedJavaVMs = jint(JNICALL*)(JavaVM**, jsize, jsize*);

// Looked up until the VM library is there; it never unloads once loaded.
std::atomic<GetCreatedJavaVMs> gGetCreatedJavaVMs{nullptr};

JavaVM* createdVM() {
    GetCreatedJavaVMs get = gGetCreatedJavaVMs.load(std::memory_order_acquire);
    if (get == nullptr) {
        get = reinterpret_cast<GetCreatedJavaVMs>(::dlsym(RTLD_DEFAULT, "JNI_GetCreatedJavaVMs"));
        if (get == nullptr) {
            return nullptr;
        }
        gGetCreatedJavaVMs.store(get, std::memory_order_release);
    }
    JavaVM* vm = nullptr;
    jsize count = 0;
    if (get(&vm, 1, &count) != JNI_OK || count < 1) {
        return nullptr;
    }
    return vm;
}

// A thread attached here is detached when it ends: left attached, it would keep its Java thread
// object until the VM exits. Only while the VM that attached it still exists.
void detachAtThreadExit(void* value) {
    auto* vm = static_cast<JavaVM*>(value);
    if (createdVM() != vm) {
        return;
    }
    JNIEnv* e = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_4) == JNI_OK) {
        vm->DetachCurrentThread();
    }
}

// The key is never deleted: the library stays loaded (-z nodelete) while any thread may hold it.
pthread_key_t attachedKey() {
    static const pthread_key_t key = [] {
        pthread_key_t k{};
        if (pthread_key_create(&k, detachAtThreadExit) != 0) {
            throw Exception("pthread_key_create failed", __FILE__, __LINE__);
        }
        return k;
    }();
    return key;
}

} // namespace

JNIEnv* env() {
    JavaVM* vm = createdVM();
    if (vm == nullptr) {
        return nullptr;
    }
    JNIEnv* e = nullptr;
    const jint status = vm->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_4);
    if (status == JNI_EDETACHED) {
        pthread_key_t key{};
        try {
            key = attachedKey();
        } catch (const Exception&) {
            return nullptr;
        }
        // A daemon: a native thread never holds up the VM's shutdown.
        if (vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&e), nullptr) != JNI_OK) {
            return nullptr;
        }
        pthread_setspecific(key, vm);
    } else if (status != JNI_OK) {
        return nullptr;
    }
    if (e == nullptr || e->functions == nullptr) {
        return nullptr;
    }
    return e;
}

namespace detail {

JNIBase::~JNIBase() = default;

void JNIBase::handleExceptions() {
    JNIEnv* e = env();
    if (e == nullptr || !e->ExceptionCheck()) {
        return;
    }
    e->ExceptionDescribe();
    e->ExceptionClear();
    throw Exception("JNI Exception occurred.", __FILE__, __LINE__);
}

} // namespace detail

} // namespace jni
