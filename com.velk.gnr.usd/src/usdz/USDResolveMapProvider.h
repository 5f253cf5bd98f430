#pragma once

// Lists the members of a USDZ package as a resolve map. Until the package reader exists it lists
// nothing.

#include "gnrplugin/DescribedFactory.h"
#include "gnrx/ResolveMapProvider.h"

#include <string>

class USDResolveMapProvider : public gnrx::ResolveMapProvider {
public:
    USDResolveMapProvider() = default;
    ~USDResolveMapProvider() override = default;

    // Null: no map yet.
    gnr::ResolveMap* createResolveMap(gnrx::URIPtr uri) const override;
};

namespace usd {

inline const std::wstring PROVIDER_ID = L"com.velk.gnr.codecs.USDResolveMapProvider";
inline const std::wstring PROVIDER_NAME = L"USDResolveMapProvider";
inline const std::wstring PROVIDER_DESCRIPTION = L"Resolves URIs for embedded files in USD/USDZ archives.";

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
