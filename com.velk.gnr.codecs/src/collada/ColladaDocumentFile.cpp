/*
 * Gives a writer that opens its output by name a /proc/self/fd path, and moves the bytes it writes
 * into an output block. On the file route the text is complete before copyFrom reads it back. On
 * the pipe route a reader thread queues chunks under a mutex, and the thread that owns the block
 * takes them out with pass, then finish. Both routes end in checkComplete, which looks at the tail
 * that write keeps. A DocumentPipe needs writerOpened after the writer has opened the path, and
 * finish after the writer has closed it.
 */
#include "collada/ColladaDocumentFile.h"

#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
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
    gnrx::LogFormatter(gnr::LOG_ERROR, "COLLADA encoder: cannot %s a temporary document file: %s") % step %
        std::strerror(error);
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

DocumentFile::DocumentFile(bool inMemory) {
    if (inMemory)
        mDescriptor = ::memfd_create("gnr-collada-document", MFD_CLOEXEC);
    // An unnamed file is tried only while there is no descriptor yet, and the last memfd_create
    // covers both a folder that cannot be found and an open that is refused.
    std::error_code error;
    const std::filesystem::path folder = mDescriptor < 0 ? std::filesystem::temp_directory_path(error) : "";
    if (mDescriptor < 0 && !error)
        mDescriptor = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (mDescriptor < 0)
        mDescriptor = ::memfd_create("gnr-collada-document", MFD_CLOEXEC);
    if (mDescriptor < 0)
        failTemporaryFile("create", errno);
    // The path names the descriptor itself, so it works only while this object keeps the
    // descriptor open.
    mPath = "/proc/self/fd/" + std::to_string(mDescriptor);
}

DocumentFile::~DocumentFile() {
    if (mDescriptor >= 0)
        ::close(mDescriptor);
}

// Keeps references to encoderId and name, so both must outlive the block.
DocumentBlock::DocumentBlock(gnr::SimpleOutputCallbacks& callbacks, std::uint64_t handle, const std::wstring& encoderId,
                             const std::wstring& name)
    : mCallbacks(callbacks), mHandle(handle), mEncoderId(encoderId), mName(name) {}

DocumentBlock::~DocumentBlock() {
    if (mOpen)
        mCallbacks.close(mHandle, nullptr, 0);
}

void DocumentBlock::fail(const char* detail) {
    gnrx::LogFormatter(gnr::LOG_ERROR, "Encoder '%s' : failed to write file/block '%s'.") % mEncoderId % mName;
    if (detail != nullptr)
        gnrx::LogFormatter(gnr::LOG_ERROR, "COLLADA encoder: %s") % detail;
    // Cleared before the close and the throw, so that the destructor does not close the handle a
    // second time while the stack unwinds.
    mOpen = false;
    mCallbacks.close(mHandle, nullptr, 0);
    throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
}

void DocumentBlock::write(const char* bytes, std::size_t count) {
    if (count == 0)
        return;
    if (mCallbacks.write(mHandle, reinterpret_cast<const std::uint8_t*>(bytes), count) != gnr::STATUS_OK)
        fail(nullptr);
    // Keep the last bytes for the closing tag check.
    const std::size_t keep = std::min<std::size_t>(count, 64);
    // Small writes add up, so a closing tag split over two writes is still found: 62 kept bytes
    // plus 5 new ones make 67, and the first 3 are dropped.
    mTail.append(bytes + count - keep, keep);
    if (mTail.size() > 64)
        mTail.erase(0, mTail.size() - 64);
}

void DocumentBlock::checkComplete() {
    if (!endsWithRootTag(mTail))
        fail("the document is incomplete (temporary file system full?)");
}

void DocumentBlock::copyFrom(const DocumentFile& file) {
    const int fd = file.descriptor();
    // Copies from byte 0 wherever the descriptor's offset stands.
    if (::lseek(fd, 0, SEEK_SET) < 0)
        fail(std::strerror(errno));
    const std::unique_ptr<char[]> chunk(new char[CHUNK_SIZE]);
    for (;;) {
        const ssize_t count = ::read(fd, chunk.get(), CHUNK_SIZE);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fail(std::strerror(errno));
        }
        if (count == 0)
            break;
        write(chunk.get(), static_cast<std::size_t>(count));
    }
    checkComplete();
}

