/*
 * Turns the faces of a shape into flat polygon records for the area cut, and cut pieces back into
 * meshes. splitAreaToPolygons merges the meshes in the scope frame, turns the surface into a
 * coordinate plane, picks two of the three coordinates and writes one record per face with its
 * holes. polygonsToMeshes goes the other way without the 2D coordinates: it reads 3D positions,
 * normals and UVs from the columns that went through the cut. The column ids and each record's
 * source mesh and face link the two, so both must change together.
 */
#include "operations/areasplit/SplitSpace.h"

#include "util/FaceFrames.h"
#include "util/FaceView.h"
#include "util/Geometry.h"
#include "util/Vector3.h"
#include "util/mesh/DegenerateCorners.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/InsetFaceCorners.h"
#include "util/poly2d/PropertyDataVector.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace core::ops {

namespace {

namespace p2 = util::poly2d;
using Column3 = p2::PropertyDataVector<util::Vector3<float>>;
using Column2 = p2::PropertyDataVector<util::Vector2<float>>;
using Mesh = util::Mesh;

constexpr float PLANAR_ANGLE = 30.0f;
constexpr float RADIANS_TO_DEGREES = 57.29578f;

float component(const util::Vector3f& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// Which optional columns the face and its holes need.
struct ColumnNeeds {
    bool normals = false;
    std::array<bool, util::UV_SET_COUNT> uvs{};
    // A column spans the whole record, so one ring with normals or UVs is enough to need it.
    // Normals given per edge do not count, as records hold values per vertex.
    void add(const Mesh::Polygon& face) {
        normals = normals || (!face.normalIndices.empty() && !face.edgeNormals);
        for (std::size_t k = 0; k < util::UV_SET_COUNT; ++k)
            uvs[k] = uvs[k] || util::FaceView(face).hasUVs(k);
    }
};

struct RecordColumns {
    p2::MultiPolygon::Positions* positions = nullptr;
    Column3* points = nullptr;
    Column3* normals = nullptr;
    std::array<Column2*, util::UV_SET_COUNT> uvs{};
};

// The record takes ownership only when addColumn succeeds; on a refusal or an exception the
// unique_ptr still frees the column, and a refusal returns null.
template <class C> C* addOwnedColumn(p2::MultiPolygon& record, std::uint32_t id, typename C::value_type value) {
    auto column = std::make_unique<C>(value);
    C* raw = column.get();
    if (!record.vertices.addColumn(raw, id, std::string(), true))
        return nullptr;
    column.release(); // owned by the record now
    return raw;
}

// Appends one ring of the face's corners at vertex `at` of the record.
void appendRing(p2::MultiPolygon& record, const RecordColumns& columns, const Mesh& mesh, const Mesh::Polygon& face,
                std::uint32_t at, int first2d, int second2d) {
    const util::FaceView view(face);
    const std::size_t n = face.indices.size();
    const bool withNormals = columns.normals != nullptr && !view.normalIndices().empty() && !face.edgeNormals;
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t v = at + static_cast<std::uint32_t>(k);
        const util::Vector3f& p = mesh.vertices[face.indices[k]];
        (*columns.positions)[v] = {double(component(p, first2d)), double(component(p, second2d))};
        (*columns.points)[v] = p;
        const std::span<const std::uint32_t> normalIndices = view.normalIndices();
        // Index lists may be shorter than the ring or point past the mesh's arrays; nothing is
        // written for such corners.
        if (withNormals && k < normalIndices.size() && normalIndices[k] < mesh.normals.size())
            (*columns.normals)[v] = mesh.normals[normalIndices[k]];
        for (std::size_t s = 0; s < util::UV_SET_COUNT; ++s) {
            const std::span<const std::uint32_t> uv = view.uvIndices(s);
            if (columns.uvs[s] != nullptr && k < uv.size() && uv[k] < mesh.uvSets[s].size())
                (*columns.uvs[s])[v] = mesh.uvSets[s][uv[k]];
        }
    }
    record.rings.push_back({at, static_cast<std::uint32_t>(n)});
}

} // namespace

