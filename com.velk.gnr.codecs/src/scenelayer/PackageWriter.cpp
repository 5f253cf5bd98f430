/*
 * Builds a ZIP archive in a temporary file and copies the finished bytes to the output callbacks.
 * Opening creates the file and hands minizip a set of file functions that work on the Archive
 * record, whose one descriptor carries both the writing and the later reading. Text entries go
 * through the binary path, and closing ends the archive, streams it and deletes the file. The
 * order is open, writes, close: a write or close without an open archive throws. Whatever stage
 * was reached, the Archive destructor releases what is left.
 */
#include "scenelayer/PackageWriter.h"

#include "gnr/SimpleOutputCallbacks.h"
#include "util/base/StringConversion.h"

#include <minizip/zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace i3s {

// State of one archive, shared with minizip by raw pointer, so a record must keep its address
// while zip is open; the unique_ptr holding it ensures that.
struct PackageWriter::Archive {
    std::filesystem::path path; // the temporary file; empty until open
    int fd = -1;
    // Set by the file functions when a system call fails and not cleared by later successes;
    // streamToCallbacks resets it before each read.
    int lastErrno = 0;
    zipFile zip = nullptr;
    bool closed = false; // close finished: nothing left to clean up

    // The order matters: zipClose may still write through fdWrite, so the descriptor has to be
    // open until it returns. An empty path means no file was created, and closed means finish
    // already deleted it.
    ~Archive() {
        if (zip != nullptr)
            zipClose(zip, nullptr); // frees minizip's state; the file goes below
        if (fd >= 0)
            ::close(fd);
        if (!closed && !path.empty())
            ::unlink(path.c_str());
    }
};

namespace {

using Archive = PackageWriter::Archive;

// minizip's file functions over the archive's descriptor: the file is never opened by name.
voidpf ZCALLBACK fdOpen(voidpf opaque, const void* /*filename*/, int /*mode*/) {
    // The result becomes the stream argument of the other file functions, which is how they reach
    // the Archive.
    return opaque;
}

// Repeats short reads until the request is filled, so fewer than size bytes means end of file or
// an error, and lastErrno tells which. A request for 100 bytes answered by 60 and then 40 returns
// 100.
uLong ZCALLBACK fdRead(voidpf /*opaque*/, voidpf stream, void* buf, uLong size) {
    auto* a = static_cast<Archive*>(stream);
    auto* out = static_cast<char*>(buf);
    uLong done = 0;
    while (done < size) {
        const ssize_t n = ::read(a->fd, out + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            a->lastErrno = errno;
            break;
        }
        if (n == 0)
            break;
        done += static_cast<uLong>(n);
    }
    return done;
}

// Repeats partial writes; a count below size tells minizip that the write failed.
uLong ZCALLBACK fdWrite(voidpf /*opaque*/, voidpf stream, const void* buf, uLong size) {
    auto* a = static_cast<Archive*>(stream);
    const auto* in = static_cast<const char*>(buf);
    uLong done = 0;
    while (done < size) {
        const ssize_t n = ::write(a->fd, in + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so EIO stands in for it; continuing instead could
            // loop forever.
            a->lastErrno = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<uLong>(n);
    }
    return done;
}

ZPOS64_T ZCALLBACK fdTell(voidpf /*opaque*/, voidpf stream) {
    auto* a = static_cast<Archive*>(stream);
    // Moving by 0 from the current position reports the offset without changing it.
    const off_t p = ::lseek(a->fd, 0, SEEK_CUR);
    if (p < 0) {
        a->lastErrno = errno;
        return static_cast<ZPOS64_T>(-1);
    }
    return static_cast<ZPOS64_T>(p);
}

// Translates minizip's origin constants to those of lseek and returns 0 on success, -1 on failure.
// An unknown origin fails without moving the position.
long ZCALLBACK fdSeek(voidpf /*opaque*/, voidpf stream, ZPOS64_T offset, int origin) {
    auto* a = static_cast<Archive*>(stream);
    int whence = SEEK_SET;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_CUR:
        whence = SEEK_CUR;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        whence = SEEK_END;
        break;
    case ZLIB_FILEFUNC_SEEK_SET:
        whence = SEEK_SET;
        break;
    default:
        return -1;
    }
    if (::lseek(a->fd, static_cast<off_t>(offset), whence) < 0) {
        a->lastErrno = errno;
        return -1;
    }
    return 0;
}

int ZCALLBACK fdClose(voidpf /*opaque*/, voidpf /*stream*/) {
    return 0; // the descriptor stays open for streaming
}

int ZCALLBACK fdError(voidpf /*opaque*/, voidpf stream) {
    return static_cast<Archive*>(stream)->lastErrno;
}

// "xxxx-xxxx-xxxx-xxxx" in lower-case hexadecimal digits from the system's entropy source.
std::string randomName() {
    unsigned char bytes[8];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        // getrandom may deliver fewer bytes than asked or be interrupted, so the loop collects
        // until all 8 are there.
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw std::runtime_error("Cannot read random bytes for the temporary zip file. Errno: " +
                                     std::to_string(errno));
        got += static_cast<std::size_t>(n);
    }
    static constexpr char HEX[] = "0123456789abcdef";
    std::string name;
    // 8 bytes give 16 digits, and the hyphens before bytes 2, 4 and 6 make it 19 characters.
    name.reserve(19);
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
        if (i > 0 && i % 2 == 0)
            name += '-';
        // High half first: the byte 0xA7 becomes "a7".
        name += HEX[bytes[i] >> 4];
        name += HEX[bytes[i] & 0xF];
    }
    return name;
}

