// The rule-file query of the public API.
#include "rulefile/RuleFileInfoImpl.h"
#include "rulefile/SRBImpl.h"
#include "runtime/RuntimeState.h"
#include "support/ApiException.h"

#include "gnr/RuleFileInfo.h"
#include "gnrx/DataBackend.h"
#include "gnrx/StatusException.h"

#include <memory>

namespace gnr {

// Checks in turn that the runtime is initialized, the URI is not null and the resolved content has
// rule file information. The first check that fails decides the status, and the result is null.
const RuleFileInfo* createRuleFileInfo(const wchar_t* ruleFileURI, Cache* cache, Status* status) {
    try {
        if (!runtime::isInitialized()) {
            if (status != nullptr)
                *status = STATUS_NOT_INITIALIZED;
            return nullptr;
        }
        if (status != nullptr)
            *status = STATUS_OK;
        if (ruleFileURI == nullptr)
            throw gnrx::StatusException(STATUS_ILLEGAL_VALUE);
        // This pointer keeps the content alive until the clone below is made.
        const std::shared_ptr<gnrx::SRB> content = gnrx::DataBackend::resolveSRB(cache, ruleFileURI, nullptr);
        const auto* impl = dynamic_cast<const core::SRBImpl*>(content.get());
        // The cast gives null both for an empty content and for another kind of SRB, so one test
        // covers the two.
        if (impl == nullptr || !impl->getSRB() || impl->getSRB()->ruleFileInfo() == nullptr)
            throw gnrx::StatusException(STATUS_UNABLE_TO_RESOLVE);
        // The caller's copy, independent of the cache entry.
        return impl->getSRB()->ruleFileInfo()->clone();
    } catch (...) {
        util::handleApiException("gnr::createRuleFileInfo", status);
        return nullptr;
    }
}

} // namespace gnr
