#pragma once

// The description of the SRL material encoder: identity, default options, validator and annotations.
// Each call builds a new info.

#include "common/EncoderInfos.h"

#include <string>

namespace srlmat {

inline const std::wstring ENCODER_ID = L"com.velk.gnr.codecs.SRLMatEncoder";

common::EncoderInfoPtr createEncoderInfo();

} // namespace srlmat

// The names the callers of the encoders before the codec folders know.
namespace common {
EncoderInfoPtr createSRLMatEncoderInfo();
extern const std::wstring& SRLMAT_ENCODER_ID;
} // namespace common
