#pragma once

#include "util/Vector2.h"

#include <cstddef>
#include <vector>

namespace util {

// One closed ring of float points in a plane. Vertex i has the predecessor (i - 1 + n) mod n and
// the successor (i + 1) mod n; edge i runs from vertex i to vertex (i + 1) mod n. Outer rings are
// counter-clockwise and holes clockwise, so the region lies to the left of every edge; nothing here
// reorients a ring. Arithmetic is single precision unless a function says double.
class Polygon2d {
public:
    // Result of a ray cast: the hit point and the index of the edge hit, -1 when none was hit.
    struct RayHit {
        Vector2f point;
        int edge = -1;
    };

    Polygon2d() = default;
    explicit Polygon2d(std::vector<Vector2f> ringPoints) : points(std::move(ringPoints)) {}

    // Twice the signed area, accumulated in double; positive for a counter-clockwise ring, 0 for
    // fewer than 3 vertices.
    double getDoubleSignedArea() const;
    // A corner turning right (negative cross product); never true on a ring of fewer than 4
    // vertices, and a straight corner is not reflex.
    bool isReflex(std::size_t i) const;
    // Even-odd rule; an empty ring contains nothing.
    bool containsPoint(const Vector2f& q) const;
    // First edge met by the ray from vertex b through vertex a, beyond a. Edges at a or b are
    // skipped; with facingOnly, only edges that have vertex b at least 8e-4 to their left count.
    RayHit castRayThroughVertex(std::size_t a, std::size_t b, bool facingOnly) const;
    // First edge that faces the origin (origin at least 8e-4 to its left) and is met by the ray
    // from the origin along the unit direction.
    RayHit castRay(const Vector2f& origin, const Vector2f& direction) const;
    // Removes corners within angleTolerance (radians) of straight and vertices at an edge of
    // length 0. Rings of 3 or fewer vertices and negative tolerances change nothing.
    void removeCollinearVertices(double angleTolerance);
    // Removes vertices whose squared distance from the line through their neighbours is at most
    // squaredTolerance. Rings of 3 or fewer vertices and negative tolerances change nothing.
    void removeNearLineVertices(double squaredTolerance);
    // Rotates the vertex order (keeping the cyclic order) so that the edge j with the smallest
    // |p_j - a| + |p_(j+1) - b| becomes edge 0; the first such edge wins a tie.
    void rotateToSegment(const Vector2f& a, const Vector2f& b);
    // Length of the longest edge in double; 0 for an empty ring.
    double getLongestEdgeLength() const;

    std::vector<Vector2f> points;
};

} // namespace util
