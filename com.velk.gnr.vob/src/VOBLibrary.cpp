// The entry points of the VOB extension library.
#include "VOBEncoderFactory.h"

#include "gnrx/ExtensionLibraryExports.h"

void registerExtensionFactories(gnrx::ExtensionManager* manager) {
    // A new factory at every registration: each manager deletes its factories at shut-down.
    if (manager != nullptr)
        vob::registerFactory(*manager, &VOBEncoderFactory::createInstance);
}

void unregisterExtensionFactories(gnrx::ExtensionManager* /*manager*/) {
    // The manager owns and deletes the factory.
}

int getVersionMajor() {
    return vob::VERSION_MAJOR;
}

int getVersionMinor() {
    return vob::VERSION_MINOR;
}
