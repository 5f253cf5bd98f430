#pragma once

// The scene layer package encoder's identity and info.

#include "common/EncoderInfos.h"

#include <string>

namespace i3s {
inline const std::wstring ENCODER_ID = L"com.velk.gnr.codecs.I3SEncoder";
} // namespace i3s

namespace common {
// Geometry, ".slpk", icon B, the option table of scenelayer/I3SOptions.def with its validator; no
// initial-shape attributes.
EncoderInfoPtr createI3SEncoderInfo();
} // namespace common
