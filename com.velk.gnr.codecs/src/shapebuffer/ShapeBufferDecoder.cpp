/*
 * Turns a multipatch record into a geometry with one mesh. decode checks the start of the stream,
 * parses the bytes and calls decodeMesh, which first builds the materials, then lets FaceWriter
 * add the faces part by part, and adds coordinates last. Faces refer to points, normals and
 * texture tuples by their index in the record, so the coordinate arrays must keep the record's
 * order and length. Materials likewise keep the order of the record's blocks, because the part
 * descriptors select them by block number.
 */
#include "shapebuffer/ShapeBufferDecoder.h"

#include "shapebuffer/MultiPatchRecord.h"
#include "shapebuffer/ShapeBufferTextures.h"

#include "gnrx/DataBackend.h"
#include "gnrx/GeometryBuilder.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/MeshBuilder.h"
#include "gnrx/ResolveMap.h"

#include <algorithm>
#include <optional>

namespace shapebuffer {

namespace {

using common::mpr::MultiPatchRecord;

const wchar_t* const UNRESOLVABLE_TEXTURE_WARNING = L"Skipping unresolveable texture for key %1%: %2%";
const wchar_t* const RING_PART_WARNING = L"MultiPatchDecoder ignored a unsupported multipatch part type (%d).";
const wchar_t* const MATERIAL_INDEX_WARNING = L"Shape buffer material index out of range: using 0.";
const wchar_t* const INNER_RING_WARNING = L"Shape buffer inner ring without outer ring: kept as a face.";
const wchar_t* const TEXTURE_DIMENSION_WARNING = L"Shape buffer texture coordinates of dimension 1 ignored.";

void setDiffuseTexture(gnrx::MaterialBuilder& builder, const std::shared_ptr<gnrx::Texture>& texture) {
    const gnrx::URIPtr uri = texture->getURI();
    builder.setTextureArrayItem(DIFFUSE_MAP_KEY, 0, texture, uri != nullptr ? uri->getText() : std::wstring());
}

// What the first pass of buildMaterials learns about one block. The builder stays open until the
// second pass, since a texture borrowed from another block can only be set once all blocks have
// been read.
struct BlockState {
    std::shared_ptr<gnrx::MaterialBuilder> builder = std::make_shared<gnrx::MaterialBuilder>();
    std::shared_ptr<gnrx::Texture> texture;
    std::optional<std::uint32_t> sharedBlock;
};

std::vector<std::shared_ptr<gnrx::Material>> buildMaterials(const MultiPatchRecord& record, gnr::Cache* cache,
                                                            const std::wstring& key, const gnrx::ResolveMap* resolveMap,
                                                            std::wstring& warnings) {
    std::vector<std::shared_ptr<gnrx::Material>> materials;
    // Faces use material 0 when the record has no blocks, so one default material must exist.
    if (record.blocks.empty()) {
        gnrx::MaterialBuilder builder;
        materials.push_back(builder.createSharedAndReset());
        return materials;
    }
    std::vector<BlockState> states(record.blocks.size());
    std::size_t textureNumber = 0;
    for (std::size_t b = 0; b < record.blocks.size(); ++b) {
        // A null block is skipped here but keeps its state, and the second pass still makes a
        // material for it. Dropping it would shift the material index of the blocks that follow.
        if (record.blocks[b] == nullptr)
            continue;
        BlockState& state = states[b];
        for (const auto& property : record.blocks[b]->properties) {
            property->apply(cache, resolveMap, state.builder, warnings);
            if (property->getType() == common::mpr::PROPERTY_TEXTURE) {
                // textureNumber runs on across blocks and advances even when a texture cannot be
                // resolved, so one failure does not change the keys of later textures. If block 0
                // has one texture and block 2 has one, they get numbers 0 and 1.
                const std::wstring textureKey = gnrx::ResolveMap::anchorEmbeddedKey(key, textureName(textureNumber++));
                std::shared_ptr<gnrx::Texture> texture;
                try {
                    texture = gnrx::DataBackend::resolveTexture(cache, textureKey, resolveMap, &warnings);
                } catch (const std::exception& e) {
                    gnrx::LogFormatter(gnr::LOG_WARNING, UNRESOLVABLE_TEXTURE_WARNING) % textureKey % e.what();
                }
                if (texture != nullptr && texture->isValid())
                    setDiffuseTexture(*state.builder, texture);
                // Stored even when null or invalid; the second pass tests it again before sharing
                // it. With several texture properties in a block, the last one is what other
                // blocks can borrow.
                state.texture = std::move(texture);
            } else if (property->getType() == common::mpr::PROPERTY_SHARED_TEXTURE) {
                state.sharedBlock =
                    std::uint32_t(static_cast<const common::mpr::MaterialPropertySharedTexture&>(*property).blockIndex);
            }
        }
    }
    // A separate pass, because a block may name one that comes after it. Only a texture the named
    // block resolved itself is borrowed: references are not followed from block to block, and an
    // index outside the record is ignored.
    for (BlockState& state : states) {
        if (state.sharedBlock && *state.sharedBlock < states.size()) {
            const std::shared_ptr<gnrx::Texture>& shared = states[*state.sharedBlock].texture;
            if (shared != nullptr && shared->isValid())
                setDiffuseTexture(*state.builder, shared);
        }
        state.builder->name(MATERIAL_NAME);
        materials.push_back(state.builder->createSharedAndReset());
    }
    return materials;
}

// Faces of the parts, added to the mesh builder.
class FaceWriter {
public:
    // Keeps references to the record and the mesh builder, so both must outlive the writer. The
    // two flags apply to the whole record; whether a part really has texture tuples is decided per
    // part in writeParts.
    FaceWriter(const MultiPatchRecord& record, gnrx::MeshBuilder& mesh, bool normals, bool uvs)
        : mRecord(record), mMesh(mesh), mNormals(normals), mUVs(uvs) {}

