#pragma once

// The USD encoder's factory around the encoder info, and the info it is built on.

#include "EncoderFactorySingleton.h"
#include "common/EncoderInfos.h"
#include "encoder/USDEncoder.h"
#include "encoder/USDOptionsValidator.h"

class USDEncoderFactory : public EncoderFactorySingleton<USDEncoderFactory, USDEncoder, USDOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
};

namespace usd {

// A new info on every call: geometry, the encoder extensions, the icon, the option table with a
// new shared validator; no initial-shape attributes.
common::EncoderInfoPtr createEncoderInfo();

// A new encoder factory around a new info.
gnrx::ExtensionFactory* makeEncoderFactory();

} // namespace usd
