/*
 * Creates, fills and removes the temporary files and folders. Stream and byte writers both go
 * through writeNewFile, which creates the file exclusively, runs a fill callback and removes the
 * file if filling or closing fails. The scoped classes take over afterwards: their keep flag
 * decides whether the destructor deletes the path. getLocalFileForURI joins the parts, giving
 * callers a path on disk for a URI of either kind.
 */
#include "resolver/USDTempFiles.h"

#include "gnr/LogLevel.h"
#include "gnrx/LogFormatter.h"

#include "util/base/StringConversion.h"

#include <array>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int CREATE_DIR_ATTEMPTS = 16;
// 1 << 20 is 1,048,576 bytes, read and written per round by writeStreamToNewFile.
constexpr std::size_t COPY_CHUNK = std::size_t(1) << 20;

// The file descriptor of a new file, or -1 with errno. Never follows or reuses an existing name.
int createExclusive(const std::filesystem::path& path) {
    for (;;) {
        // O_EXCL makes the call fail with EEXIST when the name is taken, so check and creation are
        // one step. Mode 0600 limits access to the owner, and O_CLOEXEC keeps the descriptor out
        // of programs started meanwhile.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

// write may take fewer bytes than asked: of 10 bytes it may take 6, and the next round sends the
// other 4. A result of 0 counts as failure, since retrying it could loop forever. Size 0 succeeds
// without touching data, which may then be null.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Anything at the path, a dangling symlink included.
bool somethingExists(const std::filesystem::path& path) {
    std::error_code ec;
    // symlink_status looks at the link itself, where status would follow it and report a dangling
    // one as not found. A failed lookup gives type none and counts as free; the exclusive open
    // then decides.
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    return status.type() != std::filesystem::file_type::not_found && status.type() != std::filesystem::file_type::none;
}

void logRefusal(const std::filesystem::path& path) {
    gnrx::LogFormatter(gnr::LOG_ERROR, "USD decoder: refusing to dump stream into existing file at %1%") %
        path.string();
}

void logWriteError(const std::filesystem::path& path) {
    gnrx::LogFormatter(gnr::LOG_ERROR, "USD decoder: error while writing stream into file at %1%") % path.string();
}

enum class Written { OK, EXISTS, FAILED };

// Creates the file exclusively and fills it from `fill(fd)`; a failed fill or close removes it.
template <class Fill> Written writeNewFile(const std::filesystem::path& path, Fill&& fill) {
    // Only an early answer: a name taken between this lookup and the open is still caught by
    // O_EXCL and gives the same EXISTS.
    if (somethingExists(path))
        return Written::EXISTS;
    const int fd = createExclusive(path);
    if (fd < 0)
        return errno == EEXIST ? Written::EXISTS : Written::FAILED;
    bool ok = false;
    // Exceptions from the callback, such as a failed chunk allocation or a throwing stream buffer,
    // become a plain failure so that the close and unlink below still run.
    try {
        ok = fill(fd);
    } catch (...) {
        ok = false;
    }
    // close stands left of && so that it runs after a failed fill too. Its own failure counts, as
    // it can report a write error that came late. The unlink can only hit the file created above,
    // because a taken name has already returned.
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(path.c_str());
    return ok ? Written::OK : Written::FAILED;
}

// Each byte gives two digits, low half first: 0x3A becomes "a3". An odd count rounds up, so 5
// digits need 3 bytes. The 16-byte array limits count to 32. getrandom may return fewer bytes than
// asked, hence the loop.
std::string randomHexDigits(std::size_t count) {
    std::array<unsigned char, 16> bytes{};
    const std::size_t needed = (count + 1) / 2;
    std::size_t got = 0;
    while (got < needed) {
        const ssize_t n = ::getrandom(bytes.data() + got, needed - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw std::system_error(errno, std::generic_category(), "Cannot read random bytes for a temporary name");
        got += static_cast<std::size_t>(n);
    }
    static constexpr char HEX[] = "0123456789abcdef";
    std::string digits;
    for (std::size_t i = 0; i < count; ++i)
        digits += HEX[(bytes[i / 2] >> ((i % 2) * 4)) & 0xF];
    return digits;
}

} // namespace

USDScopedBase::~USDScopedBase() = default;

USDScopedFile::USDScopedFile(const std::string& extension)
    : USDScopedBase(makeUniqueTempPath(usd::DECODER_TEMP_PREFIX, extension), 1) {}

USDScopedFile::~USDScopedFile() {
    if (keep != 0)
        return;
    try {
        // remove returns false for a missing file instead of throwing, so a file that is already
        // gone causes no warning.
        std::filesystem::remove(path);
    } catch (const std::exception& e) {
        gnrx::LogFormatter(gnr::LOG_WARNING, "USD decoder: failed to delete temporary file at %1%: %2%") %
            path.string() % e.what();
    }
}

void USDScopedFile::writeBytes(const std::vector<std::uint8_t>& bytes) {
    keep = 0;
    if (!writeBytesToNewFile(path, bytes))
        throw std::runtime_error("Couldn't write to temporary file");
}

USDScopedDir::~USDScopedDir() {
    if (keep != 0)
        return;
    try {
        std::filesystem::remove_all(path);
    } catch (const std::exception& e) {
        gnrx::LogFormatter(gnr::LOG_WARNING, "USD: failed to delete temporary directory at %1%: %2%") % path.string() %
            e.what();
    }
}

std::filesystem::path makeUniqueTempPath(const std::string& prefix, const std::string& suffix) {
    const std::string digits = randomHexDigits(16);
    std::string name = prefix;
    // With the digits "0123456789abcdef", prefix "gnr_decoder" and suffix ".usda" the name is
    // "gnr_decoder_0123_4567_89ab_cdef.usda".
    for (std::size_t group = 0; group < 4; ++group)
        name += "_" + digits.substr(group * 4, 4);
    return std::filesystem::temp_directory_path() / (name + suffix);
}

std::unique_ptr<USDScopedDir> createTempDir(const std::string& prefix, std::int32_t keep) {
    std::filesystem::path path;
    for (int attempt = 0; attempt < CREATE_DIR_ATTEMPTS; ++attempt) {
        path = makeUniqueTempPath(prefix, "");
        // mkdir fails on an existing name, so success means that this call made the directory.
        // Only EEXIST is worth another name; any other error ends the loop, and errno and path
        // still describe that last attempt in the exception below.
        if (::mkdir(path.c_str(), 0700) == 0)
            return std::make_unique<USDScopedDir>(path, keep);
        if (errno != EEXIST)
            break;
    }
    throw std::filesystem::filesystem_error("cannot create the temporary directory", path,
                                            std::error_code(errno, std::generic_category()));
}

bool writeStreamToNewFile(const std::filesystem::path& path, std::istream& in) {
    std::streambuf* buffer = in.rdbuf();
    const Written result = writeNewFile(path, [&](int fd) {
        // The buffer is read directly, from its current position and without consulting or
        // changing the stream's state flags. A stream with no buffer succeeds and leaves an empty
        // file.
        if (buffer == nullptr)
            return true;
        std::vector<char> chunk(COPY_CHUNK);
        for (;;) {
            const std::streamsize n = buffer->sgetn(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            if (n <= 0)
                return true;
            if (!writeAll(fd, chunk.data(), static_cast<std::size_t>(n)))
                return false;
        }
    });
    // The two failures reach callers differently: a taken name as false, a failed write as an
    // exception.
    if (result == Written::EXISTS) {
        logRefusal(path);
        return false;
    }
    if (result == Written::FAILED) {
        logWriteError(path);
        throw std::runtime_error("USD decoder: error while writing stream into file");
    }
    return true;
}

bool writeBytesToNewFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    try {
        const Written result = writeNewFile(
            path, [&](int fd) { return writeAll(fd, reinterpret_cast<const char*>(bytes.data()), bytes.size()); });
        if (result == Written::EXISTS) {
            logRefusal(path);
            return false;
        }
        if (result == Written::FAILED) {
            logWriteError(path);
            return false;
        }
        return true;
    } catch (...) {
        logWriteError(path);
        return false;
    }
}

std::shared_ptr<USDScopedFile> dumpStreamToTempFile(std::istream& in, const std::string& extension) {
    const std::filesystem::path path = makeUniqueTempPath(usd::DECODER_TEMP_PREFIX, extension);
    if (!writeStreamToNewFile(path, in))
        return {};
    // Ownership starts only after a complete write; keep 0 makes the last owner delete the file.
    return std::make_shared<USDScopedFile>(path, 0);
}

USDAdaptorStream openStreamForURI(const gnrx::URIPtr& uri) {
    USDAdaptorStream result;
    result.opened = std::make_unique<common::ScopedURIStream>(uri);
    // The pointer refers to the object held by opened, so it stays valid when the result is moved
    // but not once opened is reset.
    result.stream = &result.opened->stream();
    return result;
}

std::shared_ptr<USDScopedFile> getLocalFileForURI(const gnrx::URIPtr& uri) {
    // Keep 1 protects the file the URI names: it is not a copy, and the destructor must leave it
    // in place.
    if (uri->isFilePath())
        return std::make_shared<USDScopedFile>(std::filesystem::path(util::toOSNarrow(uri->getPath())), 1);
    std::shared_ptr<USDScopedFile> file;
    {
        // The inner scope hands the stream back to its adaptor before the copy is returned.
        USDAdaptorStream opened = openStreamForURI(uri);
        file = dumpStreamToTempFile(*opened.stream, util::toOSNarrow(uri->getExtension()));
    }
    return file;
}
