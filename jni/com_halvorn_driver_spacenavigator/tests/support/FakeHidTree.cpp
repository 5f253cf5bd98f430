/*
 * Builds a directory tree that looks to the device enumeration like /sys/class/hidraw and /dev, so
 * that driver tests need neither hardware nor root. fakeRoots alone fixes the layout, and both the
 * code that fills the tree and the code that reads it go through it. A device is a sysfs folder of
 * ordinary files plus, if wanted, a FIFO in place of its node. Reports can be written only once a
 * reader has opened that FIFO.
 */
#include "FakeHidTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace spacenavtest {

std::vector<std::uint8_t> reportDescriptor(DeviceKind kind) {
    switch (kind) {
    case DeviceKind::MULTI_AXIS:
        return {0x05, 0x01, 0x09, 0x08, 0xA1, 0x01, // Generic Desktop, Multi-axis, Application
                0xA1, 0x00, 0x85, 0x01,             // Physical, report 1: translation
                0x16, 0x00, 0x80, 0x26, 0xFF, 0x7F, 0x09, 0x30, 0x09, 0x31, 0x09, 0x32, 0x75,
                0x10, 0x95, 0x03, 0x81, 0x06, 0xC0,                                           //
                0xA1, 0x00, 0x85, 0x02,                                                       // report 2: rotation
                0x09, 0x33, 0x09, 0x34, 0x09, 0x35, 0x75, 0x10, 0x95, 0x03, 0x81, 0x06, 0xC0, //
                0xA1, 0x02, 0x85, 0x03, // Logical, report 3: two buttons
                0x05, 0x09, 0x19, 0x01, 0x29, 0x02, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95,
                0x02, 0x81, 0x02, 0x95, 0x0E, 0x81, 0x03, 0xC0, //
                0xC0};
    case DeviceKind::KEYBOARD:
        return {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7,
                0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0xC0};
    case DeviceKind::MOUSE:
        return {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x05, 0x09, 0x19, 0x01,
                0x29, 0x03, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02, 0xC0, 0xC0};
    }
    // Reached only by a value outside the enum, such as a number cast from Java; the device then
    // gets an empty descriptor file.
    return {};
}

hidinput::DeviceRoots fakeRoots(const std::string& root) {
    return {root + "/sys/class/hidraw", root + "/dev"};
}

void addFakeDevice(const std::string& root, int number, DeviceKind kind, std::uint16_t vendor, std::uint16_t product,
                   bool node) {
    const hidinput::DeviceRoots roots = fakeRoots(root);
    const std::string name = "hidraw" + std::to_string(number);
    const std::filesystem::path device = std::filesystem::path(roots.sysClass) / name / "device";
    // Existing directories are accepted, so several devices can share a root. Adding the same
    // number twice with a node throws, because mkfifo refuses an existing path.
    std::filesystem::create_directories(device);
    std::filesystem::create_directories(roots.devDir);
    const std::vector<std::uint8_t> descriptor = reportDescriptor(kind);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the next step.
    std::ofstream(device / "report_descriptor", std::ios::binary)
        .write(reinterpret_cast<const char*>(descriptor.data()), static_cast<std::streamsize>(descriptor.size()));
    char hidId[64];
    // Vendor 0x1234 and product 0xC0DE give HID_ID=0003:00001234:0000C0DE, where 0003 is the USB
    // bus.
    std::snprintf(hidId, sizeof hidId, "HID_ID=0003:%08X:%08X", vendor, product);
    std::ofstream(device / "uevent") << "DRIVER=hid-generic\n" << hidId << "\nHID_NAME=fake " << name << "\n";
    if (node && ::mkfifo((roots.devDir + "/" + name).c_str(), 0600) != 0) {
        throw std::runtime_error("mkfifo failed for " + name);
    }
}

bool writeReport(const std::string& fifo, const std::vector<std::uint8_t>& report) {
    // With O_NONBLOCK, opening a FIFO that has no reader fails at once instead of waiting for one.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // A pipe takes a write of this size whole or not at all. The bytes stay in the FIFO after the
    // close for as long as the reader keeps its end open.
    const ssize_t written = ::write(fd, report.data(), report.size());
    ::close(fd);
    return written == static_cast<ssize_t>(report.size());
}

} // namespace spacenavtest
