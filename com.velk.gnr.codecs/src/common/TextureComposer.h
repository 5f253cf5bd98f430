#pragma once

#include "gnrx/Texture.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gnr {
class SimpleOutputCallbacks;
}

namespace common {

using TexturePtr = std::shared_ptr<gnrx::Texture>;

// One byte per index: a pixel buffer read as elements, one channel of it, or a constant.
using ByteSource = std::function<std::uint8_t(std::uint32_t)>;

// The texture's elements as bytes: 8-bit formats as they are, GREY16 scaled from 0-65535, FLOAT32
// scaled from its value range (0 for NaN or a single value), any other format 0.
ByteSource makePixelSource(const TexturePtr& texture);
// Channel k of pixel p of a source with `channels` channels (the last channel when k is beyond).
ByteSource makeChannelSource(ByteSource source, std::uint32_t channels, std::uint32_t channel);
// The rounded luminance of pixel p of a three-channel source.
ByteSource makeLuminanceSource(ByteSource source);
ByteSource makeConstantSource(std::uint8_t value);

// A new texture of width x height x channels bytes, channel j of pixel p from sources[j], over a
// ".raw" memory URI named `name` (no name query when empty).
TexturePtr buildEightBitTexture(std::uint32_t width, std::uint32_t height, std::uint32_t channels,
                                gnrx::Texture::PixelFormat format, const std::vector<ByteSource>& sources,
                                const std::wstring& name);

// The texture itself when it is 8-bit (or null), else an 8-bit copy (GREY8, RGB8 or RGBA8).
TexturePtr toEightBitTexture(const TexturePtr& texture);

// Composes 8-bit RGB or RGBA textures of one size from up to four sources.
struct TextureComposer {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t pixelFormat = gnrx::Texture::RGB8;
    std::wstring name;

    // The texture scaled to the composer's size by the RAW encoder, or itself when it already has
    // that size.
    TexturePtr resize(const TexturePtr& texture) const;
    // Red, green and blue from channels 0, 1 and 2 of sources 0, 1 and 2 (or the default bytes
    // where a source is missing); alpha, when a fourth source is given, from its luminance (RGB),
    // else its last channel. Sets pixelFormat to RGB8 or RGBA8.
    TexturePtr composeChannels(const std::vector<TexturePtr>& sources, const std::array<std::uint8_t, 3>& defaults);
    // (colour, colour, colour, opacity) with white defaults.
    TexturePtr composeWithOpacity(const TexturePtr& color, const TexturePtr& opacity);

private:
    // composeChannels over sources that are all 8-bit (or missing), read from their buffers.
    TexturePtr composeEightBit(const std::vector<TexturePtr>& resized, const std::array<std::uint8_t, 3>& defaults);
};

// Encodes the texture, converted to 8 bits, with the RAW encoder at the composer's size into the
// callbacks.
void encodeFixedDimensionsRaw(gnr::SimpleOutputCallbacks* callbacks, const TexturePtr& texture,
                              const TextureComposer& composer);

} // namespace common
