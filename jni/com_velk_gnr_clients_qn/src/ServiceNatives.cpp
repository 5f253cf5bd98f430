// The natives of the runtime's service objects: caches (Java-backed or the runtime's own), log
// handlers, and the resolve-map queries.
#include "src/Frame.h"
#include "src/GNRCache.h"
#include "src/QNLogHandler.h"
#include "src/ResolveMapStore.h"

#include "qnjni/Conversions.h"

#include "gnr/CacheObject.h"
#include "gnr/Log.h"
#include "gnr/ResolveMap.h"

#include <jni.h>

#include <cwchar>
#include <string>
#include <vector>

using namespace qnbridge;

namespace {

// Cache handles hold the address of the gnr::Cache base, whichever native made them. That lets the
// flush natives work on both kinds of cache without knowing which one they have.
gnr::Cache* cacheOf(jlong handle) {
    return reinterpret_cast<gnr::Cache*>(handle);
}

// A view, not a copy: the Array must outlive the span, since its destructor gives the elements
// back.
qnjni::Span<std::uint16_t> charsOf(const qnjni::Array<unsigned short>& a) {
    return {reinterpret_cast<const std::uint16_t*>(a.data()), static_cast<std::size_t>(a.size())};
}

qnjni::Span<std::int32_t> intsOf(const qnjni::Array<int>& a) {
    return {reinterpret_cast<const std::int32_t*>(a.data()), static_cast<std::size_t>(a.size())};
}

} // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_com_velk_gnr_clients_qn_QNClient__1createCache(JNIEnv* env, jclass, jobject cache) {
    return framed<FrameKind::A>(env, __func__, jlong(0), [&] {
        // On this Java thread, whose class loader finds the application's classes.
        return reinterpret_cast<jlong>(static_cast<gnr::Cache*>(new GNRCache(env, cache)));
    });
}

JNIEXPORT void JNICALL Java_com_velk_gnr_clients_qn_QNClient__1destroyCache(JNIEnv* env, jclass, jlong handle) {
    // The downcast undoes the upcast of _createCache and corrects the address should the base not
    // lie at the start of GNRCache. It fits only handles from that native; those of
    // _createDefaultCache go to _destroyDefaultCache. A handle of 0 stays null and is deleted
    // without effect.
    framedVoid<FrameKind::A>(env, __func__, 0, [&] { delete static_cast<GNRCache*>(cacheOf(handle)); });
}

JNIEXPORT jlong JNICALL Java_com_velk_gnr_clients_qn_QNClient__1createDefaultCache(JNIEnv* env, jclass) {
    return framed<FrameKind::A>(env, __func__, jlong(0), [&] {
        gnr::CacheObject* cache = gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT);
        return cache != nullptr ? reinterpret_cast<jlong>(static_cast<gnr::Cache*>(cache)) : jlong(0);
    });
}

JNIEXPORT void JNICALL Java_com_velk_gnr_clients_qn_QNClient__1destroyDefaultCache(JNIEnv* env, jclass, jlong handle) {
    framedVoid<FrameKind::A>(env, __func__, 0, [&] {
        if (handle != 0) {
            // The runtime's own cache is given back through destroy(), not delete, which is why
            // the two kinds have separate destroy natives.
            static_cast<gnr::CacheObject*>(cacheOf(handle))->destroy();
        }
    });
}

JNIEXPORT void JNICALL Java_com_velk_gnr_clients_qn_QNClient__1deleteTransientBlob(JNIEnv* env, jclass, jlong blob) {
    framedVoid<FrameKind::A>(env, __func__, 0, [&] {
        if (blob != 0) {
            GNRCache::deleteBlob(reinterpret_cast<void*>(blob));
        }
    });
}

JNIEXPORT void JNICALL Java_com_velk_gnr_clients_qn_QNClient__1flushAll(JNIEnv* env, jclass, jlong handle) {
    // The body dereferences the handle without a test of its own; the frame, which is given the
    // handle, has to refuse 0 first.
    framedVoid<FrameKind::H_A>(env, __func__, handle, [&] { cacheOf(handle)->flushAll(); });
}

JNIEXPORT void JNICALL Java_com_velk_gnr_clients_qn_QNClient__1flushCacheEntry(JNIEnv* env, jclass, jint type,
                                                                               jcharArray key, jlong handle) {
    framedVoid<FrameKind::H_A>(env, __func__, handle, [&] {
        // Kept in a local so that the characters outlive the flushEntry call that is handed a
        // pointer to them.
        const std::wstring k = qnjni::wstringFromCharArray(key);
        cacheOf(handle)->flushEntry(static_cast<gnr::ContentType>(type), k.c_str());
    });
}

JNIEXPORT jlong JNICALL Java_com_velk_gnr_clients_qn_QNClient__1createLogHandler(JNIEnv* env, jclass, jobject handler) {
    return framed<FrameKind::A>(env, __func__, jlong(0), [&] {
        auto* h = new QNLogHandler(env, handler);
        gnr::addLogHandler(h);
        // The number is the address of the QNLogHandler itself, not of a base, and
        // _destroyLogHandler casts it back to just that type.
        return reinterpret_cast<jlong>(h);
    });
}

