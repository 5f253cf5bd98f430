#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace hidinput {

// An open hidraw node, read-only and non-blocking. One read of a hidraw node is one report, its
// report id first (for devices that number their reports).
class Device {
public:
    // Opens `node`; empty with errno's value in `error` when it cannot be opened.
    static std::optional<Device> open(const char* node, int& error);

    Device(Device&& other) noexcept;
    Device& operator=(Device&& other) noexcept;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    ~Device();

    enum class Read { REPORT, NONE, FAILED };
    // At most one pending report into `buffer`; its size in `size`. NONE when nothing is pending
    // (or the writer of a FIFO went away), FAILED when the device is gone or broken.
    Read readReport(std::uint8_t* buffer, std::size_t capacity, std::size_t& size);

    // Vendor and product from HIDIOCGRAWINFO; empty when the node answers no such query.
    std::optional<std::pair<std::uint16_t, std::uint16_t>> rawInfo() const;

    // Whether `node` still names the file this device has open. False once the device was
    // unplugged and its node made again (for the next device) or removed.
    bool isOpenAt(const char* node) const;

private:
    explicit Device(int fd) : mFd(fd) {}

    int mFd;
};

// The largest report the kernel hands out (HID_MAX_BUFFER_SIZE).
inline constexpr std::size_t MAX_REPORT_SIZE = 4096;

} // namespace hidinput
