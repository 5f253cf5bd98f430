#include "operations/roof/SkeletonRoof.h"

#include "operations/MeshHoleRepair.h"
#include "operations/OperationSupport.h"
#include "operations/scope/AlignToGeometry.h"

#include "util/FaceFrames.h"
#include "util/Geometry.h"
#include "util/Matrix.h"
#include "util/Mesh.h"
#include "util/Vector3.h"
#include "util/mesh/DuplicateFaces.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/VertexWeld.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace core::ops {

namespace {

using util::Matrixf;
using util::Mesh;
using util::Vector3f;
using Polygon = util::Mesh::Polygon;

constexpr std::uint32_t HOLE_SEPARATOR = std::numeric_limits<std::uint32_t>::max();

// Vertices, faces and hole table of one result mesh or one face class while it is built.
struct MeshLists {
    std::vector<Vector3f> vertices;
    std::vector<Polygon> faces;
    std::vector<std::uint32_t> holes;
};

// Every face copied with its vertex indices and normal, then reversed: the roof's bottom.
void appendReversedFaces(const Mesh& mesh, std::vector<Polygon>& faces) {
    faces.reserve(faces.size() + mesh.faces.size());
    for (const Polygon& face : mesh.faces) {
        Polygon& copy = faces.emplace_back(face.indices, face.normal);
        copy.reverse();
    }
}

// Appends the face with its indices raised by offset (vertex indices only: roof faces carry no
// other index lists).
void appendOffsetFace(std::vector<Polygon>& faces, const Polygon& face, std::uint32_t offset) {
    Polygon& copy = faces.emplace_back(face.indices, face.normal);
    for (std::uint32_t& index : copy.indices)
        index += offset;
}

void appendVertices(std::vector<Vector3f>& to, const std::vector<Vector3f>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

// Face r of the mesh and its holes alone, their corners turned by the frame into the x-y plane:
// what the skeleton reads of the mesh carried by the frame, without copying the rest.
Mesh faceInFrame(const Mesh& mesh, const Mesh::HoleMap& holeMap, std::uint32_t r, const Matrixf& frame) {
    MeshLists lists;
    auto addRing = [&](const Polygon& ring) {
        Polygon& copy = lists.faces.emplace_back();
        copy.indices.reserve(ring.indices.size());
        for (std::uint32_t index : ring.indices) {
            copy.indices.push_back(static_cast<std::uint32_t>(lists.vertices.size()));
            Vector3f p;
            Matrixf::transformPoint(frame, mesh.vertices[index], p);
            lists.vertices.push_back(p);
        }
        Matrixf::transformVector(frame, ring.normal, copy.normal);
    };
    addRing(mesh.faces[r]);
    if (const std::vector<std::uint32_t>* holes = holeMap.getHoles(r)) {
        lists.holes.push_back(0);
        for (std::uint32_t h : *holes) {
            lists.holes.push_back(static_cast<std::uint32_t>(lists.faces.size()));
            addRing(mesh.faces[h]);
        }
        lists.holes.push_back(HOLE_SEPARATOR);
    }
    return Mesh(mesh.name, std::move(lists.vertices), {}, {}, std::move(lists.faces), util::Material(),
                std::move(lists.holes));
}

// The corner positions of every face, to recognise the faces that survive a clean-up.
std::vector<std::vector<Vector3f>> cornerPositions(const std::vector<Vector3f>& vertices,
                                                   const std::vector<Polygon>& faces) {
    std::vector<std::vector<Vector3f>> out(faces.size());
    for (std::size_t f = 0; f < faces.size(); ++f) {
        out[f].reserve(faces[f].indices.size());
        for (std::uint32_t index : faces[f].indices)
            out[f].push_back(vertices[index]);
    }
    return out;
}

// The new index of each face before the clean-up, -1 for a face that went. The clean-up keeps
// the order of the faces it leaves and moves a corner at most by its merge distance, so each
// surviving face is the next one before it with the same corners.
std::vector<std::int64_t> survivingFaces(const std::vector<std::vector<Vector3f>>& before, const Mesh& after,
                                         float tolerance) {
    std::vector<std::int64_t> newIndex(before.size(), -1);
    const float squared = tolerance * tolerance;
    std::size_t next = 0;
    for (std::size_t j = 0; j < after.faces.size(); ++j) {
        const auto& corners = after.faces[j].indices;
        for (std::size_t i = next; i < before.size(); ++i) {
            const std::vector<Vector3f>& old = before[i];
            if (old.size() != corners.size())
                continue;
            bool same = true;
            for (std::size_t k = 0; k < old.size() && same; ++k) {
                const Vector3f d = after.vertices[corners[k]] - old[k];
                same = Vector3f::dot(d, d) <= squared;
            }
            if (same) {
                newIndex[i] = static_cast<std::int64_t>(j);
                next = i + 1;
                break;
            }
        }
    }
    return newIndex;
}

// The hole table renumbered through a face clean-up: holes that went are dropped, and so are
// groups whose outer face went or that are left without holes.
std::vector<std::uint32_t> renumberHoleTable(const std::vector<std::uint32_t>& table,
                                             const std::vector<std::int64_t>& newIndex) {
    auto mapped = [&](std::uint32_t face) -> std::int64_t { return face < newIndex.size() ? newIndex[face] : -1; };
    std::vector<std::uint32_t> out;
    out.reserve(table.size());
    std::size_t i = 0;
    while (i < table.size()) {
        std::size_t end = i;
        while (end < table.size() && table[end] != HOLE_SEPARATOR)
            ++end;
        const std::int64_t head = mapped(table[i]);
        if (head >= 0) {
            const std::size_t groupStart = out.size();
            out.push_back(static_cast<std::uint32_t>(head));
            for (std::size_t k = i + 1; k < end; ++k) {
                const std::int64_t hole = mapped(table[k]);
                if (hole >= 0)
                    out.push_back(static_cast<std::uint32_t>(hole));
            }
            if (out.size() == groupStart + 1)
                out.resize(groupStart);
            else
                out.push_back(HOLE_SEPARATOR);
        }
        i = end + 1;
    }
    return out;
}

// Class clean-up: normals, welding at 0.001, faces below 1e-6 and opposite-winding pairs go.
void cleanClass(Mesh& mesh) {
    util::mesh::updateFaceNormals(mesh);
    util::mesh::mergeVertices(mesh, 0.001f);
    util::mesh::removeFacesBelowArea(mesh, 1e-6f, false);
    util::mesh::removeDuplicateFaces(mesh, 0, false, nullptr);
}

bool isZero(const Vector3f& v) {
    return v.x == 0 && v.y == 0 && v.z == 0;
}

} // namespace

bool buildSkeletonRoof(OperationContext& context, cgal::RoofTypeCode type, double value, bool byHeight,
                       double overhangX, double overhangY) {
    core::Shape& shape = currentShape(context, "roof");
    if (type > 3) {
        context.addSRLWarning(L"Roof2 failed (unsupported roof type).");
        return false;
    }
    // Held for the whole run: the shape's reference is replaced only at the end.
    const util::GeometryPtr geometry = shape.geometry;
    if (!hasFaces(geometry.get())) {
        context.addSRLWarning(L"Roof2 failed (no faces).");
        return false;
    }
    if (byHeight) {
        if (!(value > 0)) {
            context.addSRLWarning(L"Roof2 failed (height " + fixedSix(value) + L" to small).");
            return false;
        }
    } else if (value >= 90) {
        context.addSRLWarning(L"Roof2 failed (angle " + fixedSix(value) + L" to large).");
        return false;
    } else if (!(value > 0)) {
        context.addSRLWarning(L"Roof2 failed (angle " + fixedSix(value) + L" to small).");
        return false;
    }

    Matrixf pivot;
    shape.getScopeTrafo(pivot);
    Matrixf::multiplyInPlace(pivot, geometry->getFitTrafo());

    const bool gable = type >= 2;
    Vector3f referenceNormal{0, 0, 0};
    std::vector<std::pair<std::string, MeshLists>> results;
    std::vector<std::uint64_t> gableFaces;
    for (std::size_t m = 0; m < geometry->getMeshCount(); ++m) {
        const Mesh& source = geometry->getMesh(m);
        if (source.faces.empty() && source.edges.empty() && source.points.empty())
            continue;
        Mesh mesh(source, pivot);
        repairMeshHoles(context, mesh);
        const Mesh::HoleMap holeMap(mesh.holes);
        const std::size_t outerFaces = mesh.faces.size() - std::min(mesh.faces.size(), holeMap.outerByHole.size());
        const bool classes = outerFaces > 1;

        MeshLists out;
        // Class 0 the bottom, 1 the sloped faces, 2 the gable walls (several outer faces only).
        MeshLists byClass[3];
        bool gableFirst = false;
        MeshLists& bottom = classes ? byClass[0] : out;
        bottom.vertices = mesh.vertices;
        appendReversedFaces(mesh, bottom.faces);
        out.holes = mesh.holes;

        for (std::uint32_t r = 0; r < mesh.faces.size(); ++r) {
            const Polygon& face = mesh.faces[r];
            if (face.indices.size() < 3) {
                context.addSRLWarning(L"Roof2 failed (invalid Polygon - only " + std::to_wstring(face.indices.size()) +
                                      L" vertices).");
                return false;
            }
            if (holeMap.getOuter(r) >= 0)
                continue;
            if (isZero(referenceNormal))
                referenceNormal = face.normal;
            Matrixf frame;
            util::getPlaneTrafo(frame, face.normal, 0);
            const Mesh flat = faceInFrame(mesh, holeMap, r, frame);
            const Mesh::HoleMap flatHoles(flat.holes);
            gableFaces.clear();
            std::unique_ptr<Mesh> roof =
                cgal::createRoofMesh(flat, flatHoles, 0, type, value, byHeight, overhangX, overhangY, gableFaces);
            if (!roof) {
                context.addSRLWarning(L"Roof2 failed (input polygon is complex).");
                return false;
            }
            roof->transform(Matrixf::transposed(frame));

            if (!classes) {
                const auto offset = static_cast<std::uint32_t>(out.vertices.size());
                const auto faceOffset = static_cast<std::uint32_t>(out.faces.size());
                appendVertices(out.vertices, roof->vertices);
                for (const Polygon& f : roof->faces)
                    appendOffsetFace(out.faces, f, offset);
                for (std::uint32_t entry : roof->holes)
                    out.holes.push_back(entry == HOLE_SEPARATOR ? entry : entry + faceOffset);
                continue;
            }
            MeshLists& sloped = byClass[1];
            const auto offset = static_cast<std::uint32_t>(sloped.vertices.size());
            appendVertices(sloped.vertices, roof->vertices);
            for (std::size_t i = 0; i < roof->faces.size(); ++i) {
                const Polygon& f = roof->faces[i];
                if (gable && std::binary_search(gableFaces.begin(), gableFaces.end(), std::uint64_t{i})) {
                    // Gable walls get their own corners: they share no vertex with the slopes.
                    MeshLists& walls = byClass[2];
                    Polygon& wall = walls.faces.emplace_back(f.indices, f.normal);
                    for (std::uint32_t& index : wall.indices) {
                        const Vector3f p = roof->vertices[index];
                        index = static_cast<std::uint32_t>(walls.vertices.size());
                        walls.vertices.push_back(p);
                    }
                    if (r == 0 && i == 0)
                        gableFirst = true;
                } else {
                    appendOffsetFace(sloped.faces, f, offset);
                }
            }
        }

        if (classes) {
            const int order[3] = {0, gableFirst ? 2 : 1, gableFirst ? 1 : 2};
            for (int c : order) {
                MeshLists& lists = byClass[c];
                if (lists.vertices.empty())
                    continue;
                std::vector<std::vector<Vector3f>> before;
                if (c == 0)
                    before = cornerPositions(lists.vertices, lists.faces);
                Mesh cleaned(mesh.name, lists.vertices, lists.faces);
                cleanClass(cleaned);
                if (c == 0) {
                    // The bottom comes first, so its faces keep their output indices: the input
                    // hole table follows them through the clean-up instead of naming faces that
                    // went (or the faces that moved into their places).
                    out.holes = renumberHoleTable(out.holes, survivingFaces(before, cleaned, 0.002f));
                }
                const auto offset = static_cast<std::uint32_t>(out.vertices.size());
                appendVertices(out.vertices, cleaned.vertices);
                for (const Polygon& f : cleaned.faces)
                    appendOffsetFace(out.faces, f, offset);
            }
        }
        results.emplace_back(mesh.name, std::move(out));
    }

    // The frame is built once every mesh was read, so that a leading mesh without faces does not
    // meet a zero normal.
    if (isZero(referenceNormal))
        referenceNormal = Vector3f{0, 1, 0};
    Vector3f rotation;
    Matrixf frame;
    getFaceAlignedTrafo(shape, referenceNormal, rotation, &frame);
    const Matrixf toScope = Matrixf::invertOrThrow(frame);

    std::vector<std::unique_ptr<Mesh>> meshes;
    meshes.reserve(results.size());
    for (auto& [name, lists] : results) {
        auto mesh = std::make_unique<Mesh>(name, std::move(lists.vertices), std::vector<Vector3f>{},
                                           std::vector<std::vector<util::Vector2f>>{}, std::move(lists.faces),
                                           util::Material(), std::move(lists.holes));
        mesh->transform(toScope);
        meshes.push_back(std::move(mesh));
    }
    shape.setGeometry(util::GeometryPtr(new util::Geometry("Roof", std::move(meshes))));
    shape.scopeRotation = rotation;
    shape.fitScopeToGeometry();
    return true;
}

} // namespace core::ops
