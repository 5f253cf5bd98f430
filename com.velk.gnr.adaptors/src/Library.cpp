// The entry points of the adaptors extension library.
#include "AdaptorConstants.h"
#include "Factories.h"

#include "gnrx/ExtensionLibraryExports.h"

void registerExtensionFactories(gnrx::ExtensionManager* manager) {
    manager->addFactory(new FileSystemAdaptorFactory);
    manager->addFactory(new SevenZipStreamAdaptorFactory);
    manager->addFactory(new SevenZipResolveMapProviderFactory);
    manager->addFactory(new ZipFileStreamAdaptorFactory);
    manager->addFactory(new ZipFileResolveMapProviderFactory);
}

void unregisterExtensionFactories(gnrx::ExtensionManager* /*manager*/) {
    // The manager owns and deletes the factories.
}

int getVersionMajor() {
    return adaptors::VERSION_MAJOR;
}

int getVersionMinor() {
    return adaptors::VERSION_MINOR;
}
