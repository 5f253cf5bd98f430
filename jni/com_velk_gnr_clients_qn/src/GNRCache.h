#pragma once

// A runtime cache whose storage is a Java com/velk/gnr/clients/qn/GNRCache object: transient
// blobs travel as addresses in Java longs, persistent blobs as direct buffers holding a copy. The
// runtime calls it from its worker threads without a lock, so the Java cache must accept
// concurrent calls. The Java object is held weakly: the application keeps it reachable.
//
// A call into Java runs in its own local frame; a collected Java object, a missing method or a
// Java exception (described and cleared) answers as an empty cache would: 0, null, false, and
// for insertAndGetTransientBlob the blob it was given.

#include "qnjni/JNIHelper.h"

#include "gnr/Cache.h"

#include <jni.h>

namespace qnbridge {

struct GNRCacheClassTable {
    qnjni::Class cache{"com/velk/gnr/clients/qn/GNRCache"};
    int getTransientBlob = cache.addMethod("getTransientBlob", "(I[C)J");
    int releaseTransientBlob = cache.addMethod("releaseTransientBlob", "(I[C)V");
    int insertAndGetTransientBlob = cache.addMethod("insertAndGetTransientBlob", "(I[CJ)J");
    int tryLockPersistentBlobs = cache.addMethod("tryLockPersistentBlobs", "(I[C)Z");
    int insertPersistentBlobAndLock = cache.addMethod("insertPersistentBlobAndLock", "(I[CLjava/nio/ByteBuffer;)V");
    int getPersistentBlob = cache.addMethod("getPersistentBlob", "(I[C)Ljava/nio/ByteBuffer;");
    int releasePersistentBlob = cache.addMethod("releasePersistentBlob", "(I[C)V");
    int unlockPersistentBlob = cache.addMethod("unlockPersistentBlob", "(I[C)V");
    int flushAll = cache.addMethod("flushAll", "()V");
    int flushContentType = cache.addMethod("flushContentType", "(I)V");
    int flushEntry = cache.addMethod("flushEntry", "(I[C)V");
    qnjni::Class buffers{"org/tarnwick/util/BufferUtilities"};
    int allocateDirect = buffers.addStaticMethod("allocateDirect", "(I)Ljava/nio/ByteBuffer;");
};

class GNRCache : public gnr::Cache {
public:
    GNRCache(JNIEnv* env, jobject javaCache);
    GNRCache(const GNRCache&) = delete;
    GNRCache& operator=(const GNRCache&) = delete;
    ~GNRCache() override;

    void* insertAndGetTransientBlob(gnr::ContentType type, const wchar_t* key, void* blob) override;
    void* getTransientBlob(gnr::ContentType type, const wchar_t* key) override;
    void releaseTransientBlob(gnr::ContentType type, const wchar_t* key) override;
    bool tryLockPersistentBlob(gnr::ContentType type, const wchar_t* key) override;
    // Throws std::runtime_error when no direct buffer can hold the bytes (2^31 bytes or more
    // included); nothing is stored then.
    void insertPersistentBlobAndLock(gnr::ContentType type, const wchar_t* key, const void* bytes,
                                     size_t count) override;
    const void* getPersistentBlob(gnr::ContentType type, const wchar_t* key, size_t* count) override;
    void releasePersistentBlob(gnr::ContentType type, const wchar_t* key) override;
    void unlockPersistentBlob(gnr::ContentType type, const wchar_t* key) override;
    void flushAll() override;
    void flushContentType(gnr::ContentType type) override;
    void flushEntry(gnr::ContentType type, const wchar_t* key) override;

    // Frees a transient blob the runtime made.
    static void deleteBlob(void* blob) { deleteTransientBlob(blob); }

private:
    template <class F> bool callJava(int method, F&& call);

    jweak mJavaCache;
    const GNRCacheClassTable* mTable;
};

} // namespace qnbridge
