/*
 * Holds one process-wide list of texture metadata keys and answers type queries from it. The list
 * is filled by whichever call comes first, and the type look-up goes through the same accessor, so
 * neither function needs a set-up call.
 */
#include "constants/TextureConstants.h"

#include "gnrx/Texture.h"

#include <mutex>

namespace constants {

namespace {

constinit std::mutex textureMetadataKeyListLock; // the key list below, built on first use

} // namespace

const std::vector<TextureMetadataKey>& textureMetadataKeys() {
    // Built on first use rather than at load: it copies the published keys, which another file
    // initialises.
    static std::vector<TextureMetadataKey> keys;
    // Covers the emptiness test and the filling together, so two threads arriving first cannot
    // both fill the list.
    std::lock_guard lock(textureMetadataKeyListLock);
    if (keys.empty()) {
        using gnr::Attributable;
        using gnrx::Texture;
        keys = {
            {Texture::METADATA_KEY_WIDTH, Attributable::PT_INT},
            {Texture::METADATA_KEY_HEIGHT, Attributable::PT_INT},
            {Texture::METADATA_KEY_BYTESPERPIXEL, Attributable::PT_INT},
            {Texture::METADATA_KEY_DEPTH, Attributable::PT_INT},
            {Texture::METADATA_KEY_FORMAT, Attributable::PT_STRING},
            {Texture::METADATA_KEY_OFFSET, Attributable::PT_FLOAT_ARRAY},
            {Texture::METADATA_KEY_SCALE, Attributable::PT_FLOAT_ARRAY},
            {Texture::METADATA_KEY_NODATAVALUE, Attributable::PT_FLOAT_ARRAY},
            {Texture::METADATA_KEY_GEOTRANSFORM, Attributable::PT_FLOAT_ARRAY},
            {Texture::METADATA_KEY_UNIT, Attributable::PT_STRING},
            {Texture::METADATA_KEY_PROJECTIONREF, Attributable::PT_STRING},
        };
    }
    // The reference is used after the lock is released, which holds only because a filled list is
    // not modified again.
    return keys;
}

gnr::Attributable::PrimitiveType textureMetadataKeyType(const std::wstring& key) {
    for (const auto& entry : textureMetadataKeys()) {
        // Exact, case-sensitive comparison; a linear scan is enough for eleven entries.
        if (entry.key == key) {
            return entry.type;
        }
    }
    return gnr::Attributable::PT_UNDEFINED;
}

} // namespace constants
