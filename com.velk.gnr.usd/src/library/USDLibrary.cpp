// The entry points of the USD extension library.
#include "library/USDConstants.h"
#include "library/USDRegistration.h"

#include "gnrx/ExtensionLibraryExports.h"

void registerExtensionFactories(gnrx::ExtensionManager* manager) {
    if (manager != nullptr)
        usd::registerFactories(*manager);
}

void unregisterExtensionFactories(gnrx::ExtensionManager* /*manager*/) {
    // The manager owns and deletes the factories.
}

int getVersionMajor() {
    return usd::VERSION_MAJOR;
}

int getVersionMinor() {
    return usd::VERSION_MINOR;
}