    void writeParts() {
        const std::size_t partCount = mRecord.parts.size();
        const std::uint32_t blockCount = std::uint32_t(mRecord.blocks.size());
        for (std::size_t k = 0; k < partCount; ++k) {
            const std::uint32_t descriptor = std::uint32_t(mRecord.partDesc[k]);
            mMaterial = 0;
            if (blockCount > 0) {
                // The upper 16 bits of the descriptor select the material and the lowest 4 bits
                // the part type: 0x00020003 means material 2, type 3. An index past the last block
                // falls back to 0, with one warning per writer.
                mMaterial = descriptor >> 16;
                if (mMaterial >= blockCount) {
                    mMaterial = 0;
                    if (!mMaterialWarned) {
                        gnrx::LogFormatter(gnr::LOG_WARNING, MATERIAL_INDEX_WARNING);
                        mMaterialWarned = true;
                    }
                }
            }
            const bool last = k + 1 == partCount;
            const std::uint32_t s = std::uint32_t(mRecord.parts[k]);
            // A part ends where the next one starts, and the last one ends at the point total.
            // With starts 0 and 4 and 10 points, the parts cover 0 to 3 and 4 to 9.
            const std::uint32_t e = std::uint32_t(last ? mRecord.numPoints : mRecord.parts[k + 1]);
            mPartUVs = false;
            if (mUVs) {
                mU0 = std::uint32_t(mRecord.texParts[k]);
                const std::uint32_t u1 = std::uint32_t(last ? mRecord.numTex : mRecord.texParts[k + 1]);
                // An empty tuple range means that this part has no texture coordinates, so its
                // faces are added without a UV list although other parts may have one.
                mPartUVs = mU0 != u1;
            }
            mS = s;
            switch (descriptor & 0xfu) {
            case common::mpr::PART_TRIANGLE_STRIP:
                // Each triangle comes out with the reverse of the strip's winding, and the swap on
                // odd steps keeps all of them facing the same way. Points 0 to 3 give (2, 1, 0)
                // and (2, 3, 1). Fewer than three points give nothing.
                for (std::uint32_t c = s; c + 3 <= e; ++c) {
                    if ((c - s) % 2 == 0)
                        triangle(c + 2, c + 1, c);
                    else
                        triangle(c + 1, c + 2, c);
                }
                break;
            case common::mpr::PART_TRIANGLE_FAN:
                // Points 0 to 3 give (2, 1, 0) and (3, 2, 0), reversed like the strip.
                for (std::uint32_t b = s + 1; b + 2 <= e; ++b)
                    triangle(b + 1, b, s);
                break;
            case common::mpr::PART_TRIANGLES:
                // One or two points left over at the end of the part are dropped.
                for (std::uint32_t p = s; p + 3 <= e; p += 3)
                    triangle(p + 1, p, p + 2);
                break;
            case common::mpr::PART_OUTER_RING:
            case common::mpr::PART_FIRST_RING:
                // An empty ring clears mOuterFace, so inner rings after it are not attached to an
                // older outer ring.
                mOuterFace = ring(s, e);
                break;
            case common::mpr::PART_INNER_RING: {
                const std::optional<std::size_t> face = ring(s, e);
                if (!face)
                    break;
                if (mOuterFace) {
                    mMesh.addFaceHoleIndex(*mOuterFace, std::uint32_t(*face));
                } else {
                    gnrx::LogFormatter(gnr::LOG_WARNING, INNER_RING_WARNING);
                    // The stray inner ring now acts as the outer face, and further inner rings
                    // become holes in it.
                    mOuterFace = face;
                }
                break;
            }
            case common::mpr::PART_RING:
                gnrx::LogFormatter(gnr::LOG_WARNING, RING_PART_WARNING) % 5;
                break;
            default:
                break;
            }
        }
    }

