// Texture metadata, pixel reads and raw-pixel encoding of the public API.
#include "attributes/AttributableBuilderImpl.h"
#include "runtime/RuntimeState.h"
#include "support/ApiException.h"

#include "gnr/Textures.h"
#include "gnrx/DataBackend.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"
#include "gnrx/URIUtils.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Turns an empty result into an exception, so callers can use the texture without testing it.
std::shared_ptr<gnrx::Texture> resolve(gnr::Cache* cache, const wchar_t* uri) {
    const std::shared_ptr<gnrx::Texture> texture = gnrx::DataBackend::resolveTexture(cache, uri, nullptr, nullptr);
    if (!texture)
        throw gnrx::StatusException(gnr::STATUS_UNABLE_TO_RESOLVE);
    return texture;
}

// Throws the status of a failed read of the caller's metadata.
void check(gnr::Status status) {
    if (status != gnr::STATUS_OK)
        throw gnrx::StatusException(status);
}

// The pixel byte count of a texture the caller describes; refused before anything is read when
// the size is not positive or beyond what a texture can hold.
std::uint64_t pixelByteCount(std::int32_t width, std::int32_t height, gnrx::Texture::PixelFormat format) {
    // This test has to come before the casts below, where a width of -1 would turn into
    // 18446744073709551615.
    if (width <= 0 || height <= 0)
        throw gnrx::StatusException(gnr::STATUS_INCONSISTENT_TEXTURE_PARAMS);
    // The product is formed in 64 bits. At one byte per pixel, 70000 x 70000 gives 4900000000,
    // which is above the 32-bit limit of 4294967295 and is refused; 4096 x 4096 at four bytes
    // gives 67108864 and passes.
    const std::uint64_t count = std::uint64_t(height) * gnrx::Texture::getBytesPerPixel(format) * std::uint64_t(width);
    if (count > std::numeric_limits<std::uint32_t>::max())
        throw gnrx::StatusException(gnr::STATUS_INCONSISTENT_TEXTURE_PARAMS);
    return count;
}

// Copies the optional metadata the caller's map holds with its documented type; keys that are
// missing or of another type are left to the defaults.
void copyOptionalMetadata(const gnr::AttributeMap& metadata, gnrx::TextureBuilder& builder) {
    for (const std::wstring* key :
         {&gnrx::Texture::METADATA_KEY_OFFSET, &gnrx::Texture::METADATA_KEY_SCALE,
          &gnrx::Texture::METADATA_KEY_NODATAVALUE, &gnrx::Texture::METADATA_KEY_GEOTRANSFORM}) {
        gnr::Status status = gnr::STATUS_OK;
        // The type alone decides whether a key is skipped; the status written by getType is not
        // examined.
        if (metadata.getType(key->c_str(), &status) != gnr::Attributable::PT_FLOAT_ARRAY)
            continue;
        std::size_t count = 0;
        const double* values = metadata.getFloatArray(key->c_str(), &count, &status);
        // Once the type matches, a failed read is no longer treated as a missing key but ends the
        // whole encoding with that status.
        check(status);
        // A null array is stored as an empty one under its key, which avoids building a range from
        // a null pointer.
        builder.setFloatArray(*key,
                              values != nullptr ? std::vector<double>(values, values + count) : std::vector<double>());
    }
    for (const std::wstring* key : {&gnrx::Texture::METADATA_KEY_UNIT, &gnrx::Texture::METADATA_KEY_PROJECTIONREF}) {
        gnr::Status status = gnr::STATUS_OK;
        if (metadata.getType(key->c_str(), &status) != gnr::Attributable::PT_STRING)
            continue;
        const wchar_t* text = metadata.getString(key->c_str(), &status);
        check(status);
        // A null text becomes an empty string, since a std::wstring must not be built from null.
        builder.setString(*key, text != nullptr ? text : L"");
    }
}

} // namespace