bool splitAreaToPolygons(const core::Shape& shape, int axis, p2::MultiPolygonList& records,
                         util::Vector2<double>& direction, util::Matrixf& toScope, std::wstring& message, float inset) {
    const util::GeometryPtr geometry = shape.geometry;
    if (!geometry || geometry->getMeshCount() == 0) {
        message = L"operation failed: empty geometry.";
        return false;
    }

    // All meshes merged in the scope frame; offsets[s] is the first face of source mesh s.
    util::Matrixf size, scopeFrame;
    shape.getScopeSizeTrafo(size);
    util::Matrixf::multiply(scopeFrame, size, geometry->getFitTrafo());
    Mesh copy(geometry->getMesh(0), scopeFrame);
    // Meshes of 3 and 2 faces give 0, 3, 5: merged face 4 then lies in mesh 1 and is its face 1.
    std::vector<std::uint32_t> offsets{0};
    for (std::size_t s = 1; s < geometry->getMeshCount(); ++s) {
        offsets.push_back(static_cast<std::uint32_t>(copy.faces.size()));
        copy.append(Mesh(geometry->getMesh(s), scopeFrame), false);
    }
    offsets.push_back(static_cast<std::uint32_t>(copy.faces.size()));
    if (copy.faces.empty()) {
        message = L"operation failed: empty geometry.";
        return false;
    }

    util::Vector3f normal = copy.faces[0].normal;
    if (copy.faces.size() >= 2 && !copy.getPlanarNormal(PLANAR_ANGLE, normal)) {
        message = L"operation failed: multi-face geometry is too non-planar.";
        return false;
    }
    const util::Vector3f unitAxis{axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f};
    if (util::angleBetween(unitAxis, normal) * RADIANS_TO_DEGREES < PLANAR_ANGLE) {
        message = L"operation failed: split direction too close to surface normal.";
        return false;
    }

    util::Matrixf rotation;
    util::getPlaneTrafo(rotation, normal, axis);
    toScope = util::Matrixf::transposed(rotation);
    copy.transform(rotation);
    std::unique_ptr<Mesh> insetCopy;
    if (copy.faces.size() >= 2 && inset > 0.0f)
        insetCopy = util::mesh::insetFaceCorners(copy, inset);
    // The rest of the function reads through this reference, so the records hold the inset corners
    // when there is an inset copy.
    const Mesh& work = insetCopy ? *insetCopy : copy;

    // The 2D pair: the axis and the wider of the two other split-space coordinates.
    const std::array<float, 6> box = work.getBoundingBox();
    const int next = (axis + 1) % 3;
    const int after = (axis + 2) % 3;
    // The extents decide which coordinate is dropped as the flattest. For axis x the pair is (x,
    // y) with direction (1, 0) if y is at least as wide as z, otherwise (z, x) with direction (0,
    // 1). Both pairs follow the cyclic order x, y, z, so neither choice mirrors the rings relative
    // to the other.
    int first2d = axis, second2d = next;
    direction = {1.0, 0.0};
    if (!(box[3 + next] - box[next] >= box[3 + after] - box[after])) {
        first2d = after;
        second2d = axis;
        direction = {0.0, 1.0};
    }

    // Records gather here first, so an exception halfway leaves the caller's list as it was.
    std::vector<std::unique_ptr<p2::MultiPolygon>> made;
    std::vector<const Mesh::Polygon*> rings;
    for (std::size_t s = 0; s + 1 < offsets.size(); ++s) {
        for (std::uint32_t f = offsets[s]; f < offsets[s + 1]; ++f) {
            if (work.isHoleFace(f))
                continue;
            // The outer ring comes first and its holes follow; polygonsToMeshes rebuilds the hole
            // table from that order.
            rings.assign(1, &work.faces[f]);
            const std::size_t holeCount = work.getFaceHolesCount(f);
            for (std::size_t h = 0; h < holeCount; ++h) {
                const std::uint32_t hole = work.getFaceHoleIndex(f, h);
                if (hole < work.faces.size())
                    rings.push_back(&work.faces[hole]);
            }
            ColumnNeeds needs;
            std::uint64_t vertexCount = 0;
            for (const Mesh::Polygon* ring : rings) {
                needs.add(*ring);
                vertexCount += ring->indices.size();
            }

            auto record = std::make_unique<p2::MultiPolygon>();
            record->sourceMesh = s;
            // Counted within the source mesh, since the material ranges looked up later count from
            // that mesh's first face.
            record->sourceFace = static_cast<std::int32_t>(f - offsets[s]);
            RecordColumns columns;
            columns.positions = record->getPositions();
            columns.points = addOwnedColumn<Column3>(*record, SPLIT_POSITION_COLUMN, {0, 0, 0});
            if (needs.normals)
                columns.normals = addOwnedColumn<Column3>(*record, SPLIT_NORMAL_COLUMN, {0, 0, 0});
            for (std::uint32_t k = 0; k < util::UV_SET_COUNT; ++k) {
                if (needs.uvs[k])
                    columns.uvs[k] = addOwnedColumn<Column2>(*record, SPLIT_UV_COLUMN + k, {0, 0});
            }
            // Done after the columns are added, so that each has room for the corners of the face
            // and its holes.
            record->vertices.resize(vertexCount);
            record->rings.reserve(rings.size());
            // First vertex of the next ring: an outer ring of 4 corners and a hole of 3 give the
            // rings (0, 4) and (4, 3).
            std::uint32_t at = 0;
            for (const Mesh::Polygon* ring : rings) {
                appendRing(*record, columns, work, *ring, at, first2d, second2d);
                at += static_cast<std::uint32_t>(ring->indices.size());
            }
            made.push_back(std::move(record));
        }
    }
    // Room is reserved before any release, so push_back cannot throw and lose a released record.
    records.reserve(records.size() + made.size());
    for (auto& record : made)
        records.push_back(record.release());
    return true;
}

