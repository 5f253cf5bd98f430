#pragma once

// The multipatch record of a shape buffer: its type words, flags, part types, material property
// codes and texture codes, and the order of its fields. Plain constants, shared by the
// shape-buffer codecs (MultiPatchRecord.h) and the geodatabase stand-in.
//
// Record fields, little-endian, in this order (general multipatch, type byte 54):
//   u32 shapeType; f64 box[4] (xmin, ymin, xmax, ymax); i32 numParts; i32 numPoints;
//   i32 parts[numParts] (first point of each part); i32 partDesc[numParts] (bits 0-3: PartType);
//   f64 xy[2 * numPoints]; f64 minZ, maxZ; f64 z[numPoints];
//   i32 numMs; when numMs > 0: f64 minM, maxM; f64 m[numMs];
//   i32 numIDs; i32 ids[numIDs];
//   i32 numNormals; f32 normals[3 * numNormals];
//   i32 numTex; when numTex > 0: i32 texDim; i32 texParts[numParts]; f32 texCoords[numTex * texDim];
//   i32 numMaterials; when numMaterials > 0: i32 texCompType; i32 materials[numMaterials + 1]
//   (offsets of the blocks into the material area that follows, ascending; the area runs to the
//   record's end).
// Types 31 and 32 end after the Z values (31 then holds f64 minM, maxM, m[numPoints]).

#include <cstddef>
#include <cstdint>

namespace common::mpr {

// Shape type words and flags.
inline constexpr std::uint32_t FLAG_Z = 0x80000000u;
inline constexpr std::uint32_t FLAG_M = 0x40000000u;
inline constexpr std::uint32_t FLAG_CURVES = 0x20000000u;
inline constexpr std::uint32_t FLAG_IDS = 0x10000000u;
inline constexpr std::uint32_t FLAG_NORMALS = 0x08000000u;
inline constexpr std::uint32_t FLAG_TEXTURES = 0x04000000u;
inline constexpr std::uint32_t FLAG_MATERIALS = 0x01000000u;
inline constexpr std::uint8_t TYPE_MULTIPATCH_M = 31;
inline constexpr std::uint8_t TYPE_MULTIPATCH = 32;
inline constexpr std::uint8_t TYPE_GENERAL_MULTIPATCH = 54;
inline constexpr std::uint32_t SHAPE_GENERAL_MULTIPATCH = 0x80000036u;

// Part types (bits 0 to 3 of a part descriptor).
enum PartType : std::uint32_t {
    PART_TRIANGLE_STRIP = 0,
    PART_TRIANGLE_FAN = 1,
    PART_OUTER_RING = 2,
    PART_INNER_RING = 3,
    PART_FIRST_RING = 4,
    PART_RING = 5,
    PART_TRIANGLES = 6,
};

// Material property type codes.
enum PropertyType : std::uint8_t {
    PROPERTY_COLOR = 1,
    PROPERTY_TEXTURE = 2,
    PROPERTY_TRANSPARENCY = 3,
    PROPERTY_SHININESS = 4,
    PROPERTY_SHARED_TEXTURE = 5,
    PROPERTY_CULL_BACK_FACES = 6,
    PROPERTY_EDGE_COLOR = 9,
    PROPERTY_EDGE_WIDTH = 10,
};

// Texture data encodings (tcType).
inline constexpr std::uint32_t TC_RAW = 1;
inline constexpr std::uint32_t TC_RAW_2 = 2;
inline constexpr std::uint32_t TC_JPEG = 3;
inline constexpr std::uint32_t TC_JPEG_2 = 4;

} // namespace common::mpr
