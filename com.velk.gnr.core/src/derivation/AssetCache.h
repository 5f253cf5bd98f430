#pragma once

#include "gnrx/AssetError.h"

#include <array>
#include <cstddef>
#include <mutex>
#include <vector>

namespace core {

// The asset errors one asset cache of a derivation reported; worker threads add to it while
// encoders read it. Each entry holds the error as first met and, when it was met again under
// another key, that second record.
class AssetCache {
public:
    struct Reported {
        gnrx::AssetErrorPtr first;
        gnrx::AssetErrorPtr second;
    };

    AssetCache() = default;
    AssetCache(const AssetCache&) = delete;
    AssetCache& operator=(const AssetCache&) = delete;

    void report(gnrx::AssetErrorPtr first, gnrx::AssetErrorPtr second = nullptr) {
        const std::lock_guard<std::mutex> lock(mLock);
        mReported.push_back({std::move(first), std::move(second)});
    }

    // Appends one error per entry, in stored order: its first record when set, else its second.
    void appendErrors(std::vector<gnrx::AssetErrorPtr>& errors) const {
        const std::lock_guard<std::mutex> lock(mLock);
        for (const Reported& r : mReported)
            errors.push_back(r.first ? r.first : r.second);
    }

private:
    mutable std::mutex mLock;
    std::vector<Reported> mReported;
};

// The asset caches of a derivation, in their fixed order.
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
