#pragma once

// The description of the shape-buffer encoder: identity, default options, validator and annotations.
// Each call builds a new info.

#include "common/EncoderInfos.h"

#include <string>

namespace shapebuffer {

inline const std::wstring ENCODER_ID = L"com.velk.gnr.codecs.ShapeBufferEncoder";

common::EncoderInfoPtr createEncoderInfo();

} // namespace shapebuffer

// The names the callers of the encoders before the codec folders know.
namespace common {
EncoderInfoPtr createShapeBufferEncoderInfo();
extern const std::wstring& SHAPEBUFFER_ENCODER_ID;
} // namespace common
