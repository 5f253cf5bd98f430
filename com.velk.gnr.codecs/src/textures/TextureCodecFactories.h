#pragma once

// The DXT and LERC encoder factories and the makers of their registration rows (with the LERC
// decoder factory's).

#include "EncoderFactorySingleton.h"
#include "textures/DxtEncoder.h"
#include "textures/LercEncoder.h"

#include "common/EncoderInfos.h"

class DxtEncoderFactory : public EncoderFactorySingleton<DxtEncoderFactory, DxtEncoder, DxtEncoderOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
};

class LercEncoderFactory
    : public EncoderFactorySingleton<LercEncoderFactory, LercEncoder, LercEncoderOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
};

namespace textures {

common::EncoderInfoPtr createDxtEncoderInfo();
common::EncoderInfoPtr createLercEncoderInfo();

// Registration rows 18, 19 and 20: a new factory on every call.
gnrx::ExtensionFactory* makeDxtEncoderFactory();
gnrx::ExtensionFactory* makeLercEncoderFactory();
gnrx::ExtensionFactory* makeLercDecoderFactory();

} // namespace textures
