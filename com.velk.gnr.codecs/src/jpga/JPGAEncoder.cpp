/*
 * Encodes RGBA8 textures as a JPEG followed by a compressed alpha plane, since JPEG itself has no
 * alpha channel. The color part is delegated to the registered JPEG encoder, which writes into
 * memory so that its bytes and their length are known before the real output opens. The alpha
 * bytes are pulled from the pixels, deflated and appended, and the JPEG length closes the block.
 * Textures in other formats go straight to the JPEG encoder with the caller's callbacks.
 */
#include "jpga/JPGAEncoder.h"

#include "Icons.h"
#include "common/OutputCallbacksCast.h"
#include "common/TextureOutputHandle.h"
#include "common/raster/TextureEncoderOptions.h"
#include "textures/TextureEncoderTables.h"
#include "textures/TextureEncoders.h"

#include "gnr/MemoryOutputCallbacks.h"
#include "gnrx/EncoderInfoBuilder.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/GNRUtils.h"
#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"

#include <zlib.h>

#include <cstring>
#include <string>

namespace jpga {

namespace {

// Turns a missing extension manager into a status exception, so callers can use the reference
// without a check.
gnrx::ExtensionManager& manager() {
    gnrx::ExtensionManager* m = gnrx::ExtensionManager::instance();
    if (m == nullptr)
        throw gnrx::StatusException(gnr::STATUS_NOT_INITIALIZED);
    return *m;
}

// The JPEG encoder is found by ID at run time, so it must be registered. The callbacks passed here
// decide whether its output goes to the caller or to memory.
std::shared_ptr<gnrx::Encoder> createJPGEncoder(const gnr::AttributeMap* options, gnr::Callbacks* callbacks) {
    std::shared_ptr<gnrx::Encoder> encoder = manager().createEncoder(textures::JPG_ENCODER_ID, options, callbacks);
    if (!encoder)
        throw gnrx::StatusException(gnr::STATUS_ENCODER_NOT_FOUND,
                                    "Could not create dependent Encoder com.velk.gnr.codecs.JPGEncoder");
    return encoder;
}

// Turns a failed write into an exception, which stops the encode before further parts follow an
// incomplete one.
void writeChecked(gnr::SimpleOutputCallbacks& out, std::uint64_t handle, const std::uint8_t* bytes, std::size_t size) {
    const gnr::Status status = out.write(handle, bytes, size);
    if (status != gnr::STATUS_OK)
        throw gnrx::StatusException(status);
}

} // namespace

// Example for a 4 x 3 texture with 4 bytes per pixel and flipRows: target row 0 reads source row
// 2, whose first alpha byte is at 2 * 4 * 4 + 3 = 35, and the next ones follow at 39, 43 and 47.
std::vector<std::uint8_t> alphaPlane(const gnrx::Texture& texture, bool flipRows) {
    const std::size_t width = texture.getWidth();
    const std::size_t height = texture.getHeight();
    const std::size_t b = gnrx::Texture::getBytesPerPixel(texture.getFormat());
    std::vector<std::uint8_t> plane(width * height);
    // A texture without pixels gives an empty plane rather than an error, so this comes before the
    // buffer checks.
    if (plane.empty())
        return plane;
    const std::uint8_t* pixels = texture.getBuffer();
    // With fewer than 4 bytes per pixel, offset 3 would land in a neighbouring pixel; a short
    // buffer would be read past its end.
    if (pixels == nullptr || b < 4 || texture.getBufferSize() < plane.size() * b)
        throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE, "texture without its pixels");
    for (std::size_t r = 0; r < height; ++r) {
        const std::uint8_t* row = pixels + (flipRows ? height - 1 - r : r) * width * b + 3;
        std::uint8_t* target = plane.data() + r * width;
        for (std::size_t x = 0; x < width; ++x)
            target[x] = row[x * b];
    }
    return plane;
}

std::vector<std::uint8_t> deflatePlane(std::span<const std::uint8_t> plane) {
    // compressBound gives the worst-case packed size, so the buffer is large enough even for alpha
    // that does not compress. compress2 takes size as the capacity and replaces it with the bytes
    // written, which the resize below relies on.
    uLongf size = compressBound(static_cast<uLong>(plane.size()));
    std::vector<std::uint8_t> packed(size);
    const int result = compress2(packed.data(), &size, plane.data(), static_cast<uLong>(plane.size()), 9);
    if (result != Z_OK)
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED, "zlib compress2 failed: " + std::to_string(result));
    packed.resize(size);
    return packed;
}

