#include <TervixFileHelperLibEx/PackageHelper.h>
#include <TervixFileHelperLibEx/Utilities.h>
#include <TervixFileHelperLibEx/VelkOSDir.h>

#include "PackageCache.h"
#include "PackageFiles.h"
#include "PackageLocations.h"
#include "helperlib/util/Settings.h"
#include "helperlib/util/Text.h"

#include <installedproducts/InstalledProducts.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace TervixFileHelperLibEx {

using helperlib::equalsIgnoreCase;

namespace {

constexpr std::size_t MAX_LOCATION_LENGTH = 515;

bool isDirectory(const std::u16string& path) {
    return DirectoryExists(path.c_str());
}

// The folder with its missing parents; true when it is a folder afterwards.
bool makeFolders(const std::u16string& folder, mode_t mode) {
    const std::string path = win32compat::toUTF8(folder);
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        if (::mkdir(path.substr(0, at).c_str(), mode) != 0 && errno != EEXIST)
            return false;
    }
    ::mkdir(path.c_str(), mode);
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// A folder of the user's own that no one else can write, and no link.
bool isPrivateFolder(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
           (status.st_mode & 022) == 0;
}

bool hostRunning(const char16_t* name) {
    if (&testseams::hostProgramRunning != nullptr)
        return testseams::hostProgramRunning(name);
    return IsAppRunning(name) != 0;
}

struct ProductFlags {
    bool desktop = false;
    bool secondary = false;
    bool viewer = false;
};

ProductFlags walkFlags(installedproducts::Enumeration& products) {
    ProductFlags flags;
    installedproducts::Entry entry;
    while (products.Next(entry)) {
        if (entry.code == 0) {
            std::u16string marker = entry.folder + u"/bin/pdframe.dll";
            NormalizePathSeparators(marker);
            flags.desktop = flags.desktop || FileExists(marker.c_str());
        } else if (entry.code == 1) {
            flags.desktop = true;
        } else if (entry.code == 2) {
            flags.secondary = true;
        } else if (entry.code == 4) {
            flags.viewer = true;
        }
    }
    return flags;
}

// The automatic choice: a desktop host program, then the viewer, then the installed products.
velkPackageTarget automaticTarget(const ProductFlags& flags) {
    for (const char16_t* host : DESKTOP_HOST_PROGRAMS) {
        if (hostRunning(host))
            return velkPackageTargetDesktop;
    }
    if (hostRunning(VIEWER_HOST_PROGRAM))
        return velkPackageTargetOstreva;
    if (flags.desktop)
        return velkPackageTargetDesktop;
    if (flags.viewer)
        return velkPackageTargetOstreva;
    if (flags.secondary)
        return velkPackageTargetDesktop;
    return velkPackageTargetAuto;
}

// "PackageLocationOption" and "PackageLocation" of the settings key; empty when the option is off.
std::u16string userLocation() {
    using settingsstore::Hive;
    settingsstore::createKey(PACKAGE_SETTINGS_KEY);
    const std::uint32_t option =
        settingsstore::readDword(Hive::CurrentUser, PACKAGE_SETTINGS_KEY, "PackageLocationOption").value_or(0);
    if (option != 1)
        return {};
    std::optional<std::string> location =
        settingsstore::readString(Hive::CurrentUser, PACKAGE_SETTINGS_KEY, "PackageLocation");
    if (!location)
        location = settingsstore::readExpandString(Hive::CurrentUser, PACKAGE_SETTINGS_KEY, "PackageLocation");
    if (!location)
        return {};
    std::u16string text = win32compat::toUTF16(*location);
    return text.size() <= MAX_LOCATION_LENGTH ? text : std::u16string();
}

std::u16string viewerBuildVersion(std::u16string_view build) {
    if (build == u"1500" || build == u"1700" || build == u"1750")
        return u"10.0";
    if (build == u"2500")
        return u"10.1";
    return {};
}

struct VersionRow {
    const char16_t* version;
    const char16_t* subfolder;
};
constexpr VersionRow VERSION_ROWS[] = {{u"", u""},         {u"10.0", u"v10"},  {u"10.1", u"v101"}, {u"10.2", u"v101"},
                                       {u"10.3", u"v103"}, {u"10.4", u"v104"}, {u"10.5", u"v105"}, {u"10.6", u"v106"},
                                       {u"10.7", u"v107"}, {u"10.8", u"v108"}};

std::u16string versionCandidate(const std::u16string& folder, const char16_t* subfolder) {
    std::u16string candidate = folder + u"/" + subfolder + u"/";
    NormalizePathSeparators(candidate);
    return candidate;
}

// The regular files of the folder whose names end with the suffix (ignoring case), in name order.
std::vector<std::u16string> filesEndingWith(const std::u16string& folder, std::u16string_view suffix) {
    std::vector<std::u16string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(helperlib::toPath(folder), error)) {
        const std::u16string name = helperlib::fromPath(entry.path().filename());
        if (name.size() >= suffix.size() &&
            equalsIgnoreCase(std::u16string_view(name).substr(name.size() - suffix.size()), suffix) &&
            entry.is_regular_file(error))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

int CInternalPackageHelper::GetDesktopLocation(std::u16string& folder) {
    const std::u16string location = userLocation();
    if (!location.empty()) {
        folder = location;
        if (!isDirectory(folder))
            makeFolders(folder, 0755);
        return 1;
    }
    VelkOSDir::GetMyDocumentsDir(folder, u"Tervix/Packages/", false);
    NormalizePathSeparators(folder);
    return 1;
}

int CInternalPackageHelper::GetOstrevaLocation(std::u16string& folder) {
    const std::u16string location = userLocation();
    if (!location.empty()) {
        folder = location;
        if (!isDirectory(folder))
            makeFolders(folder, 0755);
        return 1;
    }
    folder = std::u16string(helperlib::view(VelkOSDir::GetTempPathW())) + VIEWER_DEFAULT_SUBFOLDER;
    return 1;
}

int CInternalPackageHelper::GetUnpackLocation(velkPackageTarget* target, std::u16string& folder) {
    if (target == nullptr)
        return 0;
    if (*target == velkPackageTargetFolder) {
        if (GetDesktopLocation(folder) == 0)
            return 0;
    } else {
        const std::unique_ptr<installedproducts::Component> component = installedproducts::createComponent();
        if (!component)
            return 0;
        const std::unique_ptr<installedproducts::Enumeration> products = component->Products();
        if (!products || !products->Restart())
            return 0;
        const ProductFlags flags = walkFlags(*products);
        switch (*target) {
        case velkPackageTargetDesktop:
            if (!flags.desktop && !flags.secondary)
                return 0;
            GetDesktopLocation(folder);
            break;
        case velkPackageTargetOstreva:
            if (!flags.viewer)
                return 0;
            GetOstrevaLocation(folder);
            break;
        case velkPackageTargetAuto: {
            const velkPackageTarget chosen = automaticTarget(flags);
            if (chosen == velkPackageTargetAuto)
                return 0;
            *target = chosen;
            if (chosen == velkPackageTargetDesktop)
                GetDesktopLocation(folder);
            else
                GetOstrevaLocation(folder);
            break;
        }
        default:
            break;
        }
    }
    if (folder.empty())
        return 0;
    // The viewer's default lies in the temporary folder: private folders only.
    const std::u16string viewerDefault =
        std::u16string(helperlib::view(VelkOSDir::GetTempPathW())) + VIEWER_DEFAULT_SUBFOLDER;
    if (folder == viewerDefault) {
        if (!makeFolders(folder, 0700))
            return 0;
        std::string path = win32compat::toUTF8(folder);
        path.pop_back();
        const std::string parent = path.substr(0, path.rfind('/'));
        return isPrivateFolder(parent) && isPrivateFolder(path) ? 1 : 0;
    }
    return isDirectory(folder) || makeFolders(folder, 0755) ? 1 : 0;
}

bool CInternalPackageHelper::GetVersionedPackageDirectory(std::u16string& folder, velkPackageTarget target) {
    const std::unique_ptr<installedproducts::Component> component = installedproducts::createComponent();
    if (!component)
        return false;
    const std::unique_ptr<installedproducts::Enumeration> products = component->Products();
    if (!products || !products->Restart())
        return false;
    const ProductFlags flags = walkFlags(*products);
    if (target == velkPackageTargetAuto) {
        target = automaticTarget(flags);
        if (target == velkPackageTargetAuto)
            return false;
    }
    std::int32_t wanted = 0;
    if (target == velkPackageTargetDesktop)
        wanted = flags.desktop ? 1 : flags.secondary ? 2 : 0;
    else if (target == velkPackageTargetOstreva)
        wanted = 4;
    if (wanted == 0)
        return false;

    if (!products->Restart())
        return false;
    std::u16string version;
    installedproducts::Entry entry;
    while (version.empty() && products->Next(entry)) {
        if ((wanted == 1 || wanted == 2) && entry.code == wanted) {
            version = entry.version;
        } else if (wanted == 1 && entry.code == 0) {
            std::u16string marker = entry.folder + u"/bin/pdframe.dll";
            NormalizePathSeparators(marker);
            if (FileExists(marker.c_str()))
                version = entry.version;
        } else if (wanted == 4) {
            version = viewerBuildVersion(entry.version);
        }
    }
    if (version.empty())
        return false;
    BSTR stored = helperlib::newBSTR(version);
    if (stored == nullptr)
        throw std::bad_alloc();
    SysFreeString(m_bsTargetVersion);
    m_bsTargetVersion = stored;

    const std::u16string entryFolder = folder;
    bool result = false;
    std::size_t firstMatch = std::size(VERSION_ROWS);
    for (std::size_t row = 0; row < std::size(VERSION_ROWS); ++row) {
        if (version != VERSION_ROWS[row].version)
            continue;
        firstMatch = std::min(firstMatch, row);
        const std::u16string candidate = versionCandidate(entryFolder, VERSION_ROWS[row].subfolder);
        if (isDirectory(candidate)) {
            folder = candidate;
            result = true;
        }
    }
    if (!result && firstMatch < std::size(VERSION_ROWS)) {
        for (std::size_t row = 0; row < firstMatch; ++row) {
            const std::u16string candidate = versionCandidate(entryFolder, VERSION_ROWS[row].subfolder);
            if (isDirectory(candidate)) {
                folder = candidate;
                result = true;
            }
        }
    }
    if (!result) {
        std::u16string candidate = folder + u"/";
        NormalizePathSeparators(candidate);
        if (isDirectory(candidate)) {
            folder = candidate;
            result = true;
        }
    }
    return result;
}

void CInternalPackageHelper::BuildUnpackagedFilesList(std::u16string& folder, const PackageInfo& info,
                                                      velkPackageTarget* target) {
    m_lstUnpackedResources.clear();
    const std::u16string& type = info.Type;
    std::vector<std::u16string_view> patterns;
    bool layer = false;
    if (equalsIgnoreCase(type, u"Tervix Package")) {
        m_lstUnpackedResources.push_back(folder);
        return;
    }
    if (equalsIgnoreCase(type, u"Map Package"))
        patterns = {u".mxd"};
    else if (equalsIgnoreCase(type, u"Tile Package"))
        patterns = {u".lyr"};
    else if (equalsIgnoreCase(type, u"Geoprocessing Package"))
        patterns = {u".rlt"};
    else if (equalsIgnoreCase(type, u"Locator Package"))
        patterns = {u".loc"};
    else if (type.empty() || equalsIgnoreCase(type, u"Layer Package") || equalsIgnoreCase(type, u"Schema Package"))
        layer = true;
    else
        return;
    if (target != nullptr && *target == velkPackageTargetFolder) {
        m_lstUnpackedResources.push_back(folder);
        return;
    }
    GetVersionedPackageDirectory(folder, target != nullptr ? *target : velkPackageTargetAuto);
    const std::u16string prefix = folder.empty() || folder.back() == u'/' ? folder : folder + u"/";
    auto append = [&](std::u16string_view suffix) {
        const std::vector<std::u16string> found = filesEndingWith(folder, suffix);
        for (const std::u16string& name : found)
            m_lstUnpackedResources.push_back(prefix + name);
        return !found.empty();
    };
    if (layer) {
        if (append(u".lut")) {
            if (target != nullptr)
                *target = velkPackageTargetDesktop;
        } else {
            append(u".lyr");
        }
        return;
    }
    for (std::u16string_view suffix : patterns)
        append(suffix);
}

HRESULT CInternalPackageHelper::CheckDownloadCopyRequired(const std::u16string& location, const std::u16string& id,
                                                          const std::u16string& name, std::int32_t* created,
                                                          std::int64_t size, std::u16string& path, int* copyRequired,
                                                          int* downloaded) {
    if (created == nullptr || copyRequired == nullptr || downloaded == nullptr)
        return E_POINTER;
    *copyRequired = 1;
    *downloaded = 0;
    std::u16string package = location;
    if (location.empty()) {
        // Beside the information file.
        const std::size_t slash = path.find_last_of(u"/\\");
        package = (slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1)) + name + u".lpk";
    }
    BSTR cached = nullptr;
    const int isCached = IsPackageCached(name.c_str(), id.c_str(), created, &cached);
    const std::u16string cachedFolder(cached, SysStringLen(cached));
    SysFreeString(cached);
    if (isCached != 0 && isDirectory(cachedFolder)) {
        path = cachedFolder;
        *copyRequired = 0;
        return S_OK;
    }
    if (!IsURL(location.c_str())) {
        path = package;
        return S_OK;
    }

    const std::u16string cache = std::u16string(helperlib::view(VelkOSDir::GetTempPathW())) + DOWNLOAD_CACHE_SUBFOLDER;
    std::string cachePath = win32compat::toUTF8(cache);
    cachePath.pop_back();
    if (!makeFolders(cache, 0700) || !isPrivateFolder(cachePath))
        return E_FAIL;
    // The name may come from a remote information file: never a path of its own.
    BSTR safeName = helperlib::newBSTR(name);
    if (safeName == nullptr)
        return E_OUTOFMEMORY;
    RepairFileName(&safeName);
    const std::u16string target = cache + std::u16string(safeName, SysStringLen(safeName)) + u".package";
    SysFreeString(safeName);
    *downloaded = 1;
    // The transfer goes into a file of its own beside the package, which takes the package's name
    // only when complete: a failed or cancelled one leaves no partial package and keeps an
    // earlier one of that name.
    helperlib::FileRemover partial{helperlib::makeUniqueFile(cachePath + "/", ".download.", ".part")};
    if (partial.path.empty())
        return E_FAIL;
    const std::u16string transfer = win32compat::toUTF16(partial.path);
    // A transfer too short to reach the progress slots must not inherit the flags of an earlier one.
    SetContinue(true);
    SetSuccess(true);
    CWinInetHelper helper;
    const int result =
        helper.Download(m_pClientCallback != nullptr ? this : nullptr, u"Tervix FileHandler Package Download",
                        location.c_str(), nullptr, size < 0 ? 0 : size, transfer.c_str(), nullptr, true);
    switch (result) {
    case 1:
        break;
    case 2:
        return E_ABORT;
    case 3:
    case 4:
        return E_ACCESSDENIED;
    case 5:
        return E_UNEXPECTED;
    default:
        return E_FAIL;
    }
    Finish(GetContinue());
    if (!GetSuccess())
        return E_ABORT;
    if (::rename(partial.path.c_str(), win32compat::toUTF8(target).c_str()) != 0)
        return E_FAIL;
    partial.path.clear();
    path = target;
    return S_OK;
}

HRESULT CInternalPackageHelper::GetUnpackedResource(long index, BSTR* path) {
    if (path == nullptr)
        return E_POINTER;
    if (index < 0 || static_cast<std::size_t>(index) >= m_lstUnpackedResources.size())
        return E_INVALIDARG;
    auto at = m_lstUnpackedResources.begin();
    std::advance(at, index);
    BSTR copy = helperlib::newBSTR(*at);
    if (copy == nullptr)
        return E_OUTOFMEMORY;
    *path = copy;
    return S_OK;
}

} // namespace TervixFileHelperLibEx
