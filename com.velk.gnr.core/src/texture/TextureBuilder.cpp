/*
 * Collects texture metadata in one header record and turns it, together with a pixel buffer, into
 * a finished texture. The setters write text and number arrays into that record and refuse other
 * keys and value types. Both create methods go through make, which works on a copy, so width,
 * height and format never enter the builder's own record. They differ in whether the metadata
 * stays for the next texture.
 */
#include "gnrx/Texture.h"

#include "texture/TextureImpl.h"

#include "gnrx/StatusException.h"

#include "util/TextureHeader.h"

#include <algorithm>

namespace gnrx {

namespace {

[[noreturn]] void notSupported() {
    throw StatusException(gnr::STATUS_KEY_NOT_SUPPORTED);
}

// Copies at most N values, and a shorter vector changes just the leading elements. With a field of
// 4 and values {7, 9}, elements 0 and 1 become 7 and 9 while the last two keep what an earlier
// call left there.
template <std::size_t N> void copyInto(double (&field)[N], const std::vector<double>& values) {
    std::copy_n(values.begin(), std::min(values.size(), N), field); // values beyond the field are ignored
}

std::shared_ptr<Texture> make(const util::TextureHeader& metadata, const std::shared_ptr<URI>& uri, std::uint32_t width,
                              std::uint32_t height, Texture::PixelFormat format,
                              std::unique_ptr<std::uint8_t[]> pixels) {
    util::TextureHeader header = metadata;
    header.width = width;
    header.height = height;
    header.format = format;
    // The core texture takes its header as raw bytes, so the completed record is serialized into a
    // buffer of its own.
    auto bytes = std::make_unique<std::uint8_t[]>(util::TextureHeader::SIZE);
    header.write(bytes.get());
    return core::TextureImpl::create(uri, std::move(bytes), std::move(pixels));
}

} // namespace

TextureBuilder::TextureBuilder() : mHeader(new util::TextureHeader) {}

TextureBuilder::~TextureBuilder() {
    delete mHeader;
}

void TextureBuilder::setBool(const std::wstring&, bool) {
    notSupported();
}

void TextureBuilder::setInt(const std::wstring&, std::int32_t) {
    notSupported();
}

void TextureBuilder::setFloat(const std::wstring&, double) {
    notSupported();
}

void TextureBuilder::setString(const std::wstring& key, const std::wstring& value) {
    if (key == Texture::METADATA_KEY_UNIT)
        util::TextureHeader::writeText(mHeader->unit, sizeof(mHeader->unit), value);
    else if (key == Texture::METADATA_KEY_PROJECTIONREF)
        util::TextureHeader::writeText(mHeader->projectionRef, sizeof(mHeader->projectionRef), value);
    else
        notSupported();
}

void TextureBuilder::setBoolArray(const std::wstring&, const std::vector<std::uint8_t>&) {
    notSupported();
}

void TextureBuilder::setIntArray(const std::wstring&, const std::vector<std::int32_t>&) {
    notSupported();
}

void TextureBuilder::setFloatArray(const std::wstring& key, const std::vector<double>& values) {
    if (key == Texture::METADATA_KEY_OFFSET)
        copyInto(mHeader->offset, values);
    else if (key == Texture::METADATA_KEY_SCALE)
        copyInto(mHeader->scale, values);
    else if (key == Texture::METADATA_KEY_NODATAVALUE)
        copyInto(mHeader->noDataValue, values);
    else if (key == Texture::METADATA_KEY_GEOTRANSFORM)
        copyInto(mHeader->geoTransform, values);
    else
        notSupported();
}

void TextureBuilder::setStringArray(const std::wstring&, const std::vector<std::wstring>&) {
    notSupported();
}

void TextureBuilder::setBlindData(const std::wstring&, void*) {
    notSupported();
}

// Takes ownership of pixels, which must come from new[] because it is released with delete[]. The
// caller must not free it, even after an exception.
std::shared_ptr<Texture> TextureBuilder::createTexture(const std::shared_ptr<URI>& uri, std::uint32_t width,
                                                       std::uint32_t height, const Texture::PixelFormat& format,
                                                       std::uint8_t* pixels) {
    std::unique_ptr<std::uint8_t[]> owned(pixels); // freed on any failure
    return make(*mHeader, uri, width, height, format, std::move(owned));
}

std::shared_ptr<Texture> TextureBuilder::createTextureAndReset(const std::shared_ptr<URI>& uri, std::uint32_t width,
                                                               std::uint32_t height, const Texture::PixelFormat& format,
                                                               std::uint8_t* pixels) {
    std::unique_ptr<std::uint8_t[]> owned(pixels);
    // The reset waits until make has returned: if make throws, the metadata is still there for
    // another attempt, though that needs a new pixel buffer.
    auto texture = make(*mHeader, uri, width, height, format, std::move(owned));
    *mHeader = util::TextureHeader();
    return texture;
}

} // namespace gnrx
