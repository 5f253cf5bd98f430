#pragma once

// The description of the FBX encoder: identity, default options, validator and annotations.
// Each call builds a new info.

#include "common/EncoderInfos.h"

namespace common {

// Geometry, ".fbx", icon E; defaults "errorFallback" true and the four application strings
// empty, then setFBXEncoderDefaults; annotations common::annotateErrorFallback, then
// annotateFBXEncoderOptions; no initial-shape attributes.
EncoderInfoPtr createFBXEncoderInfo();

} // namespace common
