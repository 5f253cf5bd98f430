/*
 * Keeps one shared GL texture per distinct key and decides when an upload is needed. A request is
 * first checked and turned into a key by validTextureKey without the lock; lookup, conversion,
 * upload and insertion then happen under one lock, so two threads asking for the same key cannot
 * both upload it. The map holds one reference to each texture, and both purge functions take a use
 * count of 1 to mean that nobody else holds it.
 */
#include "gltextures/TextureCache.h"

#include "util/Texture.h"
#include "util/TextureHeader.h"

#include <map>
#include <mutex>

namespace renderer {

namespace {

struct TextureCache {
    std::mutex mutex;
    std::map<TextureKey, std::shared_ptr<GLTexture>> entries;
};

TextureCache& cache() {
    // Never destroyed: see the header.
    static TextureCache* const instance = new TextureCache;
    return *instance;
}

} // namespace

std::unique_ptr<TextureKey> validTextureKey(const util::Texture& texture, const double* transform, bool compressible) {
    if (!texture.isValid())
        return nullptr;
    const std::shared_ptr<const util::Datablock>& headerBlock = texture.getHeader();
    if (!headerBlock || !headerBlock->data || headerBlock->size < util::TextureHeader::SIZE)
        return nullptr;
    const util::TextureHeader header = util::TextureHeader::read(headerBlock->data);
    auto key = std::make_unique<TextureKey>(makeTextureKey(header, transform, compressible));
    if (key->width == 0 || key->height == 0)
        return nullptr;
    const std::shared_ptr<const util::Datablock> pixels = texture.getData();
    // Widening before the product matters: 65536 x 65536 x 4 would wrap to 0 in 32 bits, and any
    // block would then pass as long enough.
    const std::uint64_t needed = std::uint64_t{key->width} * key->height * key->bytesPerPixel;
    if (!pixels || !pixels->data || pixels->size < needed)
        return nullptr;
    return key;
}

std::shared_ptr<GLTexture> getOrCreateTexture(StateTracker& tracker, const RenderOptions& options,
                                              const std::shared_ptr<const util::Texture>& texture,
                                              const double* transform, bool compressible, bool* created) {
    // Cleared before anything can return or throw, so null results, cache hits and failures all
    // report false.
    if (created)
        *created = false;
    if (!texture)
        return nullptr;
    const std::unique_ptr<TextureKey> key = validTextureKey(*texture, transform, compressible);
    if (!key)
        return nullptr;
    TextureCache& c = cache();
    const std::lock_guard<std::mutex> lock(c.mutex);
    if (const auto found = c.entries.find(*key); found != c.entries.end())
        return found->second;

    const std::shared_ptr<const util::Datablock> pixels = texture->getData();
    const std::uint8_t* data = pixels->data;
    unsigned pixelSize = key->bytesPerPixel;
    std::vector<std::uint8_t> converted;
    const util::TextureHeader header = util::TextureHeader::read(texture->getHeader()->data);
    // The key keeps the byte count of the header's format, while the upload gets pixelSize 1. The
    // converted vector has to outlive the constructor call below, since data points into it.
    if (header.format == 5) { // FLOAT32: uploaded as one byte per pixel
        converted = floatPixelsToBytes(data, std::uint64_t{key->width} * key->height);
        data = converted.data();
        pixelSize = 1;
    }
    // A throwing constructor leaves before the insertion, so the map never receives a half-made
    // texture.
    std::shared_ptr<GLTexture> made(new GLTexture(tracker, options, *key, data, pixelSize), GLTextureDeleter{});
    c.entries.insert_or_assign(*key, made);
    if (created)
        *created = true;
    return made;
}

void purgeUnusedTextures() {
    TextureCache& c = cache();
    const std::lock_guard<std::mutex> lock(c.mutex);
    for (auto it = c.entries.begin(); it != c.entries.end();) {
        // The count cannot rise from 1 during this test: the only reference is the map's, and
        // copying that one takes the lock held here. Erasing runs GLTextureDeleter, so a context
        // must be current.
        if (it->second && it->second.use_count() == 1)
            it = c.entries.erase(it);
        else
            ++it;
    }
}

void dropUnusedTexture(const TextureKey& key) {
    TextureCache& c = cache();
    const std::lock_guard<std::mutex> lock(c.mutex);
    const auto found = c.entries.find(key);
    if (found != c.entries.end() && found->second && found->second.use_count() == 1)
        c.entries.erase(found);
}

std::size_t textureCacheSize() {
    TextureCache& c = cache();
    const std::lock_guard<std::mutex> lock(c.mutex);
    return c.entries.size();
}

} // namespace renderer
