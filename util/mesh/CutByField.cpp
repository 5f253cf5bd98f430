// Cutting whole meshes along a field: the field producers and the drivers.
#include "util/mesh/CutByField.h"

#include "util/CapFaces.h"
#include "util/HoleSplitHelper.h"
#include "util/Mesh.h"
#include "util/mesh/AttributeCleanup.h"
#include "util/mesh/CapFaces.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/FaceCut.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/VertexWeld.h"

#include <cmath>

namespace util {

namespace {

// Cuts meshes in two by the sign of a value per vertex or UV coordinate. The producers fill that
// field and set values near the cut to exactly 0; the drivers then run cutFace over the original
// faces, which leaves positive pieces in the mesh and negative ones in a separate list. Marking,
// hole rebuilding, merging, capping and clean-up follow only after the last face, because they
// rely on the face and vertex numbers the cutting left. cutByField separates the sides, while
// cutByFieldInPlace puts the negative pieces back into the same mesh.
constexpr float AXIS_TOLERANCE = 8e-4f;
constexpr float SMALL_FACE_AREA = 1e-6f;
constexpr float ATTRIBUTE_MERGE_TOLERANCE = 1e-8f;

// Per side: the material ranges of the pieces and the faces the cut touched.
struct Side {
    std::vector<Material> materials;
    std::vector<std::uint32_t> starts;
    // Indices into the face list of this side: mesh.faces for the kept side, the separate list of
    // pieces for the negative one.
    std::vector<std::uint32_t> affected;
};

// Neighbouring runs of one material become a single range: A at 10, A at 12 and B at 15 give A
// from 10 and B from 15.
void appendRange(Side& side, const Material& m, std::uint32_t start) {
    if (!side.materials.empty() && side.materials.back() == m)
        return;
    side.materials.push_back(m);
    side.starts.push_back(start);
}

// Merges the vertices on the cut, closes it and drops slivers; the affected faces still hold
// their indices (no face is removed in between).
void closeCut(Mesh& mesh, std::uint32_t firstNewVertex, std::vector<bool>& marks,
              const std::vector<std::uint32_t>& affected, bool merge, float tolerance, bool cap, bool dropSmallFaces) {
    // Cap edges are collected by vertex index, so vertices that coincide on the cut have to become
    // one before the edges are gathered.
    if (merge)
        mesh::mergeVertices(mesh, tolerance, firstNewVertex, 0, true, nullptr, false, &marks);
    if (cap) {
        std::list<DirectedEdge> edges;
        mesh::collectFlaggedEdges(mesh, affected, marks, edges);
        mesh::addCapFaces(mesh, edges);
    }
    if (dropSmallFaces)
        mesh::removeFacesBelowArea(mesh, SMALL_FACE_AREA, true);
}

void removeUnusedAttributes(Mesh& mesh, std::size_t normalStart, const std::array<std::size_t, UV_SET_COUNT>& uvStart) {
    // Merging comes before removal: it leaves the duplicates unused, and the start positions,
    // counted before the cut, would no longer fit once entries had been removed.
    mesh::mergeDuplicateNormals(mesh, ATTRIBUTE_MERGE_TOLERANCE, normalStart);
    mesh::removeUnusedNormals(mesh);
    for (std::size_t s = 0; s < UV_SET_COUNT; ++s) {
        mesh::mergeDuplicateUVs(mesh, s, ATTRIBUTE_MERGE_TOLERANCE, uvStart[s]);
        mesh::removeUnusedUVs(mesh, s);
    }
}

} // namespace

// --- field producers ---

void mesh::getPlaneDistances(const Mesh& mesh, std::vector<float>& out, const float plane[4], float tolerance) {
    out.resize(mesh.vertices.size());
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vector3f& p = mesh.vertices[i];
        const float d = plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3];
        // The exact 0 is what puts a vertex on the cut. The tolerance is a true distance only when
        // the plane's normal has unit length.
        out[i] = std::fabs(double(d)) < double(tolerance) ? 0.0f : d;
    }
}

