#pragma once

// What the codecs' info builders share: the owner of a built info, and the steps that make an
// info's default options, validator and annotations from the codec's option table. Each codec's
// builder lives in its folder (<format>/<Format>EncoderInfo.cpp).

#include "common/OptionTable.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/EncoderInfo.h"
#include "gnrx/EncodeOptionsValidator.h"
#include "gnrx/EncoderInfoBuilder.h"
#include "gnrx/GNRUtils.h"

#include <memory>
#include <span>
#include <string>

namespace common {

using EncoderInfoPtr = std::unique_ptr<const gnr::EncoderInfo, gnrx::GNRUtils::ObjectDestroyer>;
using OptionsBuilderPtr = gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>;

OptionsBuilderPtr newOptionsBuilder();

// The table's defaults as the info's default options, then the validator (none when null),
// then the table's annotations.
void setOptionTable(gnrx::EncoderInfoBuilder& info, std::span<const OptionRow> rows,
                    std::shared_ptr<gnrx::EncodeOptionsValidator> validator);

// The info of the builder, owned.
EncoderInfoPtr createInfo(gnrx::EncoderInfoBuilder& info);

// The builders and ids of the encoders that came before each codec had its folder, under the
// names their callers know; each is defined in its codec's folder. Later codecs declare theirs
// in their folder only.
EncoderInfoPtr createOBJEncoderInfo();
EncoderInfoPtr createMTLEncoderInfo();
EncoderInfoPtr createShapeBufferEncoderInfo();
EncoderInfoPtr createSRLMatEncoderInfo();
// The glTF encoder's: geometry, ".glb" then ".gltf", icon G, its option table and validator.
EncoderInfoPtr createGLTFEncoderInfo();
extern const std::wstring& OBJ_ENCODER_ID;
extern const std::wstring& MTL_ENCODER_ID;
extern const std::wstring& SHAPEBUFFER_ENCODER_ID;
extern const std::wstring& SRLMAT_ENCODER_ID;

} // namespace common
