/*
 * Builds the cache key of a texture from its header and slot transform, and defines the order the
 * cache's map sorts by. Transforms are rounded before they enter a key, so tiny numeric
 * differences between slots do not cause separate uploads.
 */
#include "gltextures/TextureKey.h"

#include "util/TextureHeader.h"

#include <cmath>
#include <cstring>
#include <tuple>

namespace renderer {

namespace {

// -1, 0 or 1; NaNs sort first and equal each other.
int compareFloats(float a, float b) {
    const bool nanA = std::isnan(a), nanB = std::isnan(b);
    if (nanA || nanB)
        return nanA == nanB ? 0 : (nanA ? -1 : 1);
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

bool TextureKey::operator<(const TextureKey& other) const {
    const auto head = [](const TextureKey& k) {
        return std::tie(k.digest, k.width, k.height, k.bytesPerPixel, k.compressible);
    };
    if (head(*this) != head(other))
        return head(*this) < head(other);
    // Reached with equal heads and at least one transform absent; two absent ones give false both
    // ways, which the map reads as equal.
    if (!transform || !other.transform)
        return !transform && other.transform;
    for (std::size_t i = 0; i < transform->size(); ++i) {
        if (const int c = compareFloats((*transform)[i], (*other.transform)[i]); c != 0)
            return c < 0;
    }
    return false;
}

std::optional<TextureTransform> quantizeTextureTransform(const double* transform) {
    static constexpr double IDENTITY[5] = {1.0, 1.0, 0.0, 0.0, 0.0};
    bool identity = true;
    for (std::size_t i = 0; i < 5; ++i)
        identity = identity && transform[i] == IDENTITY[i];
    if (identity)
        return std::nullopt;
    TextureTransform t;
    // For example 0.3333 x 1024 is about 341.3, which rounds to 341 and is stored as about
    // 0.33301. A scale of 1.0001 rounds to 1.0 but still yields a transform, because the identity
    // test above looks at the unrounded values.
    for (std::size_t i = 0; i < 5; ++i)
        t[i] = std::nearbyint(static_cast<float>(transform[i]) * 1024.0f) / 1024.0f;
    return t;
}

TextureKey makeTextureKey(const util::TextureHeader& header, const double* transform, bool compressible) {
    TextureKey key;
    std::memcpy(key.digest.data(), header.md5, sizeof header.md5);
    key.width = header.width;
    key.height = header.height;
    key.bytesPerPixel = util::getBytesPerPixel(header.format);
    key.compressible = compressible ? 1 : 0;
    key.transform = quantizeTextureTransform(transform);
    return key;
}

} // namespace renderer
