/*
 * Creates the glTF encoder's factory, with createGLTFEncoderInfo bound as template argument.
 */
#include "gltf/GLTFEncoderFactory.h"

#include "gltf/GLTFEncoderInfo.h"

namespace gltf {

gnrx::ExtensionFactory* makeEncoderFactory() {
    return GLTFEncoderFactory::make<&common::createGLTFEncoderInfo>();
}

} // namespace gltf
