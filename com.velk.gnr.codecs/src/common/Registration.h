#pragma once

// What every extension library's registerExtensionFactories does around its factories.

#include "gnrx/ExtensionFactory.h"
#include "gnrx/ExtensionManager.h"

#include <functional>

namespace common {

// Runs the registration. An exception is logged at error level as "caught exception during
// <what> registration: <text>" (or "caught unknown exception during <what> registration") and
// swallowed; what was added before it stays added.
void registerGuarded(const char* what, const std::function<void()>& registration);

// Makes a new factory and hands it to the manager, which owns it from then on.
void addNewFactory(gnrx::ExtensionManager& manager, gnrx::ExtensionFactory* (*make)());

} // namespace common
