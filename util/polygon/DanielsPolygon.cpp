/*
 * Checks a polygon with holes and searches it by divide and conquer, handing candidates to an
 * evaluator that keeps the best result. Rings are index links in one shared vertex array, outer
 * ring counter-clockwise and holes clockwise, so the interior lies to the left of an edge; the
 * sweeps and walks below depend on that. The search cuts a piece at a middle x, explores the
 * regions seen through the windows beside the cut, recurses into what remains and evaluates the
 * edge pairs that cross the cut. Vertical chords must be linked by decomposeVertically() before a
 * piece is split, since the split finds its windows through them.
 */
#include "util/polygon/DanielsPolygon.h"

#include "util/polygon/LargestRectangleDanielsFast.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace util {

namespace {

// Appends a ring, linked in order and closed; answers twice its signed area.
double appendRing(DanielsVertices& vertices, const std::vector<Vector2f>& ring) {
    // The links are absolute indices into the shared array, so a ring appended after others starts
    // at this offset and its last vertex points back here.
    const std::size_t first = vertices.size();
    double doubleArea = 0.0;
    for (std::size_t k = 0; k < ring.size(); ++k) {
        DanielsVertex v;
        v.x = ring[k].x;
        v.y = ring[k].y;
        v.next = k + 1 < ring.size() ? first + k + 1 : first;
        vertices.push_back(v);
        const Vector2f& q = ring[(k + 1) % ring.size()];
        // The sum is positive for a counter-clockwise ring and negative for a clockwise one. The
        // unit square (0,0), (1,0), (1,1), (0,1) adds 0 + 1 + 1 + 0 = 2, twice its area.
        doubleArea += double(ring[k].x) * double(q.y) - double(ring[k].y) * double(q.x);
    }
    return doubleArea;
}

// 2^63 / 10^4: larger magnitudes overflow the truncation to four decimals.
constexpr double TRUNCATION_LIMIT = 9.2233720368547758e14;

// NaN and infinity fail too. load() asks this before truncating, because casting an out-of-range
// double to an integer is undefined behaviour.
bool truncatable(double v) {
    return std::isfinite(v) && std::fabs(v) < TRUNCATION_LIMIT;
}

// The cast rounds toward zero: 1.23456 becomes 12345 and then 1.2345, while -1.23456 becomes
// -1.2345.
double truncateToFourDecimals(double v) {
    return double(static_cast<std::int64_t>(v * 1e4)) / 1e4;
}

// Even-odd test of a point against the ring of vertices [first, last).
bool insideRing(const DanielsVertices& vertices, std::size_t first, std::size_t last, const DanielsVertex& p) {
    bool inside = false;
    for (std::size_t k = first; k < last; ++k) {
        const DanielsVertex& a = vertices[k];
        const DanielsVertex& b = vertices[a.next];
        // The two strict comparisons count a vertex at the height of p as belonging to one side,
        // so a ray through a shared vertex is not counted twice. They also skip horizontal edges,
        // which keeps the division away from zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
    }
    return inside;
}

} // namespace

// Replaces the contents with the given rings and answers whether they form a usable polygon. The
// outer ring must have positive area, hole rings negative area, and empty holes are ignored. A
// false answer can leave some vertices behind, so the return value decides whether the object may
// be used.
bool DanielsPolygon::load(const std::vector<Vector2f>& outer, const std::vector<std::vector<Vector2f>>& holes) {
    vertices.clear();
    top = bottom = right = left = 0;
    hasXExtremes = hasYExtremes = false;
    if (outer.empty())
        return false;
    std::size_t count = outer.size();
    for (const auto& hole : holes)
        count += hole.size();
    vertices.reserve(count);
    const double outerArea = appendRing(vertices, outer);
    // The negated comparison also catches a NaN area, for which a plain "less than" would be
    // false. One or two vertices give an area of zero and are rejected here.
    if (!(std::fabs(outerArea) >= 1e-6) || outerArea < 0.0)
        return false;
    std::vector<std::size_t> ringStarts{0};
    for (const auto& hole : holes) {
        if (hole.empty())
            continue;
        ringStarts.push_back(vertices.size());
        const double holeArea = appendRing(vertices, hole);
        if (!(std::fabs(holeArea) >= 1e-6) || holeArea > 0.0)
            return false;
    }
    // Truncation comes before the intersection test, so that test sees the coordinates the search
    // will use, including points that truncation has made equal or collinear.
    for (DanielsVertex& v : vertices) {
        if (!truncatable(v.x) || !truncatable(v.y))
            return false;
        v.x = truncateToFourDecimals(v.x);
        v.y = truncateToFourDecimals(v.y);
    }
    // Compares the edges pairwise, so the cost grows with the square of the vertex count. A ring
    // that repeats its first point at the end fails here: the repeat is a different index at the
    // same place, which counts as touching.
    for (std::size_t j = 0; j < vertices.size(); ++j) {
        for (std::size_t k = j + 1; k < vertices.size(); ++k) {
            if (edgesIntersect(j, k))
                return false;
        }
    }
    // Rings that neither touch nor cross lie wholly inside or outside each other: one vertex tells.
    // A hole outside the outer ring or inside another hole would turn outside into inside.
    ringStarts.push_back(vertices.size());
    // The ring starts now end with the vertex count, so ring h covers the indices from
    // ringStarts[h] up to ringStarts[h + 1]. Ring 0 is the outer one and holes start at 1.
    for (std::size_t h = 1; h + 1 < ringStarts.size(); ++h) {
        const DanielsVertex& p = vertices[ringStarts[h]];
        if (!insideRing(vertices, ringStarts[0], ringStarts[1], p))
            return false;
        for (std::size_t g = 1; g + 1 < ringStarts.size(); ++g) {
            if (g != h && insideRing(vertices, ringStarts[g], ringStarts[g + 1], p))
                return false;
        }
    }
    return true;
}

