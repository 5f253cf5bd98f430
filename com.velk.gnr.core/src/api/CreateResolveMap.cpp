/*
 * Turns a package URI into a resolve map by parsing the text, rejecting what is not a valid URI,
 * and passing the rest to the provider lookup of ResolveMapImpl. Outcomes are reported through the
 * optional status, and exceptions are converted there instead of reaching the caller.
 */
#include "resolve/ResolveMapImpl.h"
#include "runtime/RuntimeState.h"
#include "support/ApiException.h"

#include "gnr/ResolveMap.h"
#include "gnrx/LogFormatter.h"

namespace gnr {

const ResolveMap* createResolveMap(const wchar_t* rpkURI, const wchar_t* unpackDirectory, Status* status) {
    try {
        if (!runtime::isInitialized()) {
            if (status != nullptr)
                *status = STATUS_NOT_INITIALIZED;
            return nullptr;
        }
        // A null argument becomes empty text, because a std::wstring must not be built from a null
        // pointer.
        const std::wstring text = rpkURI != nullptr ? std::wstring(rpkURI) : std::wstring();
        const gnrx::URIPtr uri = gnrx::URI::create(text);
        if (!uri->isValid()) {
            if (status != nullptr)
                *status = STATUS_INVALID_URI;
            gnrx::LogFormatter(LOG_ERROR, L"The specified rpk URI '%s' is not valid") % text;
            return nullptr;
        }
        const ResolveMap* map = nullptr;
        const Status result = core::ResolveMapImpl::getResolveMapFromProvider(uri, unpackDirectory, map);
        if (status != nullptr)
            *status = result;
        return map;
    } catch (...) {
        util::handleApiException("gnr::createResolveMap", status);
        return nullptr;
    }
}

} // namespace gnr
