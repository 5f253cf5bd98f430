#pragma once

#include "util/CornerIndexList.h"
#include "util/Vector3.h"

#include <cstdint>
#include <span>
#include <vector>

namespace util {

// Unit normal of the polygon through the indexed vertices (all vertices in order without an
// index list), right-handed over the corner order. Summed and normalised in double precision.
// Fewer than three corners or a zero area give (0, 1, 0) and false.
bool computePolygonNormal(const std::vector<Vector3f>& vertices, const std::vector<std::uint32_t>* indices,
                          Vector3f& normal);
bool computePolygonNormal(const std::vector<Vector3f>& vertices, const CornerIndexList* indices, Vector3f& normal);
bool computePolygonNormal(const std::vector<Vector3f>& vertices, std::nullptr_t, Vector3f& normal);
// The same over an index span.
bool computePolygonNormal(const std::vector<Vector3f>& vertices, std::span<const std::uint32_t> indices,
                          Vector3f& normal);

// Plane (n.x, n.y, n.z, d) of all vertices in order: n their polygon normal, d = -(n . first).
void computePolygonPlane(const std::vector<Vector3f>& vertices, float plane[4]);

// Area of the polygon measured in the plane across the normal's largest component; the normal
// is expected to be of unit length. 0 for fewer than three corners.
double computePolygonArea(const std::vector<Vector3f>& vertices, std::span<const std::uint32_t> indices,
                          const Vector3f& normal);

// ((p1 - p0) x (p2 - p0)) . n: positive when the triangle turns counter-clockwise seen from n.
inline float tripleProduct(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& n) {
    const float ax = p1.x - p0.x, ay = p1.y - p0.y, az = p1.z - p0.z;
    const float bx = p2.x - p0.x, by = p2.y - p0.y, bz = p2.z - p0.z;
    return (ay * bz - az * by) * n.x + (az * bx - ax * bz) * n.y + (ax * by - ay * bx) * n.z;
}

// Closest points of line 1 (through p0 towards p1, unit direction; (0, 1, 0) when p0 and p1
// coincide) and line 2 (through q0 along d, not normalised). False when the lines are parallel
// (squared length of the directions' cross product below 1e-8). Mode 1: the point of line 1
// closest to line 2 and its distance s from p0 along line 1. Mode 2: the point of line 2 closest
// to line 1 and its parameter in units of d. Any other mode: the exact meeting point (false when
// the closest points lie more than 1e-3 apart) with s.
bool intersectLines(const Vector3f& p0, const Vector3f& p1, const Vector3f& q0, const Vector3f& d, int mode,
                    Vector3f& point, float& parameter);

} // namespace util
