#pragma once

// The glTF encoder's factory and the maker of its registration row.

#include "EncoderFactorySingleton.h"
#include "gltf/GLTFEncoder.h"
#include "gltf/GLTFOptionsValidator.h"

class GLTFEncoderFactory
    : public EncoderFactorySingleton<GLTFEncoderFactory, GLTFEncoder, GLTFEncoderOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
};

namespace gltf {

// A new glTF encoder factory around a new info (registration row 13).
gnrx::ExtensionFactory* makeEncoderFactory();

} // namespace gltf
