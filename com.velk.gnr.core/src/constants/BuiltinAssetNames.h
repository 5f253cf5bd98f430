#pragma once

#include "util/UnitCube.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Names of the built-in geometry assets, the fallback texture name, and the tables from which
// the built-in cube and quad are made.
namespace constants {

inline constexpr std::wstring_view BUILTIN_CUBE = L"builtin:cube";
inline constexpr std::wstring_view BUILTIN_QUAD_XY = L"builtin:quad_xy";
inline constexpr std::wstring_view BUILTIN_QUAD_YZ = L"builtin:quad_yz";
inline constexpr std::wstring_view BUILTIN_QUAD_ZX = L"builtin:quad_zx";
inline constexpr std::wstring_view BUILTIN_DISK_XY = L"builtin:disk_xy";
inline constexpr std::wstring_view BUILTIN_DISK_YZ = L"builtin:disk_yz";
inline constexpr std::wstring_view BUILTIN_DISK_ZX = L"builtin:disk_zx";
inline constexpr std::wstring_view BUILTIN_CONE = L"builtin:cone";
inline constexpr std::wstring_view BUILTIN_CYLINDER = L"builtin:cylinder";
inline constexpr std::wstring_view BUILTIN_SPHERE = L"builtin:sphere";
inline constexpr std::wstring_view BUILTIN_POINT = L"builtin:point";

// Prefixes to which the primitive operations append their counts ("builtin:cone_" 5).
inline constexpr std::wstring_view BUILTIN_CONE_PREFIX = L"builtin:cone_";
inline constexpr std::wstring_view BUILTIN_CYLINDER_PREFIX = L"builtin:cylinder_";
inline constexpr std::wstring_view BUILTIN_DISK_XY_PREFIX = L"builtin:disk_xy_";
inline constexpr std::wstring_view BUILTIN_DISK_YZ_PREFIX = L"builtin:disk_yz_";
inline constexpr std::wstring_view BUILTIN_DISK_ZX_PREFIX = L"builtin:disk_zx_";
inline constexpr std::wstring_view BUILTIN_SPHERE_PREFIX = L"builtin:sphere_";

// Default tessellations: 16 segments, 16 by 16 for a sphere.
inline constexpr std::wstring_view DEFAULT_SEGMENTS_SUFFIX = L"_16";
inline constexpr std::wstring_view DEFAULT_SPHERE_SEGMENTS_SUFFIX = L"_16_16";

// Cache key of a built-in geometry name: the untessellated disk, cone and cylinder names get
// "_16", the sphere "_16_16"; every other name, built-in or not, is returned unchanged (exact,
// case-sensitive comparison).
std::wstring canonicalGeometryKey(std::wstring_view name);

// The placeholder texture name, shared so material getters can hand out the same string.
const std::shared_ptr<const std::wstring>& unknownTextureName();

// The unit cube is the geometry library's (corners, and quads counter-clockwise from outside);
// the outward normal of each quad, for the textured cube, follows.
inline constexpr const auto& CUBE_VERTICES = util::UNIT_CUBE_VERTICES;
inline constexpr const auto& CUBE_FACES = util::UNIT_CUBE_FACES;
inline constexpr std::array<std::array<float, 3>, 6> CUBE_FACE_NORMALS = {{
    {0, -1, 0},
    {0, 1, 0},
    {0, 0, 1},
    {1, 0, 0},
    {0, 0, -1},
    {-1, 0, 0},
}};
// Texture coordinates (u, v) of a quad showing the whole texture, and their indices per face.
inline constexpr std::array<std::array<float, 2>, 4> QUAD_UVS = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
inline constexpr std::array<std::int32_t, 4> QUAD_UV_INDICES = {0, 1, 2, 3};

} // namespace constants