void mesh::snapToPlane(Mesh& mesh, std::vector<float>& out, const float plane[4], float tolerance) {
    out.resize(mesh.vertices.size());
    bool moved = false;
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        Vector3f& p = mesh.vertices[i];
        const float d = plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3];
        if (std::fabs(double(d)) < double(tolerance)) {
            // Goes back along the normal by the signed distance, which lands on the plane for a
            // unit normal: with plane (0, 0, 1, -2) and z = 2.0005, d is 0.0005 and z becomes 2.
            p = Vector3f{p.x - plane[0] * d, p.y - plane[1] * d, p.z - plane[2] * d};
            // Set and not measured again, as rounding could leave a tiny non-zero distance.
            out[i] = 0.0f;
            moved = true;
        } else {
            out[i] = d;
        }
    }
    if (moved) {
        mesh::updateFaceNormals(mesh);
        mesh.resetCache();
    }
}

void mesh::getAxisDistances(const Mesh& mesh, int axis, float position, std::vector<float>& out) {
    out.resize(mesh.vertices.size());
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vector3f& p = mesh.vertices[i];
        const float c = axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
        // Coordinates below the position come out positive and so fall on the side cutByField
        // keeps: at position 2, a coordinate of 1.5 gives 0.5 and one of 3 gives -1.
        const float d = position - c;
        out[i] = std::fabs(double(d)) < double(AXIS_TOLERANCE) ? 0.0f : d;
    }
}

void mesh::getUVDistances(const Mesh& mesh, std::size_t uvSet, bool useV, float position, float tolerance,
                          std::vector<float>& out) {
    // This field is indexed by UV coordinate and not by vertex, so cutByField has to be given the
    // same uvSet with it.
    const std::vector<Vector2f>& set = mesh.uvSets.at(uvSet);
    out.resize(set.size());
    for (std::size_t i = 0; i < set.size(); ++i) {
        const float d = position - (useV ? set[i].y : set[i].x);
        out[i] = std::fabs(double(d)) < double(tolerance) ? 0.0f : d;
    }
}

// Entry i belongs to vertex i and is not recomputed once present, so the cache has to be cleared
// when an existing vertex moves or the face's plane changes. With 8 entries and 10 vertices only
// vertices 8 and 9 are measured. An empty face has no plane and leaves the cache short.
void mesh::updateFacePlaneDistances(const Mesh& mesh, std::vector<float>& cache, const Mesh& other, std::size_t face,
                                    float tolerance) {
    const std::size_t n = mesh.vertices.size();
    if (cache.size() >= n) {
        cache.resize(n);
        return;
    }
    const Mesh::Polygon& f = other.faces.at(face);
    if (f.indices.empty())
        return;
    const Vector3f& normal = f.normal;
    const Vector3f& origin = other.vertices.at(f.indices.front());
    const float d = -Vector3f::dot(normal, origin);
    for (std::size_t i = cache.size(); i < n; ++i) {
        const float v = Vector3f::dot(normal, mesh.vertices[i]) + d;
        cache.push_back(std::fabs(v) < tolerance ? 0.0f : v);
    }
}

// --- drivers ---

