/*
 * Encodes every texture of a list as a LERC blob and writes each blob to the output. The options
 * are read once per call into a plain struct, which picks the converter and supplies the name and
 * skip setting for each write. The validator reads the version through the same LercOptions::read
 * as the encoder.
 */
#include "textures/LercEncoder.h"

#include "textures/TextureCodecOptions.h"
#include "textures/TextureEntityWriter.h"

#include "common/OutputCallbacksCast.h"

#include "gnrx/GNRUtils.h"
#include "gnrx/Texture.h"

#include <cmath>
#include <stdexcept>

LercEncoder::LercEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks)
    : gnrx::TextureEncoder(id, options, callbacks) {}

LercEncoder::~LercEncoder() = default;

LercEncoderOptions LercEncoder::readOptions(const gnr::AttributeMap* options, gnr::Callbacks* callbacks) {
    LercEncoderOptions result;
    result.callbacks = common::toSimpleOutputCallbacks(callbacks);
    const textures::LercOptions read = textures::LercOptions::read(options);
    result.outputName = read.textureName;
    // An error bound below 0 means nothing: such a value (or NaN) encodes losslessly.
    result.maxError = read.textureMaxError >= 0.0 ? read.textureMaxError : 0.0;
    // Only LERC_V2 selects Lerc2; any other version value falls back to LERC1.
    result.lerc2 = read.lercVersion == textures::LERC_V2;
    result.flip = read.textureFlipH;
    // Only the value 1 skips; every other value of existingFiles leaves this false.
    result.skipExisting = read.existingFiles == 1;
    return result;
}

void LercEncoder::encode(const std::vector<std::shared_ptr<gnrx::Content>>& contents) {
    const LercEncoderOptions options = readOptions(getOptions(), getCallbacks());
    for (const std::shared_ptr<gnrx::Content>& content : contents) {
        const auto* texture = dynamic_cast<const gnrx::Texture*>(content.get());
        // A null content gives a null cast too, so it throws just like a content of another type.
        // With a texture followed by such a content, the first blob is already written when the
        // exception leaves.
        if (texture == nullptr)
            throw std::invalid_argument("No way to convert texture to lerc format");
        std::unique_ptr<Converter> converter;
        if (options.lerc2)
            converter = std::make_unique<V2::Lerc2Converter>();
        else
            converter = std::make_unique<V1::Lerc1Converter>();
        const ByteBuffer blob = converter->convert(*texture, options);
        textures::writeTextureEntity(*options.callbacks, getID(), options.outputName, options.skipExisting, blob.data(),
                                     blob.size());
    }
}

LercEncoderOptionsValidator::~LercEncoderOptionsValidator() = default;

void LercEncoderOptionsValidator::validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                                           gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                                           std::shared_ptr<gnrx::OptionStates>& /*states*/) {
    textures::completeTextureName(options.get(), *builder);
    // The version is read from the incoming options as a number and stored in the builder by its
    // enumerant name.
    const int version = textures::LercOptions::read(options.get()).lercVersion;
    builder->setString(textures::getLercVersionKey().c_str(), textures::getLercVersionEnum().getCValueById(version));
}
