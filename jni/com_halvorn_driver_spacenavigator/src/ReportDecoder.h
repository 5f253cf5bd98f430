#pragma once

#include <cstddef>
#include <cstdint>

namespace spacenavigator {

// Elements of the event array of getDeviceEvent.
inline constexpr std::size_t EVENT_ELEMENTS = 16;
inline constexpr std::size_t EVENT_FLAGS = 15;
inline constexpr std::int32_t FLAG_ROTATION = 1;
inline constexpr std::int32_t FLAG_TRANSLATION = 2;
inline constexpr std::int32_t FLAG_BUTTONS = 4;

// Decodes one HID report of a six-axis controller (byte 0 the report id, axes signed 16-bit
// little-endian, |v| < 5 stored as 0) into the 16 elements of `event`:
//   elements 0 and 1 are set to 0 first;
//   id 1: translation X, Y, Z into 0 to 2 (flag 2), and from 13 bytes on rotation into 3 to 5
//   (flag 1); id 2: rotation into 3 to 5 (flag 1); id 3: element 6 = 2 x (b1 + 256 b2 + 65536 b2)
//   (flag 4); any other id: nothing.
// Flags are OR-ed into element 15; every other element keeps its value unless the report writes
// it. A report too short for the axes or buttons of its id decodes nothing.
void decodeReport(const std::uint8_t* report, std::size_t size, std::int32_t* event);

} // namespace spacenavigator
