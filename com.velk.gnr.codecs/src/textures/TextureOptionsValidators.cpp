/*
 * Validates the options of the PNG, TIFF and RAW encoders by sending them through one shared
 * update step that fills the builder. The validators differ in the file extensions they give the
 * base class and in the default texture name they pass. PNG also copies one integer option of its
 * own, and the option states stay untouched by all three.
 */
#include "textures/TextureOptionsValidators.h"

#include "common/raster/TextureEncoderOptions.h"

TextureOptionsValidator::~TextureOptionsValidator() = default;

PNGEncoderOptionsValidator::PNGEncoderOptionsValidator() : TextureOptionsValidator({L".png"}) {}

void PNGEncoderOptionsValidator::validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                                          gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                                          std::shared_ptr<gnrx::OptionStates>& /*states*/) {
    TextureEncoderOptions::updateOptions(options.get(), *builder, TextureEncoderOptions::getPNGDefaultTextureName());
    // Copied only when the caller gave the key as an integer. With null options or a value of
    // another type nothing is set here, so the builder keeps what it held after updateOptions.
    const std::wstring& key = TextureEncoderOptions::getTextureCompressionKey();
    if (options && options->getType(key.c_str()) == gnr::Attributable::PT_INT)
        builder->setInt(key.c_str(), options->getInt(key.c_str()));
}

// Two spellings of one format, so both extensions lead to the same validator.
TIFFEncoderOptionsValidator::TIFFEncoderOptionsValidator() : TextureOptionsValidator({L".tif", L".tiff"}) {}

void TIFFEncoderOptionsValidator::validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                                           gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                                           std::shared_ptr<gnrx::OptionStates>& /*states*/) {
    TextureEncoderOptions::updateOptions(options.get(), *builder, TextureEncoderOptions::getTIFFDefaultTextureName());
}

RAWEncoderOptionsValidator::RAWEncoderOptionsValidator() : TextureOptionsValidator({L".mem"}) {}

void RAWEncoderOptionsValidator::validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                                          gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                                          std::shared_ptr<gnrx::OptionStates>& /*states*/) {
    TextureEncoderOptions::updateOptions(options.get(), *builder, TextureEncoderOptions::getRAWDefaultTextureName());
}
