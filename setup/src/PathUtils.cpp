#include "PathUtils.h"

#include "setupruntime/Text.h"

#include <sys/stat.h>

#include <cerrno>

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

} // namespace setup