// The system's temporary directory: the first of TMPDIR, TMP, TEMP and TEMPDIR that is set, else
// /tmp. A directory that does not exist fails the file's creation, under its own path.
std::filesystem::path temporaryDirectory() {
    for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"})
        if (const char* dir = std::getenv(name); dir != nullptr && *dir != '\0')
            return dir;
    return "/tmp";
}

std::string narrow(const std::filesystem::path& p) {
    return p.string();
}

} // namespace

// The record exists from the start, so writing or closing before open finds a null zip and throws
// instead of following a null pointer. The callbacks are not owned.
PackageWriter::PackageWriter(std::wstring packageName, gnr::SimpleOutputCallbacks* callbacks, bool logEnabled)
    : mPackageName(std::move(packageName)), mArchive(std::make_unique<Archive>()), mCallbacks(callbacks),
      mLogEnabled(logEnabled) {}

// Defined here because Archive is incomplete in the header, and unique_ptr needs the full type to
// delete it.
PackageWriter::~PackageWriter() = default;

void PackageWriter::open() {
    // A writer makes one package: a second open starts over on a fresh temporary file.
    mArchive = std::make_unique<Archive>();
    Archive& a = *mArchive;
    const std::filesystem::path dir = temporaryDirectory();
    for (int attempt = 0; attempt < 100; ++attempt) {
        a.path = dir / randomName();
        // O_EXCL makes creation fail when the name exists, and O_RDWR lets the same descriptor
        // read the archive back. Only a name collision is worth another random name; other errors
        // end the loop at once.
        a.fd = ::open(a.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (a.fd >= 0 || errno != EEXIST)
            break;
    }
    if (a.fd < 0) {
        // Copied first, as the message needs the path that the next line clears. Had the last
        // attempt met an existing file, the destructor would otherwise delete it.
        const std::string path = narrow(a.path);
        a.path.clear(); // nothing of ours to delete
        throw std::runtime_error("Error opening zip file '" + path + "'.");
    }
    zlib_filefunc64_def functions{};
    functions.zopen64_file = fdOpen;
    functions.zread_file = fdRead;
    functions.zwrite_file = fdWrite;
    functions.ztell64_file = fdTell;
    functions.zseek64_file = fdSeek;
    functions.zclose_file = fdClose;
    functions.zerror_file = fdError;
    functions.opaque = &a;
    // If this fails, the descriptor and path stay in the record, and its destructor closes and
    // deletes the file.
    a.zip = zipOpen2_64(a.path.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
    if (a.zip == nullptr)
        throw std::runtime_error("Error opening zip file '" + narrow(a.path) + "'.");
}

// writeBinary returns the full size or throws, so failures arrive as exceptions rather than as
// false.
bool PackageWriter::writeText(const std::wstring& path, const std::string& text, const StatisticsList& statistics) {
    return writeBinary(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), false, statistics) ==
           text.size();
}

std::uint64_t PackageWriter::writeBinary(const std::wstring& path, const std::uint8_t* data, std::uint64_t size,
                                         bool /*compress*/, const StatisticsList& statistics) {
    zipFile zip = mArchive->zip;
    if (zip == nullptr)
        throw std::runtime_error("Error while opening file in zipfile");
    const std::string name = util::toOSNarrow(path);

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    zip_fileinfo info{};
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    // tm_year counts from 1900, so 124 becomes 2024; the month stays 0 to 11, as minizip expects.
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    // With dosDate 0 minizip takes the time from tmz_date.
    info.dosDate = 0;
    info.internal_fa = 0;
    info.external_fa = 0;

    // Method 0 stores the data uncompressed. Zip64 must be chosen now, because the local header is
    // written before the data.
    if (zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0,
                              needsZip64(size) ? 1 : 0) != ZIP_OK)
        throw std::runtime_error("Error while opening file in zipfile");
    // minizip's write length is 32 bits wide.
    std::uint64_t done = 0;
    // 5,000,000,000 bytes go out as 4,294,967,295 and then 705,032,705. Size 0 skips the loop and
    // leaves an empty entry.
    while (done < size) {
        const std::uint64_t piece = std::min<std::uint64_t>(size - done, 0xFFFFFFFFu);
        if (zipWriteInFileInZip(zip, data + done, static_cast<unsigned>(piece)) < 0)
            throw std::runtime_error("Error while writing into file in zipfile");
        done += piece;
    }
    if (zipCloseFileInZip(zip) != ZIP_OK)
        throw std::runtime_error("Error while closing file in the zipfile");
    // Reached only once the entry is complete, so a failed entry logs no statistics.
    for (const OutputStatistics& s : statistics)
        mCallbacks->logStats(0, s.indices.data(), s.indices.size(), s.contentType, s.statistics.get());
    return size;
}