// Answers 0 for nearly collinear points, 1 for a right turn and 2 for a left turn. For (0,0),
// (1,0), (1,1) the value is 0 * 0 - 1 * 1 = -1, which gives 2.
int DanielsPolygon::orientation(const Vector2d& p, const Vector2d& q, const Vector2d& r) {
    const double v = (q.y - p.y) * (r.x - q.x) - (r.y - q.y) * (q.x - p.x);
    if (std::fabs(v) < 1e-6)
        return 0;
    return v > 0.0 ? 1 : 2;
}

// Checks only the bounding box of a and b, so it tells whether q lies on the segment only once
// orientation() has found the three points collinear.
bool DanielsPolygon::inSegmentBox(const Vector2d& a, const Vector2d& q, const Vector2d& b) {
    return q.x <= std::max(a.x, b.x) && q.x >= std::min(a.x, b.x) && q.y <= std::max(a.y, b.y) &&
           q.y >= std::min(a.y, b.y);
}

// Tells whether the edges starting at a and b meet anywhere but at a vertex they share. Sharing is
// judged by index, so two separate vertices at the same position count as a contact.
bool DanielsPolygon::edgesIntersect(std::size_t a, std::size_t b) const {
    const std::size_t ip1 = a, iq1 = vertices[a].next, ip2 = b, iq2 = vertices[b].next;
    const Vector2d p1 = vertices[ip1].point(), q1 = vertices[iq1].point();
    const Vector2d p2 = vertices[ip2].point(), q2 = vertices[iq2].point();
    // Neighbouring edges have a common end, which would look collinear and inside the box. Marking
    // it keeps the normal joint from being reported, while the other two ends are still tested.
    constexpr int SHARED = -1;
    const int o1 = (ip2 == ip1 || ip2 == iq1) ? SHARED : orientation(p1, q1, p2);
    const int o2 = (iq2 == ip1 || iq2 == iq1) ? SHARED : orientation(p1, q1, q2);
    const int o3 = (ip1 == ip2 || ip1 == iq2) ? SHARED : orientation(p2, q2, p1);
    const int o4 = (iq1 == ip2 || iq1 == iq2) ? SHARED : orientation(p2, q2, q1);
    // A proper crossing needs the ends of each edge on different sides of the other, and no shared
    // vertex. The remaining terms find an end lying on the other edge. For (0,0) to (4,0) followed
    // by (4,0) to (2,0), o2 is 0 and (2,0) is in the first edge's box, so a ring folding back on
    // itself is caught.
    const bool firstHolds = o1 == SHARED || ((o2 == SHARED || o3 == SHARED || o4 == SHARED || o1 == o2 || o3 == o4) &&
                                             !(o1 == 0 && inSegmentBox(p1, p2, q1)));
    const bool secondHolds = !((o2 == 0 && inSegmentBox(p1, q2, q1)) || (o3 == 0 && inSegmentBox(p2, p1, q2)) ||
                               (o4 == 0 && inSegmentBox(p2, q1, q2)));
    return !(firstHolds && secondHolds);
}

// Known extremes replace a scan of that axis, so the result can be narrower than the vertices: a
// piece whose top and bottom are the ends of a window is bounded by that window's height. Without
// vertices or extremes, min stays above max.
void DanielsPolygon::getBounds(Vector2d& min, Vector2d& max, bool walkChains) const {
    constexpr double DOUBLE_MAX = std::numeric_limits<double>::max();
    min = Vector2d{DOUBLE_MAX, DOUBLE_MAX};
    max = Vector2d{-DOUBLE_MAX, -DOUBLE_MAX};
    // Walks from `from` along next up to (excluding) `to`, at most once around.
    const auto walk = [this](std::size_t from, std::size_t to, auto&& visit) {
        std::size_t v = from;
        for (std::size_t steps = 0; v != to && steps < vertices.size(); ++steps) {
            visit(vertices[v]);
            v = vertices[v].next;
        }
    };
    if (hasXExtremes) {
        min.x = vertices[left].x;
        max.x = vertices[right].x;
    } else if (hasYExtremes && walkChains) {
        // On a counter-clockwise ring, following next from top to bottom passes the left side and
        // from bottom to top the right side. Each walk therefore needs just one of the two x
        // bounds.
        walk(top, bottom, [&min](const DanielsVertex& v) { min.x = std::min(min.x, v.x); });
        walk(bottom, top, [&max](const DanielsVertex& v) { max.x = std::max(max.x, v.x); });
    } else {
        for (const DanielsVertex& v : vertices) {
            min.x = std::min(min.x, v.x);
            max.x = std::max(max.x, v.x);
        }
    }
    if (hasYExtremes) {
        min.y = vertices[bottom].y;
        max.y = vertices[top].y;
    } else if (hasXExtremes && walkChains) {
        walk(left, right, [&min](const DanielsVertex& v) { min.y = std::min(min.y, v.y); });
        walk(right, left, [&max](const DanielsVertex& v) { max.y = std::max(max.y, v.y); });
    } else {
        for (const DanielsVertex& v : vertices) {
            min.y = std::min(min.y, v.y);
            max.y = std::max(max.y, v.y);
        }
    }
}

// Vertices share a group when their x values are exactly equal; no tolerance is applied.
void DanielsPolygon::groupVerticesByX(XGroups& groups) const {
    groups.clear();
    for (std::size_t i = 0; i < vertices.size(); ++i)
        groups[vertices[i].x].push_back(i);
}

// Picks a cut halfway between the two middle distinct x values, so that it runs between vertices
// and leaves some on both sides. For 0, 1, 4 and 10 the lower one is at 4 / 2 - 1 = 1, giving (1 +
// 4) / 2 = 2.5.
double DanielsPolygon::getSplitX() const {
    XGroups groups;
    groupVerticesByX(groups);
    if (groups.size() < 2)
        return groups.empty() ? 0.0 : groups.begin()->first;
    auto lower = groups.begin();
    std::advance(lower, groups.size() / 2 - 1);
    auto upper = std::next(lower);
    return (lower->first + upper->first) / 2.0;
}

