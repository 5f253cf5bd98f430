#pragma once

// The description of the glTF encoder: geometry, ".glb" then ".gltf", icon G, its option table and
// validator. Each call builds a new info; its name is the one callers knew before the folder.

#include "common/EncoderInfos.h"

namespace common {
EncoderInfoPtr createGLTFEncoderInfo();
} // namespace common
