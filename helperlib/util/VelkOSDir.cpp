#include <TervixFileHelperLibEx/VelkOSDir.h>

#include "FileTree.h"
#include "FolderLock.h"
#include "Settings.h"
#include "Text.h"

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace helperlib {

TervixFileHelperLibEx::InternalCriticalSection& folderLock() {
    static TervixFileHelperLibEx::InternalCriticalSection lock;
    return lock;
}

} // namespace helperlib

namespace {

using namespace helperlib;
using TervixFileHelperLibEx::InternalAutoLock;

enum class Kind { Local, Roaming, Common, Documents };

struct FolderState {
    const char* variable;
    const char16_t* maker;
    bool unresolved = true;
    bool failed = false;
    std::u16string folder;
};

FolderState& folderState(Kind kind) {
    static FolderState states[] = {
        {"VELK_OS_DATADIR_LOCAL_DONOTUSE", u"Velk", true, false, {}},
        {"VELK_OS_DATADIR_ROAMING_DONOTUSE", u"Velk", true, false, {}},
        {"VELK_OS_DATADIR_COMMON_DONOTUSE", u"Velk", true, false, {}},
        {"VELK_OS_DATADIR_MYDOCUMENTS_DONOTUSE", u"Tervix", true, false, {}},
    };
    return states[static_cast<int>(kind)];
}

std::string absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

std::string homeFolder() {
    std::string home = absoluteVariable("HOME");
    if (!home.empty())
        return home;
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

std::string underHome(const char* rest) {
    const std::string home = homeFolder();
    return home.empty() ? std::string() : home + rest;
}

// XDG_DOCUMENTS_DIR of user-dirs.dirs: a quoted path, "$HOME" standing for the home folder.
std::string documentsFromUserDirs() {
    std::string config = absoluteVariable("XDG_CONFIG_HOME");
    if (config.empty())
        config = underHome("/.config");
    if (config.empty())
        return {};
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        constexpr std::string_view KEY = "XDG_DOCUMENTS_DIR=\"";
        if (line.compare(0, KEY.size(), KEY) != 0)
            continue;
        const std::size_t end = line.find('"', KEY.size());
        if (end == std::string::npos)
            return {};
        std::string value = line.substr(KEY.size(), end - KEY.size());
        if (value.compare(0, 5, "$HOME") == 0)
            value = homeFolder().empty() ? std::string() : homeFolder() + value.substr(5);
        return !value.empty() && value.front() == '/' ? value : std::string();
    }
    return {};
}

std::string systemFolder(Kind kind) {
    switch (kind) {
    case Kind::Local: {
        const std::string data = absoluteVariable("XDG_DATA_HOME");
        return data.empty() ? underHome("/.local/share") : data;
    }
    case Kind::Roaming: {
        const std::string config = absoluteVariable("XDG_CONFIG_HOME");
        return config.empty() ? underHome("/.config") : config;
    }
    case Kind::Common: {
        std::string dirs;
        if (const char* value = std::getenv("XDG_DATA_DIRS"))
            dirs = value;
        dirs = dirs.substr(0, dirs.find(':'));
        return !dirs.empty() && dirs.front() == '/' ? dirs : std::string("/usr/local/share");
    }
    case Kind::Documents: {
        std::string documents = absoluteVariable("XDG_DOCUMENTS_DIR");
        if (documents.empty())
            documents = documentsFromUserDirs();
        return documents.empty() ? underHome("/Documents") : documents;
    }
    }
    return {};
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void addSeparator(std::u16string& folder) {
    if (folder.empty() || folder.back() != u'/')
        folder += u'/';
}

// The environment override, then the setter's folder or the system's, then publication.
bool resolve(Kind kind, Kind systemKind, const char16_t* given, bool setter) {
    FolderState& s = folderState(kind);
    s.unresolved = false;
    if (const char* value = std::getenv(s.variable); value != nullptr && isDirectory(value)) {
        s.folder = win32compat::toUTF16(value);
        return true;
    }
    std::string folder;
    if (setter && given != nullptr) {
        folder = win32compat::toUTF8(view(given));
        std::error_code ec;
        if (folder.empty() || (!isDirectory(folder) && !std::filesystem::create_directories(folder, ec)) ||
            !isDirectory(folder))
            return false;
    } else {
        folder = systemFolder(systemKind);
        if (folder.empty())
            return false;
    }
    std::u16string wide = win32compat::toUTF16(folder);
    addSeparator(wide);
    s.folder = wide;
    ::setenv(s.variable, win32compat::toUTF8(wide).c_str(), 1);
    return true;
}

// The getters' path: the folder, the sub-path with "/" between its parts, the maker folder.
std::u16string buildPath(const std::u16string& folder, const char16_t* subPath, bool addMakerFolder,
                         const char16_t* maker) {
    std::u16string sub(view(subPath));
    bool trimEnd = subPath == nullptr;
    for (char16_t& c : sub) {
        if (c == u'\\')
            c = u'/';
    }
    if (addMakerFolder) {
        if (sub.empty() || sub.front() != u'/')
            sub.insert(sub.begin(), u'/');
        if (sub.back() != u'/') {
            sub += u'/';
            trimEnd = true;
        }
        const std::u16string prefix = u"/" + std::u16string(maker) + u"/";
        if (!startsWithIgnoreCase(sub, prefix))
            sub = u"/" + std::u16string(maker) + sub;
    }
    std::u16string path = folder;
    std::size_t start = 0;
    while (start < sub.size() && sub[start] == u'/')
        ++start;
    if (start < sub.size()) {
        if (!path.empty() && path.back() != u'/')
            path += u'/';
        path += sub.substr(start);
    }
    if (trimEnd && path.size() > 1 && path.back() == u'/')
        path.pop_back();
    return path;
}

LPCWSTR getFolder(Kind kind, std::u16string& out, LPCWSTR subPath, bool addMakerFolder) {
    try {
        InternalAutoLock lock(folderLock());
        FolderState& s = folderState(kind);
        if (s.unresolved && !resolve(kind, kind, nullptr, false) && kind == Kind::Local) {
            // The local folder falls back to the roaming one, still published as the local one.
            s.failed = !resolve(Kind::Local, Kind::Roaming, nullptr, false);
        }
        if (s.failed)
            return nullptr;
        out = buildPath(s.folder, subPath, addMakerFolder, s.maker);
        return out.c_str();
    } catch (...) {
        return nullptr;
    }
}

bool setFolder(Kind kind, LPCWSTR folder) {
    try {
        InternalAutoLock lock(folderLock());
        FolderState& s = folderState(kind);
        if (!s.unresolved)
            return true;
        const bool ok = resolve(kind, kind, folder, true);
        if (!ok && kind == Kind::Local && folder == nullptr)
            s.failed = !resolve(Kind::Local, Kind::Roaming, nullptr, false);
        return ok;
    } catch (...) {
        return false;
    }
}

struct TempState {
    bool unset = true;
    std::u16string folder;
    bool narrowMade = false;
    std::string narrow;
};

TempState& tempState() {
    static TempState s;
    return s;
}

// $TMPDIR, else the system default; always ends with "/".
std::string systemTemp() {
    std::string folder = absoluteVariable("TMPDIR");
    if (folder.empty())
        folder = P_tmpdir;
    if (folder.empty() || folder.front() != '/')
        folder = "/tmp";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

class DefaultCleanup final : public VelkOSDir::TemporaryFolderCleanup {
public:
    void registerTemporaryFolder(const std::u16string& folder, DWORD processId) override {
        // Only a private folder this process made is removed, by this process.
        if (!privateFolder().empty() && folder == privateFolder() && processId == static_cast<DWORD>(::getpid()))
            registerOnce(processId);
    }

    static std::u16string& privateFolder() {
        static std::u16string folder;
        return folder;
    }

private:
    static void registerOnce(DWORD processId) {
        static std::atomic<DWORD> owner{0};
        if (owner.exchange(processId) == 0)
            std::atexit(&removeAtExit);
        ownerPid() = processId;
    }
    static DWORD& ownerPid() {
        static DWORD pid = 0;
        return pid;
    }
    static void removeAtExit() {
        // A forked child inherits the handler and must leave the folder to its parent.
        if (ownerPid() == static_cast<DWORD>(::getpid()) && !privateFolder().empty())
            removeTree(toPath(privateFolder()));
    }
};

std::atomic<VelkOSDir::TemporaryFolderCleanup*> gCleanup{nullptr};

VelkOSDir::TemporaryFolderCleanup& cleanup() {
    if (VelkOSDir::TemporaryFolderCleanup* installed = gCleanup.load())
        return *installed;
    static DefaultCleanup fallback;
    return fallback;
}

// A new folder of mode 0700 in the system temporary folder.
std::string makePrivateFolder() {
    std::string pattern = systemTemp() + "VLKXXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

bool setTempPath(LPCWSTR given, bool keep, bool useSystemTemp) {
    TempState& s = tempState();
    if (!s.unset)
        return true;
    s.unset = false;
    const bool dontDelete = settingsstore::keyExists(settingsstore::Hive::CurrentUser, DONT_DELETE_TEMP_KEY);
    if (const char* value = std::getenv("VELK_OS_DIR_DONOTUSE"); value != nullptr && isDirectory(value)) {
        s.folder = win32compat::toUTF16(value);
        return true;
    }
    std::string folder;
    bool madePrivate = false;
    if (given != nullptr && given[0] != 0) {
        folder = win32compat::toUTF8(view(given));
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
    } else if (useSystemTemp) {
        folder = systemTemp();
    } else {
        folder = makePrivateFolder();
        if (folder.empty())
            return false;
        madePrivate = true;
    }
    std::u16string wide = win32compat::toUTF16(folder);
    addSeparator(wide);
    if (madePrivate)
        DefaultCleanup::privateFolder() = wide;
    if (!keep && !dontDelete) {
        const auto pid = static_cast<DWORD>(::getpid());
        cleanup().registerTemporaryFolder(wide, pid);
        const std::string marker = win32compat::toUTF8(wide) + "ProcessID-" + std::to_string(pid);
        const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }
    s.folder = wide;
    const std::string narrow = win32compat::toUTF8(wide);
    for (const char* name : {"VELK_OS_DIR_DONOTUSE", "TMP", "TEMP", "TMPDIR"})
        ::setenv(name, narrow.c_str(), 1);
    return true;
}

TempState& ensureTemp() {
    TempState& s = tempState();
    if (s.unset)
        setTempPath(nullptr, true, true);
    return s;
}

} // namespace

namespace VelkOSDir {

TemporaryFolderCleanup::~TemporaryFolderCleanup() = default;

void SetTemporaryFolderCleanup(TemporaryFolderCleanup* service) {
    gCleanup.store(service);
}

LPCWSTR GetAppDataLocalDir(std::u16string& path, LPCWSTR subPath, bool addMakerFolder) {
    return getFolder(Kind::Local, path, subPath, addMakerFolder);
}
LPCWSTR GetAppDataRoamingDir(std::u16string& path, LPCWSTR subPath, bool addMakerFolder) {
    return getFolder(Kind::Roaming, path, subPath, addMakerFolder);
}
LPCWSTR GetAppDataCommonDir(std::u16string& path, LPCWSTR subPath, bool addMakerFolder) {
    return getFolder(Kind::Common, path, subPath, addMakerFolder);
}
LPCWSTR GetMyDocumentsDir(std::u16string& path, LPCWSTR subPath, bool addMakerFolder) {
    return getFolder(Kind::Documents, path, subPath, addMakerFolder);
}

bool SetAppDataLocalDir(LPCWSTR folder) {
    return setFolder(Kind::Local, folder);
}
bool SetAppDataRoamingDir(LPCWSTR folder) {
    return setFolder(Kind::Roaming, folder);
}
bool SetAppDataCommonDir(LPCWSTR folder) {
    return setFolder(Kind::Common, folder);
}
bool SetMyDocumentsDir(LPCWSTR folder) {
    return setFolder(Kind::Documents, folder);
}

bool SetTempPath(LPCWSTR folder, bool keep, bool useSystemTemp) {
    try {
        InternalAutoLock lock(folderLock());
        return setTempPath(folder, keep, useSystemTemp);
    } catch (...) {
        return false;
    }
}

DWORD GetTempPathW(DWORD bufferLength, WCHAR* buffer) {
    try {
        InternalAutoLock lock(folderLock());
        const std::u16string& folder = ensureTemp().folder;
        if (folder.size() >= bufferLength)
            return static_cast<DWORD>(folder.size() + 1);
        if (buffer == nullptr)
            return 0;
        std::copy(folder.begin(), folder.end(), buffer);
        buffer[folder.size()] = 0;
        return static_cast<DWORD>(folder.size());
    } catch (...) {
        return 0;
    }
}

LPCWSTR GetTempPathW() {
    try {
        InternalAutoLock lock(folderLock());
        return ensureTemp().folder.c_str();
    } catch (...) {
        return nullptr;
    }
}

namespace {
const std::string& narrowTemp() {
    TempState& s = ensureTemp();
    if (!s.narrowMade) {
        s.narrow = win32compat::toUTF8(s.folder);
        s.narrowMade = true;
    }
    return s.narrow;
}
} // namespace

DWORD GetTempPathA(DWORD bufferLength, char* buffer) {
    try {
        InternalAutoLock lock(folderLock());
        // The UTF-8 length counts: it can pass the wide one.
        const std::string& folder = narrowTemp();
        if (folder.size() >= bufferLength)
            return static_cast<DWORD>(folder.size() + 1);
        if (buffer == nullptr)
            return 0;
        std::copy(folder.begin(), folder.end(), buffer);
        buffer[folder.size()] = 0;
        return static_cast<DWORD>(folder.size());
    } catch (...) {
        return 0;
    }
}

const char* GetTempPathA() {
    try {
        InternalAutoLock lock(folderLock());
        return narrowTemp().c_str();
    } catch (...) {
        return nullptr;
    }
}

std::u16string GetOrrinTempFolder(DWORD processId) {
    try {
        InternalAutoLock lock(folderLock());
        const std::string system = systemTemp();
        if (system.empty())
            return {};
        return win32compat::toUTF16(system + "TervixOrrin" + std::to_string(processId));
    } catch (...) {
        return {};
    }
}

} // namespace VelkOSDir
