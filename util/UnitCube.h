#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The unit cube [0, 1]^3, single precision: the basic cube mesh and the runtime's built-in cube
// asset are both made of these tables.
namespace util {

// Eight corners (x, y, z).
inline constexpr std::array<std::array<float, 3>, 8> UNIT_CUBE_VERTICES = {{
    {0, 0, 0},
    {1, 0, 0},
    {1, 0, 1},
    {0, 0, 1},
    {0, 1, 0},
    {1, 1, 0},
    {1, 1, 1},
    {0, 1, 1},
}};

// Six quads of corner indices, each counter-clockwise seen from outside.
inline constexpr std::array<std::array<std::int32_t, 4>, 6> UNIT_CUBE_FACES = {{
    {0, 1, 2, 3},
    {7, 6, 5, 4},
    {3, 2, 6, 7},
    {2, 1, 5, 6},
    {1, 0, 4, 5},
    {0, 3, 7, 4},
}};

inline constexpr std::string_view BASIC_CUBE_MESH_NAME = "basicCubeMesh";

} // namespace util
