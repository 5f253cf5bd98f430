#include "common/Registration.h"

#include "gnr/LogLevel.h"
#include "gnrx/LogFormatter.h"

#include <exception>
#include <memory>
#include <string>

namespace common {

void registerGuarded(const char* what, const std::function<void()>& registration) {
    try {
        registration();
    } catch (const std::exception& e) {
        gnrx::LogFormatter(gnr::LOG_ERROR, std::string("caught exception during ") + what + " registration: ", e);
    } catch (...) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "%1%") %
            (std::string("caught unknown exception during ") + what + " registration");
    }
}

void addNewFactory(gnrx::ExtensionManager& manager, gnrx::ExtensionFactory* (*make)()) {
    std::unique_ptr<gnrx::ExtensionFactory> factory(make());
    manager.addFactory(factory.get());
    factory.release(); // the manager owns it now
}

} // namespace common