void DanielsPolygon::getCutIntervals(double x, std::vector<Interval>& intervals) const {
    intervals.clear();
    // (y, edge), descending y; the first edge met keeps a y.
    std::vector<std::pair<double, std::size_t>> crossings;
    for (std::size_t e = 0; e < vertices.size(); ++e) {
        const DanielsVertex& p = vertices[e];
        const DanielsVertex& q = vertices[p.next];
        // Vertical edges have no single y at x and would divide by zero. Their neighbours supply
        // the crossings instead.
        if (p.x == q.x || x < std::min(p.x, q.x) || x > std::max(p.x, q.x))
            continue;
        // Interpolates along the edge; (0,0) to (4,2) at x = 1 gives 0.5. The clamp stops rounding
        // from pushing y past the ends of the edge.
        const double y =
            std::clamp(p.y + (x - p.x) * (q.y - p.y) / (q.x - p.x), std::min(p.y, q.y), std::max(p.y, q.y));
        if (std::none_of(crossings.begin(), crossings.end(), [y](const auto& c) { return c.first == y; }))
            crossings.emplace_back(y, e);
    }
    std::stable_sort(crossings.begin(), crossings.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // From the top down, crossings alternately enter and leave the interior, so pairs enclose it.
    // Heights 10, 7, 3 and 0 give the intervals 10 to 7 and 3 to 0, with the hole between 7 and 3
    // left out. An interval stores edges, named by their start vertex, as (upper, lower).
    for (std::size_t k = 0; k + 1 < crossings.size(); k += 2)
        intervals.emplace_back(crossings[k].second, crossings[k + 1].second);
}

// Copies the two edges into a small ring of their own. The upper edge runs leftward and the lower
// one rightward, so upper start, upper end, lower start, lower end is again counter-clockwise.
// `rotated` tells the evaluator that the coordinates are in the turned frame of searchLevel2().
bool DanielsPolygon::evaluateInterval(const Interval& interval, LargestRectangleDanielsFast& evaluator,
                                      bool rotated) const {
    const DanielsVertex& u0 = vertices[interval.first];
    const DanielsVertex& u1 = vertices[u0.next];
    const DanielsVertex& l0 = vertices[interval.second];
    const DanielsVertex& l1 = vertices[l0.next];
    DanielsVertices ring(4);
    const DanielsVertex* order[4] = {&u0, &u1, &l0, &l1};
    for (std::size_t k = 0; k < 4; ++k) {
        ring[k].x = order[k]->x;
        ring[k].y = order[k]->y;
        ring[k].next = (k + 1) % 4;
    }
    return evaluator.evaluateEdgePair(ring, 0, 2, 1, 3, rotated);
}

// Lists for each vertex the edges that reach it from the left and those that leave it to the
// right, whatever way they are linked. An edge is named by its start vertex, and a vertical edge
// appears in neither list.
void DanielsPolygon::collectSideEdges(std::vector<std::vector<std::size_t>>& leftSide,
                                      std::vector<std::vector<std::size_t>>& rightSide) const {
    leftSide.assign(vertices.size(), {});
    rightSide.assign(vertices.size(), {});
    for (std::size_t a = 0; a < vertices.size(); ++a) {
        const std::size_t b = vertices[a].next;
        if (vertices[a].x == vertices[b].x)
            continue;
        const bool rightward = vertices[a].x < vertices[b].x;
        rightSide[rightward ? a : b].push_back(a);
        leftSide[rightward ? b : a].push_back(a);
    }
}

// Rebuilds the rings without inserted vertices, except those serving as extremes, since dropping
// them would leave the extreme indices without a target. Chords are not carried over and must be
// linked again. The target must be another object because it is cleared first.
void DanielsPolygon::copyWithoutSteinerPoints(DanielsPolygon& target) const {
    target.vertices.clear();
    target.hasXExtremes = hasXExtremes;
    target.hasYExtremes = hasYExtremes;
    target.top = target.bottom = target.right = target.left = 0;
    const auto isExtreme = [this](std::size_t v) {
        return (hasYExtremes && (v == top || v == bottom)) || (hasXExtremes && (v == right || v == left));
    };
    std::vector<bool> visited(vertices.size(), false);
    for (std::size_t start = 0; start < vertices.size(); ++start) {
        if (visited[start])
            continue;
        const std::size_t first = target.vertices.size();
        std::size_t v = start;
        // A ring closes within the vertex count; a broken link ends the walk.
        for (std::size_t steps = 0; steps < vertices.size() && !visited[v]; ++steps) {
            visited[v] = true;
            if (!vertices[v].inserted || isExtreme(v)) {
                const std::size_t copy = target.vertices.size();
                DanielsVertex c;
                c.x = vertices[v].x;
                c.y = vertices[v].y;
                c.inserted = vertices[v].inserted;
                // Provisional link to the next copy. The last copy of the ring is redirected to
                // the first one after the walk.
                c.next = copy + 1;
                target.vertices.push_back(c);
                if (hasYExtremes && v == top)
                    target.top = copy;
                if (hasYExtremes && v == bottom)
                    target.bottom = copy;
                if (hasXExtremes && v == right)
                    target.right = copy;
                if (hasXExtremes && v == left)
                    target.left = copy;
            }
            v = vertices[v].next;
        }
        if (target.vertices.size() > first)
            target.vertices.back().next = first;
    }
}

// Swaps each vertex's successor for its predecessor, which flips the direction of the rings. It
// needs closed rings in which each vertex has one predecessor; chords and extremes keep their
// values.
void DanielsPolygon::reverseRings() {
    std::vector<std::size_t> previous(vertices.size());
    for (std::size_t v = 0; v < vertices.size(); ++v)
        previous[vertices[v].next] = v;
    for (std::size_t v = 0; v < vertices.size(); ++v)
        vertices[v].next = previous[v];
}

// Sweeps the vertices by ascending x and adds a vertex where a vertical line from an existing one
// first meets the boundary through the interior. Upward lines are handled in both modes, downward
// ones when `downward` is set. With `links` the resulting chords are stored as up and down, and
// `count` receives the number of distinct x values.
void decomposeVertically(DanielsPolygon& piece, std::size_t& count, bool downward, bool links) {
    DanielsVertices& v = piece.vertices;
    DanielsPolygon::XGroups groups;
    piece.groupVerticesByX(groups);
    SideLists leftSide, rightSide;
    piece.collectSideEdges(leftSide, rightSide);
    v.reserve(v.size() * 2);
    const auto runsLeftward = [&v](std::size_t e) { return v[e].x > v[v[e].next].x; };
    const auto replace = [](std::vector<std::size_t>& list, std::size_t from, std::size_t to) {
        std::replace(list.begin(), list.end(), from, to);
    };
    // Edges that reach across the strip just left of the current x. Edges ending at x leave before
    // the heights are computed and edges starting there enter at the end of the step, so the
    // interpolation does not meet a vertical edge.
    std::vector<std::size_t> status;
    std::vector<double> storedY(v.size(), 0.0);
    for (auto& [x, group] : groups) {
        for (const std::size_t g : group) {
            for (const std::size_t e : leftSide[g])
                status.erase(std::remove(status.begin(), status.end(), e), status.end());
        }
        for (const std::size_t e : status) {
            const DanielsVertex& p = v[e];
            const DanielsVertex& q = v[p.next];
            storedY[e] =
                std::clamp(p.y + (x - p.x) * (q.y - p.y) / (q.x - p.x), std::min(p.y, q.y), std::max(p.y, q.y));
        }
        // Edges are collected before they are split, because several vertices of the group can hit
        // the same edge and it must get one new vertex at this x.
        std::vector<std::size_t> marked;
        const auto mark = [&marked](std::size_t e) {
            if (std::find(marked.begin(), marked.end(), e) == marked.end())
                marked.push_back(e);
        };
        for (const std::size_t g : group) {
            const double y = v[g].y;
            const std::size_t none = v.size();
            std::size_t above = none, below = none;
            for (const std::size_t e : status) {
                if (storedY[e] > y && (above == none || storedY[e] < storedY[above]))
                    above = e;
                if (downward && storedY[e] < y && (below == none || storedY[e] > storedY[below]))
                    below = e;
            }
            // The interior is below a leftward edge and above a rightward one. A nearest edge
            // above that runs leftward thus means that the space between it and the vertex is
            // inside; otherwise the line would run outside the polygon.
            if (above != none && runsLeftward(above))
                mark(above);
            if (below != none && !runsLeftward(below))
                mark(below);
        }
        std::sort(marked.begin(), marked.end());
        // Splits m into m to w and w to the old end. A vertex at (2,1) under the edge (4,4) to
        // (0,4) puts w at (2,4), leaving (4,4) to (2,4) under the old name and (2,4) to (0,4)
        // under the name w.
        for (const std::size_t m : marked) {
            const bool leftward = runsLeftward(m);
            const std::size_t w = v.size();
            const std::size_t oldNext = v[m].next;
            DanielsVertex inserted;
            inserted.x = x;
            inserted.y = storedY[m];
            inserted.inserted = true;
            inserted.next = oldNext;
            v.push_back(inserted);
            v[m].next = w;
            storedY.push_back(0.0);
            leftSide.emplace_back();
            rightSide.emplace_back();
            // The side lists must name the halves correctly for the rest of the sweep. On a
            // leftward edge the part right of x keeps the name m; on a rightward edge that part is
            // called w. The far end of the old edge now belongs to w in both cases.
            if (leftward) {
                leftSide[w].push_back(w);
                rightSide[w].push_back(m);
                replace(rightSide[oldNext], m, w);
            } else {
                leftSide[w].push_back(m);
                rightSide[w].push_back(w);
                replace(leftSide[oldNext], m, w);
            }
            // The old entry goes away here and the half to the right comes back through rightSide
            // when the group, now including w, is added to the status.
            status.erase(std::remove(status.begin(), status.end(), m), status.end());
            group.push_back(w);
        }
        for (const std::size_t g : group) {
            for (const std::size_t e : rightSide[g])
                status.push_back(e);
        }
        if (links)
            linkVerticalChords(piece, group, leftSide, rightSide);
    }
    count = groups.size();
}

// Joins neighbouring vertices at one x by up and down links where the open stretch between them is
// inside the polygon. Stretches along a vertical boundary edge get no chord.
void linkVerticalChords(DanielsPolygon& piece, const std::vector<std::size_t>& group, const SideLists& leftSide,
                        const SideLists& rightSide) {
    DanielsVertices& v = piece.vertices;
    for (const std::size_t g : group) {
        v[g].hasUp = v[g].hasDown = false;
        v[g].up = v[g].down = 0;
    }
    const auto hasTwoOnOneSide = [&](std::size_t g) { return leftSide[g].size() == 2 || rightSide[g].size() == 2; };
    std::vector<std::size_t> ordered(group);
    std::stable_sort(ordered.begin(), ordered.end(), [&v](std::size_t a, std::size_t b) { return v[a].y > v[b].y; });
    std::vector<std::size_t> entries;
    for (const std::size_t g : ordered) {
        // At equal height one vertex stands for the place, preferably one without two edges on the
        // same side, because such a vertex does not change between inside and outside.
        if (!entries.empty() && v[entries.back()].y == v[g].y) {
            if (hasTwoOnOneSide(entries.back()) && !hasTwoOnOneSide(g))
                entries.back() = g;
            continue;
        }
        entries.push_back(g);
    }
    // Says whether the stretch just below the current entry is open interior. It starts false
    // because above the topmost vertex lies the outside.
    bool inside = false;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const std::size_t g = entries[k];
        const bool hasPrevious = k > 0;
        const std::size_t prev = hasPrevious ? entries[k - 1] : g;
        if (hasPrevious && inside) {
            v[prev].down = g;
            v[prev].hasDown = true;
            v[g].up = prev;
            v[g].hasUp = true;
        }
        const std::size_t l = leftSide[g].size();
        const std::size_t r = rightSide[g].size();
        // With both edges vertical, or both on the same side, the space above and below the vertex
        // is of the same kind, so the state stays.
        if (l + r == 0 || l == 2 || r == 2)
            continue;
        if (l == 1 && r == 1) {
            inside = !inside;
            continue;
        }
        const std::size_t e = l == 1 ? leftSide[g][0] : rightSide[g][0];
        const bool leftward = v[e].x > v[v[e].next].x;
        // One edge is vertical here. A leftward edge below a vertical one opens the interior
        // underneath, and a rightward edge with no vertical one above closes it. In the two other
        // cases the vertical edge lies along the column and the state stays false. The left side
        // of a square, from (0,1) to (0,0), therefore gets no chord.
        const bool adjacent = hasPrevious && (v[g].next == prev || v[prev].next == g);
        if ((leftward && adjacent) || (!leftward && !adjacent))
            inside = !inside;
    }
}