    std::size_t faceCount() const { return mFaceCount; }

private:
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        mIndices.assign({a, b, c});
        if (mPartUVs)
            mUVIndices.assign({uvOf(a), uvOf(b), uvOf(c)});
        addFace();
    }

    // The ring's points reversed, then its last two moved to the front; ring tuples likewise.
    std::optional<std::size_t> ring(std::uint32_t s, std::uint32_t e) {
        if (e <= s)
            return std::nullopt;
        const std::uint32_t n = e - s;
        mIndices.resize(n);
        for (std::uint32_t i = 0; i < n; ++i)
            mIndices[i] = e - 1 - i;
        // Points 10 to 13 are reversed to 13, 12, 11, 10 and then become 11, 10, 13, 12. A
        // three-point ring thus gets the same index order as an entry of a triangle list. Rings of
        // one or two points are only reversed, yet still added as faces.
        if (n > 2)
            std::rotate(mIndices.begin(), mIndices.end() - 2, mIndices.end());
        if (mPartUVs) {
            mUVIndices.resize(n);
            for (std::uint32_t i = 0; i < n; ++i)
                mUVIndices[i] = mU0 + (mIndices[i] - s);
        }
        return addFace();
    }

    // Tuples run parallel to the points of a part: with mS 10 and mU0 4, point 12 uses tuple 6.
    std::uint32_t uvOf(std::uint32_t point) const { return mU0 + (point - mS); }

    std::size_t addFace() {
        if (!mPartUVs)
            mUVIndices.clear();
        mUVLists.resize(mPartUVs ? 1 : 0);
        if (mPartUVs)
            mUVLists[0] = mUVIndices;
        ++mFaceCount;
        // Normals are stored one per point, so the vertex indices serve as normal indices too. The
        // returned face index is what links holes to their outer face.
        return mMesh.addFace(mIndices, mNone, mMaterial, mNormals ? mIndices : mNone, mUVLists);
    }

    const MultiPatchRecord& mRecord;
    gnrx::MeshBuilder& mMesh;
    const bool mNormals;
    const bool mUVs;
    bool mPartUVs = false;
    bool mMaterialWarned = false;
    std::uint32_t mMaterial = 0;
    std::uint32_t mS = 0;
    std::uint32_t mU0 = 0;
    // Survives from part to part, as an inner ring refers to the latest outer ring before it, even
    // with triangle parts in between.
    std::optional<std::size_t> mOuterFace;
    std::size_t mFaceCount = 0;
    std::vector<std::uint32_t> mIndices;
    std::vector<std::uint32_t> mUVIndices;
    std::vector<std::vector<std::uint32_t>> mUVLists;
    const std::vector<std::uint32_t> mNone;
};

} // namespace

