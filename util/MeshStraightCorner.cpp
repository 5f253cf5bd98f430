/*
 * Thins out polygon corners that lie on a nearly straight run. removeStraightVertices builds an
 * edge table once, lists the edges at each vertex, rules out junctions and, on request, boundary
 * vertices, then decides and removes corners vertex by vertex. Unused vertices go only after the
 * last decision, so the indices in the table hold throughout, and each angle is measured to the
 * original neighbours even when one of them has already left the face. isStraightCorner is a
 * separate test of one corner.
 */
#include "util/Mesh.h"
#include "util/MeshEdges.h"

#include <cmath>
#include <map>

namespace util {

bool Mesh::isStraightCorner(const Polygon& face, std::size_t corner, float maxDegrees) const {
    const std::size_t n = face.indices.size();
    if (n == 0)
        return false;
    const Vector3f& a = vertices.at(face.indices[(corner + n - 1) % n]);
    const Vector3f& p = vertices.at(face.indices[corner % n]);
    const Vector3f& b = vertices.at(face.indices[(corner + 1) % n]);
    Vector3f in{p.x - a.x, p.y - a.y, p.z - a.z};
    Vector3f out{b.x - p.x, b.y - p.y, b.z - p.z};
    float length = 0;
    Vector3f::normalizeGetLength(in, length);
    Vector3f::normalizeGetLength(out, length);
    return angleBetween(in, out) * 57.29578f < maxDegrees;
}

namespace {

// Whether, in every UV set the face carries, the corner's UV is the interpolation of its
// neighbours' UVs by the lengths of the two adjacent edges (within 0.001).
bool isCornerUVInterpolated(const Mesh& mesh, const Mesh::Polygon& face, std::size_t corner) {
    const std::size_t n = face.indices.size();
    const std::size_t prev = (corner + n - 1) % n, next = (corner + 1) % n;
    auto distance = [&](std::size_t a, std::size_t b) {
        const Vector3f& p = mesh.vertices.at(face.indices[a]);
        const Vector3f& q = mesh.vertices.at(face.indices[b]);
        return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
    };
    const float la = distance(prev, corner), lb = distance(corner, next);
    // With edges of 1 and 3 the weight is 0.25, so neighbours at u = 0 and 0.8 ask for 0.2 at the
    // corner. Two zero-length edges give weight 0, the previous corner's UV.
    const float w = la + lb > 1e-25f ? la / (la + lb) : 0.0f;
    for (std::size_t set = 0; set < UV_SET_COUNT; ++set) {
        const std::vector<std::uint32_t>& uv = face.uvIndices[set];
        if (uv.size() != n)
            continue;
        const Vector2f& a = mesh.uvSets[set].at(uv[prev]);
        const Vector2f& c = mesh.uvSets[set].at(uv[corner]);
        const Vector2f& b = mesh.uvSets[set].at(uv[next]);
        const float x = a.x + (b.x - a.x) * w - c.x, y = a.y + (b.y - a.y) * w - c.y;
        // Written as a negated comparison so that a NaN distance counts as a mismatch.
        if (!(std::sqrt(x * x + y * y) <= 0.001f))
            return false;
    }
    return true;
}

void removeCornerAt(Mesh::Polygon& face, std::size_t corner) {
    const std::size_t n = face.indices.size();
    auto erase = [&](std::vector<std::uint32_t>& list) {
        if (list.size() == n)
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(corner));
    };
    erase(face.indices);
    if (!face.edgeNormals)
        erase(face.normalIndices);
    for (auto& uv : face.uvIndices)
        erase(uv);
}

} // namespace

std::size_t Mesh::removeStraightVertices(float toleranceDegrees, bool checkUVs, std::vector<bool>* selection,
                                         bool keepBoundary, std::vector<std::uint32_t>* removedFaces) {
    if (removedFaces)
        removedFaces->clear();
    const MeshEdges edgeTable(*this, selection, 1);
    const std::vector<MeshEdges::Edge>& edges = edgeTable.getEdges();
    std::vector<std::vector<std::size_t>> incident(vertices.size());
    for (std::size_t e = 0; e < edges.size(); ++e) {
        incident.at(edges[e].low).push_back(e);
        incident.at(edges[e].high).push_back(e);
    }
    if (keepBoundary)
        for (const MeshEdges::Edge& e : edges)
            if (e.faces.size() < 2) {
                incident[e.low].clear();
                incident[e.high].clear();
            }
    // Three or more listed edges mark a junction, which is never a mere point along a line.
    for (auto& list : incident)
        if (list.size() >= 3)
            list.clear();

    std::size_t count = 0;
    bool emptied = false;
    for (std::uint32_t j = 0; j < incident.size(); ++j) {
        std::map<std::uint32_t, std::vector<std::size_t>> byFace;
        for (std::size_t e : incident[j])
            for (std::uint32_t f : edges[e].faces)
                byFace[f].push_back(e);
        std::vector<std::uint32_t> candidates;
        std::map<std::size_t, bool> blocked;
        for (const auto& [f, list] : byFace) {
            if (list.size() < 2)
                continue;
            const MeshEdges::Edge& e0 = edges[list[0]];
            const MeshEdges::Edge& e1 = edges[list[1]];
            const Vector3f& p = vertices[j];
            const Vector3f& q0 = vertices[e0.low == j ? e0.high : e0.low];
            const Vector3f& q1 = vertices[e1.low == j ? e1.high : e1.low];
            Vector3d u{double(q0.x) - p.x, double(q0.y) - p.y, double(q0.z) - p.z};
            Vector3d v{double(q1.x) - p.x, double(q1.y) - p.y, double(q1.z) - p.z};
            double length = 0;
            Vector3d::normalizeGetLength(u, length);
            Vector3d::normalizeGetLength(v, length);
            const double angle = angleBetweenUnitVectors(u, v);
            // Both vectors point away from the vertex, so straight is 180 here, not 0 as in
            // isStraightCorner: a tolerance of 1 accepts 179 and more.
            if (static_cast<float>(angle) * 57.29578f >= 180.0f - toleranceDegrees)
                candidates.push_back(f);
            if (checkUVs) {
                const Polygon& face = faces.at(f);
                for (std::size_t c = 0; c < face.indices.size(); ++c)
                    if (face.indices[c] == j && !isCornerUVInterpolated(*this, face, c)) {
                        // One face with a mismatched UV blocks both edges for all faces using
                        // them; otherwise a neighbour would lose the vertex while this face kept
                        // it. Removal waits for the second loop because the mismatch may turn up
                        // in a later face.
                        blocked[list[0]] = true;
                        blocked[list[1]] = true;
                    }
            }
        }
        for (std::uint32_t f : candidates) {
            const std::vector<std::size_t>& list = byFace[f];
            if (blocked[list[0]] || blocked[list[1]])
                continue;
            Polygon& face = faces[f];
            // A triangle cannot lose a corner and stay a face, so it is emptied; its slot stays
            // until the end because the edge table holds face numbers.
            if (face.indices.size() > 3) {
                for (std::size_t c = 0; c < face.indices.size(); ++c)
                    if (face.indices[c] == j) {
                        removeCornerAt(face, c);
                        break;
                    }
            } else {
                face.clear();
                emptied = true;
            }
            // Counts corners, not vertices: one shared by two faces adds 2.
            ++count;
        }
    }
    if (count != 0) {
        removeUnusedVertices(selection);
        resetCache();
        updateFaceNormals();
        if (emptied)
            removeEmptyFaces(removedFaces);
    }
    return count;
}

} // namespace util
