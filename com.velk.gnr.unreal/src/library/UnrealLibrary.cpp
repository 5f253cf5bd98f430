// The entry points of the Datasmith encoder library.
#include "unreal/UnrealEncoderFactory.h"

#include "gnrx/ExtensionLibraryExports.h"

#include <exception>
#include <iostream>
#include <memory>

void registerExtensionFactories(gnrx::ExtensionManager* manager) {
    try {
        std::unique_ptr<UnrealEncoderFactory> factory(unreal::makeUnrealEncoderFactory());
        if (manager != nullptr) {
            manager->addFactory(factory.get());
            factory.release(); // the manager owns it now
        }
    } catch (const std::exception& e) {
        std::cerr << "registerExtensionFactories"
                  << " caught exception: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "registerExtensionFactories"
                  << " caught unknown exception: " << std::endl;
    }
}

void unregisterExtensionFactories(gnrx::ExtensionManager* /*manager*/) {
    // The manager owns and destroys the factory.
}

int getVersionMajor() {
    return 2;
}

int getVersionMinor() {
    return 7;
}
