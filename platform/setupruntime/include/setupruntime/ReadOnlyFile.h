#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace setupruntime {

// A file opened for reading (a UTF-8 path), closed at the end of its scope; get() < 0 when it
// could not be opened.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path) : mFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~ReadOnlyFile() {
        if (mFd >= 0)
            ::close(mFd);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    int get() const { return mFd; }

private:
    int mFd;
};

} // namespace setupruntime
