// The entry points of the codecs extension library.
#include "CodecsRegistration.h"

#include "textures/GDALRegistration.h"

#include "gnrx/ExtensionLibraryExports.h"

void registerExtensionFactories(gnrx::ExtensionManager* manager) {
    if (manager != nullptr)
        codecs::registerFactoryRows(*manager, codecs::factoryRows());
}

void unregisterExtensionFactories(gnrx::ExtensionManager* /*manager*/) {
    // The manager owns and deletes the factories; the last registration also takes GDAL's drivers.
    unregisterGDALTextureDecoders();
}

int getVersionMajor() {
    return codecs::VERSION_MAJOR;
}

int getVersionMinor() {
    return codecs::VERSION_MINOR;
}
