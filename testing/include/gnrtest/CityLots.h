#pragma once

// The lots of the city rule file (city.srb, start rule Lot; com.velk.gnr.codecs/tests/objrules/
// CityRules.cpp): n x n parcels of 20 x 20 m side by side on the ground plane, row by row.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace gnrtest {

inline constexpr double CITY_LOT_SIZE = 20.0;
// The corner order of a lot's single face (upwards).
inline constexpr std::array<std::uint32_t, 4> CITY_LOT_INDICES{0, 3, 2, 1};

// The four corners (x, y, z) of lot k of an n x n city.
inline std::array<double, 12> cityLotCorners(std::size_t n, std::size_t k) {
    const double x = CITY_LOT_SIZE * static_cast<double>(k % n);
    const double z = CITY_LOT_SIZE * static_cast<double>(k / n);
    const double s = CITY_LOT_SIZE;
    return {x, 0, z, x + s, 0, z, x + s, 0, z + s, x, 0, z + s};
}

inline std::wstring cityLotName(std::size_t k) {
    return L"lot" + std::to_wstring(k);
}

} // namespace gnrtest