bool mesh::cutByField(Mesh& mesh, const std::vector<float>& field, bool cap, std::unique_ptr<Mesh>* newMesh,
                      bool keepNegative, std::optional<std::size_t> uvSet, bool merge, float mergeTolerance,
                      bool dropSmallFaces, std::vector<bool>* marksOut) {
    if (cap)
        merge = true;
    // Counts from before the cut: entries from these positions on were added by it, and the later
    // merging and marking start there.
    const auto v0 = static_cast<std::uint32_t>(mesh.vertices.size());
    const std::size_t n0 = mesh.normals.size();
    std::array<std::size_t, UV_SET_COUNT> uv0{};
    for (std::size_t s = 0; s < UV_SET_COUNT; ++s)
        uv0[s] = mesh.uvSets[s].size();
    std::unique_ptr<HoleSplitHelper> helper;
    if (!mesh.holes.empty())
        helper = std::make_unique<HoleSplitHelper>(mesh.holes);
    const bool withRanges = !mesh.faceMaterials.empty();
    Side kept, negativeSide;
    std::vector<Mesh::Polygon> negative;
    bool touched = false;
    // Fixed before the loop, because pieces are appended to mesh.faces and must not be cut again.
    const std::size_t faceCount = mesh.faces.size();
    for (std::size_t k = 0; k < faceCount; ++k) {
        const std::size_t f0 = mesh.faces.size();
        const std::size_t l0 = negative.size();
        const Material faceMaterial = withRanges ? mesh.getFaceMaterial(k) : mesh.material;
        const auto& values = uvSet ? mesh.faces[k].uvIndices.at(*uvSet) : mesh.faces[k].indices;
        const bool hit = mesh::cutFace(mesh, k, values, field, negative);
        const auto k32 = static_cast<std::uint32_t>(k);
        if (hit) {
            touched = true;
            if (helper || cap) {
                // The positive part stays in slot k if there is one; further positive pieces
                // follow from f0 on.
                if (!mesh.faces[k].isEmpty())
                    kept.affected.push_back(k32);
                for (std::size_t f = f0; f < mesh.faces.size(); ++f)
                    kept.affected.push_back(static_cast<std::uint32_t>(f));
                if (keepNegative) {
                    for (std::size_t p = l0; p < negative.size(); ++p)
                        negativeSide.affected.push_back(static_cast<std::uint32_t>(p));
                }
            }
        }
        // Done for uncut faces too, since a hole face lying whole on one side must still be found
        // when that side's table is rebuilt. A side without pieces gets no entry.
        if (helper && helper->mHoleFaces.count(k32) != 0) {
            std::vector<std::uint32_t> positiveParts, negativeParts;
            if (!mesh.faces[k].isEmpty())
                positiveParts.push_back(k32);
            for (std::size_t f = f0; f < mesh.faces.size(); ++f)
                positiveParts.push_back(static_cast<std::uint32_t>(f));
            for (std::size_t p = l0; p < negative.size(); ++p)
                negativeParts.push_back(static_cast<std::uint32_t>(p));
            if (!positiveParts.empty())
                helper->mPositiveFaces[k32] = std::move(positiveParts);
            if (!negativeParts.empty())
                helper->mNegativeFaces[k32] = std::move(negativeParts);
        }
        if (withRanges) {
            // Slot k stays within its old material range, so only appended pieces need a new one.
            if (mesh.faces.size() > f0)
                appendRange(kept, faceMaterial, static_cast<std::uint32_t>(f0));
            if (keepNegative && negative.size() > l0)
                appendRange(negativeSide, faceMaterial, static_cast<std::uint32_t>(l0));
        }
        if (!keepNegative)
            negative.clear();
    }
    if (withRanges) {
        for (std::size_t r = 0; r < kept.materials.size(); ++r) {
            // Only the first range can equal the mesh's last one, as appendRange has already
            // joined equal neighbours. If the mesh ends in B and the ranges are B from 100 and A
            // from 104, just A from 104 is added.
            if (mesh.faceMaterials.back() == kept.materials[r])
                continue;
            mesh.faceMaterials.push_back(kept.materials[r]);
            mesh.faceMaterialStarts.push_back(kept.starts[r]);
        }
    }
    std::vector<bool> marks;
    // Has to run before vertices are merged or removed, as the field and v0 use the numbering the
    // cut left.
    getOnCutVertexBits(v0, mesh.vertices.size(), field, uvSet, mesh.faces, marks);
    // The negative side goes first because it copies the vertices and attributes its pieces point
    // into; closing the kept side changes them.
    if (keepNegative) {
        // Each side merges a vertex list of its own, so each needs its own marks.
        std::vector<bool> negativeMarks = marks;
        std::vector<std::uint32_t> negativeHoles;
        if (helper) {
            helper->rebuildHoleTable(mesh.vertices, negative, helper->mNegativeFaces, helper->mNegativeHoleTable);
            helper->mergeCutHoles(mesh.vertices, v0, negativeMarks, negative, negativeSide.affected,
                                  helper->mNegativeHoleTable);
            negativeHoles = helper->mNegativeHoleTable;
        }
        auto result = std::make_unique<Mesh>(mesh.name, mesh.material);
        result->vertices = mesh.vertices;
        result->normals = mesh.normals;
        result->uvSets = mesh.uvSets;
        result->faces = std::move(negative);
        result->holes = std::move(negativeHoles);
        // A single material becomes the mesh's own and needs no ranges. When the source had no
        // ranges, both lists stay empty and the material given at construction holds.
        if (negativeSide.materials.size() == 1) {
            result->material = negativeSide.materials.front();
        } else {
            result->faceMaterials = negativeSide.materials;
            result->faceMaterialStarts = negativeSide.starts;
        }
        if (touched)
            closeCut(*result, v0, negativeMarks, negativeSide.affected, merge, mergeTolerance, cap, dropSmallFaces);
        mesh::removeEmptyFaces(*result);
        mesh::removeUnusedVertices(*result);
        removeUnusedAttributes(*result, n0, uv0);
        result->resetCache();
        if (newMesh)
            *newMesh = std::move(result);
    }
    if (helper) {
        helper->rebuildHoleTable(mesh.vertices, mesh.faces, helper->mPositiveFaces, helper->mPositiveHoleTable);
        helper->mergeCutHoles(mesh.vertices, v0, marks, mesh.faces, kept.affected, helper->mPositiveHoleTable);
        mesh.holes = helper->mPositiveHoleTable;
    }
    if (touched)
        closeCut(mesh, v0, marks, kept.affected, merge, mergeTolerance, cap, dropSmallFaces);
    mesh::removeEmptyFaces(mesh);
    // Flags the caller had already set are kept. This comes before unused vertices are removed,
    // while marks still uses the mesh's vertex numbers.
    if (marksOut) {
        if (marksOut->size() < marks.size())
            marksOut->resize(marks.size(), false);
        for (std::size_t i = 0; i < marks.size(); ++i) {
            if (marks[i])
                (*marksOut)[i] = true;
        }
    }
    mesh::removeUnusedVertices(mesh, marksOut);
    removeUnusedAttributes(mesh, n0, uv0);
    mesh.resetCache();
    return touched;
}

