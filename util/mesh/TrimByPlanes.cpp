/*
 * Cuts faces by groups of trim planes, drops the pieces on the wrong side and puts the rest back
 * into the mesh. trimByPlanes runs trimFace over the faces for each group in turn; trimFace cuts a
 * copy of the face plane by plane and asks isPieceKept about each piece. That test finds the line
 * where piece and plane meet and bounds the trim polygon along it with getPolygonLineCrossings.
 * The distance lists in caches are shared by the faces of one group. The mesh-wide clean-up waits
 * until the last group is done.
 */
#include "util/mesh/TrimByPlanes.h"

#include "util/FaceView.h"
#include "util/HoleSplitHelper.h"
#include "util/PolygonMath.h"
#include "util/TrimPlane.h"
#include "util/mesh/CutByField.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/FaceCut.h"
#include "util/mesh/PieceVertices.h"
#include "util/mesh/StraightVertices.h"
#include "util/mesh/VertexWeld.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace util {

namespace {

float squaredDistance(const Vector3f& a, const Vector3f& b) {
    const Vector3f d = a - b;
    return Vector3f::dot(d, d);
}

float get(const Vector3f& v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}
void set(Vector3f& v, int i, float value) {
    (i == 0 ? v.x : (i == 1 ? v.y : v.z)) = value;
}

// The line where the plane (n, through p) meets the plane (m, through q): a point with the
// coordinate of the direction's largest component 0, and the unit direction. False when the
// planes are parallel.
bool intersectPlanes(const Vector3f& n, const Vector3f& p, const Vector3f& m, const Vector3f& q, Vector3f& point,
                     Vector3f& direction) {
    const Vector3f u = cross(n, m);
    int k = -1;
    float largest = 1e-8f;
    for (int a = 0; a < 3; ++a) {
        const float c2 = get(u, a) * get(u, a);
        if (c2 > largest) {
            largest = c2;
            k = a;
        }
    }
    if (k < 0)
        return false;
    // Solve n . x = n . p and m . x = m . q in the two other coordinates (Cramer's rule; the
    // determinant is u's component k, not below 1e-4 in magnitude here).
    const int i = (k + 1) % 3, j = (k + 2) % 3;
    const float dn = Vector3f::dot(n, p), dm = Vector3f::dot(m, q);
    const float det = get(n, i) * get(m, j) - get(n, j) * get(m, i);
    // Example: the planes z = 2 with normal (0,0,1) and x = 3 with normal (1,0,0) give u =
    // (0,1,0), so k = 1, i = 2, j = 0 and det = 1. The point becomes (3,0,2) and the line runs
    // along y.
    point = Vector3f{0, 0, 0};
    set(point, i, (dn * get(m, j) - dm * get(n, j)) / det);
    set(point, j, (get(n, i) * dm - get(m, i) * dn) / det);
    direction = normalized(u);
    return true;
}

// Takes the plane from the stored normal and first corner of the trim plane's first face. False
// when there is no such face or corner; isPieceKept then passes over the plane.
bool planeOf(const TrimPlane& plane, Vector3f& normal, Vector3f& point) {
    if (plane.faces.empty() || plane.faces.front().indices.empty())
        return false;
    normal = plane.faces.front().normal;
    point = plane.vertices.at(plane.faces.front().indices.front());
    return true;
}

// After a trim-plane group: the hole table from what each face became (a hole goes to the piece
// holding a vertex of it), joined by the holes the rebuilt pieces enclose.
void rebuildHolesAfterTrim(Mesh& mesh, const std::map<std::uint32_t, std::vector<std::uint32_t>>& replaced,
                           const std::vector<std::uint32_t>& enclosed) {
    std::vector<std::uint32_t>& holes = mesh.holes;
    std::vector<std::uint32_t> table;
    if (!holes.empty())
        HoleSplitHelper(holes).rebuildHoleTable(mesh.vertices, mesh.faces, replaced, table);
    // One group per outer face: holes found by the rebuild join the face's existing group.
    std::map<std::uint32_t, std::vector<std::uint32_t>> byOuter;
    std::vector<std::uint32_t> order;
    auto collect = [&](const std::vector<std::uint32_t>& flat) {
        for (const HoleGroup& group : HoleGroups(flat)) {
            auto [it, fresh] = byOuter.try_emplace(group.outer);
            if (fresh)
                order.push_back(group.outer);
            for (std::uint32_t h : group.holes) {
                if (std::find(it->second.begin(), it->second.end(), h) == it->second.end())
                    it->second.push_back(h);
            }
        }
    };
    // Example: a table of 2, 5, HOLE_GROUP_END and enclosed holes 2, 7, HOLE_GROUP_END, 4, 9,
    // HOLE_GROUP_END give outer face 2 the holes 5 and 7, and outer face 4 the hole 9.
    collect(table);
    collect(enclosed);
    holes.clear();
    for (std::uint32_t outer : order) {
        const std::vector<std::uint32_t>& list = byOuter[outer];
        if (list.empty())
            continue;
        holes.push_back(outer);
        holes.insert(holes.end(), list.begin(), list.end());
        holes.push_back(HOLE_GROUP_END);
    }
}

} // namespace

