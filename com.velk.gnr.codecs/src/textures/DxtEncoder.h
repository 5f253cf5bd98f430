#pragma once

// The DXT texture encoder: each RGB8 or RGBA8 texture of a list as one DDS file (DXT3, full
// mipmap chain) under the option "textureName"; its options validator.

#include "gnrx/EncodeOptionsValidator.h"
#include "gnrx/Encoder.h"

#include <memory>
#include <string>
#include <vector>

class DxtEncoder : public gnrx::TextureEncoder {
public:
    DxtEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks);
    ~DxtEncoder() override;

    // gnrx::StatusException 27 for callbacks that are not output callbacks, before any texture;
    // then every texture in order (textures::toDxtBuffer, textures::writeTextureEntity), all
    // under the same name. The first failure ends the call; textures written before it stay.
    void encode(const std::vector<std::shared_ptr<gnrx::Content>>& contents) override;
};

// Completes "textureName" ("texture.ext" for an empty one) when the options hold it as a string.
class DxtEncoderOptionsValidator : public gnrx::EncodeOptionsValidator {
public:
    ~DxtEncoderOptionsValidator() override;
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>& states) override;
};

namespace textures {
inline const std::wstring DXT_ENCODER_ID = L"com.velk.gnr.codecs.DxtEncoder";
}
