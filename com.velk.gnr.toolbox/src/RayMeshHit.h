#pragma once

#include "Geometry.h"

#include <vector>

namespace util {
class TriangleMesh;
}

namespace toolbox {

// The nearest hit at t >= 0 of the ray o + t d on the triangles (three floats per vertex, three
// indices per triangle), two-sided, skipping triangles within 1e-5 of the ray's direction by the
// determinant (util::intersectLineTriangle). On a hit distance receives t and, when normal is not
// null, the normalised (B - A) x (C - A) of the first triangle at that t ((0, 1, 0) for a
// degenerate one); on a miss neither is written.
bool rayMeshNearestHit(const std::vector<float>& positions, const std::vector<std::uint32_t>& triangles,
                       const Vector3f& o, const Vector3f& d, float& distance, Vector3f* normal);

// The same on the mesh's vertices moved by the transform (its first three rows), transformed into
// scratch, or on the vertices as they are without one.
bool rayMeshNearestHit(const util::TriangleMesh& mesh, const Matrixf* transform, const Vector3f& o, const Vector3f& d,
                       float& distance, Vector3f* normal, std::vector<float>& scratch);

// The mesh's vertices moved by the transform's first three rows, into out.
void transformPositions(const std::vector<float>& positions, const Matrixf& m, std::vector<float>& out);

} // namespace toolbox
