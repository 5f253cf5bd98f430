#pragma once

// Clipping one face of a mesh by a plane.
#include "util/Mesh.h"

#include <cstddef>
#include <vector>

namespace util::mesh {

// Clips the face to the side of the polygon's plane its normal points to (the other side
// with flip); the polygon's first vertex is read from the other mesh.
void splitByFacePlane(Mesh& mesh, std::size_t face, const Mesh& other, const Mesh::Polygon& polygon, bool flip);
// Keeps the part of the face where the field (per vertex) is not negative: one polygon of the
// kept corners in order with the crossings of the plane n . p + d = 0 inserted (new vertices,
// interpolated normals and UVs). A face wholly on the other side, or left with less than
// 1e-6 area, is emptied; one left with fewer than three corners stays as it was in a mesh of
// several faces. True when the clipped face has a corner or an edge on the plane.
bool clipFaceByPlane(Mesh& mesh, std::size_t face, const Vector3f& normal, float d, const std::vector<float>& field,
                     Mesh::Polygon& scratch);

} // namespace util::mesh
