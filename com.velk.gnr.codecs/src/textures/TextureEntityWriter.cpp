/*
 * Writes one block of bytes as a texture entity through the output callbacks, in the order open,
 * write, close. True means it was written, false that an existing entity was kept, and other
 * failures are thrown as a StatusException.
 */
#include "textures/TextureEntityWriter.h"

#include "common/OutputCallbacksCast.h"

#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"

namespace textures {

bool writeTextureEntity(gnr::SimpleOutputCallbacks& callbacks, const std::wstring& encoderId, const std::wstring& name,
                        bool skipExisting, const std::uint8_t* bytes, std::size_t size) {
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const std::uint64_t handle = callbacks.open(
        encoderId.c_str(), gnr::CT_TEXTURE, name.c_str(), gnr::SimpleOutputCallbacks::SE_NATIVE,
        skipExisting ? gnr::SimpleOutputCallbacks::IF_NOT_EXISTING : gnr::SimpleOutputCallbacks::ALWAYS, &status);
    // Tested ahead of the general failure, because an existing entity is an expected outcome here
    // and no handle needs closing.
    if (status == gnr::STATUS_FILE_ALREADY_EXISTS) {
        gnrx::LogFormatter(gnr::LOG_WARNING, "Must not overwrite, skipping write operation of '%s'.") % name;
        return false;
    }
    if (status != gnr::STATUS_OK) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Could not open texture file for writing at %1%; got error status: %2%") %
            name % common::statusText(status);
        throw gnrx::StatusException(status);
    }
    const gnr::Status written = callbacks.write(handle, bytes, size);
    // Closed before either status is looked at, so a failed write still releases the handle. If
    // both calls fail, the status of the write is the one thrown.
    const gnr::Status closed = callbacks.close(handle, nullptr, 0);
    if (written != gnr::STATUS_OK)
        throw gnrx::StatusException(written);
    if (closed != gnr::STATUS_OK)
        throw gnrx::StatusException(closed);
    return true;
}

} // namespace textures