namespace {

// Bits that can be combined on one vertex. A vertex still equal to MARK_BASE was not touched by
// the walks around the cut and can start a ring of the remainder.
constexpr std::uint8_t MARK_BASE = 1;
constexpr std::uint8_t MARK_RIGHT_WINDOW_BOTTOM = 2;
constexpr std::uint8_t MARK_LEFT_WINDOW_TOP = 4;
constexpr std::uint8_t MARK_TRAPEZOID = 8;

DanielsVertex plainCopy(const DanielsVertex& v) {
    DanielsVertex c;
    c.x = v.x;
    c.y = v.y;
    return c;
}

} // namespace

// Removes the trapezoids containing the cut from the piece. The chords bounding them are appended
// to `windows` as (top, bottom) indices into `piece`, and what is left is appended to `pieces` as
// independent polygons. The piece must already have its chords linked.
void splitPieceAtCut(const DanielsPolygon& piece, const std::vector<DanielsPolygon::Interval>& intervals,
                     std::vector<DanielsPolygon>& pieces, std::vector<DanielsPolygon::Window>& windows) {
    const DanielsVertices& v = piece.vertices;
    const std::size_t n = v.size();
    std::vector<std::uint8_t> mark(n, MARK_BASE);

    for (const auto& [upper, lower] : intervals) {
        // The lower edge ends right of the cut and the upper edge starts there, so this walk
        // climbs the right side. A chord going up closes the trapezoid and becomes a window;
        // without one the walk follows the boundary.
        std::size_t at = v[lower].next;
        for (std::size_t steps = 0; at != upper && steps < n; ++steps) {
            if (v[at].hasUp) {
                mark[at] |= MARK_RIGHT_WINDOW_BOTTOM;
                windows.emplace_back(v[at].up, at);
                at = v[at].up;
            } else {
                mark[at] |= MARK_TRAPEZOID;
                at = v[at].next;
            }
        }
        mark[upper] |= MARK_TRAPEZOID;
        // The same on the left side, going down from the end of the upper edge to the start of the
        // lower one. The step limit ends the loop if the links do not lead there.
        at = v[upper].next;
        for (std::size_t steps = 0; at != lower && steps < n; ++steps) {
            if (v[at].hasDown) {
                mark[at] |= MARK_LEFT_WINDOW_TOP;
                windows.emplace_back(at, v[at].down);
                at = v[at].down;
            } else {
                mark[at] |= MARK_TRAPEZOID;
                at = v[at].next;
            }
        }
        mark[lower] |= MARK_TRAPEZOID;
    }

    // Rings of the remainder, window chords turned into edges.
    constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();
    std::vector<bool> visited(n, false);
    std::vector<std::vector<std::size_t>> rings;
    std::vector<std::size_t> ringOf(n, NONE);
    for (std::size_t start = 0; start < n; ++start) {
        if (visited[start] || mark[start] != MARK_BASE)
            continue;
        std::vector<std::size_t> ring;
        // Records how the walk reached the vertex: 1 at the start, 2 up a chord, 4 down a chord, 8
        // along an edge.
        int state = 1;
        std::size_t at = start;
        bool closed = false;
        // Every step leaves along an edge or a chord; a consistent ring closes within 2n steps.
        for (std::size_t steps = 0; steps < 2 * n + 2; ++steps) {
            visited[at] = true;
            const DanielsVertex& a = v[at];
            bool moved = false;
            // The piece beyond a left window has that window as its right side, which a
            // counter-clockwise ring climbs. Beyond a right window it is the left side, so the
            // chord is taken downward further below.
            if (a.hasUp && (mark[a.up] & MARK_LEFT_WINDOW_TOP) != 0) {
                if (state != 2) {
                    ring.push_back(at);
                    state = 2;
                    at = a.up;
                    moved = true;
                } else if (!(a.x > v[a.next].x)) {
                    at = a.up;
                    moved = true;
                }
            }
            if (!moved && a.hasDown && (mark[a.down] & MARK_RIGHT_WINDOW_BOTTOM) != 0) {
                if (state != 4) {
                    ring.push_back(at);
                    state = 4;
                    at = a.down;
                    moved = true;
                } else if (!(a.x < v[a.next].x)) {
                    at = a.down;
                    moved = true;
                }
            }
            if (!moved) {
                ring.push_back(at);
                state = 8;
                at = a.next;
            }
            if (at == start) {
                closed = true;
                break;
            }
        }
        // A walk that did not return to its start, or that has fewer than three vertices, encloses
        // no area and yields no piece.
        if (!closed || ring.size() < 3)
            continue;
        for (const std::size_t r : ring)
            ringOf[r] = rings.size();
        rings.push_back(std::move(ring));
    }

    // A right window is marked at its bottom vertex and a left window at its top one, so both ends
    // of a chord must be checked before it counts as an ordinary chord. keepsDown() makes the same
    // check from the other end.
    const auto keepsUp = [&](std::size_t a) {
        return v[a].hasUp && (mark[a] & MARK_RIGHT_WINDOW_BOTTOM) == 0 && (mark[v[a].up] & MARK_LEFT_WINDOW_TOP) == 0;
    };
    const auto keepsDown = [&](std::size_t a) {
        return v[a].hasDown && (mark[a] & MARK_LEFT_WINDOW_TOP) == 0 &&
               (mark[v[a].down] & MARK_RIGHT_WINDOW_BOTTOM) == 0;
    };

    // Rings joined by chords that are not windows form one piece.
    std::vector<std::size_t> pieceOf(rings.size(), NONE);
    std::vector<std::vector<std::size_t>> members;
    for (std::size_t r = 0; r < rings.size(); ++r) {
        if (pieceOf[r] != NONE)
            continue;
        const std::size_t p = members.size();
        members.push_back({r});
        pieceOf[r] = p;
        // The list grows while it is being read, so this also reaches rings linked through other
        // rings, such as a hole joined to the outer ring by way of a second hole.
        for (std::size_t k = 0; k < members[p].size(); ++k) {
            for (const std::size_t a : rings[members[p][k]]) {
                for (const std::size_t other : {keepsUp(a) ? v[a].up : NONE, keepsDown(a) ? v[a].down : NONE}) {
                    if (other == NONE || ringOf[other] == NONE || pieceOf[ringOf[other]] != NONE)
                        continue;
                    pieceOf[ringOf[other]] = p;
                    members[p].push_back(ringOf[other]);
                }
            }
        }
    }

    // With x extremes, left and right are the ends of a horizontal window, so the y of one gives
    // the height of the line.
    const double windowY = piece.hasXExtremes ? v[piece.left].y : 0.0;
    for (const auto& ringsOfPiece : members) {
        DanielsPolygon out;
        out.hasXExtremes = piece.hasXExtremes;
        out.hasYExtremes = piece.hasYExtremes;
        // Translates indices of the old piece into the new one. It is filled for all rings of the
        // piece before chords are copied, because a chord can lead to a ring that comes later.
        std::vector<std::size_t> newIndex(n, NONE);
        for (const std::size_t r : ringsOfPiece) {
            for (std::size_t k = 0; k < rings[r].size(); ++k)
                newIndex[rings[r][k]] = out.vertices.size() + k;
            const std::size_t first = out.vertices.size();
            for (std::size_t k = 0; k < rings[r].size(); ++k) {
                DanielsVertex c = plainCopy(v[rings[r][k]]);
                c.next = k + 1 < rings[r].size() ? first + k + 1 : first;
                out.vertices.push_back(c);
            }
        }
        bool hasLeft = false, hasRight = false, hasTop = false, hasBottom = false;
        for (const std::size_t r : ringsOfPiece) {
            for (const std::size_t a : rings[r]) {
                DanielsVertex& c = out.vertices[newIndex[a]];
                bool keptAll = true;
                if (keepsUp(a) && newIndex[v[a].up] != NONE) {
                    c.hasUp = true;
                    c.up = newIndex[v[a].up];
                } else if (v[a].hasUp) {
                    keptAll = false;
                }
                if (keepsDown(a) && newIndex[v[a].down] != NONE) {
                    c.hasDown = true;
                    c.down = newIndex[v[a].down];
                } else if (v[a].hasDown) {
                    keptAll = false;
                }
                // An inserted vertex that lost a chord is now a corner on a window of the new
                // piece. Clearing the flag keeps copyWithoutSteinerPoints() from dropping it and
                // cutting the corner off.
                c.inserted = v[a].inserted && keptAll;
                if (piece.hasXExtremes && a == piece.left) {
                    out.left = newIndex[a];
                    hasLeft = true;
                }
                if (piece.hasXExtremes && a == piece.right) {
                    out.right = newIndex[a];
                    hasRight = true;
                }
                if (piece.hasYExtremes && a == piece.top) {
                    out.top = newIndex[a];
                    hasTop = true;
                }
                if (piece.hasYExtremes && a == piece.bottom) {
                    out.bottom = newIndex[a];
                    hasBottom = true;
                }
            }
        }
        // Where a new vertical side crosses the window line, the piece needs a fresh end point on
        // that line. The count is taken beforehand so that the added vertices are not scanned
        // again.
        if (piece.hasXExtremes) {
            const std::size_t count = out.vertices.size();
            for (std::size_t a = 0; a < count; ++a) {
                const std::size_t b = out.vertices[a].next;
                const double x = out.vertices[a].x;
                const double ya = out.vertices[a].y, yb = out.vertices[b].y;
                if (out.vertices[b].x != x || !(std::min(ya, yb) < windowY && windowY < std::max(ya, yb)))
                    continue;
                DanielsVertex w;
                w.x = x;
                w.y = windowY;
                w.next = b;
                // The new index is the current size, so the link and the extreme are set before
                // the push. An upward side has the interior on its left and is thus the right end;
                // a downward side is the left end.
                out.vertices[a].next = out.vertices.size();
                (ya < yb ? out.right : out.left) = out.vertices.size();
                (ya < yb ? hasRight : hasLeft) = true;
                out.vertices.push_back(w);
            }
            // Without both ends on the window line the piece cannot be searched as a window region.
            if (!hasLeft || !hasRight)
                continue;
        }
        // Top and bottom are meaningful only as a pair. If one fell into another piece the flag is
        // dropped, and getBounds() uses the vertices instead.
        if (piece.hasYExtremes && (!hasTop || !hasBottom))
            out.hasYExtremes = false;
        pieces.push_back(std::move(out));
    }
}