namespace gnr {

const AttributeMap* createTextureMetadata(const wchar_t* textureURI, Cache* cache, Status* status) {
    try {
        if (!runtime::isInitialized()) {
            if (status != nullptr)
                *status = STATUS_NOT_INITIALIZED;
            return nullptr;
        }
        if (textureURI == nullptr)
            throw gnrx::StatusException(STATUS_ILLEGAL_VALUE);
        const std::shared_ptr<gnrx::Texture> texture = resolve(cache, textureURI);
        const AttributeMap* map = core::AttributableBuilderImpl::createAttributeMap(*texture);
        // Success is reported only once the map exists; if resolving or building throws, the
        // status is left to the handler.
        if (status != nullptr)
            *status = STATUS_OK;
        return map;
    } catch (...) {
        util::handleApiException("gnr::createTextureMetadata", status);
        return nullptr;
    }
}

// Nothing is written to the buffer unless all pixels fit. The status is the return value, as there
// is no status parameter to fill.
Status getTexturePixeldata(const wchar_t* textureURI, std::uint8_t* buffer, size_t bufferSize, Cache* cache) {
    try {
        if (textureURI == nullptr || buffer == nullptr)
            throw gnrx::StatusException(STATUS_ILLEGAL_VALUE);
        const std::shared_ptr<gnrx::Texture> texture = resolve(cache, textureURI);
        const std::uint64_t size = texture->getBufferSize();
        // A texture of 1200 bytes with a bufferSize of 1024 ends here, with no partial copy and no
        // hint of the size needed.
        if (size > bufferSize)
            return STATUS_BUFFER_TO_SMALL;
        // Comes before the null test so that a texture of zero bytes counts as success even
        // without a pixel buffer.
        if (size == 0)
            return STATUS_OK;
        const std::uint8_t* pixels = texture->getBuffer();
        if (pixels == nullptr)
            throw std::runtime_error("the texture has no pixel data");
        std::memcpy(buffer, pixels, static_cast<std::size_t>(size));
        return STATUS_OK;
    } catch (...) {
        return util::handleApiException("gnr::getTexturePixeldata");
    }
}

// Wraps the caller's raw pixels in a texture and runs one encoder on it. textureData comes without
// a length, so it must hold as many bytes as the metadata implies: 400 x 300 at three bytes per
// pixel means 360000 bytes are read. The metadata is therefore read and checked before the pixels
// are touched.
Status encodeTexture(const AttributeMap* textureMetadata, const std::uint8_t* textureData, const wchar_t* encoderId,
                     const AttributeMap* encoderOptions, SimpleOutputCallbacks* callbacks) {
    try {
        if (!runtime::isInitialized())
            return STATUS_NOT_INITIALIZED;
        // A null argument gives the unspecified error here, whereas the two functions above answer
        // a null URI with STATUS_ILLEGAL_VALUE.
        if (textureMetadata == nullptr || textureData == nullptr || encoderId == nullptr || encoderOptions == nullptr ||
            callbacks == nullptr)
            return STATUS_UNSPECIFIED_ERROR;

        Status status = STATUS_OK;
        const wchar_t* formatName = textureMetadata->getString(gnrx::Texture::METADATA_KEY_FORMAT.c_str(), &status);
        // The status is checked after each read, so the first failure is the one returned and a
        // later read cannot overwrite it.
        check(status);
        const std::int32_t width = textureMetadata->getInt(gnrx::Texture::METADATA_KEY_WIDTH.c_str(), &status);
        check(status);
        const std::int32_t height = textureMetadata->getInt(gnrx::Texture::METADATA_KEY_HEIGHT.c_str(), &status);
        check(status);
        const gnrx::Texture::PixelFormat format = gnrx::Texture::getFormatFromString(formatName);

        const std::uint64_t size = pixelByteCount(width, height, format);
        // The texture gets its own copy, so it does not depend on how long the caller keeps
        // textureData. The unique_ptr frees the copy if the URI or metadata steps throw, until
        // release hands it to createTexture.
        std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[size]);
        std::memcpy(pixels.get(), textureData, static_cast<std::size_t>(size));
        const gnrx::URIPtr uri = gnrx::URIUtils::createMemoryURI(textureData, size, L".raw");

        gnrx::TextureBuilder builder;
        // The optional values must be in the builder before createTexture is called on it.
        copyOptionalMetadata(*textureMetadata, builder);
        const std::shared_ptr<gnrx::Texture> texture = builder.createTexture(
            uri, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), format, pixels.release());

        const gnrx::ExtensionManager* manager = gnrx::ExtensionManager::instance();
        if (manager == nullptr) // shut down meanwhile
            return STATUS_NOT_INITIALIZED;
        const std::shared_ptr<gnrx::Encoder> encoder = manager->createEncoder(encoderId, encoderOptions, callbacks);
        // An empty encoder pointer is reported as a status of its own, apart from errors thrown
        // during encoding.
        if (!encoder)
            throw gnrx::StatusException(STATUS_ENCODER_NOT_FOUND);
        encoder->encode({texture});
        return STATUS_OK;
    } catch (...) {
        return util::handleApiException("gnr::encodeTexture");
    }
}

} // namespace gnr
