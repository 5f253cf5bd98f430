// Faces joined where one runs along part of another's edge without sharing its vertices.
#include "util/mesh/OverlappingEdgeMerge.h"

#include "util/mesh/DegenerateCorners.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/FaceLoops.h"
#include "util/mesh/FaceNormals.h"

#include <algorithm>
#include <cmath>

namespace util {

namespace {

// Squared distance of x from the line through p and q; from p when p and q coincide.
float lineDistanceSquared(const Vector3f& x, const Vector3f& p, const Vector3f& q) {
    const Vector3f pq = q - p;
    const Vector3f px = x - p;
    const float ll = Vector3f::dot(pq, pq);
    if (ll < 1e-25f)
        return Vector3f::dot(px, px);
    // The cross product's length is the distance from the line times the length of pq, so dividing
    // its square by ll gives the squared distance without a root. With p = (0, 0, 0), q = (2, 0,
    // 0) and x = (1, 3, 0) that is 36 / 4 = 9.
    Vector3f c;
    Vector3f::cross(c, px, pq);
    return Vector3f::dot(c, c) / ll;
}

bool visitsAVertexTwice(std::span<const std::uint32_t> indices) {
    std::vector<std::uint32_t> sorted(indices.begin(), indices.end());
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

} // namespace

namespace mesh {

using Polygon = Mesh::Polygon;
using HoleMap = Mesh::HoleMap;

std::uint64_t mergeFacesAlongOverlappingEdges(Mesh& mesh, const std::vector<std::vector<std::uint32_t>>& groups,
                                              float tolerance, float angleLimit) {
    auto& vertices = mesh.vertices;
    auto& faces = mesh.faces;
    auto& holes = mesh.holes;
    const float a = tolerance;
    // Built from the table as it stands before merging. It stays valid through the scan because
    // merged faces are emptied, not erased, so face indices do not shift.
    const HoleMap holeMap(holes);
    const auto isHole = [&holeMap](std::uint32_t f) { return holeMap.getOuter(f) >= 0; };
    FaceLoopMap mergedInto;
    std::uint64_t count = 0;

    // One merge of face B into face A at A's edge j, or false.
    const auto tryMerge = [&](std::uint32_t fa, std::size_t j, std::uint32_t fb) {
        Polygon& A = faces[fa];
        const Polygon& B = faces[fb];
        const std::size_t na = A.indices.size(), nb = B.indices.size();
        const Vector3f p = vertices[A.indices[j]];
        const Vector3f q = vertices[A.indices[(j + 1) % na]];
        Vector3f d = q - p;
        float h;
        if (!Vector3f::normalizeGetLength(d, h) || !(h > a))
            return false;
        for (std::size_t m = 0; m < nb; ++m) {
            const Vector3f& r = vertices[B.indices[m]];
            const Vector3f& s = vertices[B.indices[(m + 1) % nb]];
            Vector3f e = s - r;
            float length;
            if (!Vector3f::normalizeGetLength(e, length) || !(length > a))
                continue;
            const float u = lineDistanceSquared(r, p, q);
            const float v = lineDistanceSquared(s, p, q);
            const bool uFar = u > a * a, vFar = v > a * a;
            if (uFar && vFar)
                continue;
            // With one end off the line, the two directions must differ by at least angleLimit;
            // the negated test also rejects a NaN angle.
            if (uFar != vFar && !(angleBetween(d, e) >= angleLimit))
                continue;
            const float tr = Vector3f::dot(r - p, d);
            const float ts = Vector3f::dot(s - p, d);
            // d points from p to q, so tr and ts are positions along A's edge, and B has to run
            // backwards over it. For h = 10, an edge from tr = 14 to ts = 6 overlaps 6 to 10 and
            // passes, while one from 6 to 8 runs the same way as A and fails.
            if (!(tr > a && tr >= ts && h - ts > a))
                continue;
            // insertLoop changes A in place, so this copy is the way back when the result is empty
            // or touches itself; the search then goes on with B's next edge.
            const Polygon saved = A;
            A.insertLoop(j + 1, B, (m + 1) % nb);
            A.removeRepeatedIndices();
            if (A.isEmpty() || visitsAVertexTwice(A.indices)) {
                A = saved;
                continue;
            }
            return true;
        }
        return false;
    };

    for (const std::vector<std::uint32_t>& group : groups) {
        bool restart = true;
        while (restart) {
            restart = false;
            for (std::size_t i = 0; i < group.size() && !restart; ++i) {
                const std::uint32_t fa = group[i];
                if (fa >= faces.size())
                    continue;
                for (std::size_t j = 0; j < faces[fa].indices.size() && !restart; ++j) {
                    for (std::size_t k = i + 1; k < group.size() && !restart; ++k) {
                        const std::uint32_t fb = group[k];
                        if (fb >= faces.size() || fb == fa || faces[fb].isEmpty() || isHole(fa) != isHole(fb))
                            continue;
                        if (tryMerge(fa, j, fb)) {
                            faces[fb].clear();
                            appendToIndexMap(mergedInto, fb, fa);
                            ++count;
                            // The merge changed A's corners and emptied B, so the positions held
                            // by the running loops no longer apply. The rescans come to an end
                            // because a merge uses up a face that still had corners.
                            restart = true;
                        }
                    }
                }
            }
        }
    }
    if (count != 0) {
        std::vector<std::uint32_t> rebuilt;
        // mergedInto is keyed by the face indices used in the scan, so holes must be reassigned
        // before the empty faces are removed.
        rebuildHoleTableAfterMerges(mergedInto, holes, vertices, faces, rebuilt);
        holes = std::move(rebuilt);
        mesh::removeEmptyFaces(mesh);
        mesh::updateFaceNormals(mesh);
        collapseShortEdgesPerFace(mesh, 0.0008f);
        mesh.resetCache();
    }
    return count;
}

} // namespace mesh

} // namespace util
