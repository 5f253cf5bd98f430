#pragma once

// Support of the LERC and DXT texture codec tests: textures from pixels, an encode through an
// encoder class into recording callbacks, a LERC decode from bytes, and a DDS reader of its own
// (header fields and the explicit 4-bit alpha of DXT3 blocks).

#include "CodecsTestSupport.h"
#include "RecordingCallbacks.h"

#include "gnrx/Texture.h"
#include "gnrx/URIUtils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <istream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace texcodectest {

using TexturePtr = std::shared_ptr<gnrx::Texture>;
using Contents = std::vector<std::shared_ptr<gnrx::Content>>;

// A texture over a copy of the bytes (width x height x bytes per pixel), with a no-data value
// when given.
inline TexturePtr makeTexture(std::uint32_t width, std::uint32_t height, gnrx::Texture::PixelFormat format,
                              const void* pixels, const double* noData = nullptr) {
    const std::size_t size = std::size_t(width) * height * gnrx::Texture::getBytesPerPixel(format);
    auto* copy = new std::uint8_t[size];
    std::memcpy(copy, pixels, size);
    gnrx::TextureBuilder builder;
    if (noData != nullptr)
        builder.setFloatArray(gnrx::Texture::METADATA_KEY_NODATAVALUE, {*noData, *noData, *noData});
    return builder.createTexture(gnrx::URIUtils::createFileURI(L"/textures/source.raw"), width, height, format, copy);
}

template <class T>
TexturePtr makeTexture(std::uint32_t width, std::uint32_t height, gnrx::Texture::PixelFormat format,
                       const std::vector<T>& pixels, const double* noData = nullptr) {
    EXPECT_EQ(pixels.size() * sizeof(T), std::size_t(width) * height * gnrx::Texture::getBytesPerPixel(format));
    return makeTexture(width, height, format, static_cast<const void*>(pixels.data()), noData);
}

// Runs Encoder::encode over the contents with the options (the encoder's own id).
template <class Encoder>
void encodeWith(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks& callbacks,
                const Contents& contents) {
    Encoder encoder(id, options, &callbacks);
    encoder.encode(contents);
}

// The pixels of a texture as values of T.
template <class T> std::vector<T> pixelsOf(const gnrx::Texture& texture) {
    std::vector<T> values(texture.getBufferSize() / sizeof(T));
    std::memcpy(values.data(), texture.getBuffer(), values.size() * sizeof(T));
    return values;
}

inline std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline std::uint32_t u32At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

// A DDS file as this reader sees it: "DDS " and a 124-byte header, then the levels back to back.
struct DDSImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t mipmaps = 0;
    std::string fourCC;

    // The explicit alpha (0 to 15) of every pixel of level k, rows top to bottom.
    std::vector<std::uint8_t> alpha4(const std::vector<std::uint8_t>& file, std::uint32_t level) const {
        std::size_t offset = 128;
        std::uint32_t w = width, h = height;
        for (std::uint32_t k = 0; k < level; ++k) {
            offset += std::size_t((w + 3) / 4) * ((h + 3) / 4) * 16;
            w = std::max<std::uint32_t>(1, w / 2);
            h = std::max<std::uint32_t>(1, h / 2);
        }
        std::vector<std::uint8_t> alpha(std::size_t(w) * h);
        const std::uint32_t blocksX = (w + 3) / 4;
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::size_t block = offset + (std::size_t(y / 4) * blocksX + x / 4) * 16;
                const std::uint32_t i = (y % 4) * 4 + (x % 4);
                const std::uint8_t byte = file.at(block + i / 2);
                alpha[std::size_t(y) * w + x] = (i % 2 == 0) ? (byte & 15) : (byte >> 4);
            }
        return alpha;
    }
};

inline DDSImage readDDS(const std::vector<std::uint8_t>& file) {
    DDSImage image;
    EXPECT_GE(file.size(), 128u);
    if (file.size() < 128)
        return image;
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "DDS ");
    image.height = u32At(file, 12);
    image.width = u32At(file, 16);
    image.mipmaps = u32At(file, 28);
    image.fourCC.assign(file.begin() + 84, file.begin() + 88);
    return image;
}

// Fraction of pixels of a level whose alpha over 15 exceeds 0.5.
inline double coverage4(const std::vector<std::uint8_t>& alpha) {
    std::size_t covered = 0;
    for (std::uint8_t a : alpha)
        covered += a >= 8 ? 1 : 0;
    return double(covered) / double(alpha.size());
}

} // namespace texcodectest
