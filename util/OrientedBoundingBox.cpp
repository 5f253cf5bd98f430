/*
 * Fits a box to a point cloud by scoring axis triples taken from the edges and normals of a few
 * triangles. One pass over the input finds the extremal points; these, or the whole input when it
 * is small, are the candidates for a base triangle and for an apex on either side of it. Search
 * scores the triples on the candidates alone, so the winner is projected again over the full input
 * before it becomes a box. The axis-aligned box is the score to beat, the result when all points
 * nearly coincide and the last rival of the fitted box.
 */
#include "util/OrientedBoundingBox.h"

#include "util/Vector3.h"

#include <cmath>
#include <limits>

namespace util {

namespace {

using V = Vector3d;

// Squared lengths below the single-precision 1e-6 count as zero.
constexpr double EPS = static_cast<double>(1e-6f);
constexpr int DIRECTIONS = 7;
// The first three must stay the coordinate axes, because their extents are reused as the
// axis-aligned box. The diagonals need no unit length: projections are compared only within one
// direction.
constexpr V DIRS[DIRECTIONS] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {1, 1, -1}, {1, -1, 1}, {1, -1, -1}};

V point(const double* p, std::int32_t i) {
    return V{p[3 * i], p[3 * i + 1], p[3 * i + 2]};
}

V unit(V v) {
    double length = 0.0;
    V::normalizeGetLength(v, length);
    return v;
}

double quality(double d0, double d1, double d2) {
    return d0 * d1 + d1 * d2 + d2 * d0;
}

struct Axes {
    V a[3];
};

// The extents of points along three axes: min and max per axis.
struct Extents {
    double lo[3];
    double hi[3];
};

// Calls pts with 0 to n - 1, so it serves the candidates and the full input alike. n must be at
// least 1, otherwise the infinities remain in the result.
template <class Points> Extents project(const Axes& axes, const Points& pts, std::int32_t n) {
    Extents e;
    for (int k = 0; k < 3; ++k) {
        e.lo[k] = std::numeric_limits<double>::infinity();
        e.hi[k] = -std::numeric_limits<double>::infinity();
    }
    for (std::int32_t i = 0; i < n; ++i) {
        const V p = pts(i);
        for (int k = 0; k < 3; ++k) {
            const double d = dot(p, axes.a[k]);
            if (d < e.lo[k])
                e.lo[k] = d;
            if (d > e.hi[k])
                e.hi[k] = d;
        }
    }
    return e;
}

double quality(const Extents& e) {
    return quality(e.hi[0] - e.lo[0], e.hi[1] - e.lo[1], e.hi[2] - e.lo[2]);
}

// Needs orthonormal axes: only then does the sum of axis times midpoint give the centre in the
// coordinates of the points. An extent from 2 to 6 adds 4 times its axis to the centre and gives a
// half extent of 2.
OrientedBoundingBox makeBox(const Axes& axes, const Extents& e) {
    OrientedBoundingBox box;
    V c{0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        c = c + axes.a[k] * ((e.lo[k] + e.hi[k]) * 0.5);
        box.axes[k] = {axes.a[k].x, axes.a[k].y, axes.a[k].z};
        box.halfExtents[k] = (e.hi[k] - e.lo[k]) * 0.5;
    }
    box.center = {c.x, c.y, c.z};
    return box;
}

// The best axis triple found so far and its quality over the candidate points.
template <class Points> struct Search {
    const Points& pts;
    std::int32_t n;
    Axes best;
    double bestQuality;

    // Tries (e, normal, e x normal) for each edge direction of the triangle.
    void tryTriangle(const V& e0, const V& e1, const V& e2, const V& normal) {
        for (const V& e : {e0, e1, e2}) {
            // An edge is perpendicular to its triangle's normal, so with both of unit length the
            // three vectors are orthonormal.
            const Axes axes{{e, normal, cross(e, normal)}};
            const double q = quality(project(axes, pts, n));
            if (q < bestQuality) {
                bestQuality = q;
                best = axes;
            }
        }
    }
};

} // namespace

double boxQuality(const OrientedBoundingBox& box) {
    // The factor 4 turns half extents into full ones, as each product holds two of them: 1, 2, 3
    // give 4 * (2 + 6 + 3) = 44, the same as 2, 4, 6 give directly.
    return 4.0 * quality(box.halfExtents[0], box.halfExtents[1], box.halfExtents[2]);
}

