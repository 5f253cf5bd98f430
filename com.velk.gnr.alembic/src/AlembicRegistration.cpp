#include "AlembicRegistration.h"

#include "gnrx/LogFormatter.h"

#include <exception>
#include <memory>

namespace alembic {

void registerFactory(gnrx::ExtensionManager& manager, FactoryMaker make) {
    try {
        std::unique_ptr<gnrx::ExtensionFactory> factory(make());
        manager.addFactory(factory.get());
        factory.release(); // the manager owns it now
    } catch (const std::exception& e) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "caught exception during codecs registration: ", e);
    } catch (...) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "%1%") % "caught unknown exception during codecs registration";
    }
}

} // namespace alembic
