#include "gnrarchive/ArchiveReader.h"

#include "gnrarchive/ItemLimits.h"
#include "gnrarchive/SevenZipHeader.h"

#include "Descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace {

struct Signature {
    ArchiveKind kind;
    std::string_view bytes;
};

using namespace std::string_view_literals;

// Signatures at offset 0, longest of a kind first.
constexpr std::array SIGNATURES{
    Signature{ArchiveKind::SEVENZIP, "7z\xBC\xAF\x27\x1C"sv},
    Signature{ArchiveKind::ZIP, "PK\x03\x04"sv},
    Signature{ArchiveKind::ZIP, "PK\x05\x06"sv}, // empty archive
    Signature{ArchiveKind::ZIP, "PK\x07\x08"sv}, // spanned archive
    Signature{ArchiveKind::RAR, "Rar!\x1A\x07\x01\x00"sv},
    Signature{ArchiveKind::RAR, "Rar!\x1A\x07\x00"sv},
    Signature{ArchiveKind::CAB, "MSCF"sv},
    Signature{ArchiveKind::GZIP, "\x1F\x8B"sv},
    Signature{ArchiveKind::BZIP2, "BZh"sv},
    Signature{ArchiveKind::XZ, "\xFD\x37zXZ\x00"sv},
};

constexpr std::size_t CHUNK = 64 * 1024;
constexpr std::size_t DIRECT_READ = 1024 * 1024;
const std::string ERROR_PREFIX = "error while reading 7zip archive: ";

// Whether the file starts with the 7-Zip signature; if so, why its headers are refused (empty
// when they are not). A file that cannot be read is left to libarchive to report.
bool checkSevenZip(const std::string& path, std::string& damage) {
    const gnrarchive::Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    const std::string_view signature = SIGNATURES[0].bytes;
    char head[8] = {};
    if (::pread(file.get(), head, signature.size(), 0) != static_cast<ssize_t>(signature.size()) ||
        std::string_view(head, signature.size()) != signature)
        return false;
    damage = adaptors::sevenZipHeaderDamage(
        static_cast<std::uint64_t>(status.st_size), [&](std::uint64_t offset, std::size_t size) {
            std::string bytes(size, '\0');
            std::size_t done = 0;
            while (done < size) {
                const ssize_t n = ::pread(file.get(), bytes.data() + done, size - done, off_t(offset + done));
                if (n <= 0)
                    break;
                done += static_cast<std::size_t>(n);
            }
            bytes.resize(done);
            return bytes;
        });
    return true;
}

} // namespace

struct SevenZipReader::Range {
    int fd;
    std::uint64_t offset;
    std::uint64_t length;
    std::uint64_t position = 0;
    std::array<char, CHUNK> buffer;
};

ArchiveKind identifyArchiveHeader(const unsigned char* bytes, std::size_t size) {
    for (const Signature& signature : SIGNATURES)
        if (size >= signature.bytes.size() && std::memcmp(bytes, signature.bytes.data(), signature.bytes.size()) == 0)
            return signature.kind;
    return ArchiveKind::NONE;
}

SevenZipReader::SevenZipReader(const std::string& path) : mArchive(nullptr, archive_read_free), mPath(path) {
    if (path.starts_with("\\\\")) // UNC form
        fail("Failed to open '" + path + "'");
    mArchive.reset(archive_read_new());
    if (!mArchive)
        fail("out of memory");
    // The 7-Zip format only for a file that starts with its signature, once its headers have passed
    // the check of SevenZipHeader.h (libarchive would also look for one behind an executable).
    std::string damage;
    if (checkSevenZip(path, damage)) {
        if (!damage.empty())
            fail(damage);
        archive_read_support_format_7zip(mArchive.get());
    }
    archive_read_support_format_zip(mArchive.get());
    if (archive_read_open_filename(mArchive.get(), path.c_str(), CHUNK) < ARCHIVE_WARN)
        failWithReaderText();
    next();
}

namespace {

la_ssize_t readRange(archive*, void* data, const void** block) {
    auto& range = *static_cast<SevenZipReader::Range*>(data);
    const std::uint64_t left = range.length - range.position;
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, range.buffer.size()));
    if (wanted == 0) {
        *block = range.buffer.data();
        return 0;
    }
    ssize_t count;
    do
        count = ::pread(range.fd, range.buffer.data(), wanted, off_t(range.offset + range.position));
    while (count < 0 && errno == EINTR);
    if (count < 0)
        return ARCHIVE_FATAL;
    range.position += static_cast<std::uint64_t>(count);
    *block = range.buffer.data();
    return count;
}

la_int64_t seekRange(archive*, void* data, la_int64_t offset, int whence) {
    auto& range = *static_cast<SevenZipReader::Range*>(data);
    la_int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<la_int64_t>(range.position);
    else if (whence == SEEK_END)
        base = static_cast<la_int64_t>(range.length);
    const la_int64_t target = base + offset;
    if (target < 0 || static_cast<std::uint64_t>(target) > range.length)
        return ARCHIVE_FATAL;
    range.position = static_cast<std::uint64_t>(target);
    return target;
}

la_int64_t skipRange(archive*, void* data, la_int64_t request) {
    auto& range = *static_cast<SevenZipReader::Range*>(data);
    const std::uint64_t step = std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max<la_int64_t>(request, 0)),
                                                       range.length - range.position);
    range.position += step;
    return static_cast<la_int64_t>(step);
}

} // namespace

