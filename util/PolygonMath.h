#pragma once

#include "util/Vector3.h"

#include <cstdint>
#include <vector>

namespace util {

// Unit normal of the polygon through the indexed vertices (all vertices in order without an
// index list), right-handed over the corner order. Summed and normalised in double precision.
// Fewer than three corners or a zero area give (0, 1, 0) and false.
bool computePolygonNormal(const std::vector<Vector3f>& vertices, const std::vector<std::uint32_t>* indices,
                          Vector3f& normal);

// Plane (n.x, n.y, n.z, d) of all vertices in order: n their polygon normal, d = -(n . first).
void computePolygonPlane(const std::vector<Vector3f>& vertices, float plane[4]);

// Area of the polygon measured in the plane across the normal's largest component; the normal
// is expected to be of unit length. 0 for fewer than three corners.
double computePolygonArea(const std::vector<Vector3f>& vertices, const std::vector<std::uint32_t>& indices,
                          const Vector3f& normal);

} // namespace util
