#pragma once

#include "util/TestSeam.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// The 7-Zip archive reader (libarchive with 7-Zip and ZIP support), its header identification
// and the process-wide archive lock.

enum class ArchiveKind { NONE, SEVENZIP, ZIP, RAR, CAB, GZIP, BZIP2, XZ };

// The archive kind whose signature starts `bytes`; NONE when no known signature matches.
ArchiveKind identifyArchiveHeader(const unsigned char* bytes, std::size_t size);

// One use of the archive reader: holds the process-wide archive lock for its lifetime, so every
// read of any archive in this library runs one at a time.
class ArchiveLock {
public:
    ArchiveLock();
    ~ArchiveLock();
    ArchiveLock(const ArchiveLock&) = delete;
    ArchiveLock& operator=(const ArchiveLock&) = delete;

private:
    std::unique_lock<std::mutex> mLock;
};

namespace testseams {
// Called by every ArchiveLock once it holds the lock, and as it is let go, when a test defines them.
GNR_TEST_SEAM void archiveLockEntered();
GNR_TEST_SEAM void archiveLockLeaving();
} // namespace testseams

// An open archive, positioned at its first item. Every failure throws std::runtime_error
// "error while reading 7zip archive: " followed by the reader's text; the archive is closed by
// the destructor, also while such an exception unwinds. Use it inside an ArchiveLock and a
// UTF8LocaleGuard.
class SevenZipReader {
public:
    // `path` in UTF-8. A path in UNC form is never opened.
    explicit SevenZipReader(const std::string& path);
    ~SevenZipReader();
    SevenZipReader(const SevenZipReader&) = delete;
    SevenZipReader& operator=(const SevenZipReader&) = delete;

    bool atEnd() const { return mAtEnd; }
    // The current item's name in UTF-8 without the trailing "/" of a directory; empty when the
    // archive gives none.
    const std::string& itemName() const { return mName; }
    // The whole current item, read in chunks until the reader reports its end.
    std::string readItem();
    void next();

private:
    [[noreturn]] void fail(const std::string& text) const;
    [[noreturn]] void failWithReaderText() const;

    // A member, so that the archive is also freed when the constructor throws.
    std::unique_ptr<struct archive, int (*)(struct archive*)> mArchive;
    bool mAtEnd = false;
    std::string mName;
};
