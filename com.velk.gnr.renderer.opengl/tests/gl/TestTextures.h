#pragma once

// Textures as the renderer receives them, with any header the tests need: a format outside the
// table, a pixel block shorter than the header says, or no valid flag.

#include "util/Datablock.h"
#include "util/Texture.h"
#include "util/TextureHeader.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace gltest {

class BytesBlock : public util::Datablock {
public:
    explicit BytesBlock(std::vector<std::uint8_t> b) : bytes(std::move(b)) {
        data = bytes.empty() ? nullptr : bytes.data();
        size = bytes.size();
    }
    std::vector<std::uint8_t> bytes;
};

class TestTexture : public util::Texture {
public:
    // The digest is the given tag followed by a hash of the pixels, so two textures of the same
    // pixels and tag are the same texture for the cache and different pixels are not.
    TestTexture(std::uint32_t width, std::uint32_t height, std::int32_t format, std::vector<std::uint8_t> pixels,
                std::uint8_t tag = 0, bool valid = true) {
        util::TextureHeader h;
        h.width = width;
        h.height = height;
        h.format = format;
        h.md5[0] = tag;
        const std::size_t hash = std::hash<std::string>{}(std::string(pixels.begin(), pixels.end()));
        std::memcpy(h.md5 + 8, &hash, sizeof hash);
        std::vector<std::uint8_t> header(util::TextureHeader::SIZE);
        h.write(header.data());
        mHeader = std::make_shared<BytesBlock>(std::move(header));
        mPixels = std::make_shared<BytesBlock>(std::move(pixels));
        mName = L"test.png";
        mValid = valid;
    }

    std::shared_ptr<const util::Datablock> getData() const override { return mPixels; }

private:
    std::shared_ptr<const BytesBlock> mPixels;
};

inline std::shared_ptr<const util::Texture> makeTexture(std::uint32_t width, std::uint32_t height, std::int32_t format,
                                                        std::vector<std::uint8_t> pixels, std::uint8_t tag = 0,
                                                        bool valid = true) {
    return std::make_shared<TestTexture>(width, height, format, std::move(pixels), tag, valid);
}

template <class T> std::vector<std::uint8_t> bytesOf(const std::vector<T>& values) {
    std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

} // namespace gltest
