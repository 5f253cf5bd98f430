/*
 * Lets the FBX layer read a standard input stream through its own stream interface. open and close
 * only reset position and state and leave the underlying stream itself open, so it can be opened
 * again. Reading past the end sets the stream's flags, and the seeking methods clear them through
 * rewindAfterEnd before they move. measureStream finds the length and keeps it within the 32-bit
 * range that positions use.
 */
#include "fbx/FBXStreamReader.h"

#include "fbxrec/PluginRegistry.h"

#include "gnrx/LogFormatter.h"

#include <limits>
#include <stdexcept>

namespace {

const char* const WRITE_WARNING = "FBXStreamReader::Write Should write %d bytes. Returend zero as this is a reader.";
const char* const SEEK_WARNING = "FBXStreamReader::Seek Bad argument for relative waypoint.";

} // namespace

FBXStreamReader::~FBXStreamReader() = default;

bool FBXStreamReader::open(void*) {
    // Flags left by earlier use have to go first, since seekg does not move a stream whose failbit
    // is set.
    mStream->clear();
    mStream->seekg(0, std::ios_base::beg);
    if (mStream->fail() || mStream->bad())
        return false;
    mState = 1;
    return true;
}

bool FBXStreamReader::close() {
    mState = 0;
    return true;
}

std::size_t FBXStreamReader::write(const void*, std::size_t size) {
    gnrx::LogFormatter(gnr::LOG_WARNING, WRITE_WARNING) % static_cast<unsigned long long>(size);
    return 0;
}

std::size_t FBXStreamReader::read(void* buffer, std::size_t size) {
    // A read never asks for more than the 32-bit range the positions cover.
    const auto wanted =
        static_cast<std::streamsize>(std::min<std::size_t>(size, std::numeric_limits<std::int32_t>::max()));
    mStream->read(static_cast<char*>(buffer), wanted);
    // At the end this is fewer than asked for. Such a short read also sets eofbit and failbit, so
    // error returns 1 until they are cleared.
    return static_cast<std::size_t>(mStream->gcount());
}

void FBXStreamReader::rewindAfterEnd() {
    if (mStream->eof()) {
        mStream->clear();
        mStream->seekg(0, std::ios_base::beg);
    }
}

void FBXStreamReader::seek(std::int64_t offset, fbxrec::SeekOrigin origin) {
    rewindAfterEnd();
    switch (origin) {
    case fbxrec::SeekOrigin::Begin:
        mStream->seekg(static_cast<std::streamoff>(offset), std::ios_base::beg);
        break;
    case fbxrec::SeekOrigin::Current:
        mStream->seekg(static_cast<std::streamoff>(offset), std::ios_base::cur);
        break;
    case fbxrec::SeekOrigin::End:
        mStream->seekg(static_cast<std::streamoff>(offset), std::ios_base::end);
        break;
    default:
        gnrx::LogFormatter(gnr::LOG_WARNING, SEEK_WARNING);
        break;
    }
}

std::int64_t FBXStreamReader::position() const {
    const auto p = static_cast<std::int32_t>(static_cast<std::streamoff>(mStream->tellg()));
    // tellg gives -1 while failbit is set. After a read that ran past the end, the full size is
    // reported instead.
    if (p < 0 && mStream->eof())
        return mSize;
    return p;
}

void FBXStreamReader::setPosition(std::int64_t position) {
    rewindAfterEnd();
    mStream->seekg(static_cast<std::streamoff>(position), std::ios_base::beg);
}

int FBXStreamReader::error() const {
    return mStream->fail() || mStream->bad() ? 1 : 0;
}

void FBXStreamReader::clearError() {
    mStream->clear();
}

namespace fbx {

std::int32_t measureStream(std::istream& stream) {
    stream.seekg(0, std::ios_base::end);
    const std::streamoff end = stream.tellg();
    stream.seekg(0, std::ios_base::beg);
    // A length of 2147483647 passes, 2147483648 throws.
    if (end >= std::streamoff{std::numeric_limits<std::int32_t>::max()} + 1)
        throw std::length_error("stream of " + std::to_string(end) + " bytes exceeds the 2 GiB limit");
    // A stream that cannot tell its length reads as empty; the layer then finds no FBX data.
    if (end < 0) {
        // A set failbit would also have blocked the rewind above, so the flags are cleared and the
        // rewind is repeated.
        stream.clear();
        stream.seekg(0, std::ios_base::beg);
        return 0;
    }
    return static_cast<std::int32_t>(end);
}

int fbxReaderId() {
    return fbxrec::PluginRegistry::findReaderIdByDescription("FBX (*.fbx)");
}

} // namespace fbx