JNIEXPORT jlong JNICALL Java_com_velk_gnr_clients_qn_QNClient__1destroyLogHandler(JNIEnv* env, jclass, jlong handle) {
    return framed<FrameKind::A>(env, __func__, jlong(0), [&] {
        delete reinterpret_cast<QNLogHandler*>(handle);
        return jlong(0);
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_velk_gnr_clients_qn_QNClient__1createResolveMap(JNIEnv* env, jclass,
                                                                                        jcharArray uri) {
    return framed<FrameKind::A>(env, __func__, jobjectArray(nullptr), [&]() -> jobjectArray {
        const std::wstring u = qnjni::wstringFromCharArray(uri);
        gnr::Status status = gnr::STATUS_OK;
        // The holder frees the map on each way out, early returns included. The keys and values
        // are therefore copied into Java arrays before the body ends.
        const qnjni::GNRObjectDestroyer<const gnr::ResolveMap> map(gnr::createResolveMap(u.c_str(), nullptr, &status));
        if (status != gnr::STATUS_OK || map.get() == nullptr) {
            return nullptr;
        }
        std::size_t n = 0;
        const wchar_t* const* keys = map->getKeys(&n);
        // A map without keys gives an empty array, while null is kept for failures.
        if (keys == nullptr) {
            n = 0;
        }
        // Keeps 2 * n within jsize: the largest n let through is 1073741823, which makes
        // 2147483646 elements.
        if (n > static_cast<std::size_t>(INT32_MAX / 2)) {
            return nullptr;
        }
        jclass charArrayClass = env->FindClass("[C");
        if (charArrayClass == nullptr) {
            // FindClass leaves a Java exception pending when it fails, and it has to be dealt with
            // before further JNI calls; the same goes for NewObjectArray below.
            qnjni::detail::JNIBase::handleExceptions();
            return nullptr;
        }
        jobjectArray out = env->NewObjectArray(static_cast<jsize>(2 * n), charArrayClass, nullptr);
        env->DeleteLocalRef(charArrayClass);
        if (out == nullptr) {
            qnjni::detail::JNIBase::handleExceptions();
            return nullptr;
        }
        // The array is flat, each key followed by its value: the pair i = 3 lands in elements 6
        // and 7.
        for (std::size_t i = 0; i < n; ++i) {
            const wchar_t* value = map->getString(keys[i]);
            jcharArray k = qnjni::charArrayFromWString(keys[i]);
            jcharArray v = qnjni::charArrayFromWString(value);
            env->SetObjectArrayElement(out, static_cast<jsize>(2 * i), k);
            env->SetObjectArrayElement(out, static_cast<jsize>(2 * i + 1), v);
            // The outer array now refers to both, so the local references can go. Without this
            // they would grow by two per key and could overrun the local reference table on a
            // large map.
            qnjni::detail::deleteReference(env, k, qnjni::LOCAL_REFERENCE);
            qnjni::detail::deleteReference(env, v, qnjni::LOCAL_REFERENCE);
        }
        return out;
    });
}

JNIEXPORT jcharArray JNICALL Java_com_velk_gnr_clients_qn_QNClient__1searchKey(JNIEnv* env, jclass, jcharArray chars,
                                                                               jintArray offsets, jcharArray project,
                                                                               jcharArray key, jintArray entries,
                                                                               jintArray descriptors) {
    return framed<FrameKind::A>(env, __func__, jcharArray(nullptr), [&]() -> jcharArray {
        const qnjni::Array<unsigned short> c(chars, qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);
        const qnjni::Array<int> o(offsets, qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);
        const qnjni::Array<int> e(entries, qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);
        const qnjni::Array<int> d(descriptors, qnjni::FREE_WITHOUT_COPY, qnjni::NOT_OWNED);
        // The spans point into c, o, e and d, which therefore stay declared until the lookup is
        // done.
        ResolveMapArguments arguments;
        arguments.chars = charsOf(c);
        arguments.offsets = intsOf(o);
        arguments.entries = intsOf(e);
        arguments.descriptors = intsOf(d);
        // The flush comes first, so a descriptor that asks for one makes the lookup below rebuild
        // from these arrays instead of finding the old map.
        flushResolveMaps(resolveMapStore(), arguments);
        // -1 asks for the workspace map. The shared reference in maps keeps it alive through the
        // search, even if another thread flushes the store meanwhile.
        const std::vector<SharedResolveMap> maps = lookupResolveMaps(resolveMapStore(), arguments, -1);
        if (maps.empty() || maps[0] == nullptr) {
            return nullptr;
        }
        const std::wstring p = qnjni::wstringFromCharArray(project);
        const std::wstring k = qnjni::wstringFromCharArray(key);
        // size goes in as the room in the buffer and is read again after the call. If it comes
        // back as 20000, the buffer is made that long and the search repeated; up to 16383 the
        // first answer stands.
        std::size_t size = 16384;
        std::vector<wchar_t> buffer(size, L'\0');
        (*maps[0])->searchKey(p.c_str(), k.c_str(), buffer.data(), &size);
        if (size > 16383) {
            buffer.assign(size, L'\0');
            (*maps[0])->searchKey(p.c_str(), k.c_str(), buffer.data(), &size);
        }
        // Guarantees a terminator for the conversion, which is given a bare pointer. The buffer
        // has at least 16384 elements on both paths, so back() exists.
        buffer.back() = L'\0';
        return qnjni::charArrayFromWString(buffer.data());
    });
}

} // extern "C"
