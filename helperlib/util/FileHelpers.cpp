#include <TervixFileHelperLibEx/Utilities.h>

#include "FileTree.h"
#include "ProcessValues.h"
#include "Text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace helperlib {

namespace {

// Empties the open folder `fd` (closed here) and answers whether every entry went.
bool emptyFolder(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmod(fd, st.st_mode | S_IRWXU);
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    while (ok) {
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr)
            break;
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat child {};
        if (::fstatat(::dirfd(dir), entry->d_name, &child, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            break;
        }
        if (S_ISDIR(child.st_mode)) {
            const int sub = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            ok = sub >= 0 && emptyFolder(sub) && ::unlinkat(::dirfd(dir), entry->d_name, AT_REMOVEDIR) == 0;
        } else {
            ok = ::unlinkat(::dirfd(dir), entry->d_name, 0) == 0;
        }
    }
    ::closedir(dir);
    return ok;
}

// Searches a folder (never through links), its entries in byte order of their names; a match ends
// this folder's listing and the last match met is kept.
void findIn(const std::string& folder, std::u16string_view extension, BSTR* found, int depth) {
    if (depth > 256)
        return;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    std::sort(names.begin(), names.end());
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            findIn(prefix + name, extension, found, depth + 1);
            continue;
        }
        const std::u16string wide = win32compat::toUTF16(name);
        const std::size_t dot = wide.rfind(u'.');
        if (dot != std::u16string::npos && equalsIgnoreCase(std::u16string_view(wide).substr(dot), extension)) {
            replaceBSTR(found, win32compat::toUTF16(prefix) + wide);
            break;
        }
    }
    ::closedir(dir);
}

} // namespace

bool removeTree(const std::filesystem::path& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    emptyFolder(fd);
    return ::rmdir(folder.c_str()) == 0;
}

} // namespace helperlib

namespace TervixFileHelperLibEx {

using namespace helperlib;

namespace {
bool statPath(LPCWSTR path, struct stat& st) {
    if (path == nullptr || path[0] == 0)
        return false;
    return ::stat(win32compat::toUTF8(view(path)).c_str(), &st) == 0;
}
} // namespace

bool FileExists(LPCWSTR path) {
    struct stat st {};
    return statPath(path, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(LPCWSTR path) {
    struct stat st {};
    return statPath(path, st) && S_ISDIR(st.st_mode);
}

std::int64_t FileSize64(LPCWSTR path) {
    if (path == nullptr || path[0] == 0)
        return 0;
    const int fd = ::open(win32compat::toUTF8(view(path)).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return 0;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return ok ? static_cast<std::int64_t>(st.st_size) : 0;
}

int IsDots(LPCWSTR name) {
    const std::u16string_view n = view(name);
    return n == u"." || n == u".." ? 1 : 0;
}

int DeleteDirectory(LPCWSTR path) {
    try {
        if (path == nullptr || path[0] == 0)
            return 0;
        return removeTree(toPath(view(path))) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

bool FindFileInDirectory(LPCWSTR folder, LPCWSTR extension, BSTR* found) {
    try {
        if (folder != nullptr && folder[0] != 0 && found != nullptr)
            findIn(win32compat::toUTF8(view(folder)), view(extension), found, 0);
    } catch (...) {
    }
    return true;
}

void GetUniqueDirectoryName(BSTR* path, int start) {
    if (path == nullptr || *path == nullptr || !DirectoryExists(*path))
        return;
    try {
        const std::u16string base(*path, SysStringLen(*path));
        for (long long n = start;; ++n) {
            const std::u16string candidate = base + fromASCII(std::to_string(n));
            if (!DirectoryExists(candidate.c_str())) {
                replaceBSTR(path, candidate);
                return;
            }
        }
    } catch (...) {
    }
}

int IsAppRunning(LPCWSTR executableName) {
    try {
        const std::u16string_view wanted = view(executableName);
        DIR* proc = ::opendir("/proc");
        if (proc == nullptr)
            return 0;
        int running = 0;
        while (const dirent* entry = ::readdir(proc)) {
            const std::string_view name = entry->d_name;
            if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos || name == "0")
                continue;
            char target[4096];
            const std::string link = "/proc/" + std::string(name) + "/exe";
            const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
            if (n <= 0)
                continue;
            const std::string_view exe(target, static_cast<std::size_t>(n));
            const std::u16string base = win32compat::toUTF16(exe.substr(exe.find_last_of('/') + 1));
            if (startsWithIgnoreCase(base, wanted)) {
                running = 1;
                break;
            }
        }
        ::closedir(proc);
        return running;
    } catch (...) {
        return 0;
    }
}

bool IsDesktopApplication() {
    return true;
}

bool IsOstrevaApplication() {
    try {
        return isHostProgram(u"Drovan") || isHostProgram(u"Qestrel");
    } catch (...) {
        return false;
    }
}

} // namespace TervixFileHelperLibEx
