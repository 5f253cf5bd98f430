#pragma once

// The VOB encoder's factory around its encoder info, the library's version and its registration.

#include "VOBEncoder.h"
#include "VOBOptionsValidator.h"

#include "EncoderFactorySingleton.h"
#include "common/EncoderInfos.h"

#include "gnrx/ExtensionFactory.h"
#include "gnrx/ExtensionManager.h"

class VOBEncoderFactory : public EncoderFactorySingleton<VOBEncoderFactory, VOBEncoder, VOBOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;

    // A new factory around a new info: geometry, the id, "E-On Software Vue", its description,
    // ".vob", the icon; "errorFallback" true, then the table's defaults; a new shared validator;
    // errorFallback's annotations, then the table's.
    static gnrx::ExtensionFactory* createInstance();
};

namespace vob {

inline constexpr int VERSION_MAJOR = 2;
inline constexpr int VERSION_MINOR = 7;

inline constexpr const wchar_t* ENCODER_NAME = L"E-On Software Vue";
inline constexpr const wchar_t* ENCODER_DESCRIPTION = L"Encodes geometry into the E-On Software Vue VOB format.";

// A 64 x 64 RGBA PNG as Base64 text.
extern const char* const ICON;

// The encoder info the factory is built around, owned by the caller.
common::EncoderInfoPtr createEncoderInfo();

using FactoryMaker = gnrx::ExtensionFactory* (*)();

// Makes a new factory with `make` and hands it to manager.addFactory, which owns it then. An
// exception is logged at error level and swallowed; nothing is registered then.
void registerFactory(gnrx::ExtensionManager& manager, FactoryMaker make);

} // namespace vob
