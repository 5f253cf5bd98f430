#pragma once

#include "util/polygon/DanielsPolygon.h"
#include "util/polygon/Polygon2DUtils.h"
#include "util/polygon/RectangleCandidate.h"

#include <cstddef>
#include <vector>

namespace util {

// The rectangle search's candidate computations: each fits rectangles to two, three or four
// contacts with the boundary, compares each with `best` and writes a better one to the output
// record (which may be `best` itself, raising the bar for the next candidate).
class LargestRectangleDanielsFast {
public:
    explicit LargestRectangleDanielsFast(const RectangleCandidate& initialBest) : best(initialBest) {}

    // Rectangles touching edges e and f: the cross rectangle of two nearly parallel obliques, the
    // box of two axis-parallel edges, or the largest corners on the oblique one(s) against the
    // other edge's end points. True when a candidate was written.
    bool fitTwoContacts(const DanielsVertices& v, std::size_t e, std::size_t f, RectangleCandidate& out) const;
    // The rectangle with a corner moving along one edge and its width and height measured to the
    // two others, at the corner position of largest area; mirrored selects the other sense.
    bool fitThreeContacts(const DanielsVertices& v, std::size_t i, std::size_t j, std::size_t k, bool mirrored,
                          RectangleCandidate& out) const;
    // The rectangle with its four corners on the lines of four oblique edges (lower left on d,
    // upper left on a, upper right on b, lower right on c). A singular system rejects this
    // candidate only.
    bool fitFourContacts(const DanielsVertices& v, std::size_t a, std::size_t b, std::size_t c, std::size_t d,
                         RectangleCandidate& out) const;
    // Two boundary edges facing each other across a split line: E1 from v[i0] to v[i2] (the upper
    // edge) and E2 from v[i1] to v[i3] (the lower one). Skipped when even the box between them
    // cannot beat `best`; otherwise the fitting contact computation improves `best`, turned back
    // from the frame (x, y) -> (y, -x) when rotateBack is set.
    bool evaluateEdgePair(const DanielsVertices& v, std::size_t i0, std::size_t i1, std::size_t i2, std::size_t i3,
                          bool rotateBack);

    // The largest rectangle crossing both windows of a region seen from a vertical window (its top
    // and bottom vertices) and a horizontal one (its left and right vertices). Such a rectangle
    // contains the windows' crossing point c and is the union of four rectangles with corner c,
    // so it is inside exactly when its four corners lie under the region's four staircases
    // (right-top, top-left, left-bottom, bottom-right). A better rectangle that no region edge
    // enters becomes `best`. False when nothing improved or the chains do not close.
    bool searchStaircases(const DanielsPolygon& region);

    // Whether the piece's bounding box (DanielsPolygon::getBounds) beats `best`: false means no
    // rectangle inside the piece can.
    bool canImprove(const DanielsPolygon& piece, bool walkChains) const;

    RectangleCandidate best;

private:
    bool offer(const RectangleCandidate& candidate, RectangleCandidate& out) const;
};

namespace Polygon2DUtils {

// The largest axis-parallel rectangle inside the polygon with holes, searched in the frame of the
// outer ring's centroid on coordinates truncated to four decimals. True only when it beats `best`,
// which then holds it in the polygon's coordinates; otherwise (also for a polygon that fails
// validation) false with `best` untouched.
bool findLargestRectangle(const Polygon2dWithHoles& polygon, RectangleCandidate& best);

} // namespace Polygon2DUtils

} // namespace util
