#pragma once

#include "gnrx/ExtensionFactory.h"
#include "gnrx/ExtensionManager.h"

#include <array>
#include <string_view>

namespace runtime {

// One built-in extension: its id, and the maker that returns a new factory object on every start
// (never a process-wide instance: a manager deletes what it was given, and a start that is tried
// again after a failure must not hand a new manager an object the old one deleted). A slot whose
// factory is not part of the runtime yet has no maker.
struct BuiltinFactorySlot {
    std::wstring_view id;
    gnrx::ExtensionFactory* (*make)();
};

// The nine built-in extensions in the order in which start-up registers them.
const std::array<BuiltinFactorySlot, 9>& builtinFactorySlots();

// Registers a new factory of every filled slot with the manager, in slot order.
void registerBuiltinFactories(gnrx::ExtensionManager& manager);

} // namespace runtime