std::shared_ptr<gnrx::Mesh> decodeMesh(const MultiPatchRecord& record, gnr::Cache* cache, const std::wstring& key,
                                       const gnrx::ResolveMap* resolveMap, std::wstring& warnings) {
    gnrx::MeshBuilder mesh;
    mesh.setName(MESH_NAME);
    mesh.addMaterials(buildMaterials(record, cache, key, resolveMap, warnings));

    const std::size_t pointCount = std::size_t(record.numPoints);
    std::vector<double> coords(3 * pointCount);
    // Swaps the axes from z up to y up: x 3, y 4, z 10 becomes (3, 10, -4). This is a rotation,
    // not a mirroring, so it leaves the winding alone; the normals below must go through the same
    // mapping.
    for (std::size_t p = 0; p < pointCount; ++p) {
        coords[3 * p] = record.points[2 * p];
        coords[3 * p + 1] = record.pointsZ[p];
        coords[3 * p + 2] = -record.points[2 * p + 1];
    }

    // Normals are used only when there is exactly one per point, because the faces index them by
    // point number.
    const bool normals = record.numNormals == record.numPoints && pointCount > 0;
    bool uvs = record.numTex > 0;
    if (uvs && record.texDim == 1) {
        gnrx::LogFormatter(gnr::LOG_WARNING, TEXTURE_DIMENSION_WARNING);
        uvs = false;
    }

    FaceWriter faces(record, mesh, normals, uvs);
    faces.writeParts();
    if (faces.faceCount() == 0)
        return nullptr;

    mesh.addVertexCoords(coords);
    if (normals) {
        std::vector<double> normalCoords(3 * pointCount);
        for (std::size_t p = 0; p < pointCount; ++p) {
            normalCoords[3 * p] = record.normals[3 * p];
            normalCoords[3 * p + 1] = record.normals[3 * p + 2];
            normalCoords[3 * p + 2] = -double(record.normals[3 * p + 1]);
        }
        mesh.addNormalCoords(normalCoords);
    }
    if (uvs) {
        const std::size_t tupleCount = std::size_t(record.numTex);
        const std::size_t dim = std::size_t(record.texDim);
        std::vector<double> uvCoords(2 * tupleCount);
        for (std::size_t t = 0; t < tupleCount; ++t) {
            // Only the first two components of a tuple are kept, and dim is the stride: with
            // dimension 3, tuple 2 is read from positions 6 and 7.
            uvCoords[2 * t] = record.texCoords[dim * t];
            uvCoords[2 * t + 1] = record.texCoords[dim * t + 1];
        }
        mesh.addUVCoords(0, uvCoords);
    }
    return mesh.createSharedAndReset(&warnings);
}

} // namespace shapebuffer

void ShapeBufferDecoder::decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream,
                                gnr::Cache* cache, const std::wstring& key, const gnrx::ResolveMap* resolveMap,
                                std::wstring& warnings) {
    gnrx::GeometryBuilder geometry;
    geometry.setURI(gnrx::ResolveMap::resolveKeyWithURIFallback(resolveMap, key));
    if (!shapebuffer::startsReadableRecord(stream)) {
        warnings += shapebuffer::UNSUPPORTED_TYPE_WARNING;
        return;
    }
    // The record is built from a span, which does not own its data, so bytes has to stay alive
    // until decodeMesh is done.
    const std::vector<std::uint8_t> bytes = common::mpr::readAll(stream);
    const common::mpr::MultiPatchRecord record{std::span<const std::uint8_t>(bytes)};
    const std::shared_ptr<gnrx::Mesh> mesh = shapebuffer::decodeMesh(record, cache, key, resolveMap, warnings);
    if (mesh == nullptr)
        return;
    geometry.addMesh(mesh);
    results.push_back(geometry.createSharedAndReset(&warnings));
}
