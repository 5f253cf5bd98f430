#pragma once

#include "hidinput/Device.h"
#include "hidinput/DeviceList.h"

#include <cstdint>
#include <optional>

namespace spacenavigator {

// A device opened by init: the id handed to Java and its vendor and product.
struct OpenedDevice {
    std::uint64_t id = 0;
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
};

// The devices init opened, for the process (as the platform's input registration stays in
// force). Java gets an opaque 64-bit id per device, never a descriptor number, and only those
// ids are served: a handle from Java cannot make the library read an arbitrary descriptor. An id
// is a per-process random high half with a sequence number in the low half, whose top bit is
// always set. Thread-safe.

// Opens `device` read-only and non-blocking, or finds it opened already (by its node, while the
// node names the file open): the same id again. A node made again since (another device plugged
// in after this one left) is opened anew under a new id, and the old id is served no more. A
// node that cannot be opened is skipped with a warning through the library's Log.
std::optional<OpenedDevice> openDevice(const hidinput::DeviceInfo& device);

// Reads at most one pending report of the device `id` into `buffer`. False for an id init did not
// hand out, or nothing pending; a device that failed is closed (a later init opens it again).
bool readReport(std::uint64_t id, std::uint8_t* buffer, std::size_t capacity, std::size_t& size);

} // namespace spacenavigator
