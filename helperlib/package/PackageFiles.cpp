#include "PackageFiles.h"

#include <TervixFileHelperLibEx/VelkOSDir.h>

#include "helperlib/util/FileTree.h"
#include "helperlib/util/Text.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace helperlib {

namespace {

constexpr std::u16string_view INFO_FILE_EXTENSIONS[] = {u".pkinfo",          u".pkinfoqs",        u".pkinfohl",
                                                        u".pkinfovs",        u".pkinfocb",        u".pkinfoBasemap",
                                                        u".pkinfoBasemaphl", u".pkinfoBasemapvs", u".pkinfoBasemapcb"};

constexpr std::u16string_view PACKAGE_EXTENSIONS[] = {u".lpk", u".mpk", u".mpkx", u".tpkx",
                                                      u".tpk", u".gpk", u".gpkx", u".gcpk"};

template <std::size_t N> bool oneOf(std::u16string_view extension, const std::u16string_view (&set)[N]) {
    return std::any_of(std::begin(set), std::end(set),
                       [&](std::u16string_view known) { return equalsIgnoreCase(extension, known); });
}

} // namespace

std::u16string_view pathExtension(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"/\\");
    const std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind(u'.');
    return dot == std::u16string_view::npos ? std::u16string_view() : name.substr(dot);
}

bool isInfoFileExtension(std::u16string_view extension) {
    return oneOf(extension, INFO_FILE_EXTENSIONS);
}

bool isPackageExtension(std::u16string_view extension) {
    return oneOf(extension, PACKAGE_EXTENSIONS);
}

std::string makeUniqueFile(const std::string& folder, const std::string& prefix, const std::string& suffix) {
    if (folder.empty())
        return {};
    std::string name = folder + prefix + "XXXXXX" + suffix;
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int fd = ::mkstemps(buffer.data(), static_cast<int>(suffix.size()));
    if (fd < 0)
        return {};
    ::close(fd);
    return std::string(buffer.data());
}

bool makeFolders(const std::string& folder, mode_t mode) {
    if (folder.empty())
        return false;
    for (std::size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1)) {
        if (::mkdir(folder.substr(0, at).c_str(), mode) != 0 && errno != EEXIST)
            return false;
    }
    if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST)
        return false;
    struct stat status {};
    return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string processTempFolder() {
    std::string folder = win32compat::toUTF8(view(VelkOSDir::GetTempPathW()));
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');
    return folder;
}

PrivateFolder::PrivateFolder() {
    const std::string base = processTempFolder();
    if (base.empty())
        return;
    std::string name = base + "pkgXXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) != nullptr)
        m_path = std::string(buffer.data()) + "/";
}

PrivateFolder::~PrivateFolder() {
    if (!m_path.empty())
        removeTree(std::filesystem::path(m_path.substr(0, m_path.size() - 1)));
}

FileRemover::~FileRemover() {
    if (!path.empty())
        ::unlink(path.c_str());
}

} // namespace helperlib
