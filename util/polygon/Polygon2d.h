#pragma once

#include "util/Vector2.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace util {

// The linear congruential generator of the polygon operations: state := (4096 state + 150889)
// mod 714025. A draw is the next state k; uniform() is k / 714024 in single precision.
class PolygonRandom {
public:
    static constexpr std::uint32_t MODULUS = 714025;

    explicit PolygonRandom(std::uint32_t seed) : state(seed % MODULUS) {}

    std::uint32_t next() {
        state = (state * 4096u + 150889u) % MODULUS;
        return state;
    }
    float uniform() { return float(next()) / float(MODULUS - 1); }

private:
    std::uint32_t state;
};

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
    // Area centroid (shoelace, accumulated in double); (0, 0) for fewer than 3 vertices.
    Vector2f getCentroid() const;

    // True when containsPoint(p) holds. Otherwise p moved the fraction f towards the vertex mean
    // is tried; when that is contained, p becomes it and the answer is true.
    bool containsOrNudge(Vector2f& p, float f) const;
    // Turns every point by the angle in degrees about the origin (counter-clockwise for positive
    // angles), in double; an angle of 0 changes nothing.
    void rotate(float angleDegrees);
    // Moves every vertex towards the vertex mean by up to x times the ring's width across and x
    // times its height up or down, two draws per vertex.
    void jitter(PolygonRandom& random, float x);
    // No two vertices within 0.001 of each other in x or in y.
    bool hasDistinctCoordinates() const;
    // No two edges within 0.1 degree of parallel (a zero-length edge points along (0, 1)).
    bool hasNoParallelEdges() const;
    // Every corner within 0.1 degree of a right angle.
    bool isRectilinear() const;
    // Brings the ring into general position (distinct coordinates, no parallel edges) by small
    // rotations, which are added to angleDegrees, and small inward displacements. Deterministic:
    // its own generator is seeded with 1234 at every call. False leaves the ring unchanged.
    bool makeGeneralPosition(float& angleDegrees);

    std::vector<Vector2f> points;
};

} // namespace util
