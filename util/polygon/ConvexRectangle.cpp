/*
 * Finds a large axis-parallel rectangle in a convex counter-clockwise ring by trying a finite set
 * of candidates and keeping the biggest. The ring is cut into four chains, the two chain searches
 * propose corners on them, and each proposal ends in keepLargerRectangle. `best` and `result` pass
 * through the searches by reference, `best` being the doubled area of `result`. If almost nothing
 * is found, a scan over horizontal levels may offer more. Any rotation of the ring comes before
 * the split and is undone on the result last.
 */
#include "util/polygon/ConvexRectangle.h"

#include <algorithm>
#include <cmath>

namespace util {

namespace {

// Rounding can put a free corner a hair outside although it belongs on the border; without this
// allowance such rectangles would be lost.
constexpr float NUDGE = 0.01f;

Polygon2d emptyRectangle() {
    return Polygon2d(std::vector<Vector2f>(4, Vector2f{0.0f, 0.0f}));
}

// Rejects fractionAt's markers -1 and 2, and also NaN, for which both comparisons are false.
bool inUnitRange(float f) {
    return f >= 0.0f && f <= 1.0f;
}

float coordinate(const Vector2f& p, bool useY) {
    return useY ? p.y : p.x;
}

// Shared by fractionAtX and fractionAtY.
float fractionAt(const PolygonChain& chain, float v, bool useY) {
    if (chain.segments.empty())
        return 0.0f;
    const float a = coordinate(chain.firstVertex(), useY);
    const float z = coordinate(chain.lastVertex(), useY);
    float before = 0.0f;
    // A chain may run up or down the axis, so -1 means before its start, not below its range. On a
    // chain falling from y 5 to 2, v = 6 gives -1 and v = 1 gives 2.
    if (a < z) {
        if (v < a)
            return -1.0f;
        if (v > z)
            return 2.0f;
        // Needs a monotone coordinate: the first segment whose end reaches v then contains it.
        // With segments (0,0)-(3,4) and (3,4)-(9,4), of lengths 5 and 6, x = 6 gives (5 + 3/6 * 6)
        // / 11 = 8/11.
        for (const LineSegment2d& s : chain.segments) {
            const float s0 = coordinate(s.start(), useY);
            const float s1 = coordinate(s.end(), useY);
            if (v <= s1)
                return (before + (v - s0) / (s1 - s0) * s.length) / chain.total;
            before += s.length;
        }
        return 1.0f;
    }
    if (v > a)
        return -1.0f;
    if (v < z)
        return 2.0f;
    for (const LineSegment2d& s : chain.segments) {
        const float s0 = coordinate(s.start(), useY);
        const float s1 = coordinate(s.end(), useY);
        if (v >= s1)
            return (before + (s0 - v) / (s0 - s1) * s.length) / chain.total;
        before += s.length;
    }
    return 1.0f;
}

// The chain's point at coordinate v (x, or y when useY), when its fraction there is within [0, 1].
bool chainPointAt(const PolygonChain& chain, float v, bool useY, Vector2f& out) {
    // A chain without segments has fraction 0, so its one vertex is returned whatever v is. `out`
    // is left untouched on failure.
    const float f = useY ? chain.fractionAtY(v) : chain.fractionAtX(v);
    if (!inUnitRange(f))
        return false;
    out = chain.pointAt(f);
    return true;
}

// The point on segment s whose coordinate (x, or y when useY) is v, by a parameter in [0, 1].
bool pointOnSegment(const LineSegment2d& s, float v, bool useY, Vector2f& out) {
    const float s0 = useY ? s.y0 : s.x0;
    const float s1 = useY ? s.y1 : s.x1;
    // With a constant coordinate there is no single point for v, and the division below would be
    // by 0.
    if (s0 == s1)
        return false;
    const float t = (v - s0) / (s1 - s0);
    if (!inUnitRange(t))
        return false;
    out = Vector2f{s.x0 + t * (s.x1 - s.x0), s.y0 + t * (s.y1 - s.y0)};
    return true;
}

// Keeps the rectangle whose corners on chains a, b and c are pa, pb and pc (counter-clockwise from
// corner `type`) and whose fourth corner is f.
void keepThree(double& best, Polygon2d& result, int type, const Vector2f& pa, const Vector2f& pb, const Vector2f& pc,
               const Vector2f& f) {
    std::array<Vector2f, 4> corners;
    // Rotates the corners into the lower left, lower right, upper right, upper left order
    // keepLargerRectangle expects. For type 3, pa goes to slot 3, pb to 0, pc to 1 and f to 2.
    corners[std::size_t(type) % 4] = pa;
    corners[std::size_t(type + 1) % 4] = pb;
    corners[std::size_t(type + 2) % 4] = pc;
    corners[std::size_t(type + 3) % 4] = f;
    keepLargerRectangle(best, result, corners[0], corners[1], corners[2], corners[3]);
}

// Whether the edges share a range of the coordinate corners A and B have in common: y in types 0
// and 2, x otherwise. Each case relies on the direction its chains run in. In type 0, a falling
// from y 5 to 2 and b rising from 1 to 3 pass (1 <= 5, 2 <= 3) and share y 2 to 3.
bool overlapAB(int type, const LineSegment2d& a, const LineSegment2d& b) {
    switch (type) {
    case 0:
        return b.y0 <= a.y0 && a.y1 <= b.y1;
    case 1:
        return a.x0 <= b.x0 && b.x1 <= a.x1;
    case 2:
        return a.y0 <= b.y0 && b.y1 <= a.y1;
    default:
        return b.x0 <= a.x0 && a.x1 <= b.x1;
    }
}

// The same test for corners B and C, which share the other coordinate: x in types 0 and 2, y
// otherwise.
bool overlapBC(int type, const LineSegment2d& b, const LineSegment2d& c) {
    switch (type) {
    case 0:
        return b.x0 <= c.x0 && c.x1 <= b.x1;
    case 1:
        return b.y0 <= c.y0 && c.y1 <= b.y1;
    case 2:
        return c.x0 <= b.x0 && b.x1 <= c.x1;
    default:
        return c.y0 <= b.y0 && b.y1 <= c.y1;
    }
}

// One level of the refinement scan: the horizontal side from leftEnd to rightEnd, completed by a
// corner on the opposite chain (below when downwards, else above) under the left end with a free
// corner inside; failing that, by a corner under the right end.
void refineLevel(const Polygon2d& ring, double& best, Polygon2d& result, Vector2f leftEnd, Vector2f rightEnd,
                 const PolygonChain& oppositeLeft, const PolygonChain& oppositeRight, bool downwards) {
    const auto opposite = [](const PolygonChain& chain, float x, Vector2f& out) {
        if (chain.segments.empty()) {
            out = chain.firstVertex();
            return true;
        }
        const float lo = std::min(chain.firstVertex().x, chain.lastVertex().x);
        const float hi = std::max(chain.firstVertex().x, chain.lastVertex().x);
        if (!(x >= lo && x <= hi))
            return false;
        return chainPointAt(chain, x, false, out);
    };
    Vector2f corner;
    if (opposite(oppositeLeft, leftEnd.x, corner)) {
        // The test below may move this corner inwards; keepLargerRectangle then shrinks the
        // rectangle to fit it.
        Vector2f free{rightEnd.x, corner.y};
        if (ring.containsOrNudge(free, NUDGE)) {
            if (downwards)
                keepLargerRectangle(best, result, corner, free, rightEnd, leftEnd);
            else
                keepLargerRectangle(best, result, leftEnd, rightEnd, free, corner);
            // The right end is tried when the left one gives no corner or its free corner is
            // outside, not when it merely gives a smaller rectangle.
            return;
        }
    }
    if (opposite(oppositeRight, rightEnd.x, corner)) {
        Vector2f free{leftEnd.x, corner.y};
        if (ring.containsOrNudge(free, NUDGE)) {
            if (downwards)
                keepLargerRectangle(best, result, free, corner, rightEnd, leftEnd);
            else
                keepLargerRectangle(best, result, leftEnd, rightEnd, corner, free);
        }
    }
}

} // namespace

// Keeps total equal to the sum of the segment lengths. pointAt and fractionAt divide by it, so
// adding to segments directly would break both.
void PolygonChain::append(const Vector2f& p, const Vector2f& q) {
    segments.emplace_back(p, q);
    total += segments.back().length;
}

std::vector<Vector2f> PolygonChain::vertices() const {
    std::vector<Vector2f> result;
    result.reserve(segments.size() + 1);
    for (const LineSegment2d& s : segments)
        result.push_back(s.start());
    result.push_back(lastVertex());
    return result;
}

// Uses up f segment by segment, then interpolates. With lengths 5 and 6, f = 8/11 loses 5/11,
// leaving 3/11 of a 6/11 share, so t = 0.5. A negative f extrapolates before the first vertex, so
// the marker -1 must not get here.
Vector2f PolygonChain::pointAt(float f) const {
    if (segments.empty())
        return firstVertex();
    for (const LineSegment2d& s : segments) {
        const float share = s.length / total;
        if (f <= share) {
            const float t = f / share;
            return {s.x0 + (s.x1 - s.x0) * t, s.y0 + (s.y1 - s.y0) * t};
        }
        f -= share;
    }
    return segments.back().end();
}

float PolygonChain::fractionAtX(float x) const {
    return fractionAt(*this, x, false);
}

float PolygonChain::fractionAtY(float y) const {
    return fractionAt(*this, y, true);
}

std::array<PolygonChain, 4> splitIntoMonotoneChains(const Polygon2d& ring) {
    const std::vector<Vector2f>& p = ring.points;
    const std::size_t n = p.size();
    std::size_t c = 0, b = 0, e = 0, d = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (p[i].x < p[c].x)
            c = i;
        if (p[i].y < p[b].y)
            b = i;
        if (p[i].x > p[e].x)
            e = i;
        if (p[i].y > p[d].y)
            d = i;
    }
    // One vertex can be two extremes, which leaves the chain between them empty. For (0,0), (4,0),
    // (4,3), (0,3) the first four indices are 0, 0, 1, 2, so the chains get 0, 1, 1 and 2
    // segments.
    const std::array<std::size_t, 5> ends{c, b, e, d, c};
    std::array<PolygonChain, 4> chains;
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t from = ends[k];
        const std::size_t to = ends[k + 1];
        PolygonChain& chain = chains[k];
        chain.segIn = LineSegment2d(p[(from + n - 1) % n], p[from]);
        chain.segOut = LineSegment2d(p[to], p[(to + 1) % n]);
        for (std::size_t i = from; i != to; i = (i + 1) % n)
            chain.append(p[i], p[(i + 1) % n]);
    }
    return chains;
}