common::EncoderInfoPtr createEncoderInfo() {
    gnrx::EncoderInfoBuilder info;
    info.setType(gnr::CT_TEXTURE);
    info.setID(ENCODER_ID);
    info.setName(L"JPEG with Alpha Encoder");
    info.setDescription(L"Encodes images and textures into the internal JPEG with zlib compressed alpha format.");
    info.setExtensions(gnrx::FileExtensions(std::vector<std::wstring>{L".jpga"}));
    info.setIcon(codecs::ICON_JPEG);
    // The JPG encoder's table ("textureName" "texture.jpg", quality, JFIF, existing files).
    common::setOptionTable(info, ENCODER_ID, textures::JPGOptions::rows(),
                           std::make_shared<JPGAEncoderOptionsValidator>());
    return common::createInfo(info);
}

gnrx::ExtensionFactory* makeEncoderFactory() {
    return JPGAEncoderFactory::make<&createEncoderInfo>();
}

} // namespace jpga

// Each texture is handled on its own, but an exception ends the whole list; blocks written for
// earlier textures stay.
void JPGAEncoder::encode(const std::vector<std::shared_ptr<gnrx::Content>>& contents) {
    const textures::JPGOptions options = textures::JPGOptions::read(getOptions());
    for (const std::shared_ptr<gnrx::Content>& content : contents) {
        if (!content)
            continue;
        const auto* texture = dynamic_cast<const gnrx::Texture*>(content.get());
        // A content that is not a texture at all also takes this path, and the JPEG encoder
        // decides what to do with it.
        if (texture == nullptr || texture->getFormat() != gnrx::Texture::RGBA8) {
            jpga::createJPGEncoder(getOptions(), getCallbacks())->encode({content});
            continue;
        }
        gnr::SimpleOutputCallbacks* out = common::toSimpleOutputCallbacks(getCallbacks());

        // Every part is made before the block opens: a failure leaves no partial block.
        const gnrx::GNRUtils::ObjectPtr<gnr::MemoryOutputCallbacks> memory(gnr::MemoryOutputCallbacks::create());
        // The JPEG encoder gets the same options as this one, but its block lands in memory
        // instead of the caller's output. memory lives to the end of the iteration, past the last
        // use of jpeg.
        jpga::createJPGEncoder(getOptions(), memory.get())->encode({content});
        std::size_t jpegSize = 0;
        // Block 0 is only requested when one exists; jpegSize is filled in by the same call.
        const std::uint8_t* jpeg = memory->getNumBlocks() > 0 ? memory->getBlock(0, &jpegSize) : nullptr;
        if (jpeg == nullptr)
            throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED, "JPEG encoder wrote no block");
        // Without this check the cast below would drop the high bits and the trailer would name
        // the wrong split point.
        if (jpegSize > UINT32_MAX)
            throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED, "JPEG part too large for its u32 length");
        const std::vector<std::uint8_t> alpha = jpga::deflatePlane(jpga::alphaPlane(*texture, options.textureFlipH));
        const auto length = static_cast<std::uint32_t>(jpegSize);
        // Shifts fix the byte order on any host: a length of 70000 (0x00011170) is stored as 70 11
        // 01 00 in hex.
        const std::uint8_t trailer[4] = {std::uint8_t(length), std::uint8_t(length >> 8), std::uint8_t(length >> 16),
                                         std::uint8_t(length >> 24)};

        // An output that did not open skips this texture without an error, and the loop goes on
        // with the next one.
        const common::TextureOutputHandle handle(out, jpga::ENCODER_ID, options.textureName, getOptions());
        if (!handle.isOpened())
            continue;
        // The order is the format: a reader takes the length from the last four bytes, the JPEG
        // from the start, and the alpha from what lies between.
        jpga::writeChecked(*out, handle.getHandle(), jpeg, jpegSize);
        jpga::writeChecked(*out, handle.getHandle(), alpha.data(), alpha.size());
        jpga::writeChecked(*out, handle.getHandle(), trailer, sizeof trailer);
    }
}

void JPGAEncoderOptionsValidator::validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                                           gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                                           std::shared_ptr<gnrx::OptionStates>& states) {
    // The base validation runs first, so the float set below is the later write for the quality
    // key.
    JPGEncoderOptionsValidator::validate(options, builder, states);
    const std::wstring& key = TextureEncoderOptions::getTextureQualityKey();
    // A missing map, an absent quality or one of another type leaves the base validation's result
    // in place.
    if (options && options->getType(key.c_str()) == gnr::Attributable::PT_FLOAT)
        builder->setFloat(key.c_str(), options->getFloat(key.c_str()));
}
