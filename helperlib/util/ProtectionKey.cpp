#include "ProtectionKey.h"

#include <TervixFileHelperLibEx/VelkOSDir.h>

#include "Text.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace helperlib {

namespace {

constexpr const char* KEY_FILE = "protect.key";

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Opens the folder when it is the user's and nobody else may write into it.
int openSafeFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

enum class Load { Loaded, Missing, Refused };

// Reads the key file of the open folder: a regular file of the user, no group or other bits,
// exactly the key's size.
Load readKey(int folder, ProtectionKey& key) {
    Fd file{::openat(folder, KEY_FILE, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0)
        return errno == ENOENT ? Load::Missing : Load::Refused;
    struct stat st {};
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & (S_IRWXG | S_IRWXO)) != 0 || st.st_size != static_cast<off_t>(PROTECTION_KEY_SIZE))
        return Load::Refused;
    std::size_t got = 0;
    while (got < key.size()) {
        const ssize_t n = ::read(file.fd, key.data() + got, key.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            OPENSSL_cleanse(key.data(), key.size());
            return Load::Refused;
        }
        got += static_cast<std::size_t>(n);
    }
    return Load::Loaded;
}

// Creates the missing folders of the path, each 0700.
bool makeFolders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// Writes a fresh key to a temporary file of the folder and publishes it under the key's name;
// when another process published first, its key stays.
bool publishKey(const std::filesystem::path& folder, int folderFd) {
    std::string temporary = (folder / "protect.key.XXXXXX").string();
    Fd file{::mkostemp(temporary.data(), O_CLOEXEC)};
    if (file.fd < 0)
        return false;
    ProtectionKey fresh{};
    bool ok = ::fchmod(file.fd, 0600) == 0 && RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) == 1;
    std::size_t written = 0;
    while (ok && written < fresh.size()) {
        const ssize_t n = ::write(file.fd, fresh.data() + written, fresh.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            written += static_cast<std::size_t>(n);
    }
    OPENSSL_cleanse(fresh.data(), fresh.size());
    ok = ok && ::fsync(file.fd) == 0;
    const std::string name = std::filesystem::path(temporary).filename().string();
    if (ok && ::linkat(folderFd, name.c_str(), folderFd, KEY_FILE, 0) != 0 && errno != EEXIST)
        ok = false;
    ::unlinkat(folderFd, name.c_str(), 0);
    return ok;
}

std::atomic<ProtectionKeySource*> gInstalled{nullptr};

} // namespace

HRESULT KeyFileSource::load(ProtectionKey& key) {
    Fd folder{openSafeFolder(folder_)};
    if (folder.fd < 0)
        return E_FAIL;
    return readKey(folder.fd, key) == Load::Loaded ? S_OK : E_FAIL;
}

HRESULT KeyFileSource::loadOrCreate(ProtectionKey& key) {
    struct stat st {};
    if (::lstat(folder_.c_str(), &st) != 0 && (errno != ENOENT || !makeFolders(folder_)))
        return E_FAIL;
    Fd folder{openSafeFolder(folder_)};
    if (folder.fd < 0)
        return E_FAIL;
    Load loaded = readKey(folder.fd, key);
    if (loaded == Load::Missing && publishKey(folder_, folder.fd))
        loaded = readKey(folder.fd, key);
    return loaded == Load::Loaded ? S_OK : E_FAIL;
}

std::filesystem::path keyFolder() {
    std::u16string path;
    if (VelkOSDir::GetAppDataLocalDir(path, u"keys", true) == nullptr)
        return {};
    return toPath(path);
}

ProtectionKeySource& protectionKeySource() {
    if (ProtectionKeySource* installed = gInstalled.load())
        return *installed;
    // The folder is taken once: the local data folder is resolved once per process too.
    static KeyFileSource file(keyFolder());
    return file;
}

void setProtectionKeySource(ProtectionKeySource* source) {
    gInstalled.store(source);
}

} // namespace helperlib
