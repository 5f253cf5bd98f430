#pragma once

// The descriptions of the OBJ and MTL encoders: identity, default options, validator and
// annotations, from their option tables. Each call builds a new info.

#include "common/EncoderInfos.h"

#include <string>

namespace obj {

inline const std::wstring OBJ_ENCODER_ID = L"com.velk.gnr.codecs.OBJEncoder";
inline const std::wstring MTL_ENCODER_ID = L"com.velk.gnr.codecs.MTLEncoder";

common::EncoderInfoPtr createOBJEncoderInfo();
common::EncoderInfoPtr createMTLEncoderInfo();

} // namespace obj

// The names the callers of the encoders before the codec folders know.
namespace common {
EncoderInfoPtr createOBJEncoderInfo();
EncoderInfoPtr createMTLEncoderInfo();
extern const std::wstring& OBJ_ENCODER_ID;
extern const std::wstring& MTL_ENCODER_ID;
} // namespace common
