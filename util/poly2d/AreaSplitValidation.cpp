/*
 * Decides with cross product signs and even-odd counts whether rings cross, touch or contain one
 * another, and builds the input check from those answers. validateAreaSplitInput turns rings into
 * RingViews that borrow the record's position column; a ring that cannot be read becomes an empty
 * view and fails the area test. Each record is checked alone first, then the outer rings are
 * compared in pairs, which is enough because the holes are by then known to lie inside them. The
 * ring tests share one scheme: segmentsMeet finds edges that meet, and isCrossingAtContact judges
 * the meetings at a shared vertex.
 */
#include "util/poly2d/AreaSplitValidation.h"

#include <algorithm>

namespace util::poly2d {

namespace {

using P = Vector2<double>;

bool same(const P& a, const P& b) {
    return a.x == b.x && a.y == b.y;
}

// The sign of the cross product (q - p) x (r - p): r left of the line p -> q is +1.
int orient(const P& p, const P& q, const P& r) {
    const double c = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    return c > 0 ? 1 : (c < 0 ? -1 : 0);
}

// The meeting rule of two segments: they meet unless one lies strictly on one side of the other's
// line, or both are collinear with disjoint boxes.
bool segmentsMeet(const P& a0, const P& a1, const P& b0, const P& b1) {
    // Two ends on the same side give a product of +1. An end on the line gives 0, so a mere touch
    // also counts as meeting.
    const int ob0 = orient(a0, a1, b0);
    const int ob1 = orient(a0, a1, b1);
    if (ob0 * ob1 > 0)
        return false;
    const int oa0 = orient(b0, b1, a0);
    const int oa1 = orient(b0, b1, a1);
    if (oa0 * oa1 > 0)
        return false;
    // Four zero signs say nothing about the position along the line, so the boxes decide: x ranges
    // 0 to 1 and 2 to 3 are apart, 0 to 1 and 1 to 2 meet.
    if (ob0 == 0 && ob1 == 0 && oa0 == 0 && oa1 == 0) {
        if (std::max(a0.x, a1.x) < std::min(b0.x, b1.x) || std::max(b0.x, b1.x) < std::min(a0.x, a1.x) ||
            std::max(a0.y, a1.y) < std::min(b0.y, b1.y) || std::max(b0.y, b1.y) < std::min(a0.y, a1.y))
            return false;
    }
    return true;
}

std::uint32_t next(std::uint32_t k, std::uint32_t n) {
    return k + 1 == n ? 0 : k + 1;
}

// Prefers the pointer held by the record and otherwise looks the column up; null when there is
// none or it has another type.
const MultiPolygon::Positions* positionsOf(const MultiPolygon& record) {
    if (record.positions != nullptr)
        return record.positions;
    const ColumnEntry* entry = record.vertices.find(positionColumnId);
    return entry != nullptr ? dynamic_cast<const MultiPolygon::Positions*>(entry->column) : nullptr;
}

// The ring's view; count 0 when the record has no position column or the ring leaves it.
RingView viewOf(const MultiPolygon& record, std::uint32_t ring) {
    RingView view{&record, record.rings[ring].first, record.rings[ring].count, positionsOf(record)};
    // The sum is taken in 64 bits, because first + count could wrap in 32 bits and pass the test.
    if (view.positions == nullptr || std::uint64_t(view.first) + view.count > view.positions->size())
        view.count = 0;
    return view;
}

// Whether the point equals a vertex of the ring.
bool isVertexOf(const P& p, const RingView& ring) {
    for (std::uint32_t k = 0; k < ring.count; ++k) {
        if (same(p, ring.at(k)))
            return true;
    }
    return false;
}

bool fail(std::wstring* message, const wchar_t* text) {
    if (message != nullptr)
        *message = text;
    return false;
}

} // namespace

bool pointInRing(const P& point, const RingView& ring, bool& onVertex) {
    onVertex = false;
    const std::uint32_t n = ring.count;
    if (n == 0)
        return false;
    if (isVertexOf(point, ring)) {
        onVertex = true;
        return false;
    }
    bool inside = false;
    for (std::uint32_t k = 0, prev = n - 1; k < n; prev = k++) {
        const P& p1 = ring.at(prev);
        const P& p2 = ring.at(k);
        // Counts the edges that cross the ray to the right of the point. The strict > puts an end
        // at the ray's height on the lower side, so a ring passing through a vertex there is
        // counted once, and a horizontal edge is skipped before the division. For the square from
        // 0,0 to 2,2 and the point 1,1 only the edge at x = 2 counts, so the point is inside.
        if ((p1.y > point.y) != (p2.y > point.y) && p1.x + (point.y - p1.y) / (p2.y - p1.y) * (p2.x - p1.x) > point.x)
            inside = !inside;
    }
    return inside;
}

bool isCrossingAtContact(const P& a0, const P& v, const P& a1, const P& b0, const P& b1) {
    const int sideOfA1 = orient(v, a0, a1); // side of line v-a0 where a1 lies
    if (sideOfA1 == 0) {
        // A runs straight through v: B touches only when both its legs stay on one side.
        const int s0 = orient(v, a0, b0);
        const int s1 = orient(v, a0, b1);
        return !(s0 != 0 && s0 == s1);
    }
    const int sideOfA0 = orient(v, a1, a0); // side of line v-a1 where a0 lies
    // The legs of A bound a wedge of less than 180 degrees. For v = 0,0, a0 = 1,0 and a1 = 0,1 the
    // sides are +1 and -1; b = 1,1 gives the same pair and is inside.
    const auto inside = [&](const P& b) { return orient(v, a0, b) == sideOfA1 && orient(v, a1, b) == sideOfA0; };
    const auto outside = [&](const P& b) {
        const int on0 = orient(v, a0, b);
        const int on1 = orient(v, a1, b);
        if (on0 != 0 && on1 != 0)
            return true; // not inside (tested first) and off both lines
        // On the line through a0, b is outside when it lies beyond v. On a0's own side it runs
        // along A's leg and is neither inside nor outside.
        if (on0 == 0)
            return on1 == -sideOfA0;
        return on0 == -sideOfA1;
    };
    const bool in0 = inside(b0);
    const bool in1 = inside(b1);
    if (in0 && in1)
        return false;
    if (in0 != in1)
        return true;
    // Two legs outside are a touch. A leg along one of A's legs fails this test, so rings sharing
    // an edge are reported as crossing.
    return !(outside(b0) && outside(b1));
}

int RingView::getBoundaryContact(const RingView& other, bool analyse) const {
    const std::uint32_t n = count;
    const std::uint32_t m = other.count;
    bool touch = false;
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t k1 = next(k, n);
        const P& a0 = at(k);
        const P& a1 = at(k1);
        for (std::uint32_t i = 0; i < m; ++i) {
            const std::uint32_t i1 = next(i, m);
            const P& b0 = other.at(i);
            const P& b1 = other.at(i1);
            if (!segmentsMeet(a0, a1, b0, b1))
                continue;
            // Without analyse a shared vertex weighs as much as a crossing, so the first meeting
            // settles the answer.
            if (!analyse)
                return 2;
            const bool shared = same(a0, b0) || same(a0, b1) || same(a1, b0) || same(a1, b1);
            if (!shared)
                return 2; // a crossing, or a vertex of one ring on an edge of the other
            // A shared vertex is judged once, at the pair of edges that both end there.
            if (!same(a1, b1))
                continue;
            if (isCrossingAtContact(a0, a1, at(next(k1, n)), b0, other.at(next(i1, m))))
                return 2;
            // A touch does not end the search, since a later pair of edges can still cross and
            // make the result 2.
            touch = true;
        }
    }
    return touch ? 1 : 0;
}

