#pragma once

// The COLLADA encoder's info, factory and the maker of its registration row.

#include "EncoderFactorySingleton.h"
#include "collada/ColladaEncoder.h"
#include "common/EncoderInfos.h"

class ColladaEncoderFactory
    : public EncoderFactorySingleton<ColladaEncoderFactory, ColladaEncoder, ColladaEncoderOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
};

namespace collada {

// Id, name, description, ".dae", icon F, the option table and the validator.
common::EncoderInfoPtr createColladaEncoderInfo();
// A new COLLADA encoder factory around a new info (registration row 17).
gnrx::ExtensionFactory* makeEncoderFactory();

} // namespace collada
