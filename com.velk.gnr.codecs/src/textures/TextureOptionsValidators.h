#pragma once

// The options validators of the JPG, PNG, TIFF and RAW texture encoders: each runs the common
// texture step (TextureEncoderOptions::updateOptions) with its encoder's default texture name;
// JPG passes "textureQuality" on, PNG "textureCompression". Values are clamped where they are
// used, not here.

#include "gnrx/EncodeOptionsValidator.h"

#include <string>
#include <vector>

class TextureOptionsValidator : public gnrx::EncodeOptionsValidator {
public:
    explicit TextureOptionsValidator(std::vector<std::wstring> extensions) : mExtensions(std::move(extensions)) {}
    ~TextureOptionsValidator() override;

    const std::vector<std::wstring>& getExtensions() const { return mExtensions; }

private:
    std::vector<std::wstring> mExtensions;
};

// validate lives with the JPG options (JPGOptions.cpp); the JPEG-with-alpha encoder's validator
// shares it.
class JPGEncoderOptionsValidator : public TextureOptionsValidator {
public:
    JPGEncoderOptionsValidator();
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>& states) override;
};

class PNGEncoderOptionsValidator : public TextureOptionsValidator {
public:
    PNGEncoderOptionsValidator();
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>& states) override;
};

class TIFFEncoderOptionsValidator : public TextureOptionsValidator {
public:
    TIFFEncoderOptionsValidator();
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>& states) override;
};

class RAWEncoderOptionsValidator : public TextureOptionsValidator {
public:
    RAWEncoderOptionsValidator();
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>& states) override;
};
