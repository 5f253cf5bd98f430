#pragma once

#include "util/Vector2.h"

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

namespace util {

class LargestRectangleDanielsFast;

// A vertex of the rectangle search's polygon: double coordinates, the index of the next vertex of
// its ring, and the vertical chords through the interior to the vertices directly above and below.
struct DanielsVertex {
    double x = 0.0;
    double y = 0.0;
    std::size_t next = 0;
    // Added by the vertical decomposition, not taken from the input.
    bool inserted = false;
    std::size_t up = 0;
    std::size_t down = 0;
    bool hasUp = false;
    bool hasDown = false;

    Vector2d point() const { return {x, y}; }
};

using DanielsVertices = std::vector<DanielsVertex>;

// One piece of the rectangle search: closed rings of vertices (outer rings counter-clockwise,
// holes clockwise), with optional extreme vertices top/bottom and right/left. An edge is named by
// its start vertex's index.
class DanielsPolygon {
public:
    // A cut interval: (upper edge, lower edge).
    using Interval = std::pair<std::size_t, std::size_t>;
    // A vertical chord as (top vertex, bottom vertex).
    using Window = std::pair<std::size_t, std::size_t>;
    using XGroups = std::map<double, std::vector<std::size_t>>;

    // Builds the piece from the rings and validates it: false for an empty outer ring, an outer
    // ring clockwise or with |2 area| < 1e-6, a hole counter-clockwise or with |2 area| < 1e-6, a
    // coordinate that is not finite or too large for four decimals in a 64-bit integer, two edges
    // that touch or cross once every coordinate is truncated toward zero to four decimals, or a
    // hole outside the outer ring or inside another hole.
    bool load(const std::vector<Vector2f>& outer, const std::vector<std::vector<Vector2f>>& holes);

    // 0 collinear (|v| < 1e-6), 1 clockwise, 2 counter-clockwise.
    static int orientation(const Vector2d& p, const Vector2d& q, const Vector2d& r);
    // q within the box of a and b, bounds included.
    static bool inSegmentBox(const Vector2d& a, const Vector2d& q, const Vector2d& b);
    // Whether edges a and b touch or cross; adjacent edges meeting only at their shared vertex do not.
    bool edgesIntersect(std::size_t a, std::size_t b) const;

    // The bounding box; with walkChains, one coordinate may come from walking the chain between
    // the valid extremes of the other.
    void getBounds(Vector2d& min, Vector2d& max, bool walkChains) const;
    // Halfway between the distinct x values at positions n/2 - 1 and n/2.
    double getSplitX() const;
    // The consecutive pairs, by descending y, of the non-vertical edges crossing the line at x.
    void getCutIntervals(double x, std::vector<Interval>& intervals) const;
    // Offers the trapezoid between the interval's edges to the evaluator: the ring (start of U,
    // end of U, start of L, end of L) as (i0, i1, i2, i3) = (0, 2, 1, 3).
    bool evaluateInterval(const Interval& interval, LargestRectangleDanielsFast& evaluator, bool rotated) const;
    // Vertex indices by x.
    void groupVerticesByX(XGroups& groups) const;
    // Per vertex, the non-vertical edges that end at it from the left (leftSide) and that leave it
    // to the right (rightSide).
    void collectSideEdges(std::vector<std::vector<std::size_t>>& leftSide,
                          std::vector<std::vector<std::size_t>>& rightSide) const;
    // A compact copy: ring by ring from each ring's lowest unvisited index, without inserted
    // vertices other than the valid extremes (whose indices carry over), without chords; the
    // inserted flags and both extreme flags are kept.
    void copyWithoutSteinerPoints(DanielsPolygon& target) const;
    // Reverses the direction of every ring.
    void reverseRings();

    // The outer recursion, on a decomposed piece without extremes: skipped when the piece cannot
    // improve the evaluator's best; otherwise the piece is cut at getSplitX, every chord on the
    // sides of the cut's trapezoids opens the inner recursion on the region horizontally visible
    // from it, the sub-pieces recurse, and the trapezoids themselves are evaluated.
    void searchLevel1(LargestRectangleDanielsFast& evaluator) const;
    // The inner recursion, in the frame turned by (x, y) -> (y, -x), on a window region whose left
    // and right vertices lie on its horizontal window line: cut as on the outer level; the region
    // visible from both the window line and a chord of the cut goes to the staircase search.
    void searchLevel2(LargestRectangleDanielsFast& evaluator) const;

    DanielsVertices vertices;
    std::size_t top = 0;
    std::size_t bottom = 0;
    bool hasYExtremes = false;
    std::size_t right = 0;
    std::size_t left = 0;
    bool hasXExtremes = false;
};

using SideLists = std::vector<std::vector<std::size_t>>;

// The vertical decomposition: a sweep over the X groups in ascending x extends every vertex's
// vertical line upwards (and downwards when `downward` is set) through the interior to the nearest
// boundary edge, which is split there by an inserted vertex. With `links`, vertically adjacent
// vertices of a group joined through the interior get chords. count becomes the number of X groups.
void decomposeVertically(DanielsPolygon& piece, std::size_t& count, bool downward, bool links);

// Sets the vertical chords among the vertices of one X group (all at one x), from the top down:
// consecutive vertices are joined where the segment between them lies inside.
void linkVerticalChords(DanielsPolygon& piece, const std::vector<std::size_t>& group, const SideLists& leftSide,
                        const SideLists& rightSide);

// Splits a decomposed piece (with chord links) along the chords of the trapezoids that the cut
// intervals cross: appends the chords on their sides as windows and the pieces left on either side
// of the trapezoids, in which the windows have become edges. With valid x-extremes the window line
// through the parent's left vertex is restored in every piece, whose left and right vertices lie
// on it. A ring whose walk does not close within the vertex count is dropped.
void splitPieceAtCut(const DanielsPolygon& piece, const std::vector<DanielsPolygon::Interval>& intervals,
                     std::vector<DanielsPolygon>& pieces, std::vector<DanielsPolygon::Window>& windows);

// The part of a decomposed piece (with chord links) that is vertically visible from its window,
// the horizontal segment between its left and right vertices: the lower walk from left to right
// and the upper walk back cut off the pockets that chords hide from the window. The region's left
// vertex is index 0. The region is left empty when a walk does not arrive within the vertex count.
void buildWindowRegion(const DanielsPolygon& piece, DanielsPolygon& region);

} // namespace util
