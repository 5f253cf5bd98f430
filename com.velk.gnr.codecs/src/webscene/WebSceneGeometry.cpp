/*
 * Writes one mesh as geometry JSON in a single pass over its faces. Index lists gather faces until
 * the material changes, are written as one group and then emptied for the next, while one scratch
 * byte buffer serves the binary forms. The coordinate arrays follow once, after the groups, and
 * are shared by them. Output goes straight to the caller's writer, so an exception midway leaves
 * it with open objects.
 */
#include "webscene/WebSceneGeometry.h"

#include "common/JsonWriter.h"
#include "common/TextHelpers.h"

#include "gnrx/Mesh.h"
#include "gnrx/StatusException.h"
#include "util/base/Base64.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <numeric>

namespace {

// Shifting makes the byte order independent of the host: 0x01020304 is stored as 04 03 02 01.
void putLittleEndian(std::uint8_t* out, std::uint32_t value) {
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
    out[2] = static_cast<std::uint8_t>(value >> 16);
    out[3] = static_cast<std::uint8_t>(value >> 24);
}

// Each value narrowed to the nearest float, little-endian, into `bytes`.
void toFloatBytes(const std::vector<double>& values, std::vector<std::uint8_t>& bytes) {
    // Sets the exact size, since the buffer may still hold a longer list from an earlier call.
    bytes.resize(values.size() * 4);
    std::uint8_t* out = bytes.data();
    for (const double value : values) {
        // The cast to float must come before the bit copy: 1.0 becomes 0x3F800000, stored as 00 00
        // 80 3F.
        putLittleEndian(out, std::bit_cast<std::uint32_t>(static_cast<float>(value)));
        out += 4;
    }
}

// Indices of consecutive faces, in one buffer sized for all faces beforehand.
class IndexList {
public:
    // The array starts uninitialized; only the first mSize entries hold values.
    explicit IndexList(std::size_t capacity) : mData(new std::uint32_t[std::max<std::size_t>(capacity, 1)]) {}
    // Does not check the capacity: the counts appended since the last clear must not add up to
    // more than the constructor was given.
    void append(const std::uint32_t* indices, std::uint32_t count) {
        std::copy(indices, indices + count, mData.get() + mSize);
        mSize += count;
    }
    const std::uint32_t* data() const { return mData.get(); }
    std::size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    // Keeps the memory, so the next group refills it from the start.
    void clear() { mSize = 0; }

private:
    std::unique_ptr<std::uint32_t[]> mData;
    std::size_t mSize = 0;
};

void writeIndicesBase64(JsonWriter& writer, const IndexList& indices, std::vector<std::uint8_t>& bytes) {
    if constexpr (std::endian::native == std::endian::little) {
        // The list's memory is its little-endian bytes.
        writer.writeBase64(reinterpret_cast<const std::uint8_t*>(indices.data()), indices.size() * 4);
    } else {
        // On other byte orders each index is converted through the scratch buffer, which the
        // branch above leaves untouched.
        bytes.resize(indices.size() * 4);
        std::uint8_t* out = bytes.data();
        for (std::size_t i = 0; i < indices.size(); ++i, out += 4)
            putLittleEndian(out, indices.data()[i]);
        writer.writeBase64(bytes.data(), bytes.size());
    }
}

void writeIndices(JsonWriter& writer, const char* key, const IndexList& indices, bool base64,
                  std::vector<std::uint8_t>& bytes) {
    writer.String(key);
    if (base64) {
        writeIndicesBase64(writer, indices, bytes);
        return;
    }
    writer.StartArray();
    for (std::size_t i = 0; i < indices.size(); ++i)
        writer.Uint(indices.data()[i]);
    writer.EndArray();
}

void writeAttribute(JsonWriter& writer, const char* key, const std::vector<double>& coords, std::uint32_t size,
                    bool base64, std::vector<std::uint8_t>& bytes) {
    writer.String(key);
    writer.StartObject();
    if (base64) {
        writer.String("data");
        toFloatBytes(coords, bytes);
        writer.writeBase64(bytes.data(), bytes.size());
    } else {
        writer.writeDoubleArray("data", coords);
    }
    writer.String("size");
    writer.Uint(size);
    writer.EndObject();
}

std::size_t sum(const std::vector<std::uint32_t>& counts) {
    // The std::size_t start value makes the addition run in that type instead of 32 bits.
    return std::accumulate(counts.begin(), counts.end(), std::size_t{0});
}

// The text of the base64 lists and coordinates, without what surrounds them.
std::size_t base64TextSize(const gnrx::Mesh& mesh, std::size_t vertexIndices, std::size_t normalIndices,
                           std::size_t uvIndices) {
    std::size_t floats = mesh.getVertexCoords().size() + mesh.getVertexNormalsCoords().size();
    if (mesh.getUVSetsCount() > 0)
        floats += mesh.getUVCoords(0).size();
    // Four bytes per index or float: 12 vertex indices are 48 bytes, hence 64 characters. Each
    // index list is counted as one run, though several material groups are encoded separately and
    // may need more padding.
    return util::base64Length(4 * vertexIndices) + util::base64Length(4 * normalIndices) +
           util::base64Length(4 * uvIndices) + util::base64Length(4 * floats);
}

} // namespace

