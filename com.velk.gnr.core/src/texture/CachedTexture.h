#pragma once

#include "gnr/Cache.h"
#include "util/Datablock.h"
#include "util/Texture.h"

#include <cstdint>
#include <memory>
#include <string>

namespace core {

// A data block over one persistent blob of the runtime cache, held from construction until
// destruction.
class CachedDatablock : public util::Datablock {
public:
    static constexpr std::uint32_t HEADER_BLOB = 0;
    static constexpr std::uint32_t PIXEL_BLOB = 1;

    CachedDatablock(gnr::Cache* cache, const std::wstring& key, std::uint32_t index);
    ~CachedDatablock() override;

private:
    gnr::Cache* mCache;
    std::wstring mKey;
    std::uint32_t mIndex;
};

// A texture whose header and pixels live in the runtime cache under its key. The data backend
// locked both blobs before making it; the texture unlocks them when it goes.
class CachedTexture : public util::Texture {
public:
    CachedTexture(gnr::Cache* cache, const std::wstring& key);
    ~CachedTexture() override;

    // A new block over the pixel blob each time; the blob is held as long as the block lives.
    std::shared_ptr<const util::Datablock> getData() const override;

private:
    gnr::Cache* mCache;
    std::wstring mKey;
};

} // namespace core