bool RingView::isSelfIntersecting() const {
    const std::uint32_t n = count;
    // In a triangle each edge is a neighbour of the other two, so there is no pair to test.
    if (n <= 3)
        return false;
    for (std::uint32_t k = 0; k + 2 < n; ++k) {
        const std::uint32_t k1 = k + 1;
        const P& a0 = at(k);
        const P& a1 = at(k1);
        const std::uint32_t last = k == 0 ? n - 1 : n; // edge 0 and the closing edge are neighbours
        // Starting above k meets each pair once: for n = 4 the pairs are 0 with 2 and 1 with 3.
        for (std::uint32_t j = k + 2; j < last; ++j) {
            const std::uint32_t j1 = next(j, n);
            const P& b0 = at(j);
            const P& b1 = at(j1);
            if (!segmentsMeet(a0, a1, b0, b1))
                continue;
            const bool shared = same(a0, b0) || same(a0, b1) || same(a1, b0) || same(a1, b1);
            if (!shared)
                return true;
            // The ring passes the point twice: judged once, where both edges end there.
            if (same(a1, b1) && isCrossingAtContact(a0, a1, at(next(k1, n)), b0, at(next(j1, n))))
                return true;
        }
    }
    return false;
}

bool RingView::isInside(const RingView& outer, bool* touches) const {
    if (touches != nullptr)
        *touches = false;
    const std::uint32_t n = count;
    const std::uint32_t m = outer.count;
    if (n == 0 || m == 0)
        return false;
    bool allShared = true;
    // A shared vertex does not tell on which side the ring lies, so the first vertex that is not
    // shared decides. Later ones need no point test: to leave outer the ring would have to meet
    // its boundary, which the contact test below looks for.
    for (std::uint32_t k = 0; k < n; ++k) {
        const P& p = at(k);
        std::uint32_t j = 0;
        while (j < m && !same(p, outer.at(j)))
            ++j;
        if (j == m) {
            bool onVertex = false;
            if (!pointInRing(p, outer, onVertex))
                return false;
            allShared = false;
            break;
        }
        // Running along an edge of the outer ring against its direction leaves it.
        if (same(at(k == 0 ? n - 1 : k - 1), outer.at(next(j, m))))
            return false;
    }
    // With every vertex shared no point has been tested yet. An outer vertex strictly inside this
    // ring shows that the ring spans a notch of outer.
    if (allShared) {
        for (std::uint32_t j = 0; j < m; ++j) {
            const P& q = outer.at(j);
            bool onVertex = false;
            if (!isVertexOf(q, *this) && pointInRing(q, *this, onVertex))
                return false;
        }
    }
    const int contact = outer.getBoundaryContact(*this, true);
    if (contact == 2)
        return false;
    if (touches != nullptr)
        *touches = contact == 1;
    return true;
}

