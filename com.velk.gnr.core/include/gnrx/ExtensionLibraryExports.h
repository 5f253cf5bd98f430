#pragma once

// The four functions every extension library defines. The runtime looks them up by these
// unmangled names, accepts a library only when its version is the runtime's (2.7), calls
// registerExtensionFactories once after loading and unregisterExtensionFactories once before it
// deletes the factories and unloads the library.
//
// Factories handed to addFactory belong to the manager. Make a new factory object on each
// registration (or clear a singleton pointer in unregisterExtensionFactories): after a failed
// start-up the runtime may load the library again and must not see a deleted factory.

#include "gnrx/ExtensionManager.h"

#define GNR_EXTENSION_EXPORT extern "C" __attribute__((visibility("default")))

GNR_EXTENSION_EXPORT void registerExtensionFactories(gnrx::ExtensionManager* manager);
GNR_EXTENSION_EXPORT void unregisterExtensionFactories(gnrx::ExtensionManager* manager);
GNR_EXTENSION_EXPORT int getVersionMajor();
GNR_EXTENSION_EXPORT int getVersionMinor();
