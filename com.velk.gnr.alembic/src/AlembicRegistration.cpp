/*
 * Making the factory and adding it share one guarded call named "codecs".
 */
#include "AlembicRegistration.h"

#include "common/Registration.h"

namespace alembic {

void registerFactory(gnrx::ExtensionManager& manager, FactoryMaker make) {
    common::registerGuarded("codecs", [&] { common::addNewFactory(manager, make); });
}

} // namespace alembic
