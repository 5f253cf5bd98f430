// The entry points of the Alembic extension library.
#include "AlembicEncoderFactory.h"
#include "AlembicRegistration.h"

#include "gnrx/ExtensionLibraryExports.h"

void registerExtensionFactories(gnrx::ExtensionManager* manager) {
    // A new factory at every registration: the manager deletes it at shut-down.
    if (manager != nullptr)
        alembic::registerFactory(*manager, &alembic::makeEncoderFactory);
}

void unregisterExtensionFactories(gnrx::ExtensionManager* /*manager*/) {
    // The manager owns and deletes the factory.
}

int getVersionMajor() {
    return alembic::VERSION_MAJOR;
}

int getVersionMinor() {
    return alembic::VERSION_MINOR;
}
