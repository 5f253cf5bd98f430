#include "usdz/USDResolveMapProvider.h"

#include "library/USDConstants.h"

#include "gnrx/URI.h"
#include "util/base/LowerCaseASCII.h"

gnr::ResolveMap* USDResolveMapProvider::createResolveMap(gnrx::URIPtr /*uri*/) const {
    return nullptr;
}

namespace usd {

gnrx::ExtensionFactory* makeResolveMapProviderFactory() {
    return new USDResolveMapProviderFactory;
}

} // namespace usd

bool USDResolveMapProviderFactory::canHandleURI(gnrx::URIPtr uri) const {
    return uri && util::toLowerASCII(uri->getExtension()).starts_with(usd::EXT_USD);
}
