/*
 * Writes archive items below one output folder held open by descriptor. extract() turns an item's
 * path into checked components, steps down folder by folder without following links, then streams
 * the item's bytes into a newly created file. mWritten counts the bytes written against mBudget,
 * and mCreated lists new paths in the order they were made. When an item would pass the budget,
 * removeWritten() walks that list backwards before ExtractionBudgetError is thrown; other failures
 * remove only the file being written.
 */
#include "gnrarchive/Extraction.h"

#include "Descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace gnrarchive {

namespace {

// An error of 0 means that no system call failed, so no system text is added. dataRead goes into
// the exception and is true for failures after the item's data began to be read.
[[noreturn]] void failFor(const std::string& path, const std::string& what, int error, bool dataRead = false) {
    throw ExtractionError("Cannot extract '" + path + "': " + what +
                              (error != 0 ? std::string(": ") + std::strerror(error) : ""),
                          dataRead);
}

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// Setting bit 0x20 folds upper case onto lower case, so 'C' (0x43) becomes 'c' (0x63) and one
// range test covers both.
bool hasDrive(const std::string& component) {
    const unsigned char first = static_cast<unsigned char>(component[0]);
    return component.size() >= 2 && component[1] == ':' && ((first | 0x20) >= 'a' && (first | 0x20) <= 'z');
}

// Opens (creating it when missing) the folder `name` in `parent`, never through a link. Tells
// whether it was created.
Descriptor openFolder(int parent, const std::string& name, const std::string& itemPath, bool& created) {
    // An existing entry is accepted here whatever it is; the openat below, with O_DIRECTORY and
    // O_NOFOLLOW, refuses files and links.
    created = ::mkdirat(parent, name.c_str(), 0755) == 0;
    if (!created && errno != EEXIST)
        failFor(itemPath, "cannot create folder '" + name + "'", errno);
    Descriptor folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0)
        failFor(itemPath, "'" + name + "' is not a folder", errno);
    return folder;
}

// write() may take only part of the buffer, so the loop goes on from where it stopped, and a call
// interrupted by a signal is repeated.
void writeAll(int fd, const char* bytes, std::size_t size, const std::string& itemPath) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failFor(itemPath, "write failed", errno, true);
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

} // namespace

// Splits at either slash and drops empty and "." parts: "a//./b\c" gives a, b, c. The result is
// never empty, which lets extract() use back() unchecked.
std::vector<std::string> itemPathComponents(const std::string& itemPath) {
    if (itemPath.empty())
        return {UNNAMED_ITEM};
    if (isSeparator(itemPath.front()))
        failFor(itemPath, "the path is absolute", 0);
    std::vector<std::string> components;
    std::size_t start = 0;
    while (start <= itemPath.size()) {
        std::size_t end = start;
        while (end < itemPath.size() && !isSeparator(itemPath[end]))
            ++end;
        std::string component = itemPath.substr(start, end - start);
        if (component == "..")
            failFor(itemPath, "the path leads outside the folder", 0);
        // Testing components.empty() rather than the position also catches "./C:", since the
        // dropped "." leaves the list empty.
        if (components.empty() && !component.empty() && hasDrive(component))
            failFor(itemPath, "the path names a drive", 0);
        if (!component.empty() && component != ".")
            components.push_back(std::move(component));
        start = end + 1;
    }
    if (components.empty())
        return {UNNAMED_ITEM};
    return components;
}

// Falls back to the maximum when the free space cannot be read. With no more free than the margin
// the result is 0, which admits only empty files.
std::uint64_t defaultExtractionBudget(int folder) {
    struct statvfs space {};
    if (::fstatvfs(folder, &space) != 0)
        return MAX_EXTRACTION_BUDGET;
    const std::uint64_t free = std::uint64_t(space.f_bavail) * space.f_frsize;
    return std::min(MAX_EXTRACTION_BUDGET, free > EXTRACTION_SPACE_MARGIN ? free - EXTRACTION_SPACE_MARGIN : 0);
}

ExtractionFolder::ExtractionFolder(const std::string& path, std::uint64_t budget) {
    mFolder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (mFolder < 0)
        failFor(path, "the output folder cannot be opened", errno);
    mBudget = budget != 0 ? budget : defaultExtractionBudget(mFolder);
}

void ExtractionFolder::overBudget(const std::string& itemPath) {
    removeWritten();
    throw ExtractionBudgetError("Cannot extract '" + itemPath + "': the archive unpacks to more than the budget of " +
                                    std::to_string(mBudget) + " bytes; what was extracted has been removed",
                                true);
}