void keepLargerRectangle(double& best, Polygon2d& result, const Vector2f& ll, const Vector2f& lr, const Vector2f& ur,
                         const Vector2f& ul) {
    // Taking the inner bound on each side turns slightly misaligned corners into a true rectangle.
    // Corners (0,0), (4,0.1), (4,3), (0.2,3) give x 0.2 to 4 and y 0.1 to 3.
    const float xLeft = std::max(ll.x, ul.x);
    const float xRight = std::min(lr.x, ur.x);
    const float yBottom = std::max(ll.y, lr.y);
    const float yTop = std::min(ur.y, ul.y);
    Polygon2d candidate({{xLeft, yBottom}, {xRight, yBottom}, {xRight, yTop}, {xLeft, yTop}});
    const double area = candidate.getDoubleSignedArea();
    // Strict, so the first of equal candidates stays. A box reversed along one axis has a negative
    // area and cannot beat a best of 0 or more.
    if (area > best) {
        result = std::move(candidate);
        best = area;
    }
}

void searchOppositeChains(const Polygon2d& ring, Polygon2d& result, double& best, OppositeCorners mode,
                          const PolygonChain& a, const PolygonChain& b) {
    if (a.segments.empty() || b.segments.empty())
        return;
    best = result.getDoubleSignedArea();
    const std::vector<Vector2f> aVertices = a.vertices();
    const std::vector<Vector2f> bVertices = b.vertices();
    if (mode == OppositeCorners::LowerLeftUpperRight) {
        // Vertex against vertex. Because the ring is convex, a rectangle with all four corners
        // inside lies inside as a whole, so testing the two free corners is enough.
        for (const Vector2f& av : aVertices) {
            for (const Vector2f& u : bVertices) {
                if (!(av.x < u.x && u.y > av.y))
                    continue;
                Vector2f lr{u.x, av.y};
                Vector2f ul{av.x, u.y};
                if (ring.containsOrNudge(lr, NUDGE) && ring.containsOrNudge(ul, NUDGE))
                    keepLargerRectangle(best, result, av, lr, u, ul);
            }
        }
        for (const Vector2f& av : aVertices) {
            for (const LineSegment2d& s : b.segments) {
                // Chain 3 runs leftwards and up, so x0 is the edge's largest x and y1 its largest
                // y; an edge wholly left of or below av is skipped.
                if (!(av.x <= s.x0 && av.y <= s.y1))
                    continue;
                // With one corner at P and the opposite one on a line of slope m, the area peaks
                // where the diagonal has slope -m. For P = (0,0) and y = 10 - x, x(10 - x) is
                // largest at (5,5), where the diagonal's slope is 1.
                const Vector2f x = s.optimalCorner(av, -s.slope);
                if (!(x.x >= av.x))
                    continue;
                Vector2f lr{x.x, av.y};
                Vector2f ul{av.x, x.y};
                if (ring.containsOrNudge(lr, NUDGE) && ring.containsOrNudge(ul, NUDGE))
                    keepLargerRectangle(best, result, av, lr, x, ul);
            }
        }
        for (const Vector2f& u : bVertices) {
            for (const LineSegment2d& r : a.segments) {
                if (!(u.x > r.x0 && u.y > r.y1))
                    continue;
                const Vector2f x = r.optimalCorner(u, -r.slope);
                if (!(u.x > x.x))
                    continue;
                Vector2f lr{u.x, x.y};
                Vector2f ul{x.x, u.y};
                if (ring.containsOrNudge(lr, NUDGE) && ring.containsOrNudge(ul, NUDGE))
                    keepLargerRectangle(best, result, x, lr, u, ul);
            }
        }
        return;
    }
    // The same three passes mirrored: av is now the lower right corner and u the upper left, and
    // the free corners are the other two.
    for (const Vector2f& av : aVertices) {
        for (const Vector2f& u : bVertices) {
            if (!(av.x > u.x && u.y > av.y))
                continue;
            Vector2f ur{av.x, u.y};
            Vector2f ll{u.x, av.y};
            if (ring.containsOrNudge(ur, NUDGE) && ring.containsOrNudge(ll, NUDGE))
                keepLargerRectangle(best, result, ll, av, ur, u);
        }
    }
    for (const Vector2f& av : aVertices) {
        for (const LineSegment2d& s : b.segments) {
            if (!(av.x > s.x1 && s.y0 > av.y))
                continue;
            const Vector2f x = s.optimalCorner(av, -s.slope);
            if (!(av.x > x.x && x.y > av.y))
                continue;
            Vector2f ur{av.x, x.y};
            Vector2f ll{x.x, av.y};
            if (ring.containsOrNudge(ur, NUDGE) && ring.containsOrNudge(ll, NUDGE))
                keepLargerRectangle(best, result, ll, av, ur, x);
        }
    }
    for (const Vector2f& u : bVertices) {
        for (const LineSegment2d& r : a.segments) {
            if (!(r.x1 > u.x && u.y > r.y0))
                continue;
            const Vector2f x = r.optimalCorner(u, -r.slope);
            if (!(x.x > u.x && u.y > x.y))
                continue;
            Vector2f ur{x.x, u.y};
            Vector2f ll{u.x, x.y};
            if (ring.containsOrNudge(ur, NUDGE) && ring.containsOrNudge(ll, NUDGE))
                keepLargerRectangle(best, result, ll, x, ur, u);
        }
    }
}

