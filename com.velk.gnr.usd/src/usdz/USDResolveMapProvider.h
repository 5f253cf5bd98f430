#pragma once

// Lists the members of a USDZ package as a resolve map: each member but the package's layers under
// its name, as a composite URI of scheme "usd" over the package's URI.

#include "library/USDConstants.h"

#include "gnrplugin/DescribedFactory.h"
#include "gnrx/ResolveMapProvider.h"

#include <string>

class USDResolveMapProvider : public gnrx::ResolveMapProvider {
public:
    USDResolveMapProvider() = default;
    ~USDResolveMapProvider() override = default;

    // Null for an invalid URI or a package that does not open (logged "USDZ file is invalid: %1%")
    // or cannot be copied locally; an empty map for any extension but ".usdz" (in any case).
    // Members ending ".usd", ".usda" or ".usdc" are left out; names that would leave the
    // package's key space (absolute, "..", a backslash or NUL, no valid UTF-8) too, with the
    // error "USDZ member name refused: %1%".
    gnr::ResolveMap* createResolveMap(gnrx::URIPtr uri) const override;
};

namespace usd {

inline constexpr gnrplugin::FactoryDescriptor PROVIDER_FACTORY{PROVIDER_ID, PROVIDER_NAME, PROVIDER_DESCRIPTION};

gnrx::ExtensionFactory* makeResolveMapProviderFactory();

} // namespace usd

// Accepts a URI whose extension, lower-cased, begins with ".usd" (".usd", ".usdz", ".usdfoo", ...).
class USDResolveMapProviderFactory final
    : public gnrplugin::DescribedFactory<gnrx::ResolveMapProviderFactory, USDResolveMapProvider,
                                         usd::PROVIDER_FACTORY> {
public:
    bool canHandleURI(gnrx::URIPtr uri) const override;
};
