#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace hidinput {

// The usage of a top-level application collection: what kind of device a HID interface is
// (usage page 1 usage 8: a multi-axis controller; 1/6 a keyboard; 1/2 a mouse).
struct CollectionUsage {
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
};

// The usage of the first Collection(Application) of a HID report descriptor: its short items are
// read up to that collection (long items skipped; Push/Pop of the global state kept for the usage
// page; a 4-byte Usage carries its own page). Empty when the descriptor holds no application
// collection or ends inside an item.
std::optional<CollectionUsage> firstApplicationCollection(const std::uint8_t* descriptor, std::size_t size);

} // namespace hidinput
