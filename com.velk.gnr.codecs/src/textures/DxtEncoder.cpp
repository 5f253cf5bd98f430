/*
 * Turns a list of textures into DXT3 DDS files, one at a time: each is compressed into a memory
 * buffer that goes to the entity writer before the next texture is touched. Options and output
 * callbacks are resolved once, ahead of the loop.
 */
#include "textures/DxtEncoder.h"

#include "textures/DxtCompression.h"
#include "textures/TextureCodecOptions.h"
#include "textures/TextureEntityWriter.h"

#include "common/OutputCallbacksCast.h"

#include "gnrx/Texture.h"

#include <stdexcept>

DxtEncoder::DxtEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks)
    : gnrx::TextureEncoder(id, options, callbacks) {}

DxtEncoder::~DxtEncoder() = default;

void DxtEncoder::encode(const std::vector<std::shared_ptr<gnrx::Content>>& contents) {
    gnr::SimpleOutputCallbacks* callbacks = common::toSimpleOutputCallbacks(getCallbacks());
    const textures::DxtOptions options = textures::DxtOptions::read(getOptions());
    const bool skipExisting = options.existingFiles == 1;
    for (const std::shared_ptr<gnrx::Content>& content : contents) {
        // The cast gives null for an empty pointer as well as for content that is not a texture,
        // so both end in the exception below.
        const auto* texture = dynamic_cast<const gnrx::Texture*>(content.get());
        if (texture == nullptr)
            throw std::invalid_argument("No way to convert texture to dxt format");
        // The buffer lives for one iteration, so compressed images do not pile up in memory over a
        // long list.
        const ByteBuffer image = textures::toDxtBuffer(*texture, options.textureFlipH);
        textures::writeTextureEntity(*callbacks, getID(), options.textureName, skipExisting, image.data(),
                                     image.size());
    }
}

DxtEncoderOptionsValidator::~DxtEncoderOptionsValidator() = default;

void DxtEncoderOptionsValidator::validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                                          gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                                          std::shared_ptr<gnrx::OptionStates>& /*states*/) {
    textures::completeTextureName(options.get(), *builder);
}
