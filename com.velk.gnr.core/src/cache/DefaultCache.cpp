// Lock order: data-backend lock, then a transient layer's mutex, then a persistent layer's
// mutex; never the other way round. Blob destructors run under their transient layer's mutex
// (they may unlock and release persistent blobs of the texture layer), and the non-redundant
// insert asks the persistent layers before it takes its own mutex.
#include "cache/DefaultCache.h"

#include "support/ApiException.h"
#include "support/BufferProtocol.h"
#include "xml/XMLWriters.h"

#include "util/base/HashCombine.h"

#include <cstring>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <unordered_set>
#include <utility>

namespace core {

namespace {

std::string decimal(std::uint64_t value) {
    return std::to_string(value);
}

std::string decimal(std::int64_t value) {
    return std::to_string(value);
}

// The value is written without escaping, so only numbers and flags may come through here; keys
// take xmlWriteElement instead.
void writeSimple(std::ostream& out, const char* name, const std::string& value) {
    out << "\n\t<" << name << '>' << value << "</" << name << '>';
}

// Fills all sixteen digits from the right, one nibble per step, so 0x2F is written as
// 0x000000000000002F.
void writeHex(std::ostream& out, const char* name, std::uint64_t value) {
    static const char digits[] = "0123456789ABCDEF";
    char hex[16];
    for (int i = 15; i >= 0; --i, value >>= 4)
        hex[i] = digits[value & 0xF];
    out << "\n\t<" << name << ">0x";
    // The array has no terminating zero, hence the write with an explicit length.
    out.write(hex, sizeof(hex));
    out << "</" << name << '>';
}

void writeKeyTable(std::ostream& out, const std::unordered_map<std::wstring, std::uint64_t>& keys) {
    out << "\n<Key2IDMap>";
    // The order is that of the hash table, so two dumps of equal content may list their keys
    // differently.
    for (const auto& [key, id] : keys) {
        out << "\n\t<Key2IDEntry>";
        util::xmlWriteElement(out, "key", key.c_str()); // escaped: keys are URI texts with "&"
        writeSimple(out, "id", decimal(id));
        out << "\n\t</Key2IDEntry>";
    }
    out << "\n\t</Key2IDMap>";
}

// Builds the word byte by byte, lowest byte first, so neither the alignment of the data nor the
// byte order of the machine matters.
std::uint64_t readWordLE(const std::uint8_t* p) {
    std::uint64_t k = 0;
    for (int i = 7; i >= 0; --i)
        k = (k << 8) | p[i];
    return k;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Persistent layers

DefaultCache::PersistentCache::PersistentEntry::PersistentEntry(const void* source, std::uint64_t count)
    : bytes(new std::uint8_t[count == 0 ? 1 : count]), size(count) {
    // An empty blob still owns one allocated byte, which gives it a non-null pointer. Its source
    // may be null, so nothing is copied then.
    if (count != 0)
        std::memcpy(bytes.get(), source, count);
}

void DefaultCache::PersistentCache::PersistentEntry::writeXML(std::ostream& out) const {
    util::xmlWritePointer(out, "ptr", bytes.get());
    writeSimple(out, "size", decimal(size));
    writeSimple(out, "lockCount", decimal(lockCount));
    writeSimple(out, "refCount", decimal(useCount));
}

void DefaultCache::PersistentCacheNR::PersistentEntryNR::writeXML(std::ostream& out) const {
    PersistentEntry::writeXML(out);
    writeHex(out, "hash", hash);
}

DefaultCache::PersistentCache::PersistentCache(int blobType) : mBlobType(blobType) {}

DefaultCache::PersistentCache::~PersistentCache() = default;

// The caller holds mMutex. Each entry takes a fresh id, and an older mapping of the key is
// overwritten.
std::uint64_t DefaultCache::PersistentCache::fileNewEntryLocked(const std::wstring& key,
                                                                std::shared_ptr<PersistentEntry> entry) {
    const std::uint64_t id = mNextId++;
    mEntries.emplace(id, std::move(entry));
    mKeys[key] = id;
    return id;
}

// For a known key only the lock count grows: the new bytes are neither stored nor compared, so the
// first content filed under a key stays.
void DefaultCache::PersistentCache::insertAndLock(const std::wstring& key, const void* bytes, std::uint64_t count) {
    const std::lock_guard<std::mutex> lock(mMutex);
    if (const auto k = mKeys.find(key); k != mKeys.end()) {
        // A key whose entry is gone counts as unknown and is filed again below.
        if (const auto e = mEntries.find(k->second); e != mEntries.end()) {
            ++e->second->lockCount;
            return;
        }
    }
    // The entry makes its own copy, so the caller may reuse its buffer after the call.
    fileNewEntryLocked(key, std::make_shared<PersistentEntry>(bytes, count));
}

// Tries the key first, then equal content under another key, and only then files a new entry. If
// "a" and "b" come with the same bytes, both lead to one entry, and its lock count adds up the
// locks of both.
void DefaultCache::PersistentCacheNR::insertAndLock(const std::wstring& key, const void* bytes, std::uint64_t count) {
    const std::lock_guard<std::mutex> lock(mMutex);
    if (const auto k = mKeys.find(key); k != mKeys.end()) {
        if (const auto e = mEntries.find(k->second); e != mEntries.end()) {
            ++e->second->lockCount;
            return;
        }
    }
    const std::uint64_t hash = contentHash(bytes, count);
    // Creates the list on first use. The reference stays good until the push_back, as nothing in
    // between touches mHashes.
    std::vector<std::uint64_t>& ids = mHashes[hash];
    for (const std::uint64_t id : ids) {
        const auto e = mEntries.find(id);
        if (e == mEntries.end())
            continue;
        PersistentEntry& entry = *e->second;
        // Equal hashes do not prove equal content, so size and bytes decide. An empty blob is
        // settled by its size alone, because its pointer may be null.
        if (entry.size == count && (count == 0 || std::memcmp(entry.bytes.get(), bytes, count) == 0)) {
            mKeys[key] = id;
            ++entry.lockCount;
            return;
        }
    }
    ids.push_back(fileNewEntryLocked(key, std::make_shared<PersistentEntryNR>(bytes, count, hash)));
}

// Mixes in whole eight-byte words, then the remaining bytes one at a time: 19 bytes make two words
// and three single steps. The length is not part of the hash, which is why the insert compares
// sizes itself.
std::uint64_t DefaultCache::PersistentCacheNR::contentHash(const void* data, std::uint64_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint64_t h = 0;
    const std::uint64_t words = count / 8;
    for (std::uint64_t i = 0; i < words; ++i)
        util::hashCombine(h, readWordLE(bytes + 8 * i));
    for (std::uint64_t i = 8 * words; i < count; ++i)
        util::hashCombine(h, bytes[i]);
    return h;
}

// Shared by release and unlock, which pass the counter to lower. An unknown key is ignored. The
// entry goes only when both counts are exactly zero, so each get needs one release, and locks and
// unlocks have to balance.
void DefaultCache::PersistentCache::changeCountLocked(const std::wstring& key, std::int64_t PersistentEntry::*counter) {
    const auto k = mKeys.find(key);
    if (k == mKeys.end())
        return;
    const std::uint64_t id = k->second;
    const auto e = mEntries.find(id);
    if (e == mEntries.end())
        return;
    PersistentEntry& entry = *e->second;
    --(entry.*counter);
    if (entry.useCount == 0 && entry.lockCount == 0)
        removeLocked(key, id);
}

void DefaultCache::PersistentCache::release(const std::wstring& key) {
    const std::lock_guard<std::mutex> lock(mMutex);
    changeCountLocked(key, &PersistentEntry::useCount);
}

void DefaultCache::PersistentCache::unlock(const std::wstring& key) {
    const std::lock_guard<std::mutex> lock(mMutex);
    changeCountLocked(key, &PersistentEntry::lockCount);
}

// In this layer each entry is filed under a single key, so dropping that key is enough.
void DefaultCache::PersistentCache::removeLocked(const std::wstring& key, std::uint64_t id) {
    mEntries.erase(id);
    mKeys.erase(key);
}

// Several keys can share the entry here, so the given key is ignored and all keys with this id are
// dropped, at the price of a walk through the whole key table.
void DefaultCache::PersistentCacheNR::removeLocked(const std::wstring& /*key*/, std::uint64_t id) {
    if (const auto e = mEntries.find(id); e != mEntries.end()) {
        // The hash is read from the entry itself, so its list must be cleaned before the entry is
        // erased. The cast holds because this layer files only PersistentEntryNR objects.
        const auto& entry = static_cast<const PersistentEntryNR&>(*e->second);
        if (const auto h = mHashes.find(entry.hash); h != mHashes.end())
            std::erase(h->second, id); // the list stays, even when empty
        mEntries.erase(e);
    }
    std::erase_if(mKeys, [id](const auto& item) { return item.second == id; });
}

// Hands out a pointer to the entry's own bytes and counts one use. The pointer is good as long as
// the counts keep the entry, so it must not be used after the matching release. An unknown key
// throws.
const void* DefaultCache::PersistentCache::get(const std::wstring& key, std::uint64_t* count) {
    const std::lock_guard<std::mutex> lock(mMutex);
    const auto k = mKeys.find(key);
    const auto e = k == mKeys.end() ? mEntries.end() : mEntries.find(k->second);
    if (e == mEntries.end())
        throw std::out_of_range("Unable to find key in unordered_map.");
    PersistentEntry& entry = *e->second;
    ++entry.useCount;
    if (count != nullptr)
        *count = entry.size;
    return entry.bytes.get();
}

// Changes no count, so the entry may be gone once the mutex is free. In the non-redundant layer
// keys with equal content give equal ids, and ContentTypeNR builds its sharing on that.
bool DefaultCache::PersistentCache::idOfKey(const std::wstring& key, std::uint64_t& id) const {
    const std::lock_guard<std::mutex> lock(mMutex);
    const auto k = mKeys.find(key);
    if (k == mKeys.end() || mEntries.count(k->second) == 0)
        return false;
    id = k->second;
    return true;
}

// A snapshot that leaves the counts alone; an unknown key gives an empty result instead of the
// exception of get.
std::optional<DefaultCache::PersistentState> DefaultCache::PersistentCache::state(const std::wstring& key) const {
    const std::lock_guard<std::mutex> lock(mMutex);
    const auto k = mKeys.find(key);
    const auto e = k == mKeys.end() ? mEntries.end() : mEntries.find(k->second);
    if (e == mEntries.end())
        return std::nullopt;
    return PersistentState{e->first, e->second->size, e->second->lockCount, e->second->useCount};
}

void DefaultCache::PersistentCache::writeXML(std::ostream& out) const {
    const std::lock_guard<std::mutex> lock(mMutex);
    out << "\n<PersistentBlobCache>";
    writeSimple(out, "PersistentBlobType", std::to_string(mBlobType));
    writeKeyTable(out, mKeys);
    out << "\n<ID2PersistentMap>";
    for (const auto& [id, entry] : mEntries) {
        out << "\n\t<PersistentEntry>";
        writeSimple(out, "id", decimal(id));
        entry->writeXML(out);
        out << "\n\t</PersistentEntry>";
    }
    out << "\n\t</ID2PersistentMap>\n</PersistentBlobCache>";
}

// ---------------------------------------------------------------------------------------------
// Transient layers

void DefaultCache::ContentTypeCache::TransientEntry::writeXML(std::ostream& out) const {
    util::xmlWritePointer(out, "ptr", blob);
    writeSimple(out, "RefCount", decimal(refCount));
}

void DefaultCache::ContentTypeNR::TransientEntryNR::writeXML(std::ostream& out) const {
    TransientEntry::writeXML(out);
    if (!persistentIds.empty()) {
        // Copied because the attribute writer is handed signed integers.
        const std::vector<std::int64_t> ids(persistentIds.begin(), persistentIds.end());
        util::xmlWriteAttribute(out, ids.data(), ids.size());
    }
}

DefaultCache::ContentTypeCache::ContentTypeCache() = default;

DefaultCache::ContentTypeCache::~ContentTypeCache() {
    {
        // The inner scope frees the mutex before the persistent layers go. Blobs deleted here may
        // still unlock persistent entries, so those layers have to outlive the flush.
        const std::lock_guard<std::mutex> lock(mMutex);
        // A derived part is already destroyed at this point, so forgetEntryLocked runs in its base
        // version, which needs no derived state.
        flushLocked();
    }
    // Whatever their counts: nobody can reach a persistent blob once its cache goes.
    for (auto& persistent : mPersistent)
        persistent.reset();
}

DefaultCache::ContentTypeNR::~ContentTypeNR() = default;

// A hit counts as one use, to be given back with release(). A null result has changed no count.
void* DefaultCache::ContentTypeCache::lookup(const std::wstring& key) {
    const std::lock_guard<std::mutex> lock(mMutex);
    const auto k = mKeys.find(key);
    if (k == mKeys.end())
        return nullptr;
    const auto e = mEntries.find(k->second);
    if (e == mEntries.end())
        return nullptr;
    ++e->second->refCount;
    return e->second->blob;
}

std::optional<DefaultCache::TransientState> DefaultCache::ContentTypeCache::state(const std::wstring& key) const {
    const std::lock_guard<std::mutex> lock(mMutex);
    const auto k = mKeys.find(key);
    const auto e = k == mKeys.end() ? mEntries.end() : mEntries.find(k->second);
    if (e == mEntries.end())
        return std::nullopt;
    return TransientState{e->first, e->second->refCount};
}

// Counts entries, not keys; the two differ when keys share an entry or an insert has re-pointed a
// key.
std::size_t DefaultCache::ContentTypeCache::entryCount() const {
    const std::lock_guard<std::mutex> lock(mMutex);
    return mEntries.size();
}

void DefaultCache::ContentTypeCache::release(const std::wstring& key) {
    const std::lock_guard<std::mutex> lock(mMutex);
    const auto k = mKeys.find(key);
    if (k == mKeys.end())
        return;
    if (const auto e = mEntries.find(k->second); e != mEntries.end())
        --e->second->refCount; // may go below 0; only flushes delete
}

// Files a new entry even for a known key. The count starts at 1 for the caller, who gets the same
// blob back, while the cache deletes it in a later flush.
void* DefaultCache::ContentTypeCache::insertAndGet(const std::wstring& key, void* blob) {
    const std::lock_guard<std::mutex> lock(mMutex);
    const std::uint64_t id = mNextId++;
    mKeys[key] = id; // a key filed before now reaches the new entry only
    mEntries.emplace(id, std::make_shared<TransientEntry>(blob, 1));
    return blob;
}

// May return a different blob from the one passed in. If an entry with the same persistent ids
// exists, its blob gains a use and is returned, and the new blob is not stored, so the caller has
// to compare the pointers.
void* DefaultCache::ContentTypeNR::insertAndGet(const std::wstring& key, void* blob) {
    // Asked before this layer's mutex is taken: persistent layers come later in the lock order.
    std::vector<std::uint64_t> ids;
    // The ids of this key in all persistent layers together identify the content. If one key has
    // ids 4 and 7 and a second key has the same pair, the second gets the first one's blob. A key
    // absent from one layer leaves the list empty and rules out sharing.
    for (const auto& persistent : mPersistent) {
        std::uint64_t id = 0;
        if (!persistent->idOfKey(key, id)) {
            ids.clear();
            break;
        }
        ids.push_back(id);
    }

    const std::lock_guard<std::mutex> lock(mMutex);
    if (!ids.empty()) {
        if (const auto l = mIdLists.find(ids); l != mIdLists.end()) {
            if (const auto e = mEntries.find(l->second); e != mEntries.end()) {
                mKeys[key] = l->second;
                ++e->second->refCount;
                return e->second->blob;
            }
            // The list leads to an entry that is gone; it makes room for the new entry filed
            // below.
            mIdLists.erase(l);
        }
    }
    const std::uint64_t id = mNextId++;
    mKeys[key] = id;
    // Copies the ids, so it has to happen before they are moved into the entry.
    if (!ids.empty())
        mIdLists[ids] = id;
    mEntries.emplace(id, std::make_shared<TransientEntryNR>(blob, std::move(ids)));
    return blob;
}

// The plain layer has no index by persistent ids, so there is nothing to take back.
void DefaultCache::ContentTypeCache::forgetEntryLocked(std::uint64_t /*id*/, const TransientEntry& /*entry*/) {}

void DefaultCache::ContentTypeNR::forgetEntryLocked(std::uint64_t id, const TransientEntry& entry) {
    // The ids the entry was filed under, not those of its key now: a key may have left a
    // persistent layer since.
    const auto& filed = static_cast<const TransientEntryNR&>(entry).persistentIds;
    if (filed.empty())
        return;
    // The same ids may by now lead to a newer entry, so the list is erased only if it still names
    // this one.
    if (const auto l = mIdLists.find(filed); l != mIdLists.end() && l->second == id)
        mIdLists.erase(l);
}

// Needs the mutex held and leaves the iterator invalid; keys that lead to the entry are left to
// the caller. The entry leaves the index and the table before its blob is destroyed, and the local
// pointer keeps it alive until then.
void DefaultCache::ContentTypeCache::deleteEntryLocked(EntryTable::iterator entry) {
    const std::shared_ptr<TransientEntry> removed = entry->second;
    forgetEntryLocked(entry->first, *removed);
    mEntries.erase(entry);
    DefaultCache::deleteTransientBlob(removed->blob);
}

// The first pass goes by key: it keeps entries with a positive count and deletes the others along
// with their keys. The second pass deletes each entry that no kept key leads to. If "t" was
// inserted twice, its first entry goes there, even with a count of 1.
void DefaultCache::ContentTypeCache::flushLocked() {
    std::unordered_set<std::uint64_t> inUse;
    for (auto k = mKeys.begin(); k != mKeys.end();) {
        const auto e = mEntries.find(k->second);
        if (e != mEntries.end() && e->second->refCount > 0) {
            inUse.insert(k->second);
            ++k;
            continue;
        }
        // When several keys share an unused entry, the first one deletes it and the others find no
        // entry and are merely dropped.
        if (e != mEntries.end())
            deleteEntryLocked(e);
        k = mKeys.erase(k);
    }
    // Entries whose key was re-pointed by a later insert can no longer be released by key.
    for (auto e = mEntries.begin(); e != mEntries.end();) {
        if (inUse.count(e->first) != 0) {
            ++e;
            continue;
        }
        // The successor is taken first, because deleting erases the current element.
        const auto next = std::next(e);
        deleteEntryLocked(e);
        e = next;
    }
}

void DefaultCache::ContentTypeCache::flush() {
    const std::lock_guard<std::mutex> lock(mMutex);
    flushLocked();
}

// Does nothing while the entry is in use. Other keys that share a deleted entry stay in the table,
// and lookups treat them as not found until a flush removes them.
void DefaultCache::ContentTypeCache::flushEntry(const std::wstring& key) {
    const std::lock_guard<std::mutex> lock(mMutex);
    const auto k = mKeys.find(key);
    if (k == mKeys.end())
        return;
    const auto e = mEntries.find(k->second);
    if (e != mEntries.end()) {
        if (e->second->refCount > 0)
            return;
        deleteEntryLocked(e);
    }
    mKeys.erase(k);
}

void DefaultCache::ContentTypeCache::writeXML(std::ostream& out, std::size_t contentType) const {
    const std::lock_guard<std::mutex> lock(mMutex);
    // A layer without keys writes nothing at all, its persistent layers included.
    if (mKeys.empty())
        return;
    out << "\n<ContentTypeCache>";
    writeSimple(out, "ContentType", std::to_string(contentType));
    out << "\n<TransientBlobCache>";
    writeKeyTable(out, mKeys);
    out << "\n<ID2TransientMap>";
    for (const auto& [id, entry] : mEntries) {
        out << "\n\t<TransientEntry>";
        writeSimple(out, "id", decimal(id));
        entry->writeXML(out);
        out << "\n\t</TransientEntry>";
    }
    out << "\n\t</ID2TransientMap>";
    for (const auto& persistent : mPersistent)
        persistent->writeXML(out);
    out << "\n</TransientBlobCache>";
    out << "\n</ContentTypeCache>";
}

// ---------------------------------------------------------------------------------------------
// The cache

DefaultCache::DefaultCache(bool nonRedundant) : mNonRedundant(nonRedundant) {
    // Only the texture slot gets persistent layers, and only that slot changes with nonRedundant;
    // the other types use the plain layer in both modes.
    for (std::size_t type = 0; type < CONTENT_TYPE_COUNT; ++type) {
        const bool texture = type == gnr::CT_TEXTURE;
        if (texture && nonRedundant)
            mLayers[type] = std::make_unique<ContentTypeNR>();
        else
            mLayers[type] = std::make_unique<ContentTypeCache>();
        if (!texture)
            continue;
        for (std::size_t blobType = 0; blobType < PERSISTENT_TYPE_COUNT; ++blobType) {
            // The kinds go together: ContentTypeNR can share blobs only because PersistentCacheNR
            // gives equal content the same id. The layers are added in the order of their type
            // numbers, since persistentLayer() uses the number as an index.
            if (nonRedundant)
                mLayers[type]->persistentLayers().push_back(
                    std::make_unique<PersistentCacheNR>(static_cast<int>(blobType)));
            else
                mLayers[type]->persistentLayers().push_back(
                    std::make_unique<PersistentCache>(static_cast<int>(blobType)));
        }
    }
}

DefaultCache::~DefaultCache() {
    // Shape trees first, then every other transient entry, while all layers exist: they may
    // hold textures whose destruction unlocks persistent blobs of the texture layer.
    mLayers[gnr::CT_SHAPETREE]->flush();
    // Blobs deleted in one layer may still reach into another, so every layer is emptied before
    // the first one is destroyed.
    for (auto& layer : mLayers)
        layer->flush();
    // Destroyed in the same order as flushed, so the texture layer still exists when the shape
    // trees' layer goes.
    mLayers[gnr::CT_SHAPETREE].reset();
    for (auto& layer : mLayers)
        layer.reset();
}

// Null means a type outside the table, which the public methods answer by doing nothing or
// returning an empty result. The signed index also catches negative values.
DefaultCache::ContentTypeCache* DefaultCache::layer(gnr::ContentType type) const {
    const auto index = static_cast<std::int64_t>(type);
    if (index < 0 || index >= static_cast<std::int64_t>(CONTENT_TYPE_COUNT))
        return nullptr;
    return mLayers[static_cast<std::size_t>(index)].get();
}

// The argument carries a persistent blob type in a ContentType, and its number selects the layer.
// The layers themselves all belong to the texture slot, whatever the argument.
DefaultCache::PersistentCache* DefaultCache::persistentLayer(gnr::ContentType type) const {
    const auto index = static_cast<std::int64_t>(type);
    if (index < 0 || index >= static_cast<std::int64_t>(PERSISTENT_TYPE_COUNT))
        return nullptr;
    return mLayers[gnr::CT_TEXTURE]->persistentLayers()[static_cast<std::size_t>(index)].get();
}

void* DefaultCache::insertAndGetTransientBlob(gnr::ContentType type, const wchar_t* key, void* blob) {
    ContentTypeCache* target = layer(type);
    if (target == nullptr || key == nullptr || blob == nullptr)
        return nullptr; // not taken: the caller keeps its blob
    return target->insertAndGet(key, blob);
}

void* DefaultCache::getTransientBlob(gnr::ContentType type, const wchar_t* key) {
    ContentTypeCache* target = layer(type);
    return target == nullptr || key == nullptr ? nullptr : target->lookup(key);
}

void DefaultCache::releaseTransientBlob(gnr::ContentType type, const wchar_t* key) {
    if (ContentTypeCache* target = layer(type); target != nullptr && key != nullptr)
        target->release(key);
}

// Never takes a lock, so callers go on to insertPersistentBlobAndLock, which only adds a lock when
// the key is already known.
bool DefaultCache::tryLockPersistentBlob(gnr::ContentType /*type*/, const wchar_t* /*key*/) {
    return false;
}

void DefaultCache::insertPersistentBlobAndLock(gnr::ContentType type, const wchar_t* key, const void* bytes,
                                               size_t count) {
    PersistentCache* target = persistentLayer(type);
    if (target == nullptr || key == nullptr)
        return;
    // Null bytes are accepted for an empty blob only. An unknown type or a null key has already
    // ended the call without an exception.
    if (bytes == nullptr && count != 0)
        throw std::invalid_argument("DefaultCache::insertPersistentBlobAndLock: null bytes with a non-zero count");
    target->insertAndLock(key, bytes, count);
}

// An unknown type gives null and a size of 0, whereas a null key throws the same exception as a
// key that is not filed. A successful call has to be paired with releasePersistentBlob.
const void* DefaultCache::getPersistentBlob(gnr::ContentType type, const wchar_t* key, size_t* count) {
    PersistentCache* target = persistentLayer(type);
    if (target == nullptr) {
        if (count != nullptr)
            *count = 0;
        return nullptr;
    }
    if (key == nullptr)
        throw std::out_of_range("Unable to find key in unordered_map.");
    std::uint64_t size = 0;
    const void* bytes = target->get(key, &size);
    if (count != nullptr)
        *count = static_cast<size_t>(size);
    return bytes;
}

void DefaultCache::releasePersistentBlob(gnr::ContentType type, const wchar_t* key) {
    if (PersistentCache* target = persistentLayer(type); target != nullptr && key != nullptr)
        target->release(key);
}

void DefaultCache::unlockPersistentBlob(gnr::ContentType type, const wchar_t* key) {
    if (PersistentCache* target = persistentLayer(type); target != nullptr && key != nullptr)
        target->unlock(key);
}

// Entries in use survive. Each layer locks on its own, so other threads may insert into one layer
// while another is being flushed.
void DefaultCache::flushAll() {
    for (auto& target : mLayers)
        target->flush();
}

void DefaultCache::flushContentType(gnr::ContentType type) {
    if (ContentTypeCache* target = layer(type))
        target->flush();
}

void DefaultCache::flushEntry(gnr::ContentType type, const wchar_t* key) {
    if (ContentTypeCache* target = layer(type); target != nullptr && key != nullptr)
        target->flushEntry(key);
}

std::optional<DefaultCache::TransientState> DefaultCache::transientState(gnr::ContentType type,
                                                                         const std::wstring& key) const {
    const ContentTypeCache* target = layer(type);
    return target == nullptr ? std::nullopt : target->state(key);
}

std::size_t DefaultCache::transientEntryCount(gnr::ContentType type) const {
    const ContentTypeCache* target = layer(type);
    return target == nullptr ? 0 : target->entryCount();
}

std::optional<DefaultCache::PersistentState> DefaultCache::persistentState(int blobType,
                                                                           const std::wstring& key) const {
    // The cast only fits the number to the parameter type; persistentLayer() checks its range.
    const PersistentCache* target = persistentLayer(static_cast<gnr::ContentType>(blobType));
    return target == nullptr ? std::nullopt : target->state(key);
}

std::string DefaultCache::toXMLText() const {
    std::ostringstream out;
    // The classic locale keeps the digit grouping of a global locale out of numbers written to the
    // stream.
    out.imbue(std::locale::classic());
    out << "<DefaultCache>";
    writeSimple(out, "nonRedundand", mNonRedundant ? "1" : "0");
    for (std::size_t type = 0; type < CONTENT_TYPE_COUNT; ++type)
        mLayers[type]->writeXML(out, type);
    out << "\n</DefaultCache>";
    return out.str();
}

// The text is complete before it is copied, so no layer is locked during the copy. Exceptions do
// not leave the method but are turned into the status, which may be null, and the buffer pointer
// comes back in either case.
const char* DefaultCache::toXML(char* buffer, size_t* bufferSize, gnr::Status* status) const {
    try {
        const gnr::Status result = util::copyToBuffer(toXMLText(), buffer, bufferSize);
        if (status != nullptr)
            *status = result;
    } catch (...) {
        util::handleApiExceptionToStatus("DefaultCache::toXML", status);
    }
    return buffer;
}

} // namespace core
