// The entry points of the codecs extension library.
#include "CodecsRegistration.h"

#include "gnrx/ExtensionLibraryExports.h"

void registerExtensionFactories(gnrx::ExtensionManager* manager) {
    if (manager != nullptr)
        codecs::registerFactoryRows(*manager, codecs::factoryRows());
}

void unregisterExtensionFactories(gnrx::ExtensionManager* /*manager*/) {
    // The manager owns and deletes the factories; nothing else to release yet.
}

int getVersionMajor() {
    return codecs::VERSION_MAJOR;
}

int getVersionMinor() {
    return codecs::VERSION_MINOR;
}
