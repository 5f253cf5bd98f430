#pragma once

#include "util/Matrix.h"

#include <array>
#include <cstdint>
#include <vector>

namespace util {
class TriangleMesh;
}

namespace core {

// The geometric tests the occluders share. Triangle meshes are read as flat float triples and
// index triples; everything is in single precision unless said otherwise.
using OccluderPoint = std::array<float, 3>;
using OccluderTriangle = std::array<OccluderPoint, 3>;
// Minimum x, y, z, then maximum x, y, z.
using OccluderBox = std::array<float, 6>;
// One float triple per vertex.
using OffsetDirections = std::vector<float>;

// Box of every vertex, computed once and kept in the mesh's cache slot under its mutex. A mesh
// without vertices keeps the inverted box (3.4028235e38 as minimum, -3.4028235e38 as maximum).
OccluderBox getTriangleMeshBounds(util::TriangleMesh& mesh);

// Division-free triangle-triangle test (signed distances below 1e-7 count as 0); coplanar pairs go
// to coplanarTrianglesOverlap. Touching counts.
bool trianglesIntersect(const OccluderTriangle& a, const OccluderTriangle& b);
// Two triangles in the plane of normal n, projected onto the coordinate plane that drops n's
// largest component: an edge of a crossing one of b, or a's first corner in b, or b's in a.
bool coplanarTrianglesOverlap(const OccluderPoint& n, const OccluderTriangle& a, const OccluderTriangle& b);
// Whether any query triangle meets any placed triangle (placed vertices with the indices).
bool anyTriangleIntersects(const util::TriangleMesh& query, const std::vector<float>& placed,
                           const std::vector<std::uint32_t>& indices);
// Whether some placed triangle lies within 2 tolerance of the plane of some query triangle and,
// projected onto it, overlaps that triangle. Tolerance 0 never touches.
bool touchesWithin(const util::TriangleMesh& query, const std::vector<float>& placed,
                   const std::vector<std::uint32_t>& indices, double tolerance);
// out := m applied to every vertex of the mesh; for an offset other than 0 (NaN included) every
// vertex then moves by offset * sqrt(3) along r (its rotation columns) applied to its direction.
// The directions are read only for an offset other than 0.
void placeOccluderMesh(std::vector<float>& out, const util::TriangleMesh& mesh, const OffsetDirections* directions,
                       const util::Matrixf& m, const util::Matrixf& r, double offset);
// The mesh tests of the occlusion queries, against one placed occluder mesh.
enum class OccluderMeshTest { Inside, Overlaps, Touches };
// Offset of the occluder vertices for a test: outwards by the tolerance for Inside, inwards else.
inline double occluderOffset(OccluderMeshTest test, double tolerance) {
    return test == OccluderMeshTest::Inside ? tolerance : -tolerance;
}
// Whether the placed occluder mesh counts for the query. Inside: every query vertex (a query without
// triangles) or, with triangles, no crossing and the first vertex inside. Overlaps: some vertex
// inside, or a crossing, or (a closed query) the first placed vertex inside the query. Touches:
// touchesWithin.
bool placedMeshCounts(OccluderMeshTest test, const util::TriangleMesh& query, bool queryClosed,
                      const std::vector<float>& placed, const std::vector<std::uint32_t>& indices, double tolerance);
// Lengths of the first three columns' axis parts: the scale of the transform.
std::array<float, 3> matrixColumnLengths(const util::Matrixf& m);
// m's first three columns divided by their lengths (fourth component 0), column 3 (0, 0, 0, 1).
util::Matrixf rotationWithoutScale(const util::Matrixf& m);

} // namespace core
