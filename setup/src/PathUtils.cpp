#include "PathUtils.h"

#include "setupruntime/Text.h"

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace setup {

using setupruntime::toUTF8;

bool PathExists(const std::u16string& path) {
    struct stat status {};
    return !path.empty() && ::lstat(toUTF8(path).c_str(), &status) == 0;
}

bool FolderExists(const std::u16string& path) {
    struct stat status {};
    return !path.empty() && ::stat(toUTF8(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void AppendBackslash(std::u16string& path) {
    if (path.empty() || path.back() != u'/')
        path += u'/';
}

std::u16string FileNamePart(const std::u16string& path) {
    for (const char16_t separator : {u'/', u'\\', u':'})
        if (const std::size_t at = path.rfind(separator); at != std::u16string::npos)
            return path.substr(at + 1);
    return path;
}

void StripFileName(std::u16string& path) {
    if (const std::size_t at = path.rfind(u'/'); at != std::u16string::npos)
        path.resize(at);
    else if (const std::size_t back = path.rfind(u'\\'); back != std::u16string::npos)
        path.resize(back);
    else if (const std::size_t colon = path.rfind(u':'); colon != std::u16string::npos)
        path.resize(colon + 1);
    else
        path.clear();
}

int CreateDirectoryPath(const std::u16string& path) {
    std::u16string copy = path.substr(0, 259);
    AppendBackslash(copy);
    int result = 0;
    for (std::size_t at = copy.find(u'/'); at != std::u16string::npos; at = copy.find(u'/', at + 1)) {
        if (at == 0)
            continue; // the root
        if (::mkdir(toUTF8(copy.substr(0, at + 1)).c_str(), 0755) != 0)
            result = errno;
    }
    return result;
}

bool EntryBelow(const std::u16string& folder, const std::u16string& path, struct stat& status) {
    std::string base = toUTF8(folder);
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    const std::string full = toUTF8(path);
    if (base.empty() || full.size() <= base.size() + 1 || full.compare(0, base.size(), base) != 0 ||
        (base != "/" && full[base.size()] != '/'))
        return false;
    std::vector<std::string> components;
    std::size_t start = base == "/" ? 1 : base.size() + 1;
    for (std::size_t end; start <= full.size(); start = end + 1) {
        end = full.find('/', start);
        if (end == std::string::npos)
            end = full.size();
        const std::string component = full.substr(start, end - start);
        if (component == "..")
            return false;
        if (!component.empty() && component != ".")
            components.push_back(component);
    }
    if (components.empty())
        return false;
    int at = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (std::size_t i = 0; at >= 0 && i + 1 < components.size(); ++i) {
        const int next = ::openat(at, components[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(at);
        at = next;
    }
    if (at < 0)
        return false;
    const bool found = ::fstatat(at, components.back().c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    ::close(at);
    return found;
}

} // namespace setup
