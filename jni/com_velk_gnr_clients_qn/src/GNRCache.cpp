#include "src/GNRCache.h"

#include "qnjni/Conversions.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace qnbridge {

namespace {

bool pending(JNIEnv* e) {
    return qnjni::detail::clearPendingException(e);
}

} // namespace

GNRCache::GNRCache(JNIEnv* env, jobject javaCache)
    : mJavaCache(nullptr), mTable(&qnjni::classTable<GNRCacheClassTable>()) {
    if (env == nullptr || javaCache == nullptr) {
        throw std::invalid_argument("no Java cache object");
    }
    mJavaCache = env->NewWeakGlobalRef(javaCache);
    if (mJavaCache == nullptr) {
        pending(env);
        throw std::bad_alloc();
    }
}

GNRCache::~GNRCache() {
    JNIEnv* e = qnjni::env();
    if (e != nullptr && mJavaCache != nullptr) {
        e->DeleteWeakGlobalRef(mJavaCache);
    }
    mJavaCache = nullptr;
}

// `call(env, object, id)` in a local frame, only with a live object and a set id; false when Java
// was not called or threw.
template <class F> bool GNRCache::callJava(int method, F&& call) {
    JNIEnv* e = qnjni::env();
    if (e == nullptr) {
        return false;
    }
    const jmethodID id = mTable->cache.method(method);
    const qnjni::LocalFrame frame(e, 16);
    if (id == nullptr || !frame.pushed()) {
        return false;
    }
    const jobject object = e->NewLocalRef(mJavaCache);
    if (object == nullptr) {
        return false;
    }
    if (!pending(e)) {
        call(e, object, id);
    }
    return !pending(e);
}

void* GNRCache::insertAndGetTransientBlob(gnr::ContentType type, const wchar_t* key, void* blob) {
    jlong result = 0;
    const bool called = callJava(mTable->insertAndGetTransientBlob, [&](JNIEnv* e, jobject o, jmethodID id) {
        result = e->CallLongMethod(o, id, static_cast<jint>(type), qnjni::charArrayFromWString(key),
                                   reinterpret_cast<jlong>(blob));
    });
    return called ? reinterpret_cast<void*>(result) : blob;
}

void* GNRCache::getTransientBlob(gnr::ContentType type, const wchar_t* key) {
    jlong result = 0;
    const bool called = callJava(mTable->getTransientBlob, [&](JNIEnv* e, jobject o, jmethodID id) {
        result = e->CallLongMethod(o, id, static_cast<jint>(type), qnjni::charArrayFromWString(key));
    });
    return called ? reinterpret_cast<void*>(result) : nullptr;
}

void GNRCache::releaseTransientBlob(gnr::ContentType type, const wchar_t* key) {
    callJava(mTable->releaseTransientBlob, [&](JNIEnv* e, jobject o, jmethodID id) {
        e->CallVoidMethod(o, id, static_cast<jint>(type), qnjni::charArrayFromWString(key));
    });
}

bool GNRCache::tryLockPersistentBlob(gnr::ContentType type, const wchar_t* key) {
    jboolean result = JNI_FALSE;
    const bool called = callJava(mTable->tryLockPersistentBlobs, [&](JNIEnv* e, jobject o, jmethodID id) {
        result = e->CallBooleanMethod(o, id, static_cast<jint>(type), qnjni::charArrayFromWString(key));
    });
    return called && result == JNI_TRUE;
}

void GNRCache::insertPersistentBlobAndLock(gnr::ContentType type, const wchar_t* key, const void* bytes, size_t count) {
    if (count > static_cast<size_t>(std::numeric_limits<jint>::max())) {
        throw std::runtime_error("GNRCache::insertPersistentBlobAndLock(): could not create byte buffer.");
    }
    JNIEnv* e = qnjni::env();
    const jmethodID allocate = mTable->buffers.method(mTable->allocateDirect);
    if (e == nullptr || allocate == nullptr) {
        throw std::runtime_error("GNRCache::insertPersistentBlobAndLock(): could not create byte buffer.");
    }
    const qnjni::LocalFrame frame(e, 16);
    jobject buffer = e->CallStaticObjectMethod(mTable->buffers.get(), allocate, static_cast<jint>(count));
    void* address = !pending(e) && buffer != nullptr ? e->GetDirectBufferAddress(buffer) : nullptr;
    if (address == nullptr) {
        throw std::runtime_error("GNRCache::insertPersistentBlobAndLock(): could not create byte buffer.");
    }
    if (count > 0) {
        std::memcpy(address, bytes, count);
    }
    callJava(mTable->insertPersistentBlobAndLock, [&](JNIEnv* env, jobject o, jmethodID id) {
        env->CallVoidMethod(o, id, static_cast<jint>(type), qnjni::charArrayFromWString(key), buffer);
    });
}

const void* GNRCache::getPersistentBlob(gnr::ContentType type, const wchar_t* key, size_t* count) {
    const void* address = nullptr;
    callJava(mTable->getPersistentBlob, [&](JNIEnv* e, jobject o, jmethodID id) {
        jobject buffer = e->CallObjectMethod(o, id, static_cast<jint>(type), qnjni::charArrayFromWString(key));
        if (e->ExceptionCheck() || buffer == nullptr) {
            return;
        }
        address = e->GetDirectBufferAddress(buffer);
        if (address != nullptr && count != nullptr) {
            *count = static_cast<size_t>(e->GetDirectBufferCapacity(buffer));
        }
    });
    return address;
}

void GNRCache::releasePersistentBlob(gnr::ContentType type, const wchar_t* key) {
    callJava(mTable->releasePersistentBlob, [&](JNIEnv* e, jobject o, jmethodID id) {
        e->CallVoidMethod(o, id, static_cast<jint>(type), qnjni::charArrayFromWString(key));
    });
}

void GNRCache::unlockPersistentBlob(gnr::ContentType type, const wchar_t* key) {
    callJava(mTable->unlockPersistentBlob, [&](JNIEnv* e, jobject o, jmethodID id) {
        e->CallVoidMethod(o, id, static_cast<jint>(type), qnjni::charArrayFromWString(key));
    });
}

void GNRCache::flushAll() {
    callJava(mTable->flushAll, [&](JNIEnv* e, jobject o, jmethodID id) { e->CallVoidMethod(o, id); });
}

void GNRCache::flushContentType(gnr::ContentType type) {
    callJava(mTable->flushContentType,
             [&](JNIEnv* e, jobject o, jmethodID id) { e->CallVoidMethod(o, id, static_cast<jint>(type)); });
}

void GNRCache::flushEntry(gnr::ContentType type, const wchar_t* key) {
    callJava(mTable->flushEntry, [&](JNIEnv* e, jobject o, jmethodID id) {
        e->CallVoidMethod(o, id, static_cast<jint>(type), qnjni::charArrayFromWString(key));
    });
}

} // namespace qnbridge