// Newest first, each reached again from the folder without following a link; a folder is removed
// only when empty (what was there before stays).
void ExtractionFolder::removeWritten() {
    // Going backwards empties a folder of newer entries before the folder itself is tried.
    for (auto it = mCreated.rbegin(); it != mCreated.rend(); ++it) {
        std::vector<std::string> components;
        for (std::size_t start = 0;;) {
            const std::size_t end = it->find('/', start);
            components.push_back(it->substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        // The walk starts on a duplicate because each step closes the descriptor it leaves, and
        // mFolder must stay open.
        Descriptor parent(::dup(mFolder));
        for (std::size_t i = 0; parent.get() >= 0 && i + 1 < components.size(); ++i)
            parent = Descriptor(
                ::openat(parent.get(), components[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (parent.get() < 0)
            continue;
        struct stat status {};
        if (::fstatat(parent.get(), components.back().c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
            ::unlinkat(parent.get(), components.back().c_str(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0);
    }
    mCreated.clear();
    mWritten = 0;
}

ExtractionFolder::~ExtractionFolder() {
    if (mFolder >= 0)
        ::close(mFolder);
}

std::string ExtractionFolder::extract(SevenZipReader& reader) {
    return extract(reader, reader.itemName());
}

std::string ExtractionFolder::extract(SevenZipReader& reader, const std::string& itemPath) {
    using Type = SevenZipReader::EntryType;
    if (reader.entryType() == Type::LINK)
        failFor(itemPath, "link entries are not extracted", 0);
    if (reader.entryType() == Type::OTHER)
        failFor(itemPath, "special entries are not extracted", 0);
    // The whole path is checked before the disk is touched, so a refused path leaves no folders
    // behind.
    const std::vector<std::string> components = itemPathComponents(itemPath);
    std::string written;
    for (const std::string& component : components)
        written += (written.empty() ? "" : "/") + component;

    const bool folderItem = reader.entryType() == Type::DIRECTORY;
    Descriptor parent(::dup(mFolder));
    if (parent.get() < 0)
        failFor(itemPath, "out of descriptors", errno);
    // For the file "a/b/c" this is 2, leaving c as the file name; for a folder item it is 3.
    const std::size_t folders = folderItem ? components.size() : components.size() - 1;
    std::string folderPath;
    for (std::size_t i = 0; i < folders; ++i) {
        folderPath += (folderPath.empty() ? "" : "/") + components[i];
        bool created = false;
        parent = openFolder(parent.get(), components[i], itemPath, created);
        if (created)
            mCreated.push_back(folderPath);
    }
    if (folderItem)
        return written;
    // The subtraction cannot wrap, since mWritten grows only after a chunk has been found to fit.
    // An honest oversized item is stopped here, before an existing file is replaced.
    if (reader.declaredSize() > mBudget - mWritten)
        overBudget(itemPath);

    const std::string& name = components.back();
    struct stat existing {};
    // An existing file or link is removed rather than opened, so data never goes through it into a
    // link's target or another hard link's contents.
    if (::fstatat(parent.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(existing.st_mode))
            failFor(itemPath, "a folder is in the way", 0);
        if (::unlinkat(parent.get(), name.c_str(), 0) != 0)
            failFor(itemPath, "the file in the way cannot be removed", errno);
    } else if (errno != ENOENT) {
        failFor(itemPath, "cannot look at the path", errno);
    }
    // O_EXCL makes the call fail if something has taken the name since the removal. Mode 0600
    // keeps the file private until it is complete.
    Descriptor file(::openat(parent.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0)
        failFor(itemPath, "cannot create the file", errno);
    bool over = false;
    try {
        reader.readItemTo([&](const char* bytes, std::size_t size) {
            // The declared size is not relied on: with a budget of 100 and 90 written, a chunk of
            // 20 stops here. The flag tells the catch block to replace this exception with the
            // budget error.
            if (size > mBudget - mWritten) {
                over = true;
                failFor(itemPath, "over the budget", 0, true);
            }
            writeAll(file.get(), bytes, size, itemPath);
            mWritten += size;
        });
        // Any execute bit gives 0755, otherwise 0644, so 0700 becomes 0755 and set-user-ID bits
        // are dropped.
        const mode_t mode = (reader.permissions() & 0111) != 0 ? 0755 : 0644;
        if (::fchmod(file.get(), mode) != 0)
            failFor(itemPath, "cannot set the file's mode", errno, true);
        if (const auto& modified = reader.modificationTime()) {
            const timespec times[2] = {{0, UTIME_OMIT}, *modified};
            if (::futimens(file.get(), times) != 0)
                failFor(itemPath, "cannot set the modification time", errno, true);
        }
        // Released first so that the descriptor is not closed twice; the result matters because
        // some file systems report write errors only on close.
        if (::close(file.release()) != 0)
            failFor(itemPath, "write failed", errno, true);
    } catch (...) {
        file = Descriptor(-1);
        ::unlinkat(parent.get(), name.c_str(), 0);
        if (!over)
            throw;
    }
    if (over)
        overBudget(itemPath);
    // Only finished files are listed; the catch block has already removed an unfinished one.
    mCreated.push_back(written);
    return written;
}

} // namespace gnrarchive
