/*
 * Wraps one file descriptor in a movable owner: open() hands it out, a move leaves -1 behind, and
 * the destructor closes whatever is still held. Reads, the id query and the node check all work on
 * that descriptor without changing its ownership.
 */
#include "hidinput/Device.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace hidinput {

std::optional<Device> Device::open(const char* node, int& error) {
    const int fd = ::open(node, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return std::nullopt;
    }
    error = 0;
    return Device(fd);
}

Device::Device(Device&& other) noexcept : mFd(other.mFd) {
    other.mFd = -1;
}

Device& Device::operator=(Device&& other) noexcept {
    // Without this check a self-assignment would close the descriptor it is about to keep.
    if (this != &other) {
        if (mFd >= 0) {
            ::close(mFd);
        }
        mFd = other.mFd;
        other.mFd = -1;
    }
    return *this;
}

Device::~Device() {
    if (mFd >= 0) {
        ::close(mFd);
    }
}

Device::Read Device::readReport(std::uint8_t* buffer, std::size_t capacity, std::size_t& size) {
    size = 0;
    for (;;) {
        const ssize_t got = ::read(mFd, buffer, capacity);
        if (got > 0) {
            size = static_cast<std::size_t>(got);
            return Read::REPORT;
        }
        // A read of 0 bytes is what a FIFO without a writer gives, so it counts as nothing
        // pending.
        if (got == 0) {
            return Read::NONE;
        }
        // A signal interrupted the read before any data came, so it is tried again.
        if (errno == EINTR) {
            continue;
        }
        return errno == EAGAIN || errno == EWOULDBLOCK ? Read::NONE : Read::FAILED;
    }
}

std::optional<std::pair<std::uint16_t, std::uint16_t>> Device::rawInfo() const {
    hidraw_devinfo info{};
    if (::ioctl(mFd, HIDIOCGRAWINFO, &info) < 0) {
        return std::nullopt;
    }
    // The kernel holds both as __s16: read as signed, an id above 0x7FFF would sign-extend.
    return std::make_pair(static_cast<std::uint16_t>(info.vendor), static_cast<std::uint16_t>(info.product));
}

bool Device::isOpenAt(const char* node) const {
    struct stat opened {};
    struct stat named {};
    // Device and inode number together identify a file. The open descriptor keeps its inode in
    // use, so a node made again under the same name gets another number.
    return ::fstat(mFd, &opened) == 0 && ::stat(node, &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

} // namespace hidinput
