#pragma once

// The library's version and the routine that hands a new encoder factory to an extension manager.

#include "gnrx/ExtensionFactory.h"
#include "gnrx/ExtensionManager.h"

namespace alembic {

inline constexpr int VERSION_MAJOR = 2;
inline constexpr int VERSION_MINOR = 7;

// Makes a new factory on every call; the manager it is handed to owns it.
using FactoryMaker = gnrx::ExtensionFactory* (*)();

// Makes a factory with `make` and hands it to manager.addFactory. An exception is logged as an
// error and swallowed; nothing is registered then.
void registerFactory(gnrx::ExtensionManager& manager, FactoryMaker make);

} // namespace alembic
