/*
 * Finds corners where a face's outline runs nearly straight on and removes them. The removal works
 * from an edge table built on entry and from the edges meeting at each vertex; vertices with three
 * or more edges are ruled out before any angle is measured. Each remaining vertex is then judged
 * for all its faces first and changed afterwards. Vertices, cache, normals and emptied faces are
 * put in order once at the end, and only if something was removed.
 */
#include "util/mesh/StraightVertices.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/FaceNormals.h"

#include "util/MeshEdges.h"

#include <cmath>
#include <map>

namespace util {

// Compares the direction into the corner with the one out of it, so a straight corner measures 0
// degrees. A turn of exactly maxDegrees does not count, and a face without corners gives false.
bool Mesh::isStraightCorner(const Polygon& face, std::size_t corner, float maxDegrees) const {
    const std::size_t n = face.indices.size();
    if (n == 0)
        return false;
    // Adding n before subtracting 1 keeps the unsigned index from wrapping at corner 0.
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

namespace mesh {

using Polygon = Mesh::Polygon;

std::size_t removeStraightVertices(Mesh& mesh, float toleranceDegrees, bool checkUVs, std::vector<bool>* selection,
                                   bool keepBoundary, std::vector<std::uint32_t>* removedFaces) {
    auto& vertices = mesh.vertices;
    auto& faces = mesh.faces;
    if (removedFaces)
        removedFaces->clear();
    // Every edge with a selected end counts: a selected vertex with a third edge to an
    // unselected one must see that edge, or its faces would be torn.
    const MeshEdges edgeTable(mesh, selection, 0);
    const std::vector<MeshEdges::Edge>& edges = edgeTable.getEdges();
    std::vector<std::vector<std::int32_t>> incident;
    mesh.getVertexEdges(incident, edgeTable, selection);
    if (keepBoundary)
        for (const MeshEdges::Edge& e : edges)
            if (e.faces.size() < 2) {
                // Clearing the list of a border edge's ends keeps these vertices, because a vertex
                // without listed edges yields no candidates.
                incident[e.low].clear();
                incident[e.high].clear();
            }
    // Three or more edges make the vertex a junction, which other edges still need.
    for (auto& list : incident)
        if (list.size() >= 3)
            list.clear();

    std::size_t count = 0;
    bool emptied = false;
    for (std::uint32_t j = 0; j < incident.size(); ++j) {
        // Sorts the vertex's edges by face. A face holding two of them has its corner between
        // them; one holding a single edge is passed over.
        std::map<std::uint32_t, std::vector<std::size_t>> byFace;
        for (std::int32_t e : incident[j])
            for (std::uint32_t f : edges[e].faces)
                byFace[f].push_back(e);
        std::vector<std::uint32_t> candidates;
        // Keyed by edge, so that a UV bend in one face also holds back the face across the same
        // edge. This is why the corners are removed in a second loop, once all faces here have
        // been checked.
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
            // Both vectors point away from the vertex, so straight means 180 degrees here, unlike
            // in isStraightCorner. With a tolerance of 1, an angle of 179.5 qualifies and 178 does
            // not.
            if (static_cast<float>(angle) * 57.29578f >= 180.0f - toleranceDegrees)
                candidates.push_back(f);
            if (checkUVs) {
                const Polygon& face = faces.at(f);
                for (std::size_t c = 0; c < face.indices.size(); ++c)
                    if (face.indices[c] == j && !mesh.isCornerUVLinear(face, c)) {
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
            // A triangle cannot spare a corner, so it is emptied instead. It stays in the list for
            // now, because the edge table refers to faces by number.
            if (face.indices.size() > 3) {
                for (std::size_t c = 0; c < face.indices.size(); ++c)
                    if (face.indices[c] == j) {
                        face.removeCorner(c, vertices);
                        break;
                    }
            } else {
                face.clear();
                emptied = true;
            }
            // Counts corners taken from faces, so a vertex removed from two faces adds 2.
            ++count;
        }
    }
    if (count != 0) {
        mesh::removeUnusedVertices(mesh, selection);
        mesh.resetCache();
        mesh::updateFaceNormals(mesh);
        if (emptied)
            mesh::removeEmptyFaces(mesh, removedFaces);
    }
    return count;
}

} // namespace mesh

} // namespace util
