/*
 * Writes a zip package of uncompressed members whose data start on multiples of DATA_ALIGNMENT,
 * and puts it at the target path only once it is complete. CreateNew opens a temporary file beside
 * the target, AddFile appends one member per call through minizip, and Save finishes the archive
 * and renames it over the target. minizip reaches the file through the fd callbacks, which share
 * one Descriptor. A writer without an mImpl is inactive: AddFile returns an empty string and Save
 * returns false. That is also its state after Discard, Save or a failed CreateNew.
 */
#include "usdl/ZipFileWriter.h"

#include <minizip/zip.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace usdl {

namespace {

constexpr std::uint64_t ZIP32_LIMIT = 0xFFFFFFFFu; // sizes and offsets at or past it need Zip64
// Fixed parts of the zip records, without name or extra field. AddFile predicts the data position
// from them, so they must match what minizip writes.
constexpr std::uint64_t LOCAL_HEADER_SIZE = 30;
constexpr std::uint64_t CENTRAL_HEADER_SIZE = 46;
constexpr std::uint64_t END_RECORD_SIZE = 22;
constexpr std::uint16_t PADDING_EXTRA_ID = 0xD935; // an alignment field, skipped by readers
constexpr std::uint64_t EXTRA_HEADER_SIZE = 4;
constexpr int UTF8_NAME_FLAG = 0x800;
// Made on Unix (which readers take names as they are from), format version 2.0.
constexpr uLong VERSION_MADE_BY = (3u << 8) | 20u;
constexpr uLong UNIX_FILE_ATTRIBUTES = 0100644u << 16; // a regular file, rw-r--r--
constexpr std::size_t READ_CHUNK = std::size_t(1) << 20;

struct Descriptor {
    int fd = -1;
    // Set by a failing callback and never cleared, so one failure at any point makes Save refuse
    // the package.
    int lastErrno = 0;
};

// Opens nothing: the opaque pointer is the Descriptor whose file CreateNew has already opened, and
// it becomes the stream of the other callbacks.
voidpf ZCALLBACK fdOpen(voidpf opaque, const void* /*filename*/, int /*mode*/) {
    return opaque;
}

// Repeats short reads until the request is filled. End of file gives a smaller count without
// touching lastErrno.
uLong ZCALLBACK fdRead(voidpf /*opaque*/, voidpf stream, void* buf, uLong size) {
    auto* d = static_cast<Descriptor*>(stream);
    uLong done = 0;
    while (done < size) {
        const ssize_t n = ::read(d->fd, static_cast<char*>(buf) + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n < 0)
                d->lastErrno = errno;
            break;
        }
        done += static_cast<uLong>(n);
    }
    return done;
}