// After a failure the writer is back in its unopened state, and the caller gets the original
// exception.
void PackageWriter::close() {
    try {
        finish();
    } catch (...) {
        mArchive = std::make_unique<Archive>(); // the old record deletes the temporary file
        throw;
    }
}

void PackageWriter::finish() {
    Archive& a = *mArchive;
    // Also the case for a second close after a successful one, since zip is null by then.
    if (a.zip == nullptr)
        throw std::runtime_error("Error in closing zip file with path '" + narrow(a.path) +
                                 "'. zipClose errno: " + std::to_string(ZIP_PARAMERROR));
    const int r = zipClose(a.zip, nullptr);
    // zipClose frees the handle even when it reports an error, so it is cleared before the check;
    // otherwise the destructor would close it twice.
    a.zip = nullptr;
    if (r != ZIP_OK)
        throw std::runtime_error("Error in closing zip file with path '" + narrow(a.path) +
                                 "'. zipClose errno: " + std::to_string(r));
    // Must follow zipClose, which writes the central directory, and precede closing the descriptor
    // it reads from.
    streamToCallbacks();
    ::close(a.fd);
    // Keeps the destructor from closing a descriptor number that may since belong to another file.
    a.fd = -1;
    if (::unlink(a.path.c_str()) != 0)
        throw std::runtime_error("Error while deleting temporary zip file '" + narrow(a.path) +
                                 "'. Please delete manually.");
    // Set last: if anything above throws, the destructor still tries to delete the file.
    a.closed = true;
}

void PackageWriter::streamToCallbacks() {
    Archive& a = *mArchive;
    auto readError = [&a](int err) {
        return std::runtime_error("Error while reading temporary zip file '" + narrow(a.path) +
                                  "' to callbacks. Errno: " + std::to_string(err));
    };
    // After writing, the descriptor's position is not at the start, so it is rewound first.
    if (::lseek(a.fd, 0, SEEK_SET) < 0)
        throw readError(errno);

    gnr::Status status = static_cast<gnr::Status>(1);
    const std::uint64_t handle =
        mCallbacks->open(WRITER_ENCODER_ID, gnr::CT_GEOMETRY, mPackageName.c_str(),
                         gnr::SimpleOutputCallbacks::SE_NATIVE, gnr::SimpleOutputCallbacks::ALWAYS, &status);
    // Checked before the closing guard exists, so an output that failed to open is not closed.
    if (status != gnr::STATUS_OK)
        throw std::runtime_error("Error when opening output file. Name: " + util::toOSNarrow(mPackageName) +
                                 ", Status: " + std::to_string(static_cast<int>(status)));

    // The output is closed however streaming ends.
    struct CloseOutput {
        gnr::SimpleOutputCallbacks* callbacks;
        std::uint64_t handle;
        ~CloseOutput() { callbacks->close(handle, nullptr, 0); }
    } closeOutput{mCallbacks, handle};

    // On the heap, as 50 MiB would not fit a usual stack.
    const auto buffer = std::make_unique<std::uint8_t[]>(STREAM_BUFFER_SIZE);
    for (;;) {
        a.lastErrno = 0;
        const uLong n = fdRead(nullptr, &a, buffer.get(), STREAM_BUFFER_SIZE);
        // Tested before the short-read check below, so a failed read is not taken for the end of
        // the file. An archive of 120,000,000 bytes takes two full pieces and a last one of
        // 15,142,400.
        if (a.lastErrno != 0)
            throw readError(a.lastErrno);
        status = mCallbacks->write(handle, buffer.get(), n);
        if (status != gnr::STATUS_OK)
            throw std::runtime_error("Couldn't write to callbacks. File handle: " + std::to_string(handle) +
                                     ", Status: " + std::to_string(static_cast<int>(status)));
        // A short read is the end of the file: a size that is a multiple of the buffer ends
        // with a write of 0 bytes.
        if (n < STREAM_BUFFER_SIZE)
            break;
    }
}

} // namespace i3s
