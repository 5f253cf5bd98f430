#include "webscene/WebSceneGeometry.h"

#include "common/JsonWriter.h"
#include "common/TextHelpers.h"

#include "gnrx/Mesh.h"
#include "gnrx/StatusException.h"

#include <bit>
#include <cstdint>
#include <numeric>

namespace {

void putLittleEndian(std::uint8_t* out, std::uint32_t value) {
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
    out[2] = static_cast<std::uint8_t>(value >> 16);
    out[3] = static_cast<std::uint8_t>(value >> 24);
}

// Each value narrowed to the nearest float, little-endian, into `bytes`.
void toFloatBytes(const std::vector<double>& values, std::vector<std::uint8_t>& bytes) {
    bytes.resize(values.size() * 4);
    std::uint8_t* out = bytes.data();
    for (const double value : values) {
        putLittleEndian(out, std::bit_cast<std::uint32_t>(static_cast<float>(value)));
        out += 4;
    }
}

void writeIndicesBase64(JsonWriter& writer, const std::vector<std::uint32_t>& indices,
                        std::vector<std::uint8_t>& bytes) {
    bytes.resize(indices.size() * 4);
    std::uint8_t* out = bytes.data();
    for (const std::uint32_t index : indices) {
        putLittleEndian(out, index);
        out += 4;
    }
    writer.writeBase64(bytes.data(), bytes.size());
}

void writeIndices(JsonWriter& writer, const char* key, const std::vector<std::uint32_t>& indices, bool base64,
                  std::vector<std::uint8_t>& bytes) {
    writer.String(key);
    if (base64) {
        writeIndicesBase64(writer, indices, bytes);
        return;
    }
    writer.StartArray();
    for (const std::uint32_t index : indices)
        writer.Uint(index);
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
    return std::accumulate(counts.begin(), counts.end(), std::size_t{0});
}

void append(std::vector<std::uint32_t>& list, const std::uint32_t* indices, std::uint32_t count) {
    list.insert(list.end(), indices, indices + count);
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
    std::vector<std::uint32_t> vertexIndices;
    std::vector<std::uint32_t> normalIndices;
    std::vector<std::uint32_t> uvIndices;
    std::vector<std::uint8_t> bytes;
    // Room for the largest group, a run over all faces, so that the lists never grow while they
    // are collected.
    vertexIndices.reserve(sum(mesh->getFaceVertexCounts()));
    normalIndices.reserve(sum(mesh->getFaceVertexNormalCounts()));
    if (hasUVSet)
        uvIndices.reserve(sum(mesh->getFaceUVCounts(0)));
    for (std::uint32_t face = 0; face < faceCount; ++face) {
        append(vertexIndices, mesh->getFaceVertexIndices(face), mesh->getFaceVertexCount(face));
        if (const std::uint32_t* normals = mesh->getFaceVertexNormalIndices(face))
            append(normalIndices, normals, mesh->getFaceVertexNormalCount(face));
        if (hasUVSet) {
            if (const std::uint32_t* uvs = mesh->getFaceUVIndices(face, 0))
                append(uvIndices, uvs, mesh->getFaceUVCount(face, 0));
        }
        const std::uint32_t material = mesh->getFaceMaterialIndex(face);
        if (face + 1 < faceCount && mesh->getFaceMaterialIndex(face + 1) == material)
            continue;

        writer.StartObject();
        writer.String("type").String("triangle");
        writer.String("indices").StartObject();
        if (vertexIndices.size() % 3 != 0)
            throw gnrx::StatusException(gnr::STATUS_ILLEGAL_GEOMETRY);
        writeIndices(writer, "position", vertexIndices, base64, bytes);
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

    if (usage != nullptr) {
        GeometryUsage& entry = (*usage)[mesh];
        entry.meshName = mesh->getName().c_str();
        entry.faceCount = static_cast<int>(faceCount);
    }

    writer.String("vertexAttr").StartObject();
    writeAttribute(writer, "position", mesh->getVertexCoords(), 3, base64, bytes);
    writeAttribute(writer, "normal", mesh->getVertexNormalsCoords(), 3, base64, bytes);
    if (hasUVSet && !mesh->getUVCoords(0).empty())
        writeAttribute(writer, "uv0", mesh->getUVCoords(0), 2, base64, bytes);
    writer.EndObject();
    writer.EndObject();
    writer.EndObject();
}
