#pragma once

#include "gnr/Attributable.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// Texture metadata key list, default texture region, texture atlas vocabulary and the paths of
// built-in assets (after the "builtin" scheme).
namespace constants {

struct TextureMetadataKey {
    std::wstring key;
    gnr::Attributable::PrimitiveType type;
};

// The keys a texture's metadata view lists, with the type of each value: width, height,
// bytesPerPixel, depth, format, offset, scale, noDataValue, geoTransform, unit, projectionRef.
// Built once, on first use, under a lock of its own; never changed after.
const std::vector<TextureMetadataKey>& textureMetadataKeys();

// Type of a metadata key's value; PT_UNDEFINED for a key that is not a metadata key.
gnr::Attributable::PrimitiveType textureMetadataKeyType(const std::wstring& key);

// u minimum, v minimum, u maximum, v maximum: the whole texture. Every texture-coordinate set
// a mesh builder creates starts with it as its texture-region data.
inline constexpr std::array<double, 4> DEFAULT_TEXTURE_REGION = {0.0, 0.0, 1.0, 1.0};

// Texture atlas builder.
inline constexpr std::wstring_view ATLAS_OPTION_MAX_DIMENSION = L"textureMaxDimension";
inline constexpr std::wstring_view ATLAS_ENCODER_ID = L"com.velk.gnr.codecs.RAWEncoder";
inline constexpr std::wstring_view ATLAS_TEXTURE_NAME = L"<generated texture atlas>";

// Paths of built-in assets.
inline constexpr std::wstring_view BUILTIN_PATH_UNKNOWN_ASSET = L"unknownasset";
inline constexpr std::wstring_view BUILTIN_PATH_SPHERE_PREFIX = L"sphere_";
inline constexpr std::wstring_view BUILTIN_PATH_CYLINDER_PREFIX = L"cylinder_";
inline constexpr std::wstring_view BUILTIN_PATH_CONE_PREFIX = L"cone_";
inline constexpr std::wstring_view BUILTIN_PATH_DISK_XY_PREFIX = L"disk_xy_";
inline constexpr std::wstring_view BUILTIN_PATH_DISK_YZ_PREFIX = L"disk_yz_";
inline constexpr std::wstring_view BUILTIN_PATH_DISK_ZX_PREFIX = L"disk_zx_";
inline constexpr std::wstring_view BUILTIN_PATH_CUBE = L"cube";
inline constexpr std::wstring_view BUILTIN_PATH_CUBE_NOTEX = L"cube:notex";
inline constexpr std::wstring_view BUILTIN_PATH_QUAD_XY = L"quad_xy";
inline constexpr std::wstring_view BUILTIN_PATH_QUAD_YZ = L"quad_yz";
inline constexpr std::wstring_view BUILTIN_PATH_QUAD_ZX = L"quad_zx";
inline constexpr std::wstring_view BUILTIN_PATH_DONUT = L"donut";
inline constexpr std::wstring_view BUILTIN_PATH_POINT = L"point";

} // namespace constants
