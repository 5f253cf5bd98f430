#pragma once

// Byte layouts of the record kinds the shape-buffer export writes besides the multipatch:
// polygon and polyline (Z values, no flags), single point and multipoint (Z flag).

#include <cstdint>

namespace shapebuffer::layout {

inline constexpr std::int32_t SHAPE_POLYLINE_Z = 10;
inline constexpr std::int32_t SHAPE_POLYGON_Z = 19;
inline constexpr std::uint32_t SHAPE_POINT = 0x80000034u;
inline constexpr std::uint32_t SHAPE_MULTIPOINT = 0x80000035u;

// Polygon and polyline: shapeType, box (4 doubles), numParts, numPoints, parts, X/Y pairs,
// minZ, maxZ, Z values.
inline constexpr std::uint64_t POLY_HEADER_SIZE = 4 + 32 + 4 + 4;
inline constexpr std::uint64_t polySize(std::uint64_t numParts, std::uint64_t numPoints) {
    return 60 + 4 * numParts + 24 * numPoints;
}

// Single point: shapeType, X, Y, Z.
inline constexpr std::uint64_t POINT_SIZE = 28;

// Multipoint: shapeType, box, numPoints, X/Y pairs, minZ, maxZ, Z values.
inline constexpr std::uint64_t MULTIPOINT_HEADER_SIZE = 4 + 32 + 4;
inline constexpr std::uint64_t multipointSize(std::uint64_t numPoints) { return 56 + 24 * numPoints; }

static_assert(polySize(0, 0) == POLY_HEADER_SIZE + 16);
static_assert(multipointSize(0) == MULTIPOINT_HEADER_SIZE + 16);

} // namespace shapebuffer::layout
