#include "usdz/USDAdaptor.h"

#include "library/USDConstants.h"

#include "gnrx/URI.h"

#include <istream>

std::istream* USDAdaptor::createStream(gnrx::URIPtr /*uri*/) const {
    return nullptr;
}

void USDAdaptor::destroyStream(std::istream* stream) const {
    delete stream;
}

namespace usd {

gnrx::ExtensionFactory* makeAdaptorFactory() {
    return new USDAdaptorFactory;
}

} // namespace usd

bool USDAdaptorFactory::canHandleURI(gnrx::URIPtr uri) const {
    return uri && uri->isComposite() && uri->getScheme() == usd::MEMBER_SCHEME;
}
