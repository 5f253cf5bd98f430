#pragma once

#include "gnr/CacheObject.h"

#include <array>
#include <atomic>
#include <boost/functional/hash.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

namespace core {

// The runtime's cache: one transient layer per content type, and for textures two persistent
// layers (0 the header, 1 the pixels). The non-redundant variant stores equal texture bytes once
// and files textures with equal header and pixels as one transient entry.
//
// Content types outside 0..13 and persistent types outside 0..1 index nothing: lookups and
// inserts answer null, releases, unlocks and flushes do nothing.
//
// Callers that insert under one key serialise their lookup-insert-release sequences for that key
// (the data backend holds its lock across them). The layers do not: a second insert re-points
// the key to a new entry, the first inserter's release then lands on that entry, and flushAll
// deletes it while its own inserter still holds a use.
class DefaultCache final : public gnr::CacheObject {
public:
    static constexpr std::size_t CONTENT_TYPE_COUNT = 14;
    static constexpr std::size_t PERSISTENT_TYPE_COUNT = 2;

    class PersistentCache;
    class PersistentCacheNR;
    class ContentTypeCache;
    class ContentTypeNR;

    explicit DefaultCache(bool nonRedundant);
    ~DefaultCache() override;

    const char* toXML(char* buffer, size_t* bufferSize, gnr::Status* status = nullptr) const override;

    void* insertAndGetTransientBlob(gnr::ContentType type, const wchar_t* key, void* blob) override;
    void* getTransientBlob(gnr::ContentType type, const wchar_t* key) override;
    void releaseTransientBlob(gnr::ContentType type, const wchar_t* key) override;
    // Always false: this cache never hands out textures it did not decode in this process.
    bool tryLockPersistentBlob(gnr::ContentType type, const wchar_t* key) override;
    void insertPersistentBlobAndLock(gnr::ContentType type, const wchar_t* key, const void* bytes,
                                     size_t count) override;
    // An unknown key throws std::out_of_range; an unknown type answers null and a count of 0.
    const void* getPersistentBlob(gnr::ContentType type, const wchar_t* key, size_t* count) override;
    void releasePersistentBlob(gnr::ContentType type, const wchar_t* key) override;
    void unlockPersistentBlob(gnr::ContentType type, const wchar_t* key) override;
    void flushAll() override;
    void flushContentType(gnr::ContentType type) override;
    void flushEntry(gnr::ContentType type, const wchar_t* key) override;

    std::string toXMLText() const;

    std::uint64_t decodeBudget() const { return mDecodeBudget.load(std::memory_order_relaxed); }
    void setDecodeBudget(std::uint64_t bytes) { mDecodeBudget.store(bytes, std::memory_order_relaxed); }

    // Inspection for tests and diagnostics; empty for unknown types and keys.
    struct TransientState {
        std::uint64_t id;
        std::int64_t refCount;
    };
    struct PersistentState {
        std::uint64_t id;
        std::uint64_t size;
        std::int64_t lockCount;
        std::int64_t useCount;
    };
    std::optional<TransientState> transientState(gnr::ContentType type, const std::wstring& key) const;
    // Entries of the layer, also those no key reaches any more.
    std::size_t transientEntryCount(gnr::ContentType type) const;
    std::optional<PersistentState> persistentState(int blobType, const std::wstring& key) const;

private:
    ContentTypeCache* layer(gnr::ContentType type) const;
    PersistentCache* persistentLayer(gnr::ContentType type) const;

    std::array<std::unique_ptr<ContentTypeCache>, CONTENT_TYPE_COUNT> mLayers;
    bool mNonRedundant;
    std::atomic<std::uint64_t> mDecodeBudget{DEFAULT_DECODE_BUDGET};
};

// The bytes of one persistent blob type, each copied once per key (or, non-redundant, once per
// distinct content) and kept while locked or in use.
class DefaultCache::PersistentCache {
public:
    explicit PersistentCache(int blobType);
    PersistentCache(const PersistentCache&) = delete;
    PersistentCache& operator=(const PersistentCache&) = delete;
    virtual ~PersistentCache();

    // A known key gains a lock and keeps its bytes; otherwise a private copy is filed with one lock.
    virtual void insertAndLock(const std::wstring& key, const void* bytes, std::uint64_t count);
    // Each removes the entry once both its counts are 0; unknown keys are ignored.
    void release(const std::wstring& key);
    void unlock(const std::wstring& key);
    // Counts one use; std::out_of_range for an unknown key.
    const void* get(const std::wstring& key, std::uint64_t* count);
    bool idOfKey(const std::wstring& key, std::uint64_t& id) const;
    std::optional<PersistentState> state(const std::wstring& key) const;

    void writeXML(std::ostream& out) const;

protected:
    struct PersistentEntry {
        PersistentEntry(const void* bytes, std::uint64_t count);
        virtual ~PersistentEntry() = default;
        virtual void writeXML(std::ostream& out) const;

