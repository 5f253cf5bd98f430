// Listing and describing the installed encoders and decoders.
#include "runtime/RuntimeState.h"
#include "support/ApiException.h"
#include "support/BufferProtocol.h"

#include "gnr/ExtensionQueries.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/StatusException.h"

#include <string>
#include <vector>

namespace {

// Selects which id list listIds asks the manager for.
enum class Kind { ENCODER, DECODER };

// Joins the ids into one text with ";" after each, the last included: ids "a" and "b" give "a;b;",
// and no ids give an empty text. The caller's own buffer pointer is returned on every path,
// failures included, so only the status tells whether the text was written.
const wchar_t* listIds(Kind kind, const char* callName, wchar_t* result, size_t* resultSize, gnr::Status* status) {
    try {
        if (!runtime::isInitialized()) {
            if (status != nullptr)
                *status = gnr::STATUS_NOT_INITIALIZED;
            return result;
        }
        std::vector<std::wstring> ids;
        const gnrx::ExtensionManager* manager = gnrx::ExtensionManager::instance();
        if (kind == Kind::ENCODER)
            manager->listEncoderIds(ids);
        else
            manager->listDecoderIds(ids);
        std::wstring text;
        for (const std::wstring& id : ids) {
            text += id;
            text += L';';
        }
        const gnr::Status copied = util::copyToBuffer(text, result, resultSize);
        if (status != nullptr)
            *status = copied;
    } catch (...) {
        util::handleApiException(callName, status);
    }
    return result;
}

// Shared body of the two info calls. The member function pointer picks the manager method and Info
// its result type, so the checks and the error handling exist once.
template <typename Info>
const Info* createInfo(const char* callName, const wchar_t* id, gnr::Status* status,
                       const Info* (gnrx::ExtensionManager::*create)(const std::wstring&) const) {
    try {
        if (!runtime::isInitialized()) {
            if (status != nullptr)
                *status = gnr::STATUS_NOT_INITIALIZED;
            return nullptr;
        }
        // Set before the work starts; a later exception overwrites it in the catch block.
        if (status != nullptr)
            *status = gnr::STATUS_OK;
        // Thrown rather than returned, so that a null id takes the same route as a failure in the
        // manager: status set, null returned.
        if (id == nullptr)
            throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE);
        return (gnrx::ExtensionManager::instance()->*create)(id);
    } catch (...) {
        util::handleApiException(callName, status);
        return nullptr;
    }
}

} // namespace

namespace gnr {

const wchar_t* listEncoderIds(wchar_t* result, size_t* resultSize, Status* status) {
    return listIds(Kind::ENCODER, "gnr::listEncoderIds", result, resultSize, status);
}

const wchar_t* listDecoderIds(wchar_t* result, size_t* resultSize, Status* status) {
    return listIds(Kind::DECODER, "gnr::listDecoderIds", result, resultSize, status);
}

const EncoderInfo* createEncoderInfo(const wchar_t* encoderId, Status* status) {
    return createInfo<EncoderInfo>("gnr::createEncoderInfo", encoderId, status,
                                   &gnrx::ExtensionManager::createEncoderInfo);
}

const DecoderInfo* createDecoderInfo(const wchar_t* decoderId, Status* status) {
    return createInfo<DecoderInfo>("gnr::createDecoderInfo", decoderId, status,
                                   &gnrx::ExtensionManager::createDecoderInfo);
}

} // namespace gnr
