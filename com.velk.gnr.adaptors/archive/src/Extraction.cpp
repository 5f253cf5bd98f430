#include "gnrarchive/Extraction.h"

#include "Descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace gnrarchive {

namespace {

[[noreturn]] void failFor(const std::string& path, const std::string& what, int error, bool dataRead = false) {
    throw ExtractionError("Cannot extract '" + path + "': " + what + (error != 0 ? std::string(": ") + std::strerror(error) : ""),
                          dataRead);
}

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

bool hasDrive(const std::string& component) {
    const unsigned char first = static_cast<unsigned char>(component[0]);
    return component.size() >= 2 && component[1] == ':' && ((first | 0x20) >= 'a' && (first | 0x20) <= 'z');
}

// Opens (creating it when missing) the folder `name` in `parent`, never through a link.
Descriptor openFolder(int parent, const std::string& name, const std::string& itemPath) {
    if (::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST)
        failFor(itemPath, "cannot create folder '" + name + "'", errno);
    Descriptor folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0)
        failFor(itemPath, "'" + name + "' is not a folder", errno);
    return folder;
}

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

ExtractionFolder::ExtractionFolder(const std::string& path) {
    mFolder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (mFolder < 0)
        failFor(path, "the output folder cannot be opened", errno);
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
    const std::vector<std::string> components = itemPathComponents(itemPath);
    std::string written;
    for (const std::string& component : components)
        written += (written.empty() ? "" : "/") + component;

    const bool folderItem = reader.entryType() == Type::DIRECTORY;
    Descriptor parent(::dup(mFolder));
    if (parent.get() < 0)
        failFor(itemPath, "out of descriptors", errno);
    const std::size_t folders = folderItem ? components.size() : components.size() - 1;
    for (std::size_t i = 0; i < folders; ++i)
        parent = openFolder(parent.get(), components[i], itemPath);
    if (folderItem)
        return written;

    const std::string& name = components.back();
    struct stat existing {};
    if (::fstatat(parent.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(existing.st_mode))
            failFor(itemPath, "a folder is in the way", 0);
        if (::unlinkat(parent.get(), name.c_str(), 0) != 0)
            failFor(itemPath, "the file in the way cannot be removed", errno);
    } else if (errno != ENOENT) {
        failFor(itemPath, "cannot look at the path", errno);
    }
    Descriptor file(::openat(parent.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0)
        failFor(itemPath, "cannot create the file", errno);
    try {
        reader.readItemTo([&](const char* bytes, std::size_t size) { writeAll(file.get(), bytes, size, itemPath); });
        const mode_t mode = (reader.permissions() & 0111) != 0 ? 0755 : 0644;
        if (::fchmod(file.get(), mode) != 0)
            failFor(itemPath, "cannot set the file's mode", errno, true);
        if (const auto& modified = reader.modificationTime()) {
            const timespec times[2] = {{0, UTIME_OMIT}, *modified};
            if (::futimens(file.get(), times) != 0)
                failFor(itemPath, "cannot set the modification time", errno, true);
        }
        if (::close(file.release()) != 0)
            failFor(itemPath, "write failed", errno, true);
    } catch (...) {
        file = Descriptor(-1);
        ::unlinkat(parent.get(), name.c_str(), 0);
        throw;
    }
    return written;
}

} // namespace gnrarchive
