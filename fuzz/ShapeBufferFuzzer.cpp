// Shape buffers: the first input byte picks the reader (0), the decoder with a null cache and
// resolve map (1), the provider's texture listing (2) or the adaptor's path parser (3); the rest
// is the record, or the path as UTF-8. Must hold: a record read has arrays of its counts and
// blocks inside the input; a decoded mesh indexes only its vertices; nothing fails but with
// gnrx::StatusException 30 (or the texture URI's std::invalid_argument).
#include "FuzzSupport.h"

#include "shapebuffer/MultiPatchRecord.h"
#include "shapebuffer/ShapeBufferAdaptor.h"
#include "shapebuffer/ShapeBufferDecoder.h"
#include "shapebuffer/ShapeBufferResolveMapProvider.h"
#include "shapebuffer/ShapeBufferTextures.h"

#include "gnr/API.h"
#include "gnrx/Mesh.h"
#include "gnrx/StatusException.h"
#include "gnrx/URI.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace {

void checkRecord(const common::mpr::MultiPatchRecord& record, std::size_t size) {
    if (record.parts.size() != std::size_t(record.numParts) ||
        record.points.size() != 2 * std::size_t(record.numPoints))
        gnrfuzz::fail("record arrays do not match their counts");
    if (record.geometryType() == common::mpr::TYPE_GENERAL_MULTIPATCH &&
        record.pointsZ.size() != std::size_t(record.numPoints))
        gnrfuzz::fail("Z values do not match the points");
    shapebuffer::forEachTexture(record,
                                [&](std::size_t, std::size_t, const common::mpr::MaterialPropertyTexture& texture) {
                                    if (std::uint64_t(texture.dataOffset) + texture.size > size)
                                        gnrfuzz::fail("texture data outside the record");
                                });
}

void read(std::span<const std::uint8_t> bytes) {
    const common::mpr::MultiPatchRecord record(bytes);
    checkRecord(record, bytes.size());
}

void decode(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || (bytes[0] != 32 && bytes[0] != 54))
        return;
    const common::mpr::MultiPatchRecord record(bytes);
    checkRecord(record, bytes.size());
    std::wstring warnings;
    const auto mesh = shapebuffer::decodeMesh(record, nullptr, L"fuzz.shapebuffer", nullptr, warnings);
    if (mesh == nullptr)
        return;
    const std::size_t vertices = mesh->getVertexCoords().size() / 3;
    for (std::uint32_t f = 0; f < mesh->getFaceCount(); ++f) {
        const std::uint32_t* indices = mesh->getFaceVertexIndices(f);
        for (std::uint32_t i = 0; i < mesh->getFaceVertexCount(f); ++i)
            if (indices[i] >= vertices)
                gnrfuzz::fail("face index beyond the vertices");
    }
}

void list(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || (bytes[0] != 32 && bytes[0] != 54))
        return;
    const common::mpr::MultiPatchRecord record(bytes);
    const gnrx::URIPtr shapeBuffer = gnrx::URI::create(L"file:/fuzz/house.shapebuffer");
    shapebuffer::forEachTexture(
        record, [&](std::size_t number, std::size_t, const common::mpr::MaterialPropertyTexture& texture) {
            try {
                const gnrx::URIPtr uri = shapebuffer::textureURI(shapeBuffer, number, texture);
                const shapebuffer::ResourceSlice slice = shapebuffer::parseResourcePath(uri->getPath());
                if (std::uint32_t(slice.offset) != texture.dataOffset || std::uint32_t(slice.size) != texture.size)
                    gnrfuzz::fail("a listed texture URI does not address its data");
            } catch (const std::invalid_argument&) {
            }
        });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gnrfuzz::addDefaultLimits(argc, argv);
    // Materials need the runtime's built-in shader; no extension library is loaded, so texture
    // resolution fails (and is only warned about).
    static const gnr::Object* runtime = gnr::init(nullptr, 0, gnr::LOG_FATAL);
    if (runtime == nullptr)
        gnrfuzz::fail("the runtime did not start");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    try {
        switch (data[0] % 4) {
        case 0:
            read(bytes);
            break;
        case 1:
            decode(bytes);
            break;
        case 2:
            list(bytes);
            break;
        default:
            shapebuffer::parseResourcePath(gnrfuzz::text(bytes.data(), bytes.size()));
            break;
        }
    } catch (const gnrx::StatusException& e) {
        if (e.getStatus() != gnr::STATUS_ILLEGAL_VALUE)
            gnrfuzz::fail("a failure other than status 30");
    }
    return 0;
}
