#pragma once

#include "hidinput/ReportDescriptor.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hidinput {

// Where the kernel lists hidraw devices and where their nodes are.
struct DeviceRoots {
    std::string sysClass = "/sys/class/hidraw";
    std::string devDir = "/dev";
};

// One hidraw device as sysfs describes it.
struct DeviceInfo {
    std::string name;                     // "hidraw3"
    std::string node;                     // devDir + "/" + name
    std::optional<CollectionUsage> usage; // of its first application collection
    std::optional<std::uint16_t> vendor;  // from HID_ID of device/uevent
    std::optional<std::uint16_t> product;
};

// The devices of roots.sysClass, by their number (hidraw2 before hidraw10). A device whose
// report descriptor cannot be read or parsed is listed without usage. Empty when the folder
// cannot be read.
std::optional<std::vector<DeviceInfo>> listDevices(const DeviceRoots& roots);

// Vendor and product of a HID_ID line's value, "<bus>:<vendor>:<product>" in hexadecimal
// ("0003:0000046D:0000C52B"); empty when it is not of that form or an id exceeds 16 bits.
std::optional<std::pair<std::uint16_t, std::uint16_t>> parseHidId(const std::string& value);

} // namespace hidinput
