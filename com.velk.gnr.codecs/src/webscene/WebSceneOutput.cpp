/*
 * Wraps the output callbacks so that one entity is opened, written and closed through a single
 * handle, with a failed status at any of these steps logged and thrown. The order is constructor,
 * then writes, then close(); closing is the caller's explicit step, as destruction does not do it.
 * The key functions stand apart from this and build attribute names from the shared encoder
 * prefix.
 */
#include "webscene/WebSceneOutput.h"

#include "common/EncoderOptions.h"

#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"

namespace webscene {

void throwCallbackError(gnr::Status status) {
    gnrx::LogFormatter(gnr::LOG_ERROR, "Received error '%s' from callback while writing a WebScene object.") %
        gnr::getStatusDescription(status);
    throw gnrx::StatusException(status);
}

EntityOutput::EntityOutput(gnr::SimpleOutputCallbacks& callbacks, const std::wstring& encoderId, gnr::ContentType type,
                           const wchar_t* name)
    : mCallbacks(callbacks) {
    gnr::Status status = gnr::STATUS_OK;
    mHandle = callbacks.open(encoderId.c_str(), type, name, gnr::SimpleOutputCallbacks::SE_NATIVE,
                             gnr::SimpleOutputCallbacks::ALWAYS, &status);
    if (status != gnr::STATUS_OK)
        throwCallbackError(status);
}

void EntityOutput::write(const std::string& bytes) {
    // The length comes from size(), so zero bytes inside the string are written too.
    write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

void EntityOutput::write(const std::uint8_t* bytes, std::size_t size) {
    const gnr::Status status = mCallbacks.write(mHandle, bytes, size);
    if (status != gnr::STATUS_OK)
        throwCallbackError(status);
}

void EntityOutput::close(const std::vector<std::uint64_t>& initialShapeIndices) {
    // An empty list goes out as a null pointer with count 0.
    const gnr::Status status = mCallbacks.close(
        mHandle, initialShapeIndices.empty() ? nullptr : initialShapeIndices.data(), initialShapeIndices.size());
    if (status != gnr::STATUS_OK)
        throwCallbackError(status);
}

const std::wstring& getCullFaceOverrideKey() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::wstring key = common::getEncoderAttributePrefix() + L"cullFaceOverride";
    return key;
}

const std::wstring& getOpacityModulationKey() {
    static const std::wstring key = common::getEncoderAttributePrefix() + L"materialModulation/opacity";
    return key;
}

const std::wstring& getColorModulationKey() {
    static const std::wstring key = common::getEncoderAttributePrefix() + L"materialModulation/color";
    return key;
}

} // namespace webscene
