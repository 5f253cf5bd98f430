#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace util {
struct TextureHeader;
}

namespace renderer {

// The texture transform of a slot: su, sv, tu, tv, rw (scale, translation, rotation in degrees).
using TextureTransform = std::array<float, 5>;

// What makes two uploads the same GL texture: the pixels' digest, the image size before any
// scaling, the bytes per pixel of the format, whether a compressed internal format may be used,
// and the slot's transform quantised to 1/1024 (none for the identity).
struct TextureKey {
    std::array<std::uint32_t, 4> digest{};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bytesPerPixel = 0;
    std::uint8_t compressible = 0;
    std::optional<TextureTransform> transform;

    // Digest (word by word), width, height, bytes per pixel, compressible; then no transform
    // before a transform; transforms element by element, a NaN before any number and two NaNs
    // equal (a total order, as the cache's map needs).
    bool operator<(const TextureKey& other) const;
};

// The key of a texture with this header in a slot with this transform (five doubles).
// std::invalid_argument "invalid pixel format" for a format outside 1 to 5.
TextureKey makeTextureKey(const util::TextureHeader& header, const double* transform, bool compressible);

// The transform as a key holds it: none when the five values equal (1, 1, 0, 0, 0) exactly (a NaN
// differs), else each value rounded in float to the nearest multiple of 1/1024 (ties to even).
std::optional<TextureTransform> quantizeTextureTransform(const double* transform);

} // namespace renderer