uLong ZCALLBACK fdWrite(voidpf /*opaque*/, voidpf stream, const void* buf, uLong size) {
    auto* d = static_cast<Descriptor*>(stream);
    uLong done = 0;
    while (done < size) {
        const ssize_t n = ::write(d->fd, static_cast<const char*>(buf) + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so EIO is recorded to make the short count an
            // error.
            d->lastErrno = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<uLong>(n);
    }
    return done;
}

ZPOS64_T ZCALLBACK fdTell(voidpf /*opaque*/, voidpf stream) {
    auto* d = static_cast<Descriptor*>(stream);
    const off_t p = ::lseek(d->fd, 0, SEEK_CUR);
    if (p < 0)
        d->lastErrno = errno;
    return p < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(p);
}

long ZCALLBACK fdSeek(voidpf /*opaque*/, voidpf stream, ZPOS64_T offset, int origin) {
    auto* d = static_cast<Descriptor*>(stream);
    const int whence = origin == ZLIB_FILEFUNC_SEEK_CUR   ? SEEK_CUR
                       : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END
                                                          : SEEK_SET;
    if (::lseek(d->fd, static_cast<off_t>(offset), whence) < 0) {
        d->lastErrno = errno;
        return -1;
    }
    return 0;
}

int ZCALLBACK fdClose(voidpf /*opaque*/, voidpf /*stream*/) {
    return 0; // the descriptor is closed by its owner
}

int ZCALLBACK fdError(voidpf /*opaque*/, voidpf stream) {
    return static_cast<Descriptor*>(stream)->lastErrno;
}

// Stays in the target's directory so that the final rename doesn't cross file systems. Four draws
// of four hex digits make a 16-digit suffix: "out/a.usdz" becomes "out/.a.usdz.", the digits, then
// ".tmp".
std::string temporaryName(const std::string& target) {
    std::random_device device;
    static constexpr char HEX[] = "0123456789abcdef";
    std::string suffix;
    for (int i = 0; i < 4; ++i) {
        const unsigned value = device();
        for (int j = 0; j < 4; ++j)
            suffix += HEX[(value >> (j * 4)) & 0xF];
    }
    const std::filesystem::path path(target);
    return (path.parent_path() / ("." + path.filename().string() + "." + suffix + ".tmp")).string();
}

bool isASCII(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

zip_fileinfo fileInfoNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    zip_fileinfo info{};
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    // tm_year counts from 1900, so 124 becomes 2024. The month stays 0 to 11, as minizip expects.
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    info.external_fa = UNIX_FILE_ATTRIBUTES;
    return info;
}

// Closes a read descriptor however the member ends.
struct InputFile {
    int fd = -1;
    ~InputFile() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

// Lives on the heap, so the descriptor address given to minizip stays valid when the writer is
// moved.
struct UsdZipFileWriter::Impl {
    std::string target;
    std::string temporary;
    Descriptor descriptor;
    zipFile zip = nullptr;
    std::uint64_t centralSize = 0; // of the members added so far

    // The order matters: zipClose still writes through the descriptor, so it comes before close. A
    // temporary name that is still set means the package was not saved, and its file is removed.
    ~Impl() {
        if (zip != nullptr)
            zipClose(zip, nullptr);
        if (descriptor.fd >= 0)
            ::close(descriptor.fd);
        if (!temporary.empty())
            ::unlink(temporary.c_str());
    }
};

// Defaulted here, not in the class, because destroying mImpl needs the complete Impl.
UsdZipFileWriter::UsdZipFileWriter() = default;
UsdZipFileWriter::UsdZipFileWriter(UsdZipFileWriter&&) noexcept = default;
UsdZipFileWriter& UsdZipFileWriter::operator=(UsdZipFileWriter&&) noexcept = default;
UsdZipFileWriter::~UsdZipFileWriter() = default;

UsdZipFileWriter UsdZipFileWriter::CreateNew(const std::string& path) {
    UsdZipFileWriter writer;
    if (path.empty())
        return writer;
    auto impl = std::make_unique<Impl>();
    impl->target = path;
    // O_EXCL refuses an existing file, and only that clash is retried under a new name. The name
    // is stored only after a successful open, so the destructor can't unlink a file this writer
    // didn't create.
    for (int attempt = 0; attempt < 16 && impl->descriptor.fd < 0; ++attempt) {
        const std::string name = temporaryName(path);
        // The package becomes the user's file: the usual mode, less the umask.
        impl->descriptor.fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (impl->descriptor.fd >= 0)
            impl->temporary = name;
        else if (errno != EEXIST)
            return writer;
    }
    if (impl->descriptor.fd < 0)
        return writer;
    zlib_filefunc64_def functions{};
    functions.zopen64_file = fdOpen;
    functions.zread_file = fdRead;
    functions.zwrite_file = fdWrite;
    functions.ztell64_file = fdTell;
    functions.zseek64_file = fdSeek;
    functions.zclose_file = fdClose;
    functions.zerror_file = fdError;
    functions.opaque = &impl->descriptor;
    impl->zip = zipOpen2_64(impl->temporary.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
    if (impl->zip == nullptr)
        return writer;
    writer.mImpl = std::move(impl);
    return writer;
}

// Returns the name used in the archive, or an empty string on failure. Failures up to the position
// check leave the package usable; later ones discard it whole, since a half-written member can't
// be taken back.
std::string UsdZipFileWriter::AddFile(const std::string& filePath, const std::string& pathInArchive) {
    if (!mImpl)
        return {};
    const std::string name = pathInArchive.empty() ? filePath : pathInArchive;
    // An empty pathInArchive falls back to filePath, so an absolute filePath needs an explicit
    // archive name. The length limit keeps the name within zip's 16-bit length field.
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos || name.size() >= 0xFFFF)
        return {};

    InputFile input;
    input.fd = ::open(filePath.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (input.fd < 0 || ::fstat(input.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    const auto size = static_cast<std::uint64_t>(info.st_size);

    // The previous member is closed by now, so this is where minizip will write the next local
    // header.
    const off_t position = ::lseek(mImpl->descriptor.fd, 0, SEEK_CUR);
    if (position < 0)
        return {};
    // Padding in a local extra field puts the data on the alignment.
    const std::uint64_t headerEnd =
        static_cast<std::uint64_t>(position) + LOCAL_HEADER_SIZE + name.size() + EXTRA_HEADER_SIZE;
    // For an alignment of 64, a 10-character name at position 0 gives headerEnd 30 + 10 + 4 = 44
    // and padding 20, so data start at 64. The outer remainder turns a full 64 into 0 when
    // headerEnd is already aligned.
    const std::uint64_t padding = (DATA_ALIGNMENT - headerEnd % DATA_ALIGNMENT) % DATA_ALIGNMENT;
    const std::uint64_t dataEnd = headerEnd + padding + size;
    const std::uint64_t centralSize = mImpl->centralSize + CENTRAL_HEADER_SIZE + name.size();
    // Counts the central directory and end record as well, so the finished archive, not just this
    // member, stays below the point where Zip64 is needed.
    if (size >= ZIP32_LIMIT || dataEnd + centralSize + END_RECORD_SIZE >= ZIP32_LIMIT) {
        Discard();
        return {};
    }

    std::vector<unsigned char> extra(EXTRA_HEADER_SIZE + padding, 0);
    extra[0] = PADDING_EXTRA_ID & 0xFF;
    extra[1] = PADDING_EXTRA_ID >> 8;
    // Little-endian length of the padding alone, without the four header bytes.
    extra[2] = static_cast<unsigned char>(padding & 0xFF);
    extra[3] = static_cast<unsigned char>(padding >> 8);

    const zip_fileinfo fileInfo = fileInfoNow();
    const int flags = isASCII(name) ? 0 : UTF8_NAME_FLAG;
    // The extra field goes into the local header only; the central one gets none, which is why
    // centralSize counts just the fixed part and the name.
    if (zipOpenNewFileInZip4_64(mImpl->zip, name.c_str(), &fileInfo, extra.data(), static_cast<uInt>(extra.size()),
                                nullptr, 0, nullptr, 0 /*stored*/, 0, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                nullptr, 0, VERSION_MADE_BY, static_cast<uLong>(flags), 0) != ZIP_OK) {
        Discard();
        return {};
    }
    std::vector<char> chunk(READ_CHUNK);
    std::uint64_t done = 0;
    // Copies exactly the size taken from fstat. Bytes appended meanwhile are left out, and a file
    // that has shrunk ends in a read of 0, which discards the package.
    while (done < size) {
        const ssize_t n = ::read(input.fd, chunk.data(), std::min<std::uint64_t>(chunk.size(), size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || zipWriteInFileInZip(mImpl->zip, chunk.data(), static_cast<unsigned>(n)) < 0) {
            Discard();
            return {};
        }
        done += static_cast<std::uint64_t>(n);
    }
    if (zipCloseFileInZip(mImpl->zip) != ZIP_OK) {
        Discard();
        return {};
    }
    // Updated only after the member is closed, so it counts finished members.
    mImpl->centralSize = centralSize;
    return name;
}

bool UsdZipFileWriter::Save() {
    if (!mImpl)
        return false;
    // Writes the central directory, so it must precede fsync. Clearing zip keeps the destructor
    // from closing it again.
    const int closed = zipClose(mImpl->zip, nullptr);
    mImpl->zip = nullptr;
    const bool ok = closed == ZIP_OK && mImpl->descriptor.lastErrno == 0 && ::fsync(mImpl->descriptor.fd) == 0 &&
                    ::close(mImpl->descriptor.fd) == 0;
    mImpl->descriptor.fd = -1;
    // The rename comes last, so until then an existing target keeps its old content; on failure
    // Discard removes the temporary file.
    if (!ok || ::rename(mImpl->temporary.c_str(), mImpl->target.c_str()) != 0) {
        Discard();
        return false;
    }
    // The temporary name no longer exists after the rename, so the destructor must not try to
    // unlink it.
    mImpl->temporary.clear();
    mImpl.reset();
    return true;
}

void UsdZipFileWriter::Discard() {
    mImpl.reset();
}

} // namespace usdl
