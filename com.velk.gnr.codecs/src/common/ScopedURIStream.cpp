#include "common/ScopedURIStream.h"

#include "gnrx/ExtensionManager.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"

#include "util/base/StringConversion.h"

#include <stdexcept>

namespace common {

ScopedURIStream::ScopedURIStream(const gnrx::URIPtr& uri) {
    gnrx::ExtensionManager* manager = gnrx::ExtensionManager::instance();
    if (manager == nullptr)
        throw gnrx::StatusException(gnr::STATUS_NOT_INITIALIZED);
    try {
        mAdaptor = manager->createStreamAdaptor(uri);
    } catch (const std::invalid_argument& e) { // the manager's answer that no adaptor handles the URI
        throw gnrx::StatusException(gnr::STATUS_STREAMADAPTOR_NOT_FOUND, e.what());
    }
    if (mAdaptor)
        mStream = mAdaptor->createStream(uri);
    if (mStream != nullptr && mStream->rdstate() == std::ios_base::goodbit)
        return;

    gnrx::LogFormatter(gnr::LOG_ERROR, "Could not open stream for %1%") %
        (uri ? util::toOSNarrow(uri->getText()) : std::string());
    if (mStream != nullptr)
        mAdaptor->destroyStream(mStream);
    mStream = nullptr;
    mAdaptor.reset();
    throw gnrx::StatusException(gnr::STATUS_COULD_NOT_OPEN_FILE);
}

ScopedURIStream::~ScopedURIStream() {
    if (mStream != nullptr)
        mAdaptor->destroyStream(mStream);
}

} // namespace common
