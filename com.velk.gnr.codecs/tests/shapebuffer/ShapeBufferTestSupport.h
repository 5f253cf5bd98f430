/*
 * Builds shape-buffer records in memory and turns them into bytes, so that a reader, provider or
 * decoder can be fed known input. Callers describe geometry as parts and materials as nested lists
 * made with the small helpers, then one function flattens both into a record's arrays, and another
 * writes that record to a byte vector. The link between geometry and materials is by position: a
 * part names its material by the block's place in the list. Nothing here checks that number
 * against the list.
 */
#pragma once

// Records for the shape-buffer tests, built with the record's writing constructor and
// serialised with its writer.

#include "shapebuffer/LittleEndian.h"
#include "shapebuffer/MultiPatchRecord.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace sbtest {

using common::mpr::MaterialBlock;
using common::mpr::MultiPatchRecord;

// A part in stored point order; `uvs` empty or one per point.
struct Part {
    std::uint32_t type = common::mpr::PART_TRIANGLES;
    std::vector<std::array<double, 3>> points; // stored X, Y, Z
    std::vector<std::array<float, 2>> uvs;
    // Position of the block in the record's block list; it ends up in the upper 16 bits of the
    // part's descriptor.
    std::uint32_t material = 0;
};

// Neither the data length nor its content is checked against width, height and bpp, so a caller
// can build a texture whose format no reader accepts.
inline std::unique_ptr<common::mpr::MaterialPropertyTexture> makeTexture(std::uint8_t bpp, std::uint32_t tcType,
                                                                         std::vector<std::uint8_t> data,
                                                                         std::uint16_t width = 2,
                                                                         std::uint16_t height = 2) {
    auto texture = std::make_unique<common::mpr::MaterialPropertyTexture>();
    texture->bpp = bpp;
    texture->tcType = tcType;
    texture->width = width;
    texture->height = height;
    // Must be taken before the next statement moves the data away.
    texture->size = std::uint32_t(data.size());
    texture->texBuf = std::make_shared<std::vector<std::uint8_t>>(std::move(data));
    return texture;
}

// JPEG-with-alpha data: `jpegBytes` bytes, `alphaBytes` bytes, the u32 alpha offset.
inline std::vector<std::uint8_t> jpgaData(std::size_t jpegBytes, std::size_t alphaBytes) {
    // For 30 and 6 bytes this is 40 bytes: data in 0..35 and the trailer in 36..39, holding 30.
    std::vector<std::uint8_t> data(jpegBytes + alphaBytes + 4);
    for (std::size_t i = 0; i < jpegBytes + alphaBytes; ++i)
        data[i] = std::uint8_t(i * 7 + 1);
    common::mpr::le::putU32(data, jpegBytes + alphaBytes, std::uint32_t(jpegBytes));
    return data;
}

using BlockList = std::vector<std::unique_ptr<MaterialBlock>>;

// A record of the parts, with one normal per point when `normals`, and the blocks.
inline MultiPatchRecord makeRecord(const std::vector<Part>& parts, bool normals, BlockList blocks = {}) {
    // The arrays are sized by the constructor, so points and UV pairs are counted over the parts
    // before anything is filled in.
    std::int32_t pointCount = 0, tupleCount = 0;
    for (const Part& part : parts) {
        pointCount += std::int32_t(part.points.size());
        tupleCount += std::int32_t(part.uvs.size());
    }
    // The block count is read here while `blocks` is still intact; it is moved into the record at
    // the end.
    MultiPatchRecord record(std::int32_t(parts.size()), pointCount, normals ? pointCount : 0, tupleCount,
                            tupleCount > 0 ? 2 : 0, std::int32_t(blocks.size()), 3);
    std::int32_t point = 0, tuple = 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const Part& part = parts[k];
        record.parts[k] = point;
        // Material 1 adds 65536 to the part type.
        record.partDesc[k] = std::int32_t((part.material << 16) | part.type);
        // A part without pairs in a record that has some gets the start of the next part's pairs,
        // an empty range.
        if (tupleCount > 0)
            record.texParts[k] = tuple;
        for (std::size_t i = 0; i < part.points.size(); ++i, ++point) {
            const auto& p = part.points[i];
            record.points[2 * point] = p[0];
            record.points[2 * point + 1] = p[1];
            record.pointsZ[point] = p[2];
            // The extents are folded in with min and max, so they build on the start values the
            // constructor left in the box and the Z range.
            record.box[0] = std::min(record.box[0], p[0]);
            record.box[1] = std::min(record.box[1], p[1]);
            record.box[2] = std::max(record.box[2], p[0]);
            record.box[3] = std::max(record.box[3], p[1]);
            record.minZ = std::min(record.minZ, p[2]);
            record.maxZ = std::max(record.maxZ, p[2]);
            if (normals) {
                record.normals[3 * point] = 0.0f;
                // Differs from point to point (-1 for point 0, -0.5 for point 1), so normals in
                // the wrong order show up. They are not of unit length.
                record.normals[3 * point + 1] = float(-1.0 / (1 + point));
                record.normals[3 * point + 2] = 1.0f;
            }
        }
        for (const auto& uv : part.uvs) {
            record.texCoords[2 * tuple] = uv[0];
            record.texCoords[2 * tuple + 1] = uv[1];
            ++tuple;
        }
    }
    record.blocks = std::move(blocks);
    // The offsets depend on the blocks, so they are set after the move.
    if (!record.blocks.empty())
        record.setMaterialOffsets();
    return record;
}

inline std::vector<std::uint8_t> serialize(const MultiPatchRecord& record) {
    std::vector<std::uint8_t> bytes(record.getByteSize());
    record.write(bytes, 0);
    return bytes;
}

inline std::unique_ptr<MaterialBlock> block(std::vector<std::unique_ptr<common::mpr::MaterialProperty>> properties) {
    auto result = std::make_unique<MaterialBlock>();
    result->properties = std::move(properties);
    return result;
}

// A pack is used instead of an initializer list because unique_ptr cannot be copied. The comma
// fold runs left to right, which keeps the argument order as the property order.
template <class... P> std::vector<std::unique_ptr<common::mpr::MaterialProperty>> props(std::unique_ptr<P>... p) {
    std::vector<std::unique_ptr<common::mpr::MaterialProperty>> list;
    (list.push_back(std::move(p)), ...);
    return list;
}

// The argument position becomes the block number that Part::material refers to.
template <class... B> BlockList blocks(std::unique_ptr<B>... b) {
    BlockList list;
    (list.push_back(std::move(b)), ...);
    return list;
}

// A unit quad (stored like the export writes a face v0..v3: v1, v0, v3, v2, v1).
inline Part quadRing(std::uint32_t type = common::mpr::PART_OUTER_RING, double size = 1.0, double z = 0.0) {
    Part part;
    part.type = type;
    const std::array<double, 3> v0{0, 0, z}, v1{size, 0, z}, v2{size, size, z}, v3{0, size, z};
    // Five points for four corners, since the ring repeats its first point to close.
    part.points = {v1, v0, v3, v2, v1};
    return part;
}

} // namespace sbtest