        std::unique_ptr<std::uint8_t[]> bytes;
        std::uint64_t size;
        std::int64_t lockCount = 1;
        std::int64_t useCount = 0;
    };

    std::uint64_t fileNewEntryLocked(const std::wstring& key, std::shared_ptr<PersistentEntry> entry);
    // Drops an entry whose counts both reached 0, with the key that reached it.
    virtual void removeLocked(const std::wstring& key, std::uint64_t id);
    void changeCountLocked(const std::wstring& key, std::int64_t PersistentEntry::*counter);

    mutable std::mutex mMutex;
    int mBlobType;
    std::unordered_map<std::wstring, std::uint64_t> mKeys;
    std::unordered_map<std::uint64_t, std::shared_ptr<PersistentEntry>> mEntries;
    std::uint64_t mNextId = 1;
};

class DefaultCache::PersistentCacheNR final : public PersistentCache {
public:
    using PersistentCache::PersistentCache;

    void insertAndLock(const std::wstring& key, const void* bytes, std::uint64_t count) override;

    // Narrows the search for equal bytes; entries are shared only when their bytes are equal.
    static std::uint64_t contentHash(const void* bytes, std::uint64_t count);

private:
    struct PersistentEntryNR final : PersistentEntry {
        PersistentEntryNR(const void* bytes, std::uint64_t count, std::uint64_t hash)
            : PersistentEntry(bytes, count), hash(hash) {}
        void writeXML(std::ostream& out) const override;

        std::uint64_t hash;
    };

    // Also forgets the id under its hash and every other key of the shared entry.
    void removeLocked(const std::wstring& key, std::uint64_t id) override;

    std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> mHashes;
};

// The transient blobs of one content type, counted while in use. Blobs are deleted only by
// flushes and destruction, never by a release.
class DefaultCache::ContentTypeCache {
public:
    ContentTypeCache();
    ContentTypeCache(const ContentTypeCache&) = delete;
    ContentTypeCache& operator=(const ContentTypeCache&) = delete;
    virtual ~ContentTypeCache();

    void release(const std::wstring& key);
    // Counts one use of the blob the key now reaches; a new id per insert, ids never reused.
    virtual void* insertAndGet(const std::wstring& key, void* blob);
    // Deletes the blobs of unused entries and of entries no key reaches any more.
    void flush();
    // Deletes only the entry of that key, when it is unused.
    void flushEntry(const std::wstring& key);
    void* lookup(const std::wstring& key);
    std::optional<TransientState> state(const std::wstring& key) const;
    std::size_t entryCount() const;

    // Writes nothing when no key is filed.
    void writeXML(std::ostream& out, std::size_t contentType) const;

    std::vector<std::unique_ptr<PersistentCache>>& persistentLayers() { return mPersistent; }

protected:
    struct TransientEntry {
        TransientEntry(void* blob, std::int64_t refCount) : blob(blob), refCount(refCount) {}
        virtual ~TransientEntry() = default;
        virtual void writeXML(std::ostream& out) const;

        void* blob;
        std::int64_t refCount;
    };
    using EntryTable = std::unordered_map<std::uint64_t, std::shared_ptr<TransientEntry>>;

    void flushLocked();
    // Removes the entry and deletes its blob.
    void deleteEntryLocked(EntryTable::iterator entry);
    // Called before an entry's blob is deleted.
    virtual void forgetEntryLocked(std::uint64_t id, const TransientEntry& entry);

    mutable std::mutex mMutex;
    std::unordered_map<std::wstring, std::uint64_t> mKeys;
    EntryTable mEntries;
    std::uint64_t mNextId = 1;
    std::vector<std::unique_ptr<PersistentCache>> mPersistent;
};

// The texture layer of the non-redundant variant: a key whose header and pixel bytes equal those
// of a filed texture reaches that texture's entry.
class DefaultCache::ContentTypeNR final : public ContentTypeCache {
public:
    ContentTypeNR() = default;
    ~ContentTypeNR() override;

    // Hands back the entry filed under the same persistent ids when there is one; a key missing
    // from a persistent layer is filed like in the default layer, without sharing.
    void* insertAndGet(const std::wstring& key, void* blob) override;

private:
    struct TransientEntryNR final : TransientEntry {
        TransientEntryNR(void* blob, std::vector<std::uint64_t> ids)
            : TransientEntry(blob, 1), persistentIds(std::move(ids)) {}
        void writeXML(std::ostream& out) const override;

        std::vector<std::uint64_t> persistentIds;
    };

    void forgetEntryLocked(std::uint64_t id, const TransientEntry& entry) override;

    std::unordered_map<std::vector<std::uint64_t>, std::uint64_t, boost::hash<std::vector<std::uint64_t>>> mIdLists;
};

} // namespace core
