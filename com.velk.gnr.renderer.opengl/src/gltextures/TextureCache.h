#pragma once

// The process-wide texture cache: one map from TextureKey to the shared GLTexture, shared by every
// renderer of the process and never destroyed (a destructor at exit would call GL without a
// context). GL names therefore belong to one share group: renderers on several contexts must
// share their objects. The map is guarded by a lock, so renderers on two GL threads may use it.

#include "gltextures/GLTexture.h"

#include <cstddef>
#include <memory>

class RenderOptions;

namespace util {
class Texture;
}

namespace renderer {

class StateTracker;

// The cached texture of the key made from the texture, the slot's transform (five doubles) and
// the compressible flag, uploaded on first use (FLOAT32 images as one byte per pixel). Null when
// the texture has no valid content: not valid, no full header, an empty image, or a pixel block
// shorter than width x height x bytes per pixel (counted in 64 bits). std::invalid_argument
// "invalid pixel format" for a format outside 1 to 5; failures leave the cache unchanged. created,
// when given, tells whether this call added the entry.
std::shared_ptr<GLTexture> getOrCreateTexture(StateTracker& tracker, const RenderOptions& options,
                                              const std::shared_ptr<const util::Texture>& texture,
                                              const double* transform, bool compressible, bool* created = nullptr);

// The key of the texture in such a slot, when it has valid content (see above); null otherwise.
// std::invalid_argument "invalid pixel format" as above.
std::unique_ptr<TextureKey> validTextureKey(const util::Texture& texture, const double* transform, bool compressible);

// Erases every entry that only the cache holds, deleting its GL texture.
void purgeUnusedTextures();
// Erases the key's entry when only the cache holds it (undoing an upload nobody kept).
void dropUnusedTexture(const TextureKey& key);
// Number of entries.
std::size_t textureCacheSize();

} // namespace renderer
