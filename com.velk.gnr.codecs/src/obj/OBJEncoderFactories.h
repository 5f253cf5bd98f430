#pragma once

// The OBJ and MTL encoder factories and the makers of their registration rows.

#include "EncoderFactorySingleton.h"
#include "obj/MTLEncoder.h"
#include "obj/OBJEncoder.h"
#include "obj/OBJOptionsValidators.h"

class OBJEncoderFactory : public EncoderFactorySingleton<OBJEncoderFactory, OBJEncoder, OBJOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
};

class MTLEncoderFactory : public EncoderFactorySingleton<MTLEncoderFactory, MTLEncoder, MTLOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
};

namespace obj {

// A new OBJ encoder factory around a new info (registration row 5).
gnrx::ExtensionFactory* makeEncoderFactory();
// A new MTL encoder factory around a new info (registration row 6).
gnrx::ExtensionFactory* makeMTLEncoderFactory();

} // namespace obj
