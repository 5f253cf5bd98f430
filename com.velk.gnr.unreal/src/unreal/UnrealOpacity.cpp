/*
 * Settles how a material's transparency is rendered, taking the strongest evidence first: the
 * caller's request, then the mode set on the material, then a deduction from its values. Pixels
 * are read only in the last case, when the map mode is "blend" and a valid texture exists. That
 * scan goes through a sampler which hides the pixel format, so the classification only sees
 * numbers at byte offsets. The texture search at the end also serves maps other than opacity.
 */
#include "unreal/UnrealOpacity.h"

#include "gnrx/MaterialUtils.h"

#include <cstring>
#include <limits>

namespace unreal {

OpacityMode getExplicitOpacityMode(const gnrx::Material& material) {
    // The list alternates keys and values, hence the step of two; the bound i + 1 ignores a key
    // left without a value.
    const std::vector<std::wstring> strings = gnrx::MaterialUtils::getMaterialAsSRLStrings(material, true);
    for (std::size_t i = 0; i + 1 < strings.size(); i += 2) {
        if (strings[i] != L"opacitymap.mode")
            continue;
        const std::wstring& value = strings[i + 1];
        if (value == L"blend")
            return Blend;
        if (value == L"mask")
            return Masked;
        // An unknown value does not end the search: a later pair with the same key may still
        // decide.
        if (value == L"opaque")
            return Opaque;
    }
    return Undecided;
}

OpacityMode getOpacityMode(const gnrx::Material& material, OpacityMode requested) {
    if (requested != Undecided)
        return requested;
    const OpacityMode explicitMode = getExplicitOpacityMode(material);
    if (explicitMode != Undecided)
        return explicitMode;
    return deduceOpacityMode(getFirstValidTexture(material.opacityMap()), material.opacity(),
                             material.opacitymap_mode());
}

OpacityMode deduceOpacityMode(const TexturePtr& texture, double opacity, const std::wstring& mode) {
    // Comes before the map mode, so an opacity of 0.5 gives Blend even when the mode is "mask".
    if (opacity < 0.98)
        return Blend;
    if (mode == L"mask")
        return Masked;
    if (mode == L"blend" && texture)
        return classifyOpacityTexture(*texture);
    return Opaque;
}

OpacityMode classifyOpacityTexture(const gnrx::Texture& texture) {
    const gnrx::Texture::PixelFormat format = texture.getFormat();
    const std::uint64_t step = gnrx::Texture::getBytesPerPixel(format);
    const std::uint64_t size = texture.getBufferSize();
    const std::uint64_t pixels = std::uint64_t(texture.getWidth()) * texture.getHeight();
    const std::uint8_t* buffer = size > 0 ? texture.getBuffer() : nullptr;
    // Channel 3 is the alpha byte of an RGBA8 pixel; the other formats are read from their first
    // channel.
    const ChannelSampler sample = makeChannelSampler(buffer, size, format == gnrx::Texture::RGBA8 ? 3 : 0, format);
    std::uint64_t transparent = 0;
    std::uint64_t opaque = 0;
    for (std::uint64_t offset = 0; offset < size; offset += step) {
        const float v = sample(offset);
        // A sample that is not a number fails both comparisons and is counted in neither group.
        if (v < 0.02f)
            ++transparent;
        else if (v > 0.98f)
            ++opaque;
    }
    const double n = static_cast<double>(pixels);
    // Of 100 pixels, 60 transparent and 39 opaque make 99, so Masked. With 50 transparent and 1
    // opaque the sum is 51, but 99 are not opaque, so Blend. With 10 transparent and 50 opaque
    // neither test holds and the result is Opaque.
    if (static_cast<double>(transparent + opaque) >= 0.98 * n)
        return Masked;
    if (static_cast<double>(pixels - opaque) >= 0.98 * n)
        return Blend;
    return Opaque;
}

ChannelSampler makeChannelSampler(const std::uint8_t* buffer, std::uint64_t size, std::uint32_t channel,
                                  gnrx::Texture::PixelFormat format) {
    switch (format) {
    case gnrx::Texture::GREY8:
        return [buffer](std::uint64_t o) { return static_cast<float>(buffer[o]) / 255.0f; };
    case gnrx::Texture::GREY16:
        // The low byte comes first: bytes 0x34 and 0x12 give 52 + 256 x 18 = 4660, about 0.071.
        return [buffer](std::uint64_t o) { return static_cast<float>(buffer[o] + 256u * buffer[o + 1]) / 65535.0f; };
    case gnrx::Texture::RGB8:
    case gnrx::Texture::RGBA8:
        return [buffer, channel](std::uint64_t o) { return static_cast<float>(buffer[o + channel]) / 255.0f; };
    case gnrx::Texture::FLOAT32: {
        // The range is found once, when the sampler is made, and captured by value. In a buffer
        // running from 2 to 6, a 3 is sampled as 0.25.
        float minimum = std::numeric_limits<float>::max();
        float maximum = -std::numeric_limits<float>::max();
        for (std::uint64_t o = 0; o + sizeof(float) <= size; o += sizeof(float)) {
            float f;
            // Copied rather than read through a float pointer, because a byte buffer need not be
            // aligned for float.
            std::memcpy(&f, buffer + o, sizeof f);
            // True only for a value that is not a number, which must not enter the range.
            if (f != f)
                continue;
            if (f < minimum)
                minimum = f;
            if (f > maximum)
                maximum = f;
        }
        return [buffer, minimum, maximum](std::uint64_t o) {
            float f;
            std::memcpy(&f, buffer + o, sizeof f);
            return (f - minimum) / (maximum - minimum);
        };
    }
    default:
        return [](std::uint64_t) { return 0.0f; };
    }
}

std::pair<std::int32_t, TexturePtr> findFirstValidTexture(const std::vector<TexturePtr>& textures,
                                                          const TexturePtr& fallback) {
    // Skipped entries still count in the index: a null entry followed by a valid texture returns
    // 1, which lets a caller tell which layer is in use.
    for (std::size_t i = 0; i < textures.size(); ++i)
        if (textures[i] && textures[i]->isValid())
            return {static_cast<std::int32_t>(i), textures[i]};
    return {-1, fallback};
}

TexturePtr getFirstValidTexture(const std::vector<TexturePtr>& textures, const TexturePtr& fallback) {
    return findFirstValidTexture(textures, fallback).second;
}

} // namespace unreal
