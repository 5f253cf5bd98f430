#pragma once

#include "util/Vector2.h"
#include "util/polygon/LineSegment2d.h"
#include "util/polygon/Polygon2d.h"

#include <array>
#include <vector>

// The largest axis-parallel rectangle in a convex counter-clockwise ring, single precision: the
// ring is split at its extreme vertices into four monotone chains, and rectangles touching two
// opposite chains at two corners or three consecutive chains at three corners are tried. A free
// corner must lie inside the ring, nudged 1% towards the vertex mean when it is a hair outside.
namespace util {

// One monotone stretch of a ring: the edge entering its first vertex, its own edges in ring order
// and the edge leaving its last vertex. Its vertices are the starts of its segments and then its
// last vertex; without segments the first vertex is the last one.
struct PolygonChain {
    LineSegment2d segIn;
    LineSegment2d segOut;
    std::vector<LineSegment2d> segments;
    float total = 0.0f;

    void append(const Vector2f& p, const Vector2f& q);
    Vector2f firstVertex() const { return segments.empty() ? segOut.start() : segments.front().start(); }
    Vector2f lastVertex() const { return segOut.start(); }
    std::vector<Vector2f> vertices() const;
    // The point at arc-length fraction f; past the end, the last vertex.
    Vector2f pointAt(float f) const;
    // The arc-length fraction where the chain reaches x: -1 before its first vertex, 2 past its
    // last, 1 when no segment reaches it; 0 for a chain without segments.
    float fractionAtX(float x) const;
    float fractionAtY(float y) const;
};

// Chains 1 to 4: leftmost to bottommost vertex, bottommost to rightmost, rightmost to topmost,
// topmost to leftmost (each the first such vertex in ring order). The ring has at least 1 vertex.
std::array<PolygonChain, 4> splitIntoMonotoneChains(const Polygon2d& ring);

// The rectangle (max(LL.x, UL.x), max(LL.y, LR.y)) - (min(LR.x, UR.x), min(UR.y, UL.y)) replaces
// `result` when its doubled area is strictly greater than `best`, which then takes that area.
void keepLargerRectangle(double& best, Polygon2d& result, const Vector2f& ll, const Vector2f& lr, const Vector2f& ur,
                         const Vector2f& ul);

enum class OppositeCorners {
    LowerLeftUpperRight, // chains 1 and 3
    LowerRightUpperLeft, // chains 2 and 4
};

// Rectangles with two opposite corners on chains a and b (a vertex against a vertex or an edge).
// best is reset to the result's doubled area first.
void searchOppositeChains(const Polygon2d& ring, Polygon2d& result, double& best, OppositeCorners mode,
                          const PolygonChain& a, const PolygonChain& b);

// Rectangles with three consecutive corners on chains a, b and c, counter-clockwise from the lower
// left (type 0), lower right (1), upper right (2) or upper left (3) corner. best is reset to the
// result's doubled area first.
void searchThreeChains(const Polygon2d& ring, Polygon2d& result, double& best, int type, const PolygonChain& a,
                       const PolygonChain& b, const PolygonChain& c);

} // namespace util

namespace util::Polygon2DUtils {

// The rectangle as four corners counter-clockwise from the lower left; four points (0, 0) when
// nothing was found (not counter-clockwise, not convex as expected, or no candidate). An
// axis-parallel rectangle is its own answer. In fallback mode the ring is first brought into
// general position (and so changed), and the answer is turned back by the rotation applied.
Polygon2d largestRectangleInConvexPolygon(Polygon2d& ring, bool fallback);

} // namespace util::Polygon2DUtils
