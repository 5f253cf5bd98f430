#pragma once

#include "hidinput/DeviceList.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace spacenavtest {

enum class DeviceKind { MULTI_AXIS, KEYBOARD, MOUSE };

// The report descriptor of a device of that kind (report ids 1 translation, 2 rotation, 3
// buttons for the multi-axis controller).
std::vector<std::uint8_t> reportDescriptor(DeviceKind kind);

// The fake tree under `root`: root/sys/class/hidraw and root/dev.
hidinput::DeviceRoots fakeRoots(const std::string& root);

// Adds hidraw<number>: its sysfs folder (device/report_descriptor, device/uevent with HID_ID) and,
// with `node`, a FIFO as its device node (hidraw nodes keep report boundaries, a FIFO does not:
// write a report only after the previous one was read). Throws std::runtime_error on failure.
void addFakeDevice(const std::string& root, int number, DeviceKind kind, std::uint16_t vendor, std::uint16_t product,
                   bool node = true);

// Writes one report into a fake device's FIFO without blocking; false when no reader has it open.
bool writeReport(const std::string& fifo, const std::vector<std::uint8_t>& report);

// What the driver's device-roots seam answers from now on (empty: the real /sys and /dev).
void useRoots(std::optional<hidinput::DeviceRoots> roots);

} // namespace spacenavtest