// Collects the signed distances from point at which the line crosses the polygon's outline,
// negative on the side of point - direction. They come in outline order, not sorted by distance.
void getPolygonLineCrossings(const TrimPlane& plane, const Mesh::Polygon& polygon, const Vector3f& point,
                             const Vector3f& direction, std::vector<float>& out) {
    out.clear();
    const std::size_t n = polygon.indices.size();
    const Vector3f behind = point - direction;
    const Vector3f ahead = point + direction;
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3f& a = plane.vertices.at(polygon.indices[i]);
        const Vector3f& b = plane.vertices.at(polygon.indices[(i + 1) % n]);
        Vector3f x;
        float s;
        if (!intersectLines(a, b, point, direction, 0, x, s))
            continue;
        const float toStart = squaredDistance(x, a);
        const float toEnd = squaredDistance(x, b);
        const float length = squaredDistance(a, b);
        constexpr float TOLERANCE2 = 8e-4f * 8e-4f;
        // A crossing within 8e-4 of a corner belongs to the edge that starts there; the edge that
        // ends there rejects it through its toEnd test. Otherwise a line through a corner would be
        // recorded twice.
        const bool atStart = toStart <= TOLERANCE2;
        const bool inside = toStart <= length && toEnd <= length && toEnd >= TOLERANCE2;
        if (!atStart && !inside)
            continue;
        const float position = std::sqrt(squaredDistance(x, point));
        out.push_back(squaredDistance(x, behind) < squaredDistance(x, ahead) ? -position : position);
    }
}