// Builds the part of the piece that is vertically visible from the horizontal window between left
// and right, as one counter-clockwise ring starting at left. Needs linked chords in both
// directions. If a walk fails to reach its end the region is left empty, which the callers check.
void buildWindowRegion(const DanielsPolygon& piece, DanielsPolygon& region) {
    const DanielsVertices& v = piece.vertices;
    const std::size_t n = v.size();
    region.vertices.clear();
    region.hasXExtremes = piece.hasXExtremes;
    region.hasYExtremes = piece.hasYExtremes;
    region.top = region.bottom = region.left = region.right = 0;
    if (n == 0 || piece.left >= n || piece.right >= n)
        return;
    constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();
    const double windowY = v[piece.left].y;
    std::vector<std::size_t> newIndex(n, NONE);
    // Old chord targets of the copies, translated at the end; NONE for no chord.
    std::vector<std::size_t> upOf, downOf;
    bool foundTop = false, foundBottom = false;
    const auto emit = [&](std::size_t a, std::size_t up, std::size_t down, bool inserted) {
        DanielsVertex c = plainCopy(v[a]);
        c.inserted = inserted;
        newIndex[a] = region.vertices.size();
        region.vertices.push_back(c);
        upOf.push_back(up);
        downOf.push_back(down);
    };

    // Lower walk: left to right below the window.
    std::size_t at = piece.left;
    // The codes match those in splitPieceAtCut(): 1 start, 2 came up a chord, 4 came down a chord,
    // 8 came along an edge. They stop the walk from going straight back over a chord.
    int t = 1;
    bool arrived = false;
    for (std::size_t steps = 0; steps < 2 * n + 2; ++steps) {
        if (at == piece.right) {
            arrived = true;
            break;
        }
        const DanielsVertex& a = v[at];
        const DanielsVertex& next = v[a.next];
        // An upper end that is still below the window blocks the view of this vertex, so the walk
        // climbs to it. In a run of such chords only the first vertex is emitted; the last is
        // emitted when the walk leaves it.
        if (a.hasUp && t != 4 && (v[a.up].y < windowY || a.up == piece.right)) {
            if (t != 2)
                emit(at, NONE, NONE, false);
            at = a.up;
            // From here the edge is followed if there is no chord down, if the walk has just come
            // up, or if the edge leads right without rising above the window. Otherwise the
            // boundary turns out of view, and the walk drops down the chord to the next part that
            // can be seen.
            t = 2;
        } else if (!a.hasDown || t == 2 || (next.x > a.x && next.y <= windowY)) {
            const bool keepUp = a.hasUp && t != 4 && at != piece.left;
            // The vertex stays removable only if it was inserted and kept its chord. If the chord
            // was lost, it may be a corner of the region and must survive the removal of inserted
            // points.
            emit(at, keepUp ? a.up : NONE, NONE, a.inserted && keepUp == a.hasUp);
            if (piece.hasYExtremes && at == piece.bottom) {
                region.bottom = region.vertices.size() - 1;
                foundBottom = true;
            }
            at = a.next;
            t = 8;
        } else {
            if (t != 4)
                emit(at, a.hasUp && at != piece.left ? a.up : NONE, NONE, false);
            at = a.down;
            t = 4;
        }
    }
    if (!arrived) {
        region.vertices.clear();
        return;
    }
    // The upper walk starts at the right end and emits it first whichever branch it takes, so the
    // current size is the index that vertex will get. For the same reason the left end has index
    // 0.
    region.right = region.vertices.size();

    // Upper walk: right back to left above the window.
    t = 1;
    arrived = false;
    for (std::size_t steps = 0; steps < 2 * n + 2; ++steps) {
        if (at == piece.left) {
            arrived = true;
            break;
        }
        const DanielsVertex& a = v[at];
        const DanielsVertex& next = v[a.next];
        // Mirror image of the lower walk: a chord is taken downward while its lower end stays
        // above the window, and edges are followed while they lead left without falling below it.
        if (a.hasDown && t != 2 && (v[a.down].y > windowY || a.down == piece.left)) {
            if (t != 4)
                emit(at, NONE, NONE, false);
            at = a.down;
            t = 4;
        } else if (!a.hasUp || t == 4 || (next.x < a.x && next.y >= windowY)) {
            const bool keepDown = a.hasDown && t != 2 && at != piece.right;
            emit(at, NONE, keepDown ? a.down : NONE, a.inserted && keepDown == a.hasDown);
            if (piece.hasYExtremes && at == piece.top) {
                region.top = region.vertices.size() - 1;
                foundTop = true;
            }
            at = a.next;
            t = 8;
        } else {
            if (t != 2)
                emit(at, NONE, a.hasDown && at != piece.right ? a.down : NONE, false);
            at = a.up;
            t = 2;
        }
    }
    if (!arrived || region.vertices.size() < 3) {
        region.vertices.clear();
        return;
    }
    const std::size_t count = region.vertices.size();
    for (std::size_t k = 0; k < count; ++k) {
        DanielsVertex& c = region.vertices[k];
        c.next = k + 1 < count ? k + 1 : 0;
        if (upOf[k] != NONE && newIndex[upOf[k]] != NONE) {
            c.hasUp = true;
            c.up = newIndex[upOf[k]];
        }
        if (downOf[k] != NONE && newIndex[downOf[k]] != NONE) {
            c.hasDown = true;
            c.down = newIndex[downOf[k]];
        }
    }
    region.left = 0;
    if (region.hasYExtremes && (!foundTop || !foundBottom))
        region.hasYExtremes = false;
}

