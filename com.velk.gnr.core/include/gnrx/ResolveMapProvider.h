#pragma once

#include "gnr/ContentType.h"
#include "gnr/Export.h"
#include "gnrx/Extension.h"
#include "gnrx/ExtensionFactory.h"
#include "gnrx/URI.h"

namespace gnr {
class ResolveMap;
}

namespace gnrx {

// Builds the resolve map of an archive.
class GNR_API ResolveMapProvider : public Extension {
public:
    ~ResolveMapProvider() override;
    Extension::ExtensionType getExtensionType() const override; // ET_RESOLVEMAP_PROVIDER
    gnr::ContentType getContentType() const override;           // CT_UNDEFINED

    // A new map that the caller releases with destroy(), or null.
    virtual gnr::ResolveMap* createResolveMap(URIPtr uri) const = 0;

protected:
    ResolveMapProvider();
};

class GNR_API ResolveMapProviderFactory : public ExtensionFactory {
public:
    ~ResolveMapProviderFactory() override;
    gnr::ContentType getContentType() const override;           // CT_UNDEFINED
    Extension::ExtensionType getExtensionType() const override; // ET_RESOLVEMAP_PROVIDER

protected:
    ResolveMapProviderFactory();
};

} // namespace gnrx
