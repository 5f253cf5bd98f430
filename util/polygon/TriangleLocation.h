#pragma once

#include "util/Vector3.h"

#include <array>
#include <cstdint>

namespace util {

class TriangleMesh;

// Möller-Trumbore in single precision: whether the line through o with direction d meets the
// triangle (v0, v1, v2), with the line parameter t (negative behind o) and the barycentric u and
// v of v1 and v2. A line within 1e-5 of the triangle's plane (by the determinant) never meets it.
bool intersectLineTriangle(const Vector3f& o, const Vector3f& d, const Vector3f& v0, const Vector3f& v1,
                           const Vector3f& v2, float& t, float& u, float& v);

// Where the point p moved along d lands on the mesh: the first triangle the line meets, with
// barycentric weights for its three vertex indices. When no triangle is met, the point q where
// the line meets the plane through the first vertex with normal n (p itself when parallel)
// is located: with nearestTriangle, on the triangle with the nearest edge (weights projected on
// n, negative outside); without, on the nearest edge (weights 1 - f, f, 0, the edge's triangle's
// third vertex as third index; a zero-length edge gives weights 1, 0, 0). A mesh without triangles
// leaves the outputs untouched. The mesh's indices name its own vertices.
void locatePointOnTriangles(const Vector3f& p, const Vector3f& d, const TriangleMesh& mesh, const Vector3f& n,
                            std::array<std::uint64_t, 3>& indices, std::array<float, 3>& weights, bool nearestTriangle);

} // namespace util
