#pragma once

// The FBX encoder's factory and the maker of its registration row.

#include "EncoderFactorySingleton.h"
#include "fbx/FBXEncoder.h"
#include "fbx/FBXOptionsValidator.h"

class FBXEncoderFactory : public EncoderFactorySingleton<FBXEncoderFactory, FBXEncoder, FBXEncoderOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
};

namespace fbx {

// A new FBX encoder factory around a new info (registration row 31).
gnrx::ExtensionFactory* makeEncoderFactory();

} // namespace fbx
