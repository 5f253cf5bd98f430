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
inline constexpr std::uint64_t multipointSize(std::uint64_t numPoints) {
    return 56 + 24 * numPoints;
}

// The general layouts beside the export's: every shape type, with M values, IDs and curves. The
// shape type word's low byte is the type; the general types (50 to 54) carry their extras as the
// flags of MultiPatchLayout.h (FLAG_Z, FLAG_M, FLAG_CURVES, FLAG_IDS, ...), the plain shape types
// imply Z and M by their code.
//   point:      u32 type; f64 x, y; [f64 z]; [f64 m]; [i32 id]
//   multipoint: u32 type; f64 box[4]; i32 numPoints; f64 xy[2n]; [f64 minZ, maxZ, z[n]];
//               [f64 minM, maxM, m[n]]; [i32 ids[n]]
//   multipart (polyline, polygon): u32 type; f64 box[4]; i32 numParts; i32 numPoints;
//               i32 parts[numParts]; f64 xy[2n]; [f64 minZ, maxZ, z[n]]; [f64 minM, maxM, m[n]];
//               [i32 numCurves; curve segments]; [i32 ids[n], the buffer's last bytes]
// A curve segment: i32 startPoint; i32 segmentType; then a circular arc f64 v1, v2 and i32 bits
// (an interior point when ARC_INTERIOR_POINT is set, else the centre, with ARC_CCW), a Bezier
// curve f64 control points [4], an elliptic arc f64 values [5] and i32 bits.
inline constexpr std::uint8_t TYPE_NULL = 0;
inline constexpr std::uint8_t TYPE_POINT = 1;
inline constexpr std::uint8_t TYPE_POLYLINE = 3;
inline constexpr std::uint8_t TYPE_POLYGON = 5;
inline constexpr std::uint8_t TYPE_MULTIPOINT = 8;
inline constexpr std::uint8_t TYPE_POINT_Z = 9;
inline constexpr std::uint8_t TYPE_POLYLINE_Z = 10;
inline constexpr std::uint8_t TYPE_POINT_ZM = 11;
inline constexpr std::uint8_t TYPE_POLYLINE_ZM = 13;
inline constexpr std::uint8_t TYPE_POLYGON_ZM = 15;
inline constexpr std::uint8_t TYPE_MULTIPOINT_ZM = 18;
inline constexpr std::uint8_t TYPE_POLYGON_Z = 19;
inline constexpr std::uint8_t TYPE_MULTIPOINT_Z = 20;
inline constexpr std::uint8_t TYPE_POINT_M = 21;
inline constexpr std::uint8_t TYPE_POLYLINE_M = 23;
inline constexpr std::uint8_t TYPE_POLYGON_M = 25;
inline constexpr std::uint8_t TYPE_MULTIPOINT_M = 28;
inline constexpr std::uint8_t TYPE_GENERAL_POLYLINE = 50;
inline constexpr std::uint8_t TYPE_GENERAL_POLYGON = 51;
inline constexpr std::uint8_t TYPE_GENERAL_POINT = 52;
inline constexpr std::uint8_t TYPE_GENERAL_MULTIPOINT = 53;

inline constexpr std::int32_t SEGMENT_CIRCULAR_ARC = 1;
inline constexpr std::int32_t SEGMENT_BEZIER = 4;
inline constexpr std::int32_t SEGMENT_ELLIPTIC_ARC = 5;
inline constexpr std::uint64_t CIRCULAR_ARC_SEGMENT_SIZE = 8 + 16 + 4;
inline constexpr std::uint64_t BEZIER_SEGMENT_SIZE = 8 + 32;
inline constexpr std::uint64_t ELLIPTIC_ARC_SEGMENT_SIZE = 8 + 40 + 4;
inline constexpr std::uint64_t MAX_SEGMENT_SIZE = ELLIPTIC_ARC_SEGMENT_SIZE;
inline constexpr std::uint32_t ARC_CCW = 0x8;
inline constexpr std::uint32_t ARC_LINE = 0x20;
inline constexpr std::uint32_t ARC_INTERIOR_POINT = 0x80;

static_assert(polySize(0, 0) == POLY_HEADER_SIZE + 16);
static_assert(multipointSize(0) == MULTIPOINT_HEADER_SIZE + 16);

} // namespace shapebuffer::layout
