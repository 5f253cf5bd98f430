/*
 * Ties one output entity to a scope: the constructor opens it, the destructor closes it, and
 * mOpened records whether there is anything to close. An entity skipped because it exists is only
 * a warning, so callers must ask isOpened() before getHandle(). The callbacks are held by plain
 * pointer and must outlive the handle.
 */
#include "common/TextureOutputHandle.h"

#include "gnr/AttributeMap.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"

#include <cwchar>
#include <stdexcept>

namespace common {

namespace {

// Null options, an unreadable entry and any text other than "SKIP" all mean ALWAYS.
gnr::SimpleOutputCallbacks::OpenMode openModeOf(const gnr::AttributeMap* options) {
    if (options == nullptr)
        return gnr::SimpleOutputCallbacks::ALWAYS;
    gnr::Status status = gnr::STATUS_OK;
    const wchar_t* value = options->getString(L"existingFiles", &status);
    if (status == gnr::STATUS_OK && value != nullptr && std::wcscmp(value, L"SKIP") == 0)
        return gnr::SimpleOutputCallbacks::IF_NOT_EXISTING;
    return gnr::SimpleOutputCallbacks::ALWAYS;
}

} // namespace

TextureOutputHandle::TextureOutputHandle(gnr::SimpleOutputCallbacks* callbacks, const std::wstring& encoderId,
                                         const std::wstring& entityName, const gnr::AttributeMap* options)
    : mCallbacks(callbacks) {
    const gnr::SimpleOutputCallbacks::OpenMode mode = openModeOf(options);
    gnr::Status status = gnr::STATUS_OK;
    mHandle = mCallbacks->open(encoderId.c_str(), gnr::CT_TEXTURE, entityName.c_str(),
                               gnr::SimpleOutputCallbacks::SE_NATIVE, mode, &status);
    // Both conditions count: the same status under ALWAYS falls through to the error below and
    // throws.
    if (mode == gnr::SimpleOutputCallbacks::IF_NOT_EXISTING && status == gnr::STATUS_FILE_ALREADY_EXISTS) {
        gnrx::LogFormatter(
            gnr::LOG_WARNING,
            "Texture %1% already exists and open mode is set to IF_NOT_EXISTING, refusing to overwrite.") %
            entityName;
        return;
    }
    if (status != gnr::STATUS_OK) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Could not open texture file for writing at %1%; got error status: %2%") %
            entityName % gnr::getStatusDescription(status);
        // The destructor does not run for an object whose constructor throws, so no close is sent
        // for an entity that failed to open.
        throw gnrx::StatusException(status);
    }
    mOpened = true;
}

TextureOutputHandle::~TextureOutputHandle() {
    if (!mOpened)
        return;
    const gnr::Status status = mCallbacks->close(mHandle, nullptr, 0);
    if (status != gnr::STATUS_OK) {
        // An exception leaving a destructor would end the program, so failures of the logging
        // itself are swallowed; a failed close is reported only in the log.
        try {
            gnrx::LogFormatter(gnr::LOG_ERROR, "Could not close entity with handle %1%; got error status: %2%") %
                static_cast<unsigned long long>(mHandle) % gnr::getStatusDescription(status);
        } catch (...) {
        }
    }
}

std::uint64_t TextureOutputHandle::getHandle() const {
    if (!mOpened)
        throw std::runtime_error("Cannot get handle of invalid entity.");
    return mHandle;
}

} // namespace common