namespace mesh {

bool isPieceKept(const Mesh& mesh, const Mesh::Polygon& piece, const std::vector<TrimPlane>& group) {
    const std::vector<Vector3f>& vertices = mesh.vertices;
    if (group.empty() || piece.indices.empty())
        return true;
    const Vector3f n = piece.normal;
    Vector3f centre{0, 0, 0};
    for (std::uint32_t v : piece.indices)
        centre = centre + vertices.at(v);
    centre = centre * (1.0f / static_cast<float>(piece.indices.size()));
    const Vector3f first = vertices.at(piece.indices.front());

    // The ray runs in the piece's plane across the mean direction of the cuts.
    Vector3f meanCut{0, 0, 0};
    for (const TrimPlane& t : group) {
        Vector3f m, q;
        if (!planeOf(t, m, q))
            continue;
        const Vector3f c = cross(n, m);
        if (c.x * c.x > 1e-8f || c.y * c.y > 1e-8f || c.z * c.z > 1e-8f)
            meanCut = meanCut + normalized(c);
    }
    // This cross product gives the part of the trim normals that lies in the piece's plane, so the
    // ray runs with them on average. With n = (0,0,1) and one trim normal (1,0,0) the cut
    // direction is (0,1,0) and the ray (1,0,0).
    const Vector3f ray = normalized(cross(normalized(meanCut), n));
    const Vector3f rayEnd = centre + ray;

    const TrimPlane* nearest = nullptr;
    float best = std::numeric_limits<float>::max();
    std::vector<float> crossings;
    for (const TrimPlane& t : group) {
        Vector3f m, q, linePoint, lineDirection;
        if (!planeOf(t, m, q) || !intersectPlanes(n, first, m, q, linePoint, lineDirection))
            continue;
        Vector3f hit;
        float k;
        if (!intersectLines(centre, rayEnd, linePoint, lineDirection, 0, hit, k))
            continue;
        // Written as negations so that a NaN k is passed over as well. best moves only once the
        // hit proves to lie on the polygon, so a near plane whose polygon is missed does not hide
        // a farther one.
        if (!(k > 0.0f) || !(k < best))
            continue;
        getPolygonLineCrossings(t, t.faces.front(), linePoint, lineDirection, crossings);
        if (crossings.empty())
            continue;
        // The polygon is taken as the whole stretch between its outermost crossings, so gaps in a
        // concave outline count as part of it. A single crossing gives a span of 0, which no hit
        // can satisfy.
        const auto [low, high] = std::minmax_element(crossings.begin(), crossings.end());
        const Vector3f from = linePoint + (lineDirection * (*low));
        const Vector3f to = linePoint + (lineDirection * (*high));
        const float span = squaredDistance(from, to);
        if (squaredDistance(hit, from) < span && squaredDistance(hit, to) < span) {
            nearest = &t;
            best = k;
        }
    }
    if (nearest == nullptr)
        return true;
    // The side the normal points to is kept. For a trim plane x = 1 with normal (1,0,0), a piece
    // around x = 0 sends its ray along +x into the polygon, the product is 1 and the piece goes; a
    // piece around x = 2 meets nothing ahead and stays.
    return Vector3f::dot(ray, nearest->faces.front().normal) < 0.0f;
}

TrimResult trimFace(Mesh& mesh, std::size_t face, const std::vector<TrimPlane>& group,
                    std::vector<std::vector<float>>& caches, std::vector<std::uint32_t>* replacements,
                    std::vector<std::uint32_t>* newHoles) {
    using Polygon = Mesh::Polygon;
    std::vector<Vector3f>& vertices = mesh.vertices;
    std::vector<Polygon>& faces = mesh.faces;
    if (faces.at(face).indices.empty())
        return TrimResult::Removed;
    const auto firstNew = static_cast<std::uint32_t>(vertices.size());
    std::vector<Polygon> pieces{faces[face]};
    std::vector<Polygon> cut;
    for (std::size_t t = 0; t < group.size(); ++t) {
        if (group[t].faces.empty())
            continue;
        mesh::updateFacePlaneDistances(mesh, caches[t], group[t], 0, 8e-4f);
        cut.clear();
        for (const Polygon& piece : pieces)
            cutPiece(mesh, piece, caches[t], cut);
        pieces.swap(cut);
    }
    std::vector<Polygon> kept;
    for (Polygon& piece : pieces) {
        if (isPieceKept(mesh, piece, group))
            kept.push_back(std::move(piece));
    }
    // pieces still has its full size although elements were moved out of it. When nothing was
    // dropped the uncut face stays, and vertices the cuts may have added are left for
    // removeUnusedVertices in trimByPlanes.
    if (kept.size() == pieces.size()) {
        if (replacements)
            replacements->push_back(static_cast<std::uint32_t>(face));
        return TrimResult::Unchanged;
    }
    util::mesh::mergePieceVertices(firstNew, vertices, caches, kept, true);
    if (kept.empty()) {
        // Cleared, not erased: erasing would shift the face indices that the loop in trimByPlanes
        // and the hole table rely on.
        faces[face].clear();
        return TrimResult::Removed;
    }
    std::vector<std::uint32_t> pieceHoles;
    util::mesh::rebuildPiecesWithHoles(vertices, kept, pieceHoles);
    if (kept.empty()) {
        faces[face].clear();
        return TrimResult::Removed;
    }
    // Piece 0 takes the face's place, the others are appended in order.
    const auto appendedFrom = static_cast<std::uint32_t>(faces.size());
    // Example: face 3 of 10 that becomes three pieces gives the faces 3, 10 and 11.
    auto faceOf = [&](std::uint32_t piece) {
        return piece == 0 ? static_cast<std::uint32_t>(face) : appendedFrom + piece - 1;
    };
    faces[face] = std::move(kept.front());
    for (std::size_t k = 1; k < kept.size(); ++k)
        faces.push_back(std::move(kept[k]));
    if (replacements) {
        for (std::uint32_t k = 0; k < kept.size(); ++k)
            replacements->push_back(faceOf(k));
    }
    if (newHoles) {
        for (std::uint32_t entry : pieceHoles)
            newHoles->push_back(entry == HOLE_GROUP_END ? entry : faceOf(entry));
    }
    return TrimResult::Rebuilt;
}

TrimResult trimByPlanes(Mesh& mesh, const std::vector<std::vector<TrimPlane>>& groups) {
    if (mesh.vertices.empty())
        return TrimResult::Removed;
    const auto firstNew = static_cast<std::uint32_t>(mesh.vertices.size());
    if (groups.empty()) {
        mesh::removeUnusedVertices(mesh);
        return TrimResult::Unchanged;
    }
    TrimResult combined = TrimResult::Unchanged;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::vector<TrimPlane>& group = groups[g];
        std::vector<std::vector<float>> caches(group.size());
        TrimResult result = TrimResult::Removed;
        // Fixed before the loop, so pieces appended by this group are not trimmed by it again; the
        // next group does visit them.
        const std::size_t faceCount = mesh.faces.size();
        // What each face became, and the holes the rebuilt pieces enclose: the hole table is
        // rebuilt from them once the group is done.
        std::map<std::uint32_t, std::vector<std::uint32_t>> replaced;
        std::vector<std::uint32_t> enclosed;
        for (std::size_t f = 0; f < faceCount; ++f) {
            std::vector<std::uint32_t>& became = replaced[static_cast<std::uint32_t>(f)];
            const TrimResult r = trimFace(mesh, f, group, caches, &became, &enclosed);
            // Equal results carry over and a mix becomes Rebuilt, so one Removed face among
            // Unchanged ones already leads to the full clean-up.
            result = f == 0 ? r : (r == result ? result : TrimResult::Rebuilt);
        }
        // Has to happen before empty faces are erased below, because replaced and enclosed hold
        // the present face indices.
        if (result == TrimResult::Rebuilt && (!mesh.holes.empty() || !enclosed.empty()))
            rebuildHolesAfterTrim(mesh, replaced, enclosed);
        if (g == 0 || (combined != TrimResult::Rebuilt && result != TrimResult::Unchanged))
            combined = result;
    }
    if (combined == TrimResult::Rebuilt) {
        // Neighbouring faces are cut one by one and can each bring their own vertex at the same
        // place. Welding comes before removeStraightVertices because that counts incident edges,
        // and faces with separate vertices would look unconnected to it.
        mesh::mergeVertices(mesh, 8e-4f, firstNew, 0, true, nullptr, false, nullptr);
        mesh::removeFacesBelowArea(mesh, 1e-6f, false);
        mesh::removeUnusedVertices(mesh);
        util::mesh::removeStraightVertices(mesh, 0.5f, true, nullptr, false);
        mesh::removeEmptyFaces(mesh);
        mesh.resetCache();
        return TrimResult::Rebuilt;
    }
    if (combined == TrimResult::Removed) {
        mesh::removeEmptyFaces(mesh);
        mesh::removeUnusedVertices(mesh);
        return TrimResult::Removed;
    }
    mesh::removeUnusedVertices(mesh);
    return TrimResult::Unchanged;
}

} // namespace mesh

} // namespace util
