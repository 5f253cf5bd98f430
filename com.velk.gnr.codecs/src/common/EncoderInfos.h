#pragma once

// The descriptions of the library's OBJ, MTL, shape-buffer and SRL material encoders: identity,
// default options, validator and annotations. Each call builds a new info.

#include "gnr/EncoderInfo.h"
#include "gnrx/GNRUtils.h"

#include <memory>
#include <string>

namespace common {

inline const std::wstring OBJ_ENCODER_ID = L"com.velk.gnr.codecs.OBJEncoder";
inline const std::wstring MTL_ENCODER_ID = L"com.velk.gnr.codecs.MTLEncoder";
inline const std::wstring SHAPEBUFFER_ENCODER_ID = L"com.velk.gnr.codecs.ShapeBufferEncoder";
inline const std::wstring SRLMAT_ENCODER_ID = L"com.velk.gnr.codecs.SRLMatEncoder";

using EncoderInfoPtr = std::unique_ptr<const gnr::EncoderInfo, gnrx::GNRUtils::ObjectDestroyer>;

EncoderInfoPtr createOBJEncoderInfo();
EncoderInfoPtr createMTLEncoderInfo();
EncoderInfoPtr createShapeBufferEncoderInfo();
EncoderInfoPtr createSRLMatEncoderInfo();

} // namespace common