namespace {

// Rotates by (x, y) -> (y, -x) and turns the extremes with the frame.
void turnClockwise(DanielsPolygon& p) {
    for (DanielsVertex& v : p.vertices) {
        const double x = v.x;
        v.x = v.y;
        v.y = -x;
    }
    const std::size_t top = p.top, bottom = p.bottom, left = p.left, right = p.right;
    const bool hasX = p.hasXExtremes, hasY = p.hasYExtremes;
    p.top = left;
    p.bottom = right;
    p.right = top;
    p.left = bottom;
    p.hasYExtremes = hasX;
    p.hasXExtremes = hasY;
}

// Rotates by (x, y) -> (-y, x) and turns the extremes with the frame.
void turnCounterClockwise(DanielsPolygon& p) {
    for (DanielsVertex& v : p.vertices) {
        const double x = v.x;
        v.x = -v.y;
        v.y = x;
    }
    const std::size_t top = p.top, bottom = p.bottom, left = p.left, right = p.right;
    const bool hasX = p.hasXExtremes, hasY = p.hasYExtremes;
    p.top = right;
    p.bottom = left;
    p.right = bottom;
    p.left = top;
    p.hasYExtremes = hasX;
    p.hasXExtremes = hasY;
}

// Counts exact x values, the measure by which the searches prove that a sub-piece is smaller than
// its parent.
std::size_t distinctXCount(const DanielsPolygon& p) {
    std::vector<double> xs;
    xs.reserve(p.vertices.size());
    for (const DanielsVertex& v : p.vertices)
        xs.push_back(v.x);
    std::sort(xs.begin(), xs.end());
    return std::size_t(std::unique(xs.begin(), xs.end()) - xs.begin());
}

// Pieces with fewer than two distinct x values have no cut.
bool splittable(const DanielsPolygon& p) {
    if (p.vertices.size() < 3)
        return false;
    const double x = p.vertices.front().x;
    return std::any_of(p.vertices.begin(), p.vertices.end(), [x](const DanielsVertex& v) { return v.x != x; });
}

// The region visible from one window of piece's cut, in the frame turned by `turn`; false when the
// piece bounded by that window cannot improve the evaluator's best.
bool windowRegion(const DanielsPolygon& piece, const DanielsPolygon::Window& window, void (*turn)(DanielsPolygon&),
                  LargestRectangleDanielsFast& evaluator, DanielsPolygon& region) {
    // Taking the window's ends as top and bottom limits the height the evaluator considers to the
    // window itself. The check comes first because turning and decomposing the piece costs far
    // more.
    DanielsPolygon copy = piece;
    copy.top = window.first;
    copy.bottom = window.second;
    copy.hasYExtremes = true;
    if (!evaluator.canImprove(copy, false))
        return false;
    DanielsPolygon turned;
    // Old inserted points belong to chords in the old direction and go away before the turn; the
    // window's ends stay because they are extremes. After the turn the vertical window is
    // horizontal with its ends as left and right, which is the form buildWindowRegion() needs.
    copy.copyWithoutSteinerPoints(turned);
    turn(turned);
    std::size_t count = 0;
    decomposeVertically(turned, count, true, true);
    buildWindowRegion(turned, region);
    return true;
}

} // namespace