bool ringsOverlap(const RingView& a, const RingView& b) {
    if (a.count == 0 || b.count == 0)
        return false;
    bool onVertex = false;
    // The point tests find a ring lying wholly within the other, where no edges meet. One vertex
    // is enough for that, as rings that overlap only in part have edges that meet.
    if (pointInRing(a.at(0), b, onVertex) || onVertex)
        return true;
    if (pointInRing(b.at(0), a, onVertex) || onVertex)
        return true;
    return a.getBoundaryContact(b, false) == 2;
}

bool validateAreaSplitInput(const MultiPolygonList& records, std::wstring* message) {
    for (const MultiPolygon* record : records) {
        const auto ringCount = static_cast<std::uint32_t>(record->rings.size());
        for (std::uint32_t r = 0; r < ringCount; ++r) {
            const RingView ring = viewOf(*record, r);
            const double area = ring.count != 0 ? record->getRingArea(r) : 0.0;
            // The negated comparisons also refuse zero and NaN, so an empty view stops here and
            // the later tests work on readable rings.
            if (r == 0 ? !(area > 0) : !(area < 0))
                return fail(message, L"operation: input has wrong orientation.");
            if (ring.count >= 2) {
                // Starting prev at the last vertex includes the closing edge, so a ring that
                // repeats its first point at the end is refused.
                for (std::uint32_t k = 0, prev = ring.count - 1; k < ring.count; prev = k++) {
                    if (same(ring.at(k), ring.at(prev)))
                        return fail(message, L"operation: input has zero-length edges.");
                }
            }
            if (ring.isSelfIntersecting())
                return fail(message, L"operation: input is self-intersecting.");
        }
        if (ringCount < 2)
            continue;
        for (std::uint32_t i = 1; i < ringCount; ++i) {
            for (std::uint32_t j = i + 1; j < ringCount; ++j) {
                // Two holes that share just one vertex are refused here, while the test below lets
                // a hole touch the outer ring at a vertex.
                if (ringsOverlap(viewOf(*record, i), viewOf(*record, j)))
                    return fail(message, L"operation: input has overlapping holes.");
            }
        }
        const RingView outer = viewOf(*record, 0);
        for (std::uint32_t i = 1; i < ringCount; ++i) {
            if (!viewOf(*record, i).isInside(outer))
                return fail(message, L"operation: input has a hole that is not fully inside.");
        }
    }
    // Records apart, unless one lies in a hole of the other.
    const auto inHoleOf = [](const RingView& ring, const MultiPolygon& other) {
        for (std::uint32_t h = 1; h < other.rings.size(); ++h) {
            if (ring.isInside(viewOf(other, h)))
                return true;
        }
        return false;
    };
    for (std::size_t p = 0; p < records.size(); ++p) {
        const MultiPolygon& first = *records[p];
        if (first.rings.empty())
            continue;
        const RingView a = viewOf(first, 0);
        for (std::size_t q = p + 1; q < records.size(); ++q) {
            const MultiPolygon& second = *records[q];
            if (second.rings.empty())
                continue;
            const RingView b = viewOf(second, 0);
            // A record in a hole of the other still overlaps its outer ring, because holes play no
            // part in ringsOverlap. Either record may be the container, so both directions are
            // tried before this is an error.
            if (ringsOverlap(a, b) && !inHoleOf(b, first) && !inHoleOf(a, second))
                return fail(message, L"operation: input has overlapping polygons.");
        }
    }
    return true;
}

} // namespace util::poly2d