SevenZipReader::SevenZipReader(int fd, std::uint64_t offset, std::uint64_t length, const std::string& name)
    : mRange(new Range{fd, offset, length, 0, {}}), mArchive(nullptr, archive_read_free), mPath(name) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || offset > std::uint64_t(status.st_size) ||
        length > std::uint64_t(status.st_size) - offset)
        fail("Failed to open '" + name + "'");
    mArchive.reset(archive_read_new());
    if (!mArchive)
        fail("out of memory");
    const auto readAt = [&](std::uint64_t at, std::size_t size) {
        std::string bytes(size, '\0');
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pread(fd, bytes.data() + done, size - done, off_t(offset + at + done));
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        bytes.resize(done);
        return bytes;
    };
    const std::string_view signature = SIGNATURES[0].bytes;
    if (readAt(0, signature.size()) != signature)
        fail("Damaged 7-Zip archive: no 7-Zip signature");
    const std::string damage = adaptors::sevenZipHeaderDamage(length, readAt);
    if (!damage.empty())
        fail(damage);
    archive_read_support_format_7zip(mArchive.get());
    archive_read_set_callback_data(mArchive.get(), mRange.get());
    archive_read_set_read_callback(mArchive.get(), readRange);
    archive_read_set_seek_callback(mArchive.get(), seekRange);
    archive_read_set_skip_callback(mArchive.get(), skipRange);
    if (archive_read_open1(mArchive.get()) < ARCHIVE_WARN)
        failWithReaderText();
    next();
}

SevenZipReader::~SevenZipReader() = default; // archive_read_free closes the file

std::uint64_t SevenZipReader::bytesConsumed() const {
    const la_int64_t consumed = archive_filter_bytes(mArchive.get(), -1);
    return consumed > 0 ? static_cast<std::uint64_t>(consumed) : 0;
}

void SevenZipReader::next() {
    archive_entry* entry = nullptr;
    const int result = archive_read_next_header(mArchive.get(), &entry);
    mDirectory = false;
    mSizeDeclared = false;
    if (result == ARCHIVE_EOF) {
        mAtEnd = true;
        mName.clear();
        return;
    }
    if (result < ARCHIVE_WARN) // a warning (such as a name it could not convert) still gives the item
        failWithReaderText();
    const char* name = archive_entry_pathname_utf8(entry);
    mName = name != nullptr ? name : "";
    // Directories come as "dir/"; the archive stores them as "dir", and so are they named here.
    mDirectory = archive_entry_filetype(entry) == AE_IFDIR;
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
        mType = EntryType::FILE;
        break;
    case AE_IFDIR:
        mType = EntryType::DIRECTORY;
        break;
    case AE_IFLNK:
        mType = EntryType::LINK;
        break;
    default:
        mType = EntryType::OTHER;
        break;
    }
    if (archive_entry_hardlink(entry) != nullptr)
        mType = EntryType::LINK;
    mPermissions = static_cast<unsigned>(archive_entry_perm(entry)) & 07777u;
    mModified.reset();
    if (archive_entry_mtime_is_set(entry))
        mModified = timespec{static_cast<time_t>(archive_entry_mtime(entry)), archive_entry_mtime_nsec(entry)};
    if (mDirectory)
        while (!mName.empty() && mName.back() == '/')
            mName.pop_back();
    mSizeDeclared = archive_entry_size_is_set(entry) != 0;
    mDeclaredSize = mSizeDeclared ? static_cast<std::uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0)) : 0;
}

std::string SevenZipReader::readItem() {
    const std::uint64_t limit = adaptors::itemSizeLimit();
    if (mSizeDeclared && mDeclaredSize > limit)
        throw ItemTooLargeError(adaptors::itemTooLargeMessage("/" + mName, mPath));
    // The declared size is read straight into the result, up to DIRECT_READ bytes (a header may
    // lie: no more is allocated on its word); whatever comes beyond goes through the buffer.
    std::string bytes(mSizeDeclared ? static_cast<std::size_t>(std::min<std::uint64_t>(mDeclaredSize, DIRECT_READ)) : 0,
                      '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const la_ssize_t count = archive_read_data(mArchive.get(), bytes.data() + filled, bytes.size() - filled);
        if (count < 0)
            failWithReaderText();
        if (count == 0) {
            bytes.resize(filled); // shorter than declared
            return bytes;
        }
        filled += static_cast<std::size_t>(count);
    }
    std::array<char, CHUNK> buffer;
    for (;;) {
        const la_ssize_t count = archive_read_data(mArchive.get(), buffer.data(), buffer.size());
        if (count == 0)
            return bytes;
        if (count < 0)
            failWithReaderText();
        if (bytes.size() + static_cast<std::uint64_t>(count) > limit)
            throw ItemTooLargeError(adaptors::itemTooLargeMessage("/" + mName, mPath));
        bytes.append(buffer.data(), static_cast<std::size_t>(count));
    }
}

void SevenZipReader::readItemTo(const std::function<void(const char* bytes, std::size_t size)>& sink) {
    std::array<char, CHUNK> buffer;
    for (;;) {
        const la_ssize_t count = archive_read_data(mArchive.get(), buffer.data(), buffer.size());
        if (count == 0)
            return;
        if (count < 0) // ARCHIVE_WARN included: libarchive reports a bad CRC so
            failWithReaderText();
        sink(buffer.data(), static_cast<std::size_t>(count));
    }
}

void SevenZipReader::fail(const std::string& text) const {
    throw std::runtime_error(ERROR_PREFIX + text);
}

void SevenZipReader::failWithReaderText() const {
    const char* text = archive_error_string(mArchive.get());
    fail(text != nullptr ? text : "unknown error");
}