void searchThreeChains(const Polygon2d& ring, Polygon2d& result, double& best, int type, const PolygonChain& a,
                       const PolygonChain& b, const PolygonChain& c) {
    if (a.segments.empty() || b.segments.empty() || c.segments.empty())
        return;
    best = result.getDoubleSignedArea();
    // From A to B the side is horizontal (same y) in types 0 and 2, vertical (same x) otherwise.
    const bool abSameY = type % 2 == 0;
    // Takes from A and C the coordinates they do not share with B. In type 0, A = (1,2), B = (6,2)
    // and C = (6,5) give (1,5).
    const auto fourth = [abSameY](const Vector2f& pa, const Vector2f& pc) {
        return abSameY ? Vector2f{pa.x, pc.y} : Vector2f{pc.x, pa.y};
    };
    const auto offer = [&](const Vector2f& pa, const Vector2f& pb, const Vector2f& pc) {
        Vector2f f = fourth(pa, pc);
        if (ring.containsOrNudge(f, NUDGE))
            keepThree(best, result, type, pa, pb, pc, f);
    };

    // One corner at a vertex fixes the others: A gives B through their shared coordinate, and B
    // gives C through the other one. The next two loops start from B and from C.
    for (const Vector2f& av : a.vertices()) {
        Vector2f pb, pc;
        if (chainPointAt(b, coordinate(av, abSameY), abSameY, pb) &&
            chainPointAt(c, coordinate(pb, !abSameY), !abSameY, pc))
            offer(av, pb, pc);
    }
    for (const Vector2f& u : b.vertices()) {
        Vector2f pa, pc;
        if (chainPointAt(a, coordinate(u, abSameY), abSameY, pa) &&
            chainPointAt(c, coordinate(u, !abSameY), !abSameY, pc))
            offer(pa, u, pc);
    }
    for (const Vector2f& w : c.vertices()) {
        Vector2f pb, pa;
        if (chainPointAt(b, coordinate(w, !abSameY), !abSameY, pb) &&
            chainPointAt(a, coordinate(pb, abSameY), abSameY, pa))
            offer(pa, pb, w);
    }

    for (const LineSegment2d& alpha : a.segments) {
        for (const LineSegment2d& beta : b.segments) {
            if (!overlapAB(type, alpha, beta))
                continue;
            for (const LineSegment2d& gamma : c.segments) {
                if (!overlapBC(type, beta, gamma))
                    continue;
                // Kept when beta is parallel to a neighbour, since one of the intersections below
                // would then divide by 0.
                float cornerX = beta.x0;
                float cornerY = beta.y0;
                // As B moves along beta, one side becomes 0 where beta's line meets alpha's, the
                // other where it meets gamma's. A product of two linear terms peaks halfway
                // between its zeros. For alpha y = -x, beta y = x - 4 and gamma y = 8 - x they
                // meet at (2,-2) and (6,2), so B = (4,0) and the rectangle is 4 by 4.
                if (beta.slope != alpha.slope && beta.slope != gamma.slope) {
                    const float x1 = (alpha.intercept - beta.intercept) / (beta.slope - alpha.slope);
                    const float y1 = alpha.slope * x1 + alpha.intercept;
                    const float x2 = (gamma.intercept - beta.intercept) / (beta.slope - gamma.slope);
                    const float y2 = gamma.slope * x2 + gamma.intercept;
                    cornerX = (x1 + x2) / 2.0f;
                    cornerY = (y1 + y2) / 2.0f;
                }
                const float i = cornerX;
                const float h = cornerY;
                // The midpoint was computed on beta's infinite line, so it is compared with the
                // edge's own range. The arms serve different directions: falling y, rising y with
                // falling x, and rising x.
                if (!((beta.y0 >= h && h >= beta.y1) ||
                      (beta.y0 <= h && h <= beta.y1 && beta.x0 >= i && i >= beta.x1) || (beta.x0 <= i && i <= beta.x1)))
                    continue;
                Vector2f pa, pc;
                // A or C beyond the end of its edge drops this triple; rectangles with a corner at
                // a chain vertex are tried by the loops above.
                if (!pointOnSegment(alpha, abSameY ? h : i, abSameY, pa) ||
                    !pointOnSegment(gamma, abSameY ? i : h, !abSameY, pc))
                    continue;
                offer(pa, Vector2f{i, h}, pc);
            }
        }
    }
}

} // namespace util