gnr::Status DocumentBlock::close(const std::uint64_t* indices, std::size_t count) {
    mOpen = false;
    return mCallbacks.close(mHandle, indices, count);
}

DocumentPipe::DocumentPipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        failTemporaryFile("create", errno);
    mRead = ends[0];
    mWrite = ends[1];
    // Larger pipes take fewer turns between the writer and the reader; the default is kept
    // where the system refuses.
    (void)::fcntl(mWrite, F_SETPIPE_SZ, static_cast<int>(DocumentBlock::CHUNK_SIZE));
    mDone = ::eventfd(0, EFD_CLOEXEC);
    // Only the reading end is made non-blocking, as readLoop must see EAGAIN to notice an empty
    // pipe. The writing end still blocks when the pipe is full.
    if (mDone < 0 || ::fcntl(mRead, F_SETFL, ::fcntl(mRead, F_GETFL) | O_NONBLOCK) != 0) {
        // Saved first, since the close calls may change errno.
        const int error = errno;
        ::close(mRead);
        ::close(mWrite);
        if (mDone >= 0)
            ::close(mDone);
        failTemporaryFile("create", error);
    }
    mPath = "/proc/self/fd/" + std::to_string(mWrite);
    // The destructor does not run for a constructor that throws, so the three descriptors are
    // closed by hand here.
    try {
        mReader = std::thread([this] { readLoop(); });
    } catch (const std::system_error& e) {
        ::close(mRead);
        ::close(mWrite);
        ::close(mDone);
        failTemporaryFile("start a reader for", e.code().value());
    }
}

DocumentPipe::~DocumentPipe() {
    // The thread uses both descriptors, so it must be joined before they are closed.
    stopReader();
    ::close(mRead);
    ::close(mDone);
}

void DocumentPipe::writerOpened() {
    if (mWrite >= 0)
        ::close(mWrite);
    mWrite = -1;
}

void DocumentPipe::stopReader() {
    writerOpened();
    // finish has already joined the thread when the destructor comes here again.
    if (!mReader.joinable())
        return;
    const std::uint64_t one = 1;
    while (::write(mDone, &one, sizeof one) < 0 && errno == EINTR) {
    }
    mReader.join();
}

// Reads whatever the pipe holds until the end of the pipe, or until the writer is closed and
// nothing is left (a writing end inherited by a child would never give the end).
void DocumentPipe::readLoop() {
    const std::unique_ptr<char[]> buffer(new char[DocumentBlock::CHUNK_SIZE]);
    bool done = false;
    for (;;) {
        const ssize_t count = ::read(mRead, buffer.get(), DocumentBlock::CHUNK_SIZE);
        if (count > 0) {
            std::string chunk(buffer.get(), static_cast<std::size_t>(count));
            // Held for the push alone; the bytes are copied into the string before the lock is
            // taken.
            const std::lock_guard<std::mutex> lock(mMutex);
            mChunks.push_back(std::move(chunk));
            continue;
        }
        if (count == 0)
            return;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN) {
            const std::lock_guard<std::mutex> lock(mMutex);
            mError = errno;
            return;
        }
        // Tested only after a read found the pipe empty, so bytes written before the signal are
        // queued before the thread stops.
        if (done)
            return;
        pollfd waits[2] = {{mRead, POLLIN, 0}, {mDone, POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0 && errno != EINTR) {
            const std::lock_guard<std::mutex> lock(mMutex);
            mError = errno;
            return;
        }
        // Once the writer is closed everything it wrote is in the pipe: read it, then stop.
        done = (waits[1].revents & POLLIN) != 0;
    }
}

void DocumentPipe::pass(DocumentBlock& block) {
    std::deque<std::string> chunks;
    int error = 0;
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        // Swapping empties the queue at once, and the reader can go on queueing while the block
        // writes.
        chunks.swap(mChunks);
        error = mError;
    }
    for (std::string& chunk : chunks) {
        block.write(chunk.data(), chunk.size());
        // Frees the chunk's memory as soon as it is written, not at the end of the loop.
        std::string().swap(chunk);
    }
    // Reported after the chunks, so the bytes read before the error still reach the block.
    if (error != 0)
        block.fail(std::strerror(error));
}

void DocumentPipe::finish(DocumentBlock& block) {
    stopReader();
    pass(block);
    block.checkComplete();
}

} // namespace collada
