#pragma once

#include "util/Mesh.h"
#include "util/Vector2.h"
#include "util/Vector3.h"

#include <cstdint>
#include <vector>

namespace util {

// Whether two non-adjacent edges of the polygon meet (touching counts), tested in the plane
// that drops the normal's dominant axis. Fewer than four corners never intersect.
bool isSelfIntersecting(std::span<const std::uint32_t> polygon, const Vector3f& normal,
                        const std::vector<Vector3f>& vertices);

// Whether some corner of face `tested` lies inside face `container` by the even-odd rule, in the
// plane that drops the dominant axis of the container's normal. A face without corners gives
// false.
bool polygonHasVertexInside(const std::vector<Vector3f>& vertices, const std::vector<Mesh::Polygon>& faces,
                            std::size_t tested, std::size_t container);

// Dominant axis of a normal: 2 when |z| is largest, else 1 when |y| > |x|, else 0.
int dominantAxis(const Vector3f& normal);
// That axis as a unit vector signed like the normal's component (zero for a zero normal).
Vector3f dominantAxisDirection(const Vector3f& normal);
// The face's corners in corner order, projected across the dominant axis of its normal:
// (z, y) for axis 0, (x, z) for axis 1, (x, y) for axis 2. axis receives the axis used.
std::vector<Vector2f> projectPolygonTo2D(const std::vector<Vector3f>& vertices, const Mesh::Polygon& face, int& axis);
// Even-odd test: the number of ring edges (i, i - 1) for which y lies above one end and at or
// below the other and x is greater than the edge's x at that height is odd. Empty ring: false.
bool isInsideEvenOdd(double x, double y, const std::vector<Vector2f>& ring);
// The point, projected like the face, lies inside it by the even-odd rule.
bool isPointInPolygon(const std::vector<Vector3f>& vertices, const Mesh::Polygon& face, const Vector3f& point);
// Whether some corner of face `tested` does not lie inside face `container` (the same plane and
// rule as polygonHasVertexInside). A face without corners gives false.
bool polygonHasVertexOutside(const std::vector<Vector3f>& vertices, const std::vector<Mesh::Polygon>& faces,
                             std::size_t tested, std::size_t container);
// Some vertex of a and some vertex of b lie closer than 8e-4.
bool haveCoincidentVertices(const std::vector<Vector3f>& vertices, const Mesh::Polygon& a, const Mesh::Polygon& b);
// Some edge of a crosses some edge of b, both flattened across the dominant axis of a's normal.
// Polygons of fewer than three corners never cross.
bool haveCrossingEdges(const std::vector<Vector3f>& vertices, const Mesh::Polygon& a, const Mesh::Polygon& b);
// The per-edge-pair rule of haveCrossingEdges: edge a0-a1 crosses edge b0-b1, both with the axis
// coordinate dropped.
bool edgesCross(const std::vector<Vector3f>& vertices, std::uint32_t a0, std::uint32_t a1, std::uint32_t b0,
                std::uint32_t b1, int axis);
// The corner turns against the face normal (a collinear corner counts when normal.y < 0).
bool isReflexCorner(const std::vector<Vector3f>& vertices, const Mesh::Polygon& face, std::size_t corner);
// Unsigned angle between the two edges at every corner, in degrees (0 ... 180). Not the interior
// angle of Mesh::Polygon::getCornerAngles.
void getCornerAngles(const Mesh::Polygon& face, const std::vector<Vector3f>& vertices, std::vector<float>& angles);

} // namespace util
