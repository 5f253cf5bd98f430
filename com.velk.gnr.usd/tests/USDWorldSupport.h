#pragma once

// The OBJ export tests' world (adaptors and codecs: PNG textures) with the USD factories, so that
// packages in a resolve map list their members; small PNG textures for USD layers.

#include "ObjExportSupport.h"
#include "library/USDRegistration.h"

#include "gnrtest/TestPng.h"
#include "gnrx/ExtensionManager.h"

#include <cstdint>
#include <string>
#include <vector>

namespace usdtest {

// False when the OBJ world does not run (objtest::World::get().whyNotRunning() says why).
inline bool ensureWorld() {
    if (!objtest::World::get().running())
        return false;
    static const bool registered = [] {
        usd::registerFactories(*gnrx::ExtensionManager::instance());
        return true;
    }();
    return registered;
}

// A 2 x 2 RGB PNG of one grey.
inline std::string greyPng(std::uint8_t shade) {
    return gnrtest::pngBytes(2, 2, 3, std::vector<std::uint8_t>(2 * 2 * 3, shade));
}

} // namespace usdtest
