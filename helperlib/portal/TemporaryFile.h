#pragma once

#include <TervixFileHelperLibEx/Utilities.h>
#include <TervixFileHelperLibEx/VelkOSDir.h>
#include <TervixFileHelperLibEx/WinInet.h>

#include "helperlib/util/Text.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace helperlib {

// A file of its own (0600) in the process's temporary folder, removed when the object goes.
class TemporaryFile {
public:
    explicit TemporaryFile(const char* prefix) {
        LPCWSTR folder = VelkOSDir::GetTempPathW();
        if (folder == nullptr)
            return;
        std::string path = win32compat::toUTF8(view(folder));
        if (path.empty() || path.back() != '/')
            path += '/';
        path += prefix;
        path += "XXXXXX.tmp";
        const int fd = ::mkstemps(path.data(), 4);
        if (fd < 0)
            return;
        ::close(fd);
        path_ = path;
    }
    ~TemporaryFile() {
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool made() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    std::u16string name() const { return win32compat::toUTF16(path_); }

private:
    std::string path_;
};

// Downloads the URL into the file: true when the download succeeded and the file is there.
inline bool downloadTo(LPCWSTR agent, const std::u16string& url, LPCWSTR referer, const TemporaryFile& file) {
    TervixFileHelperLibEx::CWinInetHelper helper;
    long elapsed = 0;
    const std::u16string name = file.name();
    return helper.Download(nullptr, agent, url.c_str(), referer, 0, name.c_str(), &elapsed, false) == 1 &&
           TervixFileHelperLibEx::FileExists(name.c_str());
}

} // namespace helperlib
