#pragma once

#include <bit>
#include <cstdint>

namespace util::poly2d {

// The default of the library's double fields: the quiet NaN with bits 0x7FF8000000000000.
inline constexpr double quietNaN = std::bit_cast<double>(std::uint64_t(0x7FF8000000000000ULL));

// The value of a 32-bit index or identifier field that designates nothing.
inline constexpr std::uint32_t unknownIndex = 0xFFFFFFFFu;

} // namespace util::poly2d
