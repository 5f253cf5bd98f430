#pragma once

#include "gnr/ContentType.h"
#include "gnr/Export.h"

#include <cstddef>

namespace gnr {

// The cache handed to the runtime's entry points. Callers may implement it themselves.
//
// Transient blobs are objects the runtime made, kept by pointer and counted while in use.
// Persistent blobs are byte arrays the cache copies and keeps while they are locked or in use;
// for them the first argument selects the blob set: the texture content type for
// tryLockPersistentBlob, and for the others 0 for a texture's header and 1 for its pixels.
// Keys are zero-terminated wide strings, which the cache copies.
class GNR_API Cache {
public:
    virtual void* insertAndGetTransientBlob(ContentType type, const wchar_t* key, void* blob) = 0;
    virtual void* getTransientBlob(ContentType type, const wchar_t* key) = 0;
    virtual void releaseTransientBlob(ContentType type, const wchar_t* key) = 0;
    virtual bool tryLockPersistentBlob(ContentType type, const wchar_t* key) = 0;
    virtual void insertPersistentBlobAndLock(ContentType type, const wchar_t* key, const void* bytes, size_t count) = 0;
    // Valid until the matching releasePersistentBlob.
    virtual const void* getPersistentBlob(ContentType type, const wchar_t* key, size_t* count) = 0;
    virtual void releasePersistentBlob(ContentType type, const wchar_t* key) = 0;
    virtual void unlockPersistentBlob(ContentType type, const wchar_t* key) = 0;
    virtual void flushAll() = 0;
    virtual void flushContentType(ContentType type) = 0;
    virtual void flushEntry(ContentType type, const wchar_t* key) = 0;

protected:
    Cache();
    Cache(const Cache&);
    Cache& operator=(const Cache&);
    virtual ~Cache();

    // Deletes a transient blob the runtime handed to the cache, through its own destructor.
    static void deleteTransientBlob(void* blob);
};

} // namespace gnr
