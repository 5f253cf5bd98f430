#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

// The 7-Zip archive reader (libarchive with 7-Zip and ZIP support) and its header
// identification.

enum class ArchiveKind { NONE, SEVENZIP, ZIP, RAR, CAB, GZIP, BZIP2, XZ };

// The archive kind whose signature starts `bytes`; NONE when no known signature matches.
ArchiveKind identifyArchiveHeader(const unsigned char* bytes, std::size_t size);

// An item larger than itemSizeLimit() (ItemLimits.h): declared so, or found so while read.
class ItemTooLargeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An open archive, positioned at its first item. Every failure throws std::runtime_error
// "error while reading 7zip archive: " followed by the reader's text; the archive is closed by
// the destructor, also while such an exception unwinds. Use it inside the package's lock
// (PackageStore.h) and a UTF8LocaleGuard. A file is read as a 7-Zip archive only when it starts
// with the 7-Zip signature and its headers pass SevenZipHeader.h's check (otherwise the failure
// text is "Damaged 7-Zip archive: <reason>"); any other file only as a ZIP archive.
class SevenZipReader {
public:
    // `path` in UTF-8. A path in UNC form is never opened.
    explicit SevenZipReader(const std::string& path);
    // A 7-Zip archive that occupies the bytes [offset, offset + length) of the open file `fd`
    // (kept open by the caller for the reader's life); its headers are checked as a file's are.
    // `name` stands for the archive in failure texts.
    SevenZipReader(int fd, std::uint64_t offset, std::uint64_t length, const std::string& name);
    ~SevenZipReader();
    SevenZipReader(const SevenZipReader&) = delete;
    SevenZipReader& operator=(const SevenZipReader&) = delete;

    bool atEnd() const { return mAtEnd; }
    // The current item's name in UTF-8 without the trailing "/" of a directory; empty when the
    // archive gives none.
    const std::string& itemName() const { return mName; }
    bool isDirectory() const { return mDirectory; }
    enum class EntryType { FILE, DIRECTORY, LINK, OTHER };
    // LINK for a symbolic or hard link; OTHER for devices, pipes and sockets.
    EntryType entryType() const { return mType; }
    // The permission bits the archive gives (0 when none).
    unsigned permissions() const { return mPermissions; }
    // The size the archive declares for the current item (0 when it declares none).
    std::uint64_t declaredSize() const { return mSizeDeclared ? mDeclaredSize : 0; }
    // The modification time the archive gives, if any.
    const std::optional<timespec>& modificationTime() const { return mModified; }
    // Streams the current item to `sink` in chunks of at most 64 KiB, without a size limit; any
    // error of the reader (a data or CRC error included) throws as the constructor does.
    void readItemTo(const std::function<void(const char* bytes, std::size_t size)>& sink);
    // The whole current item, read in chunks until the reader reports its end. An item larger
    // than itemSizeLimit() (declared or read) throws ItemTooLargeError before the limit's worth
    // of memory is exceeded; the reader can go on to the next item.
    std::string readItem();
    void next();
    // The archive bytes consumed so far.
    std::uint64_t bytesConsumed() const;

    struct Range; // what the second constructor reads through libarchive's callbacks

private:
    [[noreturn]] void fail(const std::string& text) const;
    [[noreturn]] void failWithReaderText() const;

    // The byte range of the second constructor; declared first, so it outlives the archive.
    std::unique_ptr<Range> mRange;
    // A member, so that the archive is also freed when the constructor throws.
    std::unique_ptr<struct archive, int (*)(struct archive*)> mArchive;
    std::string mPath;
    bool mAtEnd = false;
    bool mDirectory = false;
    EntryType mType = EntryType::FILE;
    unsigned mPermissions = 0;
    std::optional<timespec> mModified;
    std::uint64_t mDeclaredSize = 0;
    bool mSizeDeclared = false;
    std::string mName;
};
