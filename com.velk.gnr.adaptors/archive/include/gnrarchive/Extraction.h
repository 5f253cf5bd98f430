#pragma once

#include "gnrarchive/ArchiveReader.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Safe extraction of archive items into a folder. Every component of an item's path is created or
// opened relative to the folder (mkdirat, openat with O_NOFOLLOW), so an item never lands outside
// it, also not through a link already below it. A file is written with O_CREAT|O_EXCL|O_NOFOLLOW
// after the old entry at its path was unlinked, with mode 0644, or 0755 when the archive gives an
// execute bit; no owner or special bits. Use it under a UTF8LocaleGuard, as the reader.
namespace gnrarchive {

// An item that was not written, and why. A file being written when it is thrown has been removed.
class ExtractionError : public std::runtime_error {
public:
    explicit ExtractionError(const std::string& what, bool dataRead = false)
        : std::runtime_error(what), mDataRead(dataRead) {}
    // Whether the item's bytes had begun to be read (so the item cannot be tried again).
    bool dataRead() const { return mDataRead; }

private:
    bool mDataRead;
};

// An extraction that would write more than its budget of bytes. Everything the extraction wrote
// (files and the folders it created) has been removed when it is thrown.
class ExtractionBudgetError : public ExtractionError {
public:
    using ExtractionError::ExtractionError;
};

// The budget of an extraction on the bytes of all the files it writes: the smaller of 16 GiB and
// the free space of the output folder's file system less a margin of 256 MiB. An item is refused
// before any byte of it is written when its declared size does not fit in what is left, and the
// written bytes are counted against the budget as they are written.
inline constexpr std::uint64_t MAX_EXTRACTION_BUDGET = std::uint64_t(16) << 30;
inline constexpr std::uint64_t EXTRACTION_SPACE_MARGIN = std::uint64_t(256) << 20;
// The default budget for extracting into `folder` (an open folder descriptor).
std::uint64_t defaultExtractionBudget(int folder);

// The name an item without a name is written as.
inline constexpr const char* UNNAMED_ITEM = "[Content]";

// The components of an item path, "\" and "/" both separating them ("." and empty components
// dropped; an empty path is UNNAMED_ITEM). Throws ExtractionError for a path that would lead
// outside the folder: absolute ("/x", "\x"), with a drive ("C:x") or with a ".." component.
std::vector<std::string> itemPathComponents(const std::string& itemPath);

class ExtractionFolder {
public:
    // An existing folder; ExtractionError when it cannot be opened as one. The budget is the
    // default one unless given (0 is the default too).
    explicit ExtractionFolder(const std::string& path, std::uint64_t budget = 0);
    ~ExtractionFolder();
    ExtractionFolder(const ExtractionFolder&) = delete;
    ExtractionFolder& operator=(const ExtractionFolder&) = delete;

    // Writes the reader's current item at its name: a folder is created with the missing folders
    // of its path, a file replaces what is at its path (a link there is removed, its target kept)
    // and gets the item's modification time. Link and special entries are refused; a reader error
    // (a data or CRC error, an encrypted item) throws the reader's error. Gives the relative path
    // written ("/"-separated).
    std::string extract(SevenZipReader& reader);
    // The same, at `itemPath` instead of the item's own name.
    std::string extract(SevenZipReader& reader, const std::string& itemPath);

    // The bytes of files written so far, and the budget.
    std::uint64_t written() const { return mWritten; }
    std::uint64_t budget() const { return mBudget; }

private:
    [[noreturn]] void overBudget(const std::string& itemPath);
    void removeWritten();

    int mFolder = -1;
    std::uint64_t mBudget = 0;
    std::uint64_t mWritten = 0;
    // What this extraction created (files and folders, relative paths), in order.
    std::vector<std::string> mCreated;
};

} // namespace gnrarchive
