/*
 * Writes textures to an output entity, either by copying the source file's bytes or by encoding
 * the pixels with GDAL. encodeTextures picks the path for each texture through canCopySource,
 * which derived encoders supply. copySource falls back to encodeAndWrite when anything fails
 * before the output is open, and both paths end in writeOutput, which needs an opened handle.
 */
#include "textures/GDALEncoder.h"

#include "common/OutputCallbacksCast.h"
#include "common/TextureOutputHandle.h"
#include "common/raster/TextureEncoderOptions.h"

#include "gnrx/DataBackend.h"
#include "gnrx/StatusException.h"
#include "gnrx/URIUtils.h"

#include <optional>
#include <stdexcept>

namespace GDAL {

GDALEncoder::~GDALEncoder() = default;

gnr::SimpleOutputCallbacks* GDALEncoder::outputCallbacks() const {
    return common::toSimpleOutputCallbacks(getCallbacks());
}

// A texture without a URI has no file to copy, so it never matches, and neither does any texture
// when the list is empty.
bool GDALEncoder::sourceMatches(const gnrx::Texture& texture, std::initializer_list<const wchar_t*> extensions) const {
    const std::shared_ptr<gnrx::URI> uri = texture.getURI();
    if (!uri || !keepsSourceSizeAndFlip(getOptions(), texture))
        return false;
    const std::wstring& extension = uri->getExtension();
    for (const wchar_t* e : extensions)
        if (extension == e)
            return true;
    return false;
}

void GDALEncoder::writeOutput(gnr::SimpleOutputCallbacks& out, std::uint64_t handle, const std::uint8_t* bytes,
                              std::size_t size, const std::string& mimeType) const {
    gnr::Status status = gnr::STATUS_OK;
    if (TextureEncoderOptions::TextureOptions::read(getOptions()).textureBase64) {
        // The data URI is built whole in memory before the write, so the Base64 form needs room
        // for the encoded text besides the raw bytes.
        const gnrx::URIPtr uri = gnrx::URIUtils::createDataURI(mimeType, true, bytes, size);
        status = out.write(handle, uri->getText().c_str());
    } else {
        status = out.write(handle, bytes, size);
    }
    if (status != gnr::STATUS_OK)
        throw gnrx::StatusException(status);
}

void GDALEncoder::encodeTextures(const std::vector<std::shared_ptr<gnrx::Content>>& contents, TargetFormat format,
                                 const std::string& mimeType) {
    for (const std::shared_ptr<gnrx::Content>& content : contents) {
        // The cast gives null both for a null content and for content that is not a texture, so
        // one test covers both. Textures earlier in the list have already been written when this
        // throws.
        const auto* texture = dynamic_cast<const gnrx::Texture*>(content.get());
        if (texture == nullptr || !texture->isValid())
            throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE);
        if (canCopySource(*texture))
            copySource(*texture, format, mimeType);
        else
            encodeAndWrite(*texture, format, mimeType);
    }
}

void GDALEncoder::copySource(const gnrx::Texture& texture, TargetFormat format, const std::string& mimeType) {
    // Fetched outside the try block, so that callbacks of the wrong kind end the call instead of
    // starting an encode.
    gnr::SimpleOutputCallbacks* out = outputCallbacks();
    std::shared_ptr<const std::vector<std::uint8_t>> source;
    std::size_t size = 0;
    std::optional<common::TextureOutputHandle> handle;
    try {
        const std::shared_ptr<gnrx::URI> uri = texture.getURI();
        source = gnrx::DataBackend::resolveBinaryData(nullptr, uri->getText(), nullptr, nullptr);
        if (!source)
            throw std::invalid_argument("texture source not readable");
        size = source->size();
        const std::uint64_t n = getAlphaMaskOffset(*uri);
        // Only an offset inside the file cuts it: with 1000 bytes, an offset of 600 writes the
        // first 600, while 0 or 1000 writes all of them.
        if (n > 0 && n < size)
            size = static_cast<std::size_t>(n);
        // Opened last in the try block: whenever a catch runs, no handle is held, and
        // encodeAndWrite can open the output itself.
        handle.emplace(out, getID(), TextureEncoderOptions::getTextureName(getOptions()), getOptions());
    } catch (const gnrx::StatusException&) {
        encodeAndWrite(texture, format, mimeType);
        return;
    } catch (const std::invalid_argument&) {
        encodeAndWrite(texture, format, mimeType);
        return;
    } catch (const std::out_of_range&) {
        encodeAndWrite(texture, format, mimeType);
        return;
    }
    // An existing output under "SKIP": the handle has said so; nothing more to do.
    if (!handle->isOpened())
        return;
    // Outside the try block, so a failed write reaches the caller and is not followed by a second
    // attempt through the encode path.
    writeOutput(*out, handle->getHandle(), source->data(), size, mimeType);
}

void GDALEncoder::encodeAndWrite(const gnrx::Texture& texture, TargetFormat format, const std::string& mimeType) {
    gnr::SimpleOutputCallbacks* out = outputCallbacks();
    // Encoding comes before the handle is created, so a failed encode throws without having opened
    // an output.
    const EncodedBytes encoded = encodeWithDriver(texture, format, getOptions());
    if (!encoded.bytes || encoded.size == 0) {
        const std::shared_ptr<gnrx::URI> uri = texture.getURI();
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED,
                                    "texture encoding failed: " + (uri ? uri->getTextUTF8() : std::string("(no URI)")));
    }
    const common::TextureOutputHandle handle(out, getID(), TextureEncoderOptions::getTextureName(getOptions()),
                                             getOptions());
    if (handle.isOpened())
        writeOutput(*out, handle.getHandle(), encoded.bytes.get(), encoded.size, mimeType);
}

} // namespace GDAL
