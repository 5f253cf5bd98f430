/*
 * Builds an in-memory texture from a pixel array plus either loose dimensions or a ready header
 * record. Both constructors end in init, which checks the sizes, clears the digest and moves the
 * two arrays into shared blocks. The digest is filled in later by completeHeader, which the base
 * class calls before it hands out the header.
 */
#include "util/SimpleTexture.h"

#include "util/TextureHeader.h"
#include "util/base/MD5Hash.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace util {

std::uint32_t SimpleTexture::byteCount(std::uint32_t width, std::uint32_t height, std::int32_t format) {
    // In 64 bits: a 32-bit product of a large texture wraps and would describe more pixels than
    // the block holds.
    const std::uint64_t count = std::uint64_t{width} * getBytesPerPixel(format) * height;
    // 65536 x 65536 at 1 byte per pixel gives 2^32, one above the limit, and throws; in 32 bits it
    // would wrap to 0.
    if (count > std::numeric_limits<std::uint32_t>::max())
        throw std::invalid_argument("texture byte count does not fit 32 bits");
    return static_cast<std::uint32_t>(count);
}

SimpleTexture::SimpleTexture(const std::wstring& name, std::uint32_t width, std::uint32_t height, std::int32_t format,
                             std::unique_ptr<std::uint8_t[]> pixels) {
    TextureHeader h;
    h.width = width;
    h.height = height;
    h.format = format;
    auto header = std::make_unique<std::uint8_t[]>(TextureHeader::SIZE);
    h.write(header.get());
    init(name, std::move(header), std::move(pixels));
}

SimpleTexture::SimpleTexture(const std::wstring& name, std::unique_ptr<std::uint8_t[]> header,
                             std::unique_ptr<std::uint8_t[]> pixels) {
    if (!header)
        throw std::invalid_argument("null texture header");
    init(name, std::move(header), std::move(pixels));
}

void SimpleTexture::init(const std::wstring& name, std::unique_ptr<std::uint8_t[]> header,
                         std::unique_ptr<std::uint8_t[]> pixels) {
    const TextureHeader h = TextureHeader::read(header.get());
    const std::uint32_t count = byteCount(h.width, h.height, h.format);
    if (!pixels && count != 0)
        throw std::invalid_argument("null pixel data with non-zero size");

    // The digest is left to completeHeader; until then the record reads as zeros there.
    std::fill_n(header.get() + TextureHeader::MD5_OFFSET, sizeof h.md5, std::uint8_t{0});
    mFields = TextureHeader::read(header.get());
    // Taken before header is moved away below; completeHeader writes through it, since mHeader
    // only gives const access.
    mHeaderBytes = header.get();
    mName = name;
    // Tested before pixels is moved. A zero-sized texture may have null pixels, but is then not
    // valid.
    mValid = !name.empty() && pixels != nullptr;
    mHeader = std::make_shared<UInt8ArrayDatablock>(std::move(header), TextureHeader::SIZE);
    mPixels = std::make_shared<UInt8ArrayDatablock>(std::move(pixels), count);
}

// Threads asking at the same time wait until the one digest is written, so none sees it half done.
void SimpleTexture::completeHeader() const {
    std::call_once(mDigested, [this] {
        MD5Hash::digest(mPixels->data, static_cast<std::uint32_t>(mPixels->size),
                        mHeaderBytes + TextureHeader::MD5_OFFSET);
    });
}

} // namespace util
