#pragma once

// The JPEG-with-alpha texture encoder (".jpga"): an RGBA8 texture becomes one block holding the
// JPEG encoder's image, the zlib-compressed alpha plane (level 9, width x height bytes) and the
// JPEG length as a little-endian u32; any other texture is the JPEG encoder's plain output.

#include "EncoderFactorySingleton.h"
#include "common/EncoderInfos.h"
#include "textures/TextureOptionsValidators.h"

#include "gnrx/Encoder.h"
#include "gnrx/ExtensionFactory.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace gnrx {
class Texture;
}

namespace jpga {

inline const std::wstring ENCODER_ID = L"com.velk.gnr.codecs.JPGAEncoder";

// The alpha plane of an RGBA8 texture: byte 3 of every pixel, rows in the texture's order or
// last row first with flipRows.
std::vector<std::uint8_t> alphaPlane(const gnrx::Texture& texture, bool flipRows);
// compress2 of the bytes at level 9; gnrx::StatusException 43 "zlib compress2 failed: <code>".
std::vector<std::uint8_t> deflatePlane(std::span<const std::uint8_t> plane);

common::EncoderInfoPtr createEncoderInfo();
// Registration row 25: a new factory on every call.
gnrx::ExtensionFactory* makeEncoderFactory();

} // namespace jpga

class JPGAEncoder : public gnrx::TextureEncoder {
public:
    using gnrx::TextureEncoder::TextureEncoder;
    // One block per texture, in list order; null elements are skipped.
    void encode(const std::vector<std::shared_ptr<gnrx::Content>>& contents) override;
};

// The JPG validation, then a float "textureQuality" copied unchanged.
class JPGAEncoderOptionsValidator : public JPGEncoderOptionsValidator {
public:
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>& options,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>& builder,
                  std::shared_ptr<gnrx::OptionStates>& states) override;
};

class JPGAEncoderFactory
    : public EncoderFactorySingleton<JPGAEncoderFactory, JPGAEncoder, JPGAEncoderOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
};
