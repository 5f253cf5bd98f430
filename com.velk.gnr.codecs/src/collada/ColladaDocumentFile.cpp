#include "collada/ColladaDocumentFile.h"

#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

namespace collada {

namespace {

[[noreturn]] void failTemporaryFile(const char* step, int error) {
    gnrx::LogFormatter(gnr::LOG_ERROR, "COLLADA encoder: cannot %s a temporary document file: %s") % step
        % std::strerror(error);
    throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
}

// Whether the bytes end with the closing root tag, trailing white space allowed.
bool endsWithRootTag(std::string_view tail) {
    while (!tail.empty() && std::isspace(static_cast<unsigned char>(tail.back())) != 0)
        tail.remove_suffix(1);
    constexpr std::string_view tag = "</COLLADA>";
    return tail.size() >= tag.size() && tail.substr(tail.size() - tag.size()) == tag;
}

} // namespace

DocumentFile::DocumentFile() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (!error)
        mDescriptor = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (mDescriptor < 0)
        mDescriptor = ::memfd_create("gnr-collada-document", MFD_CLOEXEC);
    if (mDescriptor < 0)
        failTemporaryFile("create", errno);
    mPath = "/proc/self/fd/" + std::to_string(mDescriptor);
}

DocumentFile::~DocumentFile() {
    if (mDescriptor >= 0)
        ::close(mDescriptor);
}

DocumentBlock::DocumentBlock(gnr::SimpleOutputCallbacks& callbacks, std::uint64_t handle,
                             const std::wstring& encoderId, const std::wstring& name)
    : mCallbacks(callbacks), mHandle(handle), mEncoderId(encoderId), mName(name) {}

DocumentBlock::~DocumentBlock() {
    if (mOpen)
        mCallbacks.close(mHandle, nullptr, 0);
}

void DocumentBlock::fail(const char* detail) {
    gnrx::LogFormatter(gnr::LOG_ERROR, "Encoder '%s' : failed to write file/block '%s'.") % mEncoderId % mName;
    if (detail != nullptr)
        gnrx::LogFormatter(gnr::LOG_ERROR, "COLLADA encoder: %s") % detail;
    mOpen = false;
    mCallbacks.close(mHandle, nullptr, 0);
    throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
}

void DocumentBlock::copyFrom(const DocumentFile& file) {
    const int fd = file.descriptor();
    if (::lseek(fd, 0, SEEK_SET) < 0)
        fail(std::strerror(errno));
    const std::unique_ptr<std::uint8_t[]> chunk(new std::uint8_t[CHUNK_SIZE]);
    std::string tail;
    for (;;) {
        const ssize_t count = ::read(fd, chunk.get(), CHUNK_SIZE);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fail(std::strerror(errno));
        }
        if (count == 0)
            break;
        if (mCallbacks.write(mHandle, chunk.get(), static_cast<std::size_t>(count)) != gnr::STATUS_OK)
            fail(nullptr);
        // Keep the last bytes for the closing tag check.
        const std::size_t keep = std::min<std::size_t>(static_cast<std::size_t>(count), 64);
        tail.append(reinterpret_cast<const char*>(chunk.get()) + count - keep, keep);
        if (tail.size() > 64)
            tail.erase(0, tail.size() - 64);
    }
    if (!endsWithRootTag(tail))
        fail("the document is incomplete (temporary file system full?)");
}

gnr::Status DocumentBlock::close(const std::uint64_t* indices, std::size_t count) {
    mOpen = false;
    return mCallbacks.close(mHandle, indices, count);
}

} // namespace collada
