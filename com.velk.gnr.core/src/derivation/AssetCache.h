#pragma once

#include "gnrx/AssetError.h"

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace core {

// One resolved asset: its records (either may be empty) and, in AssetEntryOf, its content.
// Never changed once inserted into a cache.
struct AssetEntry {
    virtual ~AssetEntry() = default;
    gnrx::AssetErrorPtr error;
    gnrx::AssetErrorPtr warning;
};

template <class Content> struct AssetEntryOf final : AssetEntry { Content content{}; };

// The resolved assets of one kind of a derivation, by project and key (plain wide-string order,
// so keys are case-sensitive), with the inserted entries that carry a record in insertion order.
// Entries live as long as the cache. The lock is held only for lookup, insertion and collection.
class AssetCache {
public:
    AssetCache() = default;
    AssetCache(const AssetCache&) = delete;
    AssetCache& operator=(const AssetCache&) = delete;

    // The entry filed under (project, key), or null.
    const AssetEntry* find(const std::wstring& project, const std::wstring& key) const {
        const std::lock_guard<std::mutex> lock(mLock);
        const auto p = mEntries.find(project);
        if (p == mEntries.end())
            return nullptr;
        const auto k = p->second.find(key);
        return k == p->second.end() ? nullptr : k->second.get();
    }

    // Files the entry unless one is filed under (project, key) already; that one then stays and
    // the new one is destroyed. Returns the entry filed afterwards.
    const AssetEntry* insert(const std::wstring& project, const std::wstring& key, std::unique_ptr<AssetEntry> entry) {
        const std::lock_guard<std::mutex> lock(mLock);
        std::unique_ptr<AssetEntry>& slot = mEntries[project][key];
        if (!slot) {
            slot = std::move(entry);
            if (slot->error || slot->warning)
                mReported.push_back(slot.get());
        }
        return slot.get();
    }

    // Appends one record per reported entry, in insertion order: its error when it has one,
    // else its warning.
    void appendErrors(std::vector<gnrx::AssetErrorPtr>& errors) const {
        const std::lock_guard<std::mutex> lock(mLock);
        for (const AssetEntry* e : mReported)
            errors.push_back(e->error ? e->error : e->warning);
    }

    std::size_t size() const {
        const std::lock_guard<std::mutex> lock(mLock);
        std::size_t n = 0;
        for (const auto& p : mEntries)
            n += p.second.size();
        return n;
    }

private:
    mutable std::mutex mLock; // declared first: destroyed after the entries
    std::map<std::wstring, std::map<std::wstring, std::unique_ptr<AssetEntry>>> mEntries;
    std::vector<const AssetEntry*> mReported;
};

// The asset caches of a derivation, in their fixed order (an array destroys its elements from
// the last: material first, geometry last).
enum AssetCacheKind : std::size_t {
    GEOMETRY_ASSETS = 0,
    TEXTURE_ASSETS = 1,
    TEXT_ASSETS = 2,
    TABLE_ASSETS = 3,
    MATERIAL_ASSETS = 4,
    ASSET_CACHE_COUNT = 5
};
using AssetCaches = std::array<AssetCache, ASSET_CACHE_COUNT>;

} // namespace core
