#include "gltf/GLTFEncoderFactory.h"

#include "common/EncoderInfos.h"

namespace gltf {

gnrx::ExtensionFactory* makeEncoderFactory() {
    return GLTFEncoderFactory::make<&common::createGLTFEncoderInfo>();
}

} // namespace gltf