void mesh::cutByFieldInPlace(Mesh& mesh, const std::vector<float>& field) {
    const auto v0 = static_cast<std::uint32_t>(mesh.vertices.size());
    std::unique_ptr<HoleSplitHelper> helper;
    if (!mesh.holes.empty())
        helper = std::make_unique<HoleSplitHelper>(mesh.holes);
    const bool withRanges = !mesh.faceMaterials.empty();
    std::vector<std::uint32_t> positiveSide, negativeSide;
    std::vector<Mesh::Polygon> scratch;
    bool anyTouched = false, anyEmptied = false;
    const std::size_t faceCount = mesh.faces.size();
    for (std::size_t k = 0; k < faceCount; ++k) {
        scratch.clear();
        const Material faceMaterial = withRanges ? mesh.getFaceMaterial(k) : mesh.material;
        const std::size_t f0 = mesh.faces.size();
        const CornerIndexList values = mesh.faces[k].indices;
        const bool hit = mesh::cutFace(mesh, k, values, field, scratch);
        const std::size_t n0 = mesh.faces.size();
        // From here on, faces f0 to n0 - 1 are further positive pieces and those from n0 are
        // negative ones. With 6 faces, cutting face 2 into two positive pieces and one negative
        // leaves the positive ones at 2 and 6 and the negative one at 7.
        mesh.faces.insert(mesh.faces.end(), scratch.begin(), scratch.end());
        const bool emptied = mesh.faces[k].isEmpty();
        anyTouched = anyTouched || hit;
        anyEmptied = anyEmptied || emptied;
        const auto k32 = static_cast<std::uint32_t>(k);
        if (hit && helper) {
            if (!emptied)
                positiveSide.push_back(k32);
            for (std::size_t f = f0; f < n0; ++f)
                positiveSide.push_back(static_cast<std::uint32_t>(f));
            for (std::size_t f = n0; f < mesh.faces.size(); ++f)
                negativeSide.push_back(static_cast<std::uint32_t>(f));
        }
        if (helper && helper->mHoleFaces.count(k32) != 0) {
            std::vector<std::uint32_t> positiveParts, negativeParts;
            if (!emptied)
                positiveParts.push_back(k32);
            for (std::size_t f = f0; f < n0; ++f)
                positiveParts.push_back(static_cast<std::uint32_t>(f));
            for (std::size_t f = n0; f < mesh.faces.size(); ++f)
                negativeParts.push_back(static_cast<std::uint32_t>(f));
            if (!positiveParts.empty())
                helper->mPositiveFaces[k32] = std::move(positiveParts);
            if (!negativeParts.empty())
                helper->mNegativeFaces[k32] = std::move(negativeParts);
        }
        // Both sides of a face share its material, so one range covers all its new pieces. Its
        // start lies past the original faces, so the material lookup for a later k is unaffected.
        if (withRanges && mesh.faces.size() > f0 && !(mesh.faceMaterials.back() == faceMaterial)) {
            mesh.faceMaterials.push_back(faceMaterial);
            mesh.faceMaterialStarts.push_back(static_cast<std::uint32_t>(f0));
        }
    }
    if (helper) {
        std::vector<bool> marks;
        getOnCutVertexBits(v0, mesh.vertices.size(), field, std::nullopt, mesh.faces, marks);
        // Both hole tables are built while face numbers still match the recorded parts, before
        // empty faces are removed.
        helper->rebuildHoleTable(mesh.vertices, mesh.faces, helper->mNegativeFaces, helper->mNegativeHoleTable);
        helper->mergeCutHoles(mesh.vertices, v0, marks, mesh.faces, negativeSide, helper->mNegativeHoleTable);
        helper->rebuildHoleTable(mesh.vertices, mesh.faces, helper->mPositiveFaces, helper->mPositiveHoleTable);
        helper->mergeCutHoles(mesh.vertices, v0, marks, mesh.faces, positiveSide, helper->mPositiveHoleTable);
        mesh.holes = helper->mPositiveHoleTable;
        mesh.holes.insert(mesh.holes.end(), helper->mNegativeHoleTable.begin(), helper->mNegativeHoleTable.end());
    }
    if (anyTouched)
        mesh::updateFaceNormals(mesh);
    // Emptied faces are tracked apart from cut ones, so that a slot left empty is removed even
    // when no face counted as cut.
    if (anyTouched || anyEmptied)
        mesh::removeEmptyFaces(mesh);
    mesh.resetCache();
}

void mesh::trimByPlane(Mesh& mesh, float a, float b, float c, float d) {
    const float plane[4] = {a, b, c, d};
    std::vector<float> field;
    // One tolerance serves as the snapping distance to the plane and, in the next step, as the
    // merge distance, so (a, b, c) has to be of unit length for the two to agree.
    mesh::getPlaneDistances(mesh, field, plane, AXIS_TOLERANCE);
    std::unique_ptr<Mesh> dropped;
    mesh::cutByField(mesh, field, false, &dropped, false, std::nullopt, true, AXIS_TOLERANCE, true, nullptr);
}

void mesh::cutAtAxisValue(Mesh& mesh, int axis, float position, bool cap, std::unique_ptr<Mesh>* newMesh,
                          bool keepNegative) {
    std::vector<float> field;
    mesh::getAxisDistances(mesh, axis, position, field);
    mesh::cutByField(mesh, field, cap, newMesh, keepNegative, std::nullopt, true, AXIS_TOLERANCE, true, nullptr);
}

} // namespace util
