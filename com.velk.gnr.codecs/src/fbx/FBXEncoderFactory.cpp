/*
 * Creates the encoder's factory, passing the info maker as a template argument.
 */
#include "fbx/FBXEncoderFactory.h"

#include "fbx/FBXEncoderInfo.h"

namespace fbx {

gnrx::ExtensionFactory* makeEncoderFactory() {
    return FBXEncoderFactory::make<&common::createFBXEncoderInfo>();
}

} // namespace fbx