void polygonsToMeshes(std::vector<std::unique_ptr<Mesh>>& meshes, const util::Geometry& geometry,
                      const p2::MultiPolygonList& piece) {
    meshes.clear();
    for (std::size_t m = 0; m < geometry.getMeshCount(); ++m) {
        const Mesh& source = geometry.getMesh(m);
        std::vector<util::Vector3f> vertices;
        std::vector<util::Vector3f> normals;
        util::UVSets uvSets;
        std::vector<Mesh::Polygon> faces;
        std::vector<std::uint32_t> holes;
        std::vector<util::Material> materials;
        std::vector<std::uint32_t> materialStarts;

        for (const p2::MultiPolygon* record : piece) {
            if (record == nullptr || record->sourceMesh != m)
                continue;
            // Null when the column is missing or holds another type; a record without 3D points
            // cannot be rebuilt and is passed over.
            const auto* points = dynamic_cast<const Column3*>(record->vertices.column(SPLIT_POSITION_COLUMN));
            if (points == nullptr)
                continue;
            const auto* normalColumn = dynamic_cast<const Column3*>(record->vertices.column(SPLIT_NORMAL_COLUMN));
            std::array<const Column2*, util::UV_SET_COUNT> uvColumns{};
            for (std::uint32_t k = 0; k < util::UV_SET_COUNT; ++k)
                uvColumns[k] = dynamic_cast<const Column2*>(record->vertices.column(SPLIT_UV_COLUMN + k));

            // The material of the source face: its range, or the mesh's own.
            const util::Material* material = &source.material;
            if (!source.faceMaterials.empty() && !source.faceMaterialStarts.empty()) {
                const auto face = static_cast<std::uint32_t>(std::max(record->sourceFace, 0));
                // Finds the last range starting at or before the face. With starts 0, 3, 7 and
                // face 4, upper_bound stops at 7, index 2, so range 1 applies. A face before the
                // first start takes range 0.
                const auto it =
                    std::upper_bound(source.faceMaterialStarts.begin(), source.faceMaterialStarts.end(), face);
                const std::size_t range = it == source.faceMaterialStarts.begin()
                                              ? 0
                                              : static_cast<std::size_t>(it - source.faceMaterialStarts.begin()) - 1;
                material = &source.faceMaterials[std::min(range, source.faceMaterials.size() - 1)];
            }
            // Successive records with equal material share a range, so a new start is written only
            // where the material changes.
            if (materials.empty() || !(materials.back() == *material)) {
                materials.push_back(*material);
                materialStarts.push_back(static_cast<std::uint32_t>(faces.size()));
            }

            // A group lists the outer face, its holes and the end mark: faces 5 and 6 give 5, 6,
            // HOLE_GROUP_END. A face without holes makes no entry.
            const bool withHoles = record->rings.size() >= 2;
            for (const p2::MultiPolygon::Ring& ring : record->rings) {
                if (withHoles)
                    holes.push_back(static_cast<std::uint32_t>(faces.size()));
                Mesh::Polygon face;
                face.indices.resize(ring.count);
                for (std::uint32_t k = 0; k < ring.count; ++k) {
                    // Each corner gets a vertex of its own, even where faces touch; the indices
                    // count on from the earlier records of this mesh.
                    face.indices[k] = static_cast<std::uint32_t>(vertices.size());
                    vertices.push_back((*points)[ring.first + k]);
                }
                if (normalColumn != nullptr) {
                    face.normalIndices.resize(ring.count);
                    for (std::uint32_t k = 0; k < ring.count; ++k) {
                        face.normalIndices[k] = static_cast<std::uint32_t>(normals.size());
                        normals.push_back((*normalColumn)[ring.first + k]);
                    }
                }
                for (std::size_t s = 0; s < util::UV_SET_COUNT; ++s) {
                    if (uvColumns[s] == nullptr)
                        continue;
                    auto& uv = face.uvIndices[s];
                    uv.resize(ring.count);
                    for (std::uint32_t k = 0; k < ring.count; ++k) {
                        uv[k] = static_cast<std::uint32_t>(uvSets[s].size());
                        uvSets[s].push_back((*uvColumns[s])[ring.first + k]);
                    }
                }
                faces.push_back(std::move(face));
            }
            if (withHoles)
                holes.push_back(util::HOLE_GROUP_END);
        }
        // A source mesh that gave nothing to this piece has no counterpart, so positions in meshes
        // need not match those in geometry.
        if (faces.empty())
            continue;

        auto mesh = std::make_unique<Mesh>(source.name, source.material);
        mesh->vertices = std::move(vertices);
        mesh->normals = std::move(normals);
        mesh->uvSets = std::move(uvSets);
        mesh->faces = std::move(faces);
        mesh->holes = std::move(holes);
        // One material becomes the mesh's own and needs no ranges. The list is not empty here, as
        // each record enters its material before its faces.
        if (materials.size() == 1) {
            mesh->setMaterial(materials[0]);
        } else {
            mesh->faceMaterials = std::move(materials);
            mesh->faceMaterialStarts = std::move(materialStarts);
        }
        // The faces were made without normals, so these are set first. Faces too small to keep go
        // next, then short edges, and the cache is reset last because the steps before it work on
        // the faces and vertices.
        util::mesh::updateFaceNormals(*mesh);
        util::mesh::removeFacesBelowArea(*mesh, 1e-8f, false);
        util::mesh::collapseShortEdgesPerFace(*mesh, 8e-4f);
        mesh->resetCache();
        meshes.push_back(std::move(mesh));
    }
}

} // namespace core::ops
