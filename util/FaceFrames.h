#pragma once

#include "util/Matrix.h"
#include "util/Mesh.h"
#include "util/Vector3.h"

#include <cstdint>
#include <vector>

namespace util {

// Frames of a plane, a face or an edge: rotations whose three rows are the frame axes in world
// coordinates (applied to a world point they give its coordinates along the axes), translation
// zero, element 15 one.

// Type 0: rows X, n x X, n with X world x projected into the plane (world y when that projection
// is shorter than 8e-4). Type 1: rows n, V, n x V with V world y projected (else world x). Type 2:
// rows n, W x n, W with W world z projected (else world y). Any other type: a zero 3x3 part.
Matrixf& getPlaneTrafo(Matrixf& out, const Vector3f& n, int type);
// The frame of the face's first edge: rows X, N x X, N, X the edge direction projected into the
// plane (world y projected when that is shorter than 8e-4).
Matrixf getFaceTrafo(const Mesh& mesh, std::size_t face);
// The frame of an edge (index taken modulo the corner count, negative from the end; collapsed
// edges pass on to the next): rows d, S = N x d, d x S.
Matrixf getEdgeTrafo(const Mesh& mesh, std::size_t face, std::int32_t edge);
// N x d for edge i of the face, normalised; points into a counter-clockwise face.
Vector3f getEdgeInwardNormal(const std::vector<Vector3f>& vertices, const Mesh::Polygon& face, std::size_t i);
// The plane n . p + d = 0 met by the line through p0 and p1 (anywhere along it); false when the
// line runs parallel to the plane (|n . (p1 - p0)| below 1e-8).
bool intersectLinePlane(Vector3f& out, const Vector3f& n, float d, const Vector3f& p0, const Vector3f& p1);

} // namespace util
