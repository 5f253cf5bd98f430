/*
 * Reads the JPG texture name from the options and fills an encoder info with the JPG option table,
 * whose validator is also defined here. The validator takes the shared texture options first and
 * then copies the quality over by itself.
 */
#include "textures/JPGOptions.h"

#include "common/EncoderInfos.h"
#include "common/raster/TextureEncoderOptions.h"
#include "textures/TextureEncoderTables.h"
#include "textures/TextureOptionsValidators.h"

std::wstring TextureEncoderOptions::getJPGTextureName(const gnr::AttributeMap* options) {
    return textures::JPGOptions::read(options).textureName;
}

void textures::setJPGOptions(gnrx::EncoderInfoBuilder& info, const std::wstring& encoderId) {
    common::setOptionTable(info, encoderId, JPGOptions::rows(), std::make_shared<JPGEncoderOptionsValidator>());
}

JPGEncoderOptionsValidator::JPGEncoderOptionsValidator() : TextureOptionsValidator({L".jpg", L".jpeg"}) {}

void JPGEncoderOptionsValidator::validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                                          gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                                          std::shared_ptr<gnrx::OptionStates>& /*states*/) {
    // Null options go on to the shared update as a null pointer.
    TextureEncoderOptions::updateOptions(options.get(), *builder, TextureEncoderOptions::getJPGDefaultTextureName());
    const std::wstring& key = TextureEncoderOptions::getTextureQualityKey();
    // The quality is copied only when it is stored as a float. Null options or a quality of
    // another type leave the builder's value untouched.
    if (options && options->getType(key.c_str()) == gnr::Attributable::PT_FLOAT)
        builder->setFloat(key.c_str(), options->getFloat(key.c_str()));
}
