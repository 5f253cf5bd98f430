/*
 * Tracks one open flag and swaps in a fresh copy of the bytes at each write, so a later write
 * replaces the earlier block instead of appending to it.
 */
#include "common/SingleWriteOutputCallbacks.h"

#include <cstring>

namespace common {

std::uint64_t SingleWriteOutputCallbacks::open(const wchar_t*, gnr::ContentType, const wchar_t*, StringEncoding,
                                               OpenMode, gnr::Status* status) {
    if (status != nullptr)
        *status = mOpen ? gnr::STATUS_COULD_NOT_OPEN_FILE : gnr::STATUS_OK;
    mOpen = true;
    return 0;
}

// The copy is complete before the kept block is replaced, so a failed allocation leaves the old
// bytes and count in place. A size of 0 still gives a non-null block.
gnr::Status SingleWriteOutputCallbacks::write(std::uint64_t, const std::uint8_t* bytes, size_t size) {
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size]);
    if (size != 0)
        std::memcpy(copy.get(), bytes, size);
    mBytes = std::move(copy);
    mSize = size;
    return gnr::STATUS_OK;
}

std::uint64_t SingleWriteOutputCallbacks::tell(std::uint64_t, gnr::Status* status) {
    if (status != nullptr)
        *status = gnr::STATUS_FILE_TELL_FAILED;
    return 0;
}

gnr::Status SingleWriteOutputCallbacks::close(std::uint64_t, const std::uint64_t*, size_t) {
    if (!mOpen)
        return gnr::STATUS_COULD_NOT_CLOSE_FILE;
    mOpen = false;
    return gnr::STATUS_OK;
}

} // namespace common
