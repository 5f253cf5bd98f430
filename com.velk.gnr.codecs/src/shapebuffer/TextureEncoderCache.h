#pragma once

// The encodings of the textures a shape-buffer encoder embeds, made by the JPEG-with-alpha
// encoder and kept for the 50 most recently used textures. An entry is keyed by the texture's
// URI text and its pixel digest ("/core/MD5Hash"), so a texture made at the memory address of a
// freed one never takes the freed one's encoding.

#include "gnr/AttributeMap.h"
#include "gnrx/GNRUtils.h"

#include "util/base/LRUCache.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gnrx {
class Texture;
}

namespace shapebuffer {

// The encoded bytes (null or empty when the encoder wrote an empty block or none).
struct EncodedTexture {
    std::shared_ptr<std::vector<std::uint8_t>> data; // never changed once made
    std::uint32_t size = 0;

    bool empty() const { return size == 0; }
};

class TextureEncoderCache {
public:
    virtual ~TextureEncoderCache() = default;
    virtual EncodedTexture encodeTexture(const std::shared_ptr<gnrx::Texture>& texture) = 0;
};

// The cache key of a texture: its URI text, then (when it has a digest) a NUL and the 16 digest
// bytes, one character each.
std::wstring textureCacheKey(const gnrx::Texture& texture);

class JPEGEncoderCache : public TextureEncoderCache, private util::LRUCache<std::wstring, EncodedTexture> {
public:
    static constexpr std::size_t CAPACITY = 50;

    // The dependent options: the encoder's options with "textureFlipH" false and
    // "forceJFIFHeaders" true, validated by the JPEG-with-alpha encoder's info (status 20 when
    // there is none).
    explicit JPEGEncoderCache(const gnr::AttributeMap* options);

    // A hit returns the stored encoding; a miss encodes into memory and stores the first block.
    // Status 20 "Could not create dependent Encoder <id>" when the encoder cannot be created;
    // failures store nothing.
    EncodedTexture encodeTexture(const std::shared_ptr<gnrx::Texture>& texture) override;

    using LRUCache::size;
    const gnr::AttributeMap* dependentOptions() const { return mOptions.get(); }
    // Encodings made (misses), for the bench and the tests.
    std::uint64_t encodeCount() const { return mEncodes; }

private:
    gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap> mOptions;
    std::wstring mKey;
    std::uint64_t mEncodes = 0;
};

} // namespace shapebuffer