std::string encodeFloatsBase64(const std::vector<double>& values) {
    std::vector<std::uint8_t> bytes;
    toFloatBytes(values, bytes);
    return common::base64Encode(bytes.data(), bytes.size());
}

void writeWebSceneGeometry(const std::shared_ptr<gnrx::Mesh>& mesh, const std::string& name, bool base64,
                           JsonWriter& writer, bool writeKey, GeometryUsageMap* usage) {
    if (writeKey)
        writer.String(name.c_str());
    writer.StartObject();
    writer.String("type").String("standard");
    writer.String("params").StartObject();
    writer.String("faces").StartArray();

    const bool hasUVSet = mesh->getUVSetsCount() > 0;
    const auto faceCount = static_cast<std::uint32_t>(mesh->getFaceCount());
    // Room for the largest group, a run over all faces, so that the lists never grow while they
    // are collected.
    const std::size_t vertexCapacity = sum(mesh->getFaceVertexCounts());
    const std::size_t normalCapacity = sum(mesh->getFaceVertexNormalCounts());
    const std::size_t uvCapacity = hasUVSet ? sum(mesh->getFaceUVCounts(0)) : 0;
    IndexList vertexIndices(vertexCapacity), normalIndices(normalCapacity), uvIndices(uvCapacity);
    std::vector<std::uint8_t> bytes;
    if (base64)
        writer.reserve(base64TextSize(*mesh, vertexCapacity, normalCapacity, uvCapacity) + 1024);
    // Read only to compare neighbouring faces, so a mesh with a single face never looks into it.
    const std::vector<std::uint32_t>& materials = mesh->getFaceMaterialIndices();
    for (std::uint32_t face = 0; face < faceCount; ++face) {
        vertexIndices.append(mesh->getFaceVertexIndices(face), mesh->getFaceVertexCount(face));
        // A null pointer means the face adds no normal indices; the other lists still grow.
        if (const std::uint32_t* normals = mesh->getFaceVertexNormalIndices(face))
            normalIndices.append(normals, mesh->getFaceVertexNormalCount(face));
        if (hasUVSet) {
            if (const std::uint32_t* uvs = mesh->getFaceUVIndices(face, 0))
                uvIndices.append(uvs, mesh->getFaceUVCount(face, 0));
        }
        // A group ends at the last face or before a different material. Materials 0, 0, 1, 0 give
        // three groups, faces 0-1, 2 and 3: equal materials that are not adjacent stay apart. The
        // first test also keeps face + 1 within range.
        if (face + 1 < faceCount && materials[face + 1] == materials[face])
            continue;

        writer.StartObject();
        writer.String("type").String("triangle");
        writer.String("indices").StartObject();
        if (vertexIndices.size() % 3 != 0)
            throw gnrx::StatusException(gnr::STATUS_ILLEGAL_GEOMETRY);
        writeIndices(writer, "position", vertexIndices, base64, bytes);
        // Written even when empty, unlike uv0, which is left out of a group without UV indices.
        writeIndices(writer, "normal", normalIndices, base64, bytes);
        if (!uvIndices.empty())
            writeIndices(writer, "uv0", uvIndices, base64, bytes);
        writer.EndObject();
        writer.EndObject();
        vertexIndices.clear();
        normalIndices.clear();
        uvIndices.clear();
    }
    writer.EndArray();

    // Reached only after all groups were written, so a mesh rejected above leaves no entry here.
    if (usage != nullptr) {
        GeometryUsage& entry = (*usage)[mesh];
        entry.meshName = mesh->getName().c_str();
        entry.faceCount = static_cast<int>(faceCount);
    }

    writer.String("vertexAttr").StartObject();
    // The indices of all groups refer to these mesh-wide arrays; they are not renumbered per
    // group.
    writeAttribute(writer, "position", mesh->getVertexCoords(), 3, base64, bytes);
    writeAttribute(writer, "normal", mesh->getVertexNormalsCoords(), 3, base64, bytes);
    // Depends on the coordinates alone, not on whether a group wrote uv0 indices.
    if (hasUVSet && !mesh->getUVCoords(0).empty())
        writeAttribute(writer, "uv0", mesh->getUVCoords(0), 2, base64, bytes);
    // Closes vertexAttr, then params, then the geometry itself.
    writer.EndObject();
    writer.EndObject();
    writer.EndObject();
}