// First level of the search, in the original frame. It relies on chords already linked in this
// piece; the sub-pieces inherit theirs from the split. The evaluator is shared through the whole
// recursion, so a good result found early lets later pieces be skipped.
void DanielsPolygon::searchLevel1(LargestRectangleDanielsFast& evaluator) const {
    if (!splittable(*this) || !evaluator.canImprove(*this, true))
        return;
    std::vector<Interval> intervals;
    getCutIntervals(getSplitX(), intervals);
    std::vector<DanielsPolygon> pieces;
    std::vector<Window> windows;
    splitPieceAtCut(*this, intervals, pieces, windows);
    for (const Window& window : windows) {
        DanielsPolygon region;
        if (windowRegion(*this, window, turnClockwise, evaluator, region) && !region.vertices.empty())
            region.searchLevel2(evaluator);
    }
    // Every sub-piece lies on one side of the cut; one that does not would recurse forever.
    const std::size_t distinct = distinctXCount(*this);
    for (const DanielsPolygon& sub : pieces) {
        if (distinctXCount(sub) < distinct)
            sub.searchLevel1(evaluator);
    }
    for (const Interval& interval : intervals)
        evaluateInterval(interval, evaluator, false);
}

// Second level, run on regions turned clockwise whose left and right are the ends of the first
// window. Without those extremes there is no window line and nothing is searched. It follows the
// same steps as searchLevel1(), but its windows lead to staircase searches and its intervals are
// passed as rotated.
void DanielsPolygon::searchLevel2(LargestRectangleDanielsFast& evaluator) const {
    if (!hasXExtremes || !splittable(*this) || !evaluator.canImprove(*this, true))
        return;
    std::vector<Interval> intervals;
    getCutIntervals(getSplitX(), intervals);
    std::vector<DanielsPolygon> pieces;
    std::vector<Window> windows;
    splitPieceAtCut(*this, intervals, pieces, windows);
    for (const Window& window : windows) {
        DanielsPolygon region;
        // Turning the other way brings the region back to the original frame, so the staircases
        // need no rotated flag. The extremes from the first window become top and bottom, and the
        // second window supplies left and right.
        if (!windowRegion(*this, window, turnCounterClockwise, evaluator, region) || region.vertices.empty())
            continue;
        DanielsPolygon staircase;
        // The chords and inserted points served to build the region. The staircase search gets
        // plain boundary vertices, plus inserted ones that are extremes.
        region.copyWithoutSteinerPoints(staircase);
        evaluator.searchStaircases(staircase);
    }
    const std::size_t distinct = distinctXCount(*this);
    for (const DanielsPolygon& sub : pieces) {
        if (distinctXCount(sub) < distinct)
            sub.searchLevel2(evaluator);
    }
    for (const Interval& interval : intervals)
        evaluateInterval(interval, evaluator, true);
}

} // namespace util
