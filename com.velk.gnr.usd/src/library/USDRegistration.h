#pragma once

// The library's four factories in their registration order, and the routine that hands new ones
// to an extension manager.

#include "gnrx/ExtensionFactory.h"
#include "gnrx/ExtensionManager.h"
#include "util/base/TestSeam.h"

#include <array>
#include <cstddef>

namespace usd {

// Makes a new factory on every call; the manager it is handed to owns it.
using FactoryMaker = gnrx::ExtensionFactory* (*)();

inline constexpr std::size_t FACTORY_COUNT = 4;

// Encoder, decoder, resolve-map provider, adaptor.
const std::array<FactoryMaker, FACTORY_COUNT>& factoryMakers();

// Adds the library's diagnostic delegate to the USD layer's diagnostic manager, then makes each
// factory in turn and hands it to manager.addFactory. An exception ends the
// registration at the failing factory and is logged as an error; the factories before it stay
// registered and nothing is thrown.
void registerFactories(gnrx::ExtensionManager& manager);

} // namespace usd

namespace testseams {
// Called before the factory of the index (in factoryMakers() order) is made.
GNR_TEST_SEAM void usdBeforeFactory(std::size_t index);
} // namespace testseams