namespace util::Polygon2DUtils {

namespace {

// Every edge runs along x or y (to the tolerance of the coordinate tests). A rectilinear ring that
// merely shares coordinates, such as a square turned by 45 degrees, is not.
bool isAxisParallel(const Polygon2d& ring) {
    const std::size_t n = ring.points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vector2f& a = ring.points[i];
        const Vector2f& b = ring.points[(i + 1) % n];
        if (std::fabs(b.x - a.x) >= 0.001f && std::fabs(b.y - a.y) >= 0.001f)
            return false;
    }
    return true;
}

} // namespace

Polygon2d largestRectangleInConvexPolygon(Polygon2d& ring, bool fallback) {
    const std::size_t n = ring.points.size();
    if (n < 3)
        return emptyRectangle();
    // Comes before makeGeneralPosition, so such a ring is not rotated even in fallback mode.
    if (ring.isRectilinear() && isAxisParallel(ring))
        return ring;
    float angle = 0.0f;
    if (fallback)
        ring.makeGeneralPosition(angle);
    const bool distinct = ring.hasDistinctCoordinates();
    const bool noParallel = ring.hasNoParallelEdges();

    Polygon2d result = emptyRectangle();
    double best = 0.0;
    const std::array<PolygonChain, 4> chains = splitIntoMonotoneChains(ring);
    std::size_t segmentCount = 0;
    for (const PolygonChain& chain : chains)
        segmentCount += chain.segments.size();
    // The four walks end where they began, so they cover the ring a whole number of times; n
    // segments mean exactly once. The clockwise ring (0,0), (0,3), (4,3), (4,0) gives 8 segments
    // instead of 4.
    if (segmentCount != n)
        return result;

    searchOppositeChains(ring, result, best, OppositeCorners::LowerLeftUpperRight, chains[0], chains[2]);
    searchOppositeChains(ring, result, best, OppositeCorners::LowerRightUpperLeft, chains[1], chains[3]);
    for (int type = 0; type < 4; ++type)
        searchThreeChains(ring, result, best, type, chains[std::size_t(type)], chains[std::size_t(type + 1) % 4],
                          chains[std::size_t(type + 2) % 4]);

    const bool tiny =
        result.getDoubleSignedArea() / 2.0 < 0.1 || (result.points[0] == Vector2f{} && result.points[1] == Vector2f{});
    if ((fallback || distinct || noParallel) && tiny) {
        best = result.getDoubleSignedArea();
        const Vector2f leftmost = chains[0].firstVertex();
        const Vector2f rightmost = chains[2].firstVertex();
        if (!chains[2].segments.empty() && !chains[3].segments.empty()) {
            const float top = chains[3].firstVertex().y;
            // Scans 19 levels between the top vertex and the higher side vertex. With top 10 and
            // side vertices at 6 and 4 the step is 0.2 and the levels run from 9.8 to 6.2. Both
            // upper chains span this band, so their fractions are used without a range check.
            const float step = (top - std::max(leftmost.y, rightmost.y)) / 20.0f;
            if (step > 1e-8f) {
                for (int q = 1; q <= 19; ++q) {
                    const float level = top - float(q) * step;
                    const Vector2f ul = chains[3].pointAt(chains[3].fractionAtY(level));
                    const Vector2f ur = chains[2].pointAt(chains[2].fractionAtY(level));
                    refineLevel(ring, best, result, ul, ur, chains[0], chains[1], true);
                }
            }
        }
        // The lower half mirrored: levels rise from the bottom vertex towards the lower side
        // vertex, and the opposite chains are the upper ones.
        if (!chains[0].segments.empty() && !chains[1].segments.empty()) {
            const float bottom = chains[1].firstVertex().y;
            const float step = (std::min(rightmost.y, leftmost.y) - bottom) / 20.0f;
            if (step > 1e-8f) {
                for (int q = 1; q <= 19; ++q) {
                    const float level = bottom + float(q) * step;
                    const Vector2f ll = chains[0].pointAt(chains[0].fractionAtY(level));
                    const Vector2f lr = chains[1].pointAt(chains[1].fractionAtY(level));
                    refineLevel(ring, best, result, ll, lr, chains[3], chains[2], false);
                }
            }
        }
    }
    // The rectangle was found in the rotated frame. Turning it back fits it to the outline as it
    // was passed in, so its sides are then tilted by that angle; the ring itself stays rotated.
    if (angle != 0.0f)
        result.rotate(-angle);
    return result;
}

} // namespace util::Polygon2DUtils