OrientedBoundingBox computeOrientedBoundingBox(const double* points, std::int32_t count) {
    if (count < 1)
        return OrientedBoundingBox{};

    // Extremal points of the seven directions: the first point reaching each minimum and maximum.
    double lo[DIRECTIONS];
    double hi[DIRECTIONS];
    std::int32_t loAt[DIRECTIONS];
    std::int32_t hiAt[DIRECTIONS];
    for (int d = 0; d < DIRECTIONS; ++d) {
        lo[d] = hi[d] = dot(point(points, 0), DIRS[d]);
        loAt[d] = hiAt[d] = 0;
    }
    for (std::int32_t i = 1; i < count; ++i) {
        const V p = point(points, i);
        for (int d = 0; d < DIRECTIONS; ++d) {
            const double v = dot(p, DIRS[d]);
            if (v < lo[d]) {
                lo[d] = v;
                loAt[d] = i;
            }
            if (v > hi[d]) {
                hi[d] = v;
                hiAt[d] = i;
            }
        }
    }

    const Axes coordinate{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    const Extents aabbExtents{{lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}};
    const OrientedBoundingBox aabb = makeBox(coordinate, aabbExtents);
    const double aabbQuality = quality(aabbExtents);

    V extremal[2 * DIRECTIONS];
    for (int d = 0; d < DIRECTIONS; ++d) {
        extremal[2 * d] = point(points, loAt[d]);
        extremal[2 * d + 1] = point(points, hiAt[d]);
    }
    // Up to 14 points are used directly; from 15 on the 14 extremal slots stand in for the input,
    // and one point may fill several of them.
    const bool allPoints = count < 2 * DIRECTIONS + 1;
    const std::int32_t candidateCount = allPoints ? count : 2 * DIRECTIONS;
    const auto candidate = [&](std::int32_t i) { return allPoints ? point(points, i) : extremal[i]; };
    const auto every = [&](std::int32_t i) { return point(points, i); };

    // Base triangle: the farthest extremal pair, then the candidate farthest from their line.
    int bestPair = 0;
    double bestDistance = -1.0;
    for (int d = 0; d < DIRECTIONS; ++d) {
        const V diff = extremal[2 * d] - extremal[2 * d + 1];
        const double distance = dot(diff, diff);
        if (distance > bestDistance) {
            bestDistance = distance;
            bestPair = d;
        }
    }
    // Even the farthest pair is less than 0.001 apart, too close to give an edge direction.
    if (bestDistance < EPS)
        return aabb;
    const V p0 = extremal[2 * bestPair];
    const V p1 = extremal[2 * bestPair + 1];
    const V e0 = unit(p0 - p1);

    V p2{};
    double lineDistance = -1.0;
    for (std::int32_t i = 0; i < candidateCount; ++i) {
        const V q = candidate(i) - p0;
        const double along = dot(q, e0);
        // Pythagoras on the squared lengths: for q = (3, 4, 0) and e0 = (1, 0, 0) this is 25 - 9 =
        // 16, a distance of 4 from the line.
        const double distance = dot(q, q) - along * along;
        if (distance > lineDistance) {
            lineDistance = distance;
            p2 = candidate(i);
        }
    }
    if (lineDistance < EPS) {
        // Collinear: any two axes orthogonal to the line.
        V v = e0;
        // Clearing the largest component turns the vector away from e0, so that their cross
        // product has a direction: (0.6, 0.8, 0) becomes (0.6, 0, 0).
        if (std::fabs(v.x) > std::fabs(v.y) && std::fabs(v.x) > std::fabs(v.z))
            v.x = 0;
        else if (std::fabs(v.y) > std::fabs(v.z))
            v.y = 0;
        else
            v.z = 0;
        // Nothing is left when e0 runs along a coordinate axis; (1, 1, 1) is parallel to none of
        // them.
        if (dot(v, v) < EPS)
            v = V{1, 1, 1};
        const V a = unit(cross(e0, v));
        const Axes axes{{e0, a, unit(cross(e0, a))}};
        return makeBox(axes, project(axes, every, count));
    }

    const V e1 = unit(p1 - p2);
    const V e2 = unit(p2 - p0);
    const V normal = unit(cross(e1, e0));
    Search<decltype(candidate)> search{candidate, candidateCount, coordinate, aabbQuality};
    search.tryTriangle(e0, e1, e2, normal);

    // Ditetrahedron: the candidates farthest above and below the base triangle's plane.
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -std::numeric_limits<double>::infinity();
    V below{};
    V above{};
    for (std::int32_t i = 0; i < candidateCount; ++i) {
        const V q = candidate(i);
        const double d = dot(q, normal);
        if (d < lowest) {
            lowest = d;
            below = q;
        }
        if (d > highest) {
            highest = d;
            above = q;
        }
    }
    const double base = dot(p0, normal);
    // Tries the three side faces that join the apex to the edges of the base triangle, nine
    // triples per apex. The base edges come up again, but now paired with the normals of other
    // faces.
    const auto tryApex = [&](const V& apex) {
        const V corners[3] = {p0, p1, p2};
        for (int k = 0; k < 3; ++k) {
            const V& a = corners[k];
            const V& b = corners[(k + 1) % 3];
            const V f0 = unit(a - b);
            const V f1 = unit(b - apex);
            const V f2 = unit(apex - a);
            search.tryTriangle(f0, f1, f2, unit(cross(f1, f0)));
        }
    };
    // An apex in the base plane would only give faces with the normal already tried. The height is
    // a plain distance here, not a squared one.
    if (highest - base > EPS)
        tryApex(above);
    if (base - lowest > EPS)
        tryApex(below);

    // The candidates may span less than all points along these axes, so the extents are taken anew
    // from the whole input; without this, points could stick out of the box.
    const OrientedBoundingBox box = makeBox(search.best, project(search.best, every, count));
    if (boxQuality(box) < boxQuality(aabb))
        return box;
    return aabb;
}

} // namespace util
