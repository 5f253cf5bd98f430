/*
 * Keeps the factory makers in a constant table and walks it in order to register a new factory
 * from each with the manager.
 */
#include "library/USDRegistration.h"

#include "decoder/USDDecoder.h"
#include "encoder/USDEncoderFactory.h"
#include "library/USDDiagnosticDelegate.h"
#include "usdz/USDAdaptor.h"
#include "usdz/USDResolveMapProvider.h"

#include "common/Registration.h"

#include "gnrx/LogFormatter.h"

#include <exception>
#include <memory>

namespace usd {

namespace {

// The order here is the registration order and the index passed to the test hook.
constexpr std::array<FactoryMaker, FACTORY_COUNT> MAKERS{
    &makeEncoderFactory,
    &makeDecoderFactory,
    &makeResolveMapProviderFactory,
    &makeAdaptorFactory,
};

} // namespace

const std::array<FactoryMaker, FACTORY_COUNT>& factoryMakers() {
    return MAKERS;
}

void registerFactories(gnrx::ExtensionManager& manager) {
    // The guard encloses the whole loop, so a failing factory also skips those after it.
    common::registerGuarded("USD extension", [&] {
        // Added on every call; adding it again changes nothing.
        usdl::TfDiagnosticMgr::GetInstance().AddDelegate(&diagnosticDelegate());
        for (std::size_t i = 0; i < MAKERS.size(); ++i) {
            // The hook is optional, so its address is tested before the call.
            if (&testseams::usdBeforeFactory != nullptr)
                testseams::usdBeforeFactory(i);
            common::addNewFactory(manager, MAKERS[i]);
        }
    });
}

} // namespace usd
