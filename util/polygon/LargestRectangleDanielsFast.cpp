/*
 * findLargestRectangle shifts a polygon to its centroid, decomposes it and starts the recursion in
 * DanielsPolygon, which hands its trapezoids and staircase regions back to the evaluator here. The
 * evaluator's state is best: canImprove prunes pieces against it, and the fits and the staircase
 * search replace it only by a candidate that beats it. Trapezoids go through evaluateEdgePair,
 * which picks a fit by the edges the rectangle should touch. Regions seen from two crossing
 * windows go through searchStaircases, which reduces them to monotone height functions on either
 * side of the crossing line.
 */
#include "util/polygon/LargestRectangleDanielsFast.h"

#include "util/Matrix.h"

#include <algorithm>
#include <cmath>

namespace util {

namespace {

double clamp(double v, double lo, double hi) {
    // A value that is not a number comes out as lo, since min passes it on and max then keeps lo.
    // The same holds for an empty range with lo above hi.
    return std::max(lo, std::min(v, hi));
}

EdgeLine edgeLine(const DanielsVertices& v, std::size_t i) {
    return EdgeLine(v[i].point(), v[v[i].next].point());
}

// The corner Q on the line's edge that spans the largest rectangle with p: the segment from p to Q
// has the slope -m. Q.y is taken from the unclamped Q.x, then both are clamped to the edge.
Vector2d largestCorner(const EdgeLine& line, const Vector2d& p) {
    // The area from p to (x, m x + b) has a zero derivative at this x. With m = -1, b = 4 and p =
    // (0, 0) it is -4 / -2 = 2, so Q = (2, 2) and the area is 4. The slope must not be 0, hence
    // the isOblique tests in the callers.
    const double m = line.slope;
    const double x = (p.y + m * p.x - line.intercept) / (2.0 * m);
    const double y = m * x + line.intercept;
    return {clamp(x, line.minX, line.maxX), clamp(y, line.minY, line.maxY)};
}

RectangleCandidate spanned(const Vector2d& a, const Vector2d& b) {
    return RectangleCandidate::fromCorners(a.x, a.y, b.x, b.y);
}

// The parameter of largest area W(t) H(t) for widths and heights linear along the moving edge.
template <class Width, class Height> Vector2d bestOnEdge(const EdgeLine& moving, Width width, Height height) {
    // The derivative of (w0 + w1 t)(h0 + h1 t) vanishes at t. A width growing from 0 to 4 while
    // the height falls from 6 to 0 gives t = -24 / -48 = 0.5, an area of 2 * 3 = 6. t is not held
    // to 0..1 and can be infinite when one of the two is constant, so callers clamp the point.
    const Vector2d p0 = moving.start;
    const Vector2d p1 = moving.end;
    const double w0 = width(p0);
    const double w1 = width(p1) - w0;
    const double h0 = height(p0);
    const double h1 = height(p1) - h0;
    const double t = -(w0 * h1 + w1 * h0) / (2.0 * w1 * h1);
    return {p0.x + t * (p1.x - p0.x), p0.y + t * (p1.y - p0.y)};
}

} // namespace

// The bounding box is an upper bound: no rectangle inside the piece can be larger than it. A true
// result therefore promises nothing, while false allows the piece to be skipped.
bool LargestRectangleDanielsFast::canImprove(const DanielsPolygon& piece, bool walkChains) const {
    Vector2d min, max;
    piece.getBounds(min, max, walkChains);
    return RectangleCandidate::fromCorners(min.x, min.y, max.x, max.y).isBetterThan(best);
}

// evaluateEdgePair passes best itself as out, so each accepted candidate raises the bar for the
// next one. out stays untouched on false.
bool LargestRectangleDanielsFast::offer(const RectangleCandidate& candidate, RectangleCandidate& out) const {
    if (!candidate.isBetterThan(best))
        return false;
    out = candidate;
    return true;
}

bool LargestRectangleDanielsFast::fitTwoContacts(const DanielsVertices& v, std::size_t e, std::size_t f,
                                                 RectangleCandidate& out) const {
    const EdgeLine E = edgeLine(v, e);
    const EdgeLine F = edgeLine(v, f);
    // The angles are in radians, so the limit is about a quarter of a degree. Edges this close to
    // parallel are treated as a strip of their mean slope m, in which the largest rectangles have
    // a diagonal of slope -m.
    if (E.isOblique() && F.isOblique() && std::fabs(std::atan(E.slope) - std::atan(F.slope)) <= 0.004363323129985824) {
        const double m = (E.slope + F.slope) / 2.0;
        // xE and xF are the feet on both lines of the perpendicular through the origin; the
        // diagonal is laid through their midpoint. For y = x and y = x + 4 the feet are (0, 0) and
        // (-2, 2), c2 is 0, and the diagonal y = -x spans a 2 by 2 rectangle.
        const double xE = (0.0 - E.intercept) / (E.slope + 1.0 / m);
        const double xF = (0.0 - F.intercept) / (F.slope + 1.0 / m);
        const double mx = (xE + xF) / 2.0;
        const double my = ((E.slope * xE + E.intercept) + (F.slope * xF + F.intercept)) / 2.0;
        const double c2 = my + m * mx;
        const auto meet = [m, c2](const EdgeLine& line) {
            const double x = (c2 - line.intercept) / (line.slope + m);
            const double y = line.slope * x + line.intercept;
            return Vector2d{clamp(x, line.minX, line.maxX), clamp(y, line.minY, line.maxY)};
        };
        return offer(spanned(meet(E), meet(F)), out);
    }
    // Here E supplies the lower left corner and F the upper right one, which makes the order of
    // the two arguments matter.
    if (!E.isOblique() && !F.isOblique())
        return offer(RectangleCandidate::fromCorners(E.minX, E.minY, F.maxX, F.maxY), out);
    bool written = false;
    if (E.isOblique()) {
        // Each end of one edge is tried against its best corner on the other. offer stands left of
        // the || so that it runs even after an earlier success.
        for (const Vector2d& p : {F.start, F.end})
            written = offer(spanned(p, largestCorner(E, p)), out) || written;
    }
    if (F.isOblique()) {
        for (const Vector2d& p : {E.start, E.end})
            written = offer(spanned(p, largestCorner(F, p)), out) || written;
    }
    return written;
}

// e3 bounds the rectangle at the top and e1 lies left of e2. In the plain form e1 is the left side
// and e2 the lower edge; mirrored, e1 is the lower edge and e2 the right side. Combinations of
// edge kinds without a formula return false.
bool LargestRectangleDanielsFast::fitThreeContacts(const DanielsVertices& v, std::size_t i, std::size_t j,
                                                   std::size_t k, bool mirrored, RectangleCandidate& out) const {
    const EdgeLine e1 = edgeLine(v, i);
    const EdgeLine e2 = edgeLine(v, j);
    const EdgeLine e3 = edgeLine(v, k);
    const auto onLine = [](const EdgeLine& line, double x) { return line.slope * x + line.intercept; };
    const auto xOnLine = [](const EdgeLine& line, double y) { return (y - line.intercept) / line.slope; };

    if (e1.isOblique() && e2.isOblique() && e3.isOblique()) {
        // The moving edge carries a bottom corner: the width runs from it to the side edge at the
        // same height, the height up to e3 at the same x.
        const EdgeLine& moving = mirrored ? e1 : e2;
        const EdgeLine& widthLine = mirrored ? e2 : e1;
        const auto height = [&](const Vector2d& x) { return onLine(e3, x.x) - x.y; };
        const Vector2d star = mirrored ? bestOnEdge(
                                             moving, [&](const Vector2d& x) { return xOnLine(e2, x.y) - x.x; }, height)
                                       : bestOnEdge(
                                             moving, [&](const Vector2d& x) { return x.x - xOnLine(e1, x.y); }, height);
        // Clamping to e3's range keeps the upper corner on the edge and not merely on its line;
        // the bottom corners are then recomputed from the clamped x.
        const double x = clamp(star.x, e3.minX, e3.maxX);
        const Vector2d a{x, onLine(e3, x)};
        const double yb = onLine(moving, x);
        return offer(spanned(a, Vector2d{xOnLine(widthLine, yb), yb}), out);
    }
    if (e1.isOblique() && e2.isOblique()) {
        if (e3.kind != EdgeLine::HORIZONTAL)
            return false;
        const double yh = e3.minY;
        const Vector2d star = bestOnEdge(
            e1, [&](const Vector2d& x) { return xOnLine(e2, x.y) - x.x; }, [&](const Vector2d& x) { return yh - x.y; });
        if (mirrored) {
            const double x = clamp(star.x, e3.minX, e3.maxX);
            const double y1 = onLine(e1, x);
            return offer(spanned(Vector2d{xOnLine(e2, y1), y1}, Vector2d{x, yh}), out);
        }
        // The corner on e2 must lie below e3, so y is held to the heights e2 takes over their
        // common x range. min and max are needed because e2 may rise or fall.
        const double lo = std::max(e2.minX, e3.minX);
        const double hi = std::min(e2.maxX, e3.maxX);
        const double yAtLo = onLine(e2, lo);
        const double yAtHi = onLine(e2, hi);
        const double y = clamp(star.y, std::min(yAtLo, yAtHi), std::max(yAtLo, yAtHi));
        return offer(RectangleCandidate::fromCorners(xOnLine(e1, y), y, xOnLine(e2, y), yh), out);
    }
    if (e1.isOblique() && e3.isOblique() && e2.kind == EdgeLine::VERTICAL && mirrored) {
        // The right side is a wall at xv. The upper left corner moves along e3, with the width
        // measured to the wall and the height down to e1.
        const double xv = e2.minX;
        const Vector2d star = bestOnEdge(
            e3, [&](const Vector2d& x) { return xv - x.x; }, [&](const Vector2d& x) { return x.y - onLine(e1, x.x); });
        const double x = clamp(star.x, e3.minX, e3.maxX);
        const double y = clamp(star.y, e3.minY, e3.maxY);
        return offer(RectangleCandidate::fromCorners(x, y, xv, onLine(e1, x)), out);
    }
    if (e2.isOblique() && e3.isOblique() && e1.kind == EdgeLine::VERTICAL && !mirrored) {
        // The left side is a wall at xv. With xv = 0, e2 as y = x from (0, 0) to (4, 4) and e3 as
        // y = 8 - x, the width grows from 0 to 4 while the height falls from 8 to 0; t = 0.5 gives
        // x = 2 and the area 2 * 4 = 8.
        const double xv = e1.maxX;
        const Vector2d star = bestOnEdge(
            e2, [&](const Vector2d& x) { return x.x - xv; }, [&](const Vector2d& x) { return onLine(e3, x.x) - x.y; });
        const double x = clamp(star.x, e3.minX, e3.maxX);
        return offer(RectangleCandidate::fromCorners(x, onLine(e2, x), xv, onLine(e3, x)), out);
    }
    const EdgeLine* oblique = nullptr;
    double xv = 0.0;
    if (e1.isOblique() && e2.kind == EdgeLine::VERTICAL) {
        oblique = &e1;
        xv = e2.minX;
    } else if (e2.isOblique() && e1.kind == EdgeLine::VERTICAL) {
        oblique = &e2;
        xv = e1.maxX;
    } else {
        return false;
    }
    // One oblique edge is left, and the corner opposite to it is fixed at p. For a horizontal e3
    // both ends have the same height, so the choice of yh matters only for an oblique or vertical
    // e3.
    const bool onSecond = oblique == &e2;
    const double yh =
        e3.kind != EdgeLine::HORIZONTAL && (e3.kind == EdgeLine::VERTICAL || onSecond) ? e3.maxY : e3.minY;
    const Vector2d p{xv, yh};
    Vector2d q = largestCorner(*oblique, p);
    // In these two combinations the oblique edge is the lower one, e2 in the plain form and e1
    // mirrored, so the corner on it has to stay below e3.
    if (onSecond != mirrored) {
        q.x = clamp(q.x, e3.minX, e3.maxX);
        q.y = onLine(*oblique, q.x);
    }
    return offer(spanned(p, q), out);
}

bool LargestRectangleDanielsFast::fitFourContacts(const DanielsVertices& v, std::size_t a, std::size_t b, std::size_t c,
                                                  std::size_t d, RectangleCandidate& out) const {
    const EdgeLine A = edgeLine(v, a);
    const EdgeLine B = edgeLine(v, b);
    const EdgeLine C = edgeLine(v, c);
    const EdgeLine D = edgeLine(v, d);
    if (!A.isOblique() || !B.isOblique() || !C.isOblique() || !D.isOblique())
        return false;
    // Such slopes leave no unique solution: in a diamond with slopes 1 and -1 a whole family of
    // rectangles touches all four edges. Other singular systems are caught at the inversion.
    if (D.slope == -A.slope && B.slope == -C.slope)
        return false;
    // Unknowns (X1, Y1, X2, Y2); rows: D at (X1, Y1), A at (X1, Y2), B at (X2, Y2), C at (X2, Y1).
    Matrix<double> m;
    // Elements are stored column by column. Only the eight coefficients are written, so the system
    // relies on a default-constructed matrix being zero elsewhere.
    const auto set = [&m](int row, int column, double value) { m[std::size_t(4 * column + row)] = value; };
    set(0, 0, -D.slope);
    set(0, 1, 1.0);
    set(1, 0, -A.slope);
    set(1, 3, 1.0);
    set(2, 2, -B.slope);
    set(2, 3, 1.0);
    set(3, 1, 1.0);
    set(3, 2, -C.slope);
    const double rhs[4] = {D.intercept, A.intercept, B.intercept, C.intercept};
    Matrix<double> inverse;
    try {
        inverse = Matrix<double>::invertOrThrow(m);
    } catch (const Matrix<double>::SingularMatrixException&) {
        return false;
    }
    double solution[4];
    for (int row = 0; row < 4; ++row) {
        double s = 0.0;
        for (int column = 0; column < 4; ++column)
            s += inverse[std::size_t(4 * column + row)] * rhs[column];
        solution[row] = s;
    }
    const double x1 = solution[0], y1 = solution[1], x2 = solution[2], y2 = solution[3];
    if (x1 < D.minX || x1 > D.maxX || y1 < D.minY || y1 > D.maxY)
        return false;
    return offer(RectangleCandidate::fromCorners(x1, y1, x2, y2), out);
}

bool LargestRectangleDanielsFast::evaluateEdgePair(const DanielsVertices& v, std::size_t i0, std::size_t i1,
                                                   std::size_t i2, std::size_t i3, bool rotateBack) {
    // The box from the highest upper end to the lowest lower end bounds every rectangle in the
    // trapezoid, so a hopeless pair is dropped before any fit is computed.
    const double top = std::max(v[i0].y, v[i2].y);
    const double bottom = std::min(v[i1].y, v[i3].y);
    const RectangleCandidate bound = RectangleCandidate::fromCorners(v[i2].x, top, v[i3].x, bottom);
    if (!bound.isBetterThan(best))
        return false;
    bool found = false;
    // When both edges close in to the right, the rectangle leans on the taller left side. Left
    // ends at 0 and 10 with right ends at 2 and 7 qualify: 10 exceeds 5, 2 lies above 0 and 10
    // above 7. The next branch is the mirror image, and all other shapes use two contacts.
    if (v[i2].y - v[i1].y > v[i0].y - v[i3].y && v[i3].y > v[i1].y && v[i2].y > v[i0].y)
        found = fitThreeContacts(v, i2, i1, i0, false, best);
    else if (v[i0].y - v[i3].y > v[i2].y - v[i1].y && v[i1].y > v[i3].y && v[i0].y > v[i2].y)
        found = fitThreeContacts(v, i1, i3, i0, true, best);
    else
        found = fitTwoContacts(v, i1, i0, best);
    // The fit wrote best in the turned frame (y, -x), so it is turned back, from a copy because
    // the fields overwrite each other. x 1..3 and y -5..-2 become x 2..5 and y 1..3. Without a
    // find, best is left alone, as nothing was written to it.
    if (found && rotateBack) {
        const RectangleCandidate r = best;
        best.minX = -r.maxY;
        best.maxX = -r.minY;
        best.minY = r.minX;
        best.maxY = r.maxX;
    }
    return found;
}

namespace {

// One chain of a staircase region as a function of the distance s from the windows' crossing line:
// points in outward order, s non-decreasing, y clamped so that a rectangle reaching s stays under
// (upper chains) or over (lower chains) every point before it.
struct StairChain {
    std::vector<double> s;
    std::vector<double> y;

    // Points must come in outward order, starting at the crossing line. Upper heights 6, 8, 4 at
    // distances 0, 2, 5 are stored as 6, 6, 4: a rectangle reaching the peak of 8 has already
    // passed under 6.
    void build(const std::vector<Vector2d>& points, double origin, bool rightward, bool upper) {
        s.clear();
        y.clear();
        for (const Vector2d& p : points) {
            double d = std::max(0.0, rightward ? p.x - origin : origin - p.x);
            double h = p.y;
            if (!s.empty()) {
                d = std::max(d, s.back());
                h = upper ? std::min(h, y.back()) : std::max(h, y.back());
            }
            s.push_back(d);
            y.push_back(h);
        }
    }

    double end() const { return s.empty() ? 0.0 : s.back(); }

    // The farthest distance whose value is still at least (upper) or at most (lower) `level`.
    double reachOf(double level, bool upper) const {
        const auto within = [&](double value) { return upper ? value >= level : value <= level; };
        if (s.empty() || !within(y.front()))
            return 0.0;
        // The values are monotone: the last point within the level, then into its edge.
        std::size_t lo = 0, hi = y.size() - 1;
        // y[lo] is within the level throughout. Rounding mid up makes lo = mid advance even when
        // only two points are left; rounding down would loop forever.
        while (lo < hi) {
            const std::size_t mid = (lo + hi + 1) / 2;
            if (within(y[mid]))
                lo = mid;
            else
                hi = mid - 1;
        }
        if (lo + 1 >= y.size() || y[lo] == y[lo + 1])
            return s[lo];
        // With 6 at distance 2 and 4 at distance 5, level 5 gives 2 + 3 * 1 / 2 = 3.5. For lower
        // chains both differences change sign, so the same formula holds.
        return s[lo] + (s[lo + 1] - s[lo]) * (y[lo] - level) / (y[lo] - y[lo + 1]);
    }

    // The value at d; at a step, the one nearer the crossing line (innermost) or the outer one.
    double at(double d, bool innermost) const {
        if (s.empty())
            return 0.0;
        // Before the first point (or not a number): the first value; at a step the side asked for.
        if (!(d > s.front())) {
            if (!(d == s.front()) || innermost)
                return y.front();
            // Several points can share one distance. upper_bound minus one finds the last of them,
            // the outer value, and lower_bound the first, the inner one: at a step from 6 down to
            // 4 these are 4 and 6.
            return y[std::size_t(std::upper_bound(s.begin(), s.end(), d) - s.begin()) - 1];
        }
        if (d >= s.back()) {
            if (d > s.back() || !innermost)
                return y.back();
            return y[std::size_t(std::lower_bound(s.begin(), s.end(), d) - s.begin())];
        }
        const std::size_t k = std::size_t(std::lower_bound(s.begin(), s.end(), d) - s.begin());
        if (s[k] == d)
            return innermost ? y[k] : y[std::size_t(std::upper_bound(s.begin(), s.end(), d) - s.begin()) - 1];
        // d lies strictly between s[k - 1] and s[k] here, so the divisor is positive.
        const double f = (d - s[k - 1]) / (s[k] - s[k - 1]);
        return y[k - 1] + f * (y[k] - y[k - 1]);
    }
};

// One side of the crossing line: its top and bottom staircases, their joint break points and
// their values there, on the inner side (nearer the crossing line) and the outer side of a step.
struct StairSide {
    StairChain upper;
    StairChain lower;
    std::vector<double> breaks;
    std::vector<double> topIn, topOut, bottomIn, bottomOut;

    // Call once, after both chains are built: the value lists are appended to, and entry k of each
    // belongs to breaks[k].
    void finish() {
        breaks = upper.s;
        breaks.insert(breaks.end(), lower.s.begin(), lower.s.end());
        std::sort(breaks.begin(), breaks.end());
        breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
        for (const double d : breaks) {
            topIn.push_back(upper.at(d, true));
            topOut.push_back(upper.at(d, false));
            bottomIn.push_back(lower.at(d, true));
            bottomOut.push_back(lower.at(d, false));
        }
    }
    // Beyond the shorter chain one boundary is no longer known, so the side ends there even if
    // breaks continues.
    double reach() const { return std::min(upper.end(), lower.end()); }
    // A rectangle that ends exactly at a step only touches it, so the inner value applies.
    double top(double d) const { return upper.at(d, true); }
    double bottom(double d) const { return lower.at(d, true); }
};

// A negative area means that no distance qualified; callers test the area before using the
// distance.
struct StairChoice {
    double area = -1.0;
    double distance = 0.0;
};

// The distance on `side` giving the largest rectangle against a fixed corner pair of the other side
// at distance `fixed` under `top` and over `bottom`; only areas above `floor` count. Heights are
// linear between break points and where a staircase meets the fixed top or bottom; on each such
// stretch the area is a quadratic.
StairChoice bestAgainst(const StairSide& side, double fixed, double top, double bottom, double floor) {
    StairChoice choice;
    const double reach = side.reach();
    const std::size_t count = side.breaks.size();
    // No rectangle can be wider than fixed + reach or taller than top - bottom, so this product
    // bounds the whole search.
    if (count == 0 || top - bottom <= 0.0 || (fixed + reach) * (top - bottom) <= floor)
        return choice;
    const auto keep = [&](double d, double area) {
        if (area > choice.area && area > floor) {
            choice.area = area;
            choice.distance = d;
        }
    };
    if (side.topIn[0] >= top && side.bottomIn[0] <= bottom)
        keep(0.0, fixed * (top - bottom));
    // Up to the first break point where this side's staircases cut into the fixed height, the
    // height stays and the area grows: start the scan at the stretch before it.
    std::size_t lo = 0, hi = count;
    // The staircases only close in with distance, so the test is monotone over the break points
    // and a binary search finds the first that cuts in.
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (side.topOut[mid] < top || side.bottomOut[mid] > bottom)
            hi = mid;
        else
            lo = mid + 1;
    }
    for (std::size_t k = lo > 0 ? lo - 1 : 0; k + 1 < count; ++k) {
        const double a = side.breaks[k];
        const double b = side.breaks[k + 1];
        if (a >= reach)
            break;
        // Inside the stretch the outer values at its start and the inner values at its end apply;
        // a step at b belongs to the next stretch.
        const double ta = side.topOut[k], tb = side.topIn[k + 1];
        const double ba = side.bottomOut[k], bb = side.bottomIn[k + 1];
        const double heightHere = std::min(top, ta) - std::max(bottom, ba);
        // Heights only shrink outwards.
        if (heightHere <= 0.0 || (fixed + reach) * heightHere <= std::max(choice.area, floor))
            break;
        const auto heightAt = [&](double d) {
            const double f = (d - a) / (b - a);
            return std::min(top, ta + f * (tb - ta)) - std::max(bottom, ba + f * (bb - ba));
        };
        double cuts[4] = {a, b, a, a};
        std::size_t cutCount = 2;
        // A negative product means a strict crossing, so ta and tb differ and the division holds.
        // From 6 at a = 2 to 4 at b = 5, a fixed top of 5 is crossed at 2 + 3 * 1 / 2 = 3.5.
        if ((ta - top) * (tb - top) < 0.0)
            cuts[cutCount++] = a + (b - a) * (ta - top) / (ta - tb);
        if ((ba - bottom) * (bb - bottom) < 0.0)
            cuts[cutCount++] = a + (b - a) * (ba - bottom) / (ba - bb);
        std::sort(cuts, cuts + cutCount);
        for (std::size_t c = 0; c + 1 < cutCount; ++c) {
            const double d0 = cuts[c], d1 = std::min(cuts[c + 1], reach);
            if (d1 <= d0)
                continue;
            const double h0 = heightAt(d0), h1 = heightAt(d1);
            if (h0 >= 0.0)
                keep(d0, (fixed + d0) * h0);
            if (h1 >= 0.0)
                keep(d1, (fixed + d1) * h1);
            const double slope = (h1 - h0) / (d1 - d0);
            if (slope < 0.0) {
                // (fixed + d)(h0 + slope (d - d0)) is largest where its derivative vanishes.
                const double d = (slope * d0 - h0 - slope * fixed) / (2.0 * slope);
                // With fixed = 1, d0 = 0, h0 = 6 and slope = -1, d is -5 / -2 = 2.5 and the area
                // 3.5 * 3.5 = 12.25. Outside the stretch the ends kept above already hold its
                // maximum.
                if (d > d0 && d < d1)
                    keep(d, (fixed + d) * (h0 + slope * (d - d0)));
            }
        }
    }
    return choice;
}

} // namespace

// Expects the top and bottom vertices on one window and the left and right vertices on the other;
// the search runs outwards from where the two cross. Break points are tried first, then the curves
// where both tops or both bottoms are equal. Returns whether best was replaced.
bool LargestRectangleDanielsFast::searchStaircases(const DanielsPolygon& region) {
    const DanielsVertices& v = region.vertices;
    const std::size_t n = v.size();
    if (n < 3 || !region.hasXExtremes || !region.hasYExtremes)
        return false;
    for (const std::size_t e : {region.top, region.bottom, region.left, region.right}) {
        if (e >= n)
            return false;
    }
    if (!canImprove(region, true))
        return false;
    // The four chains between the extremes, counter-clockwise; each walk stops at the vertex count.
    std::vector<Vector2d> chains[4];
    const std::size_t ends[5] = {region.right, region.top, region.left, region.bottom, region.right};
    // The count runs over all four chains together. One closed ring needs at most n steps, so more
    // means that the extremes are out of order or not on one ring.
    std::size_t steps = 0;
    for (int c = 0; c < 4; ++c) {
        std::size_t at = ends[c];
        chains[c].push_back(v[at].point());
        while (at != ends[c + 1]) {
            if (++steps > n)
                return false;
            at = v[at].next;
            chains[c].push_back(v[at].point());
        }
    }
    const double xw = v[region.top].x;
    const double yw = v[region.left].y;
    // These two chains run towards the crossing line, but StairChain::build needs outward order;
    // the other two already have it.
    std::reverse(chains[0].begin(), chains[0].end());
    std::reverse(chains[2].begin(), chains[2].end());
    StairSide right, left;
    right.upper.build(chains[0], xw, true, true);
    left.upper.build(chains[1], xw, false, true);
    left.lower.build(chains[2], xw, false, false);
    right.lower.build(chains[3], xw, true, false);
    right.finish();
    left.finish();

    const auto rectangleOf = [&](double dl, double dr) {
        // The higher bottom and the lower top of the two sides bind. Including yw keeps the window
        // line within the rectangle.
        const double y1 = std::max(left.bottom(dl), right.bottom(dr));
        const double y2 = std::min(left.top(dl), right.top(dr));
        return RectangleCandidate::fromCorners(xw - dl, std::min(y1, yw), xw + dr, std::max(y2, yw));
    };
    // No edge of the region may enter the rectangle (its corners lie on or under the staircases
    // by construction; this guards against rounding and chains that are not monotone).
    const auto clear = [&](const RectangleCandidate& r) {
        for (std::size_t a = 0; a < n; ++a) {
            const Vector2d p = v[a].point(), q = v[v[a].next].point();
            if (!r.segmentStaysOutside(p, q, r.getRegionCode(p), r.getRegionCode(q)))
                return false;
        }
        return true;
    };
    bool improved = false;
    const auto offerPair = [&](double dl, double dr) {
        const RectangleCandidate r = rectangleOf(dl, dr);
        // The edge test walks the whole region, so it comes second and runs only for rectangles
        // that would win.
        if (r.isBetterThan(best) && clear(r)) {
            best = r;
            improved = true;
        }
    };
    double bestArea = -1.0, bestLeft = 0.0, bestRight = 0.0;
    // This records areas taken from the staircases alone, before any edge test, so bestArea may
    // belong to a rectangle that offerPair turned down.
    const auto remember = [&](double area, double dl, double dr) {
        if (area > bestArea) {
            bestArea = area;
            bestLeft = dl;
            bestRight = dr;
        }
    };
    // Areas within the comparison tolerance of the best so far still compete on their centres.
    const auto floorArea = [&]() {
        // An area of 200 gives a margin of max(0.005, 0.01) = 0.01 and so a floor of 199.99; below
        // an area of 100 the fixed 0.005 applies.
        const double area = std::max(bestArea, best.area);
        return area - std::max(0.005, 5e-5 * area);
    };
    // Each side's break points against the other side, the most promising first, while their
    // bound (the widest reach at the full height there) can still compete.
    for (const bool fromLeft : {true, false}) {
        const StairSide& fixedSide = fromLeft ? left : right;
        const StairSide& other = fromLeft ? right : left;
        std::vector<std::pair<double, std::size_t>> order;
        for (std::size_t k = 0; k < fixedSide.breaks.size(); ++k) {
            const double d = fixedSide.breaks[k];
            if (d > fixedSide.reach())
                break;
            order.emplace_back((d + other.reach()) * (fixedSide.topIn[k] - fixedSide.bottomIn[k]), k);
        }
        // With the largest bound first, the first entry that fails the floor ends the loop for all
        // that follow.
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [bound, k] : order) {
            if (bound <= floorArea())
                break;
            const double d = fixedSide.breaks[k];
            const StairChoice c = bestAgainst(other, d, fixedSide.topIn[k], fixedSide.bottomIn[k], floorArea());
            if (c.area <= 0.0)
                continue;
            const double dl = fromLeft ? d : c.distance, dr = fromLeft ? c.distance : d;
            remember(c.area, dl, dr);
            offerPair(dl, dr);
        }
    }
    // Off the break points the optimum has both sides' tops equal or both bottoms equal: follow
    // these two monotone curves, on which the area is quadratic between the mapped break points.
    const auto areaOf = [&](double dl, double dr) {
        const double h = std::min(left.top(dl), right.top(dr)) - std::max(left.bottom(dl), right.bottom(dr));
        return h > 0.0 ? (dl + dr) * h : 0.0;
    };
    for (const bool tops : {true, false}) {
        const StairChain& leftChain = tops ? left.upper : left.lower;
        const StairChain& rightChain = tops ? right.upper : right.lower;
        // A level is the height shared by both tops, or both bottoms. The levels include the
        // points of both chains and this chain's heights at the opposite chain's points, so that
        // no bend of the area function falls between two neighbouring levels.
        std::vector<double> levels = leftChain.y;
        levels.insert(levels.end(), rightChain.y.begin(), rightChain.y.end());
        for (const double d : (tops ? left.lower : left.upper).s)
            levels.push_back(tops ? left.top(d) : left.bottom(d));
        for (const double d : (tops ? right.lower : right.upper).s)
            levels.push_back(tops ? right.top(d) : right.bottom(d));
        // At the crossing line the lower of the two tops, or the higher of the two bottoms, is the
        // outermost level that both sides can share; levels beyond it or across the window line
        // are dropped.
        const double limit =
            tops ? std::min(left.top(0.0), right.top(0.0)) : std::max(left.bottom(0.0), right.bottom(0.0));
        levels.erase(std::remove_if(levels.begin(), levels.end(),
                                    [&](double y) { return tops ? (y < yw || y > limit) : (y > yw || y < limit); }),
                     levels.end());
        // The window line's own level is added after the filter, so the list is never empty.
        levels.push_back(yw);
        std::sort(levels.begin(), levels.end());
        levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
        const auto at = [&](double level) {
            const double dl = leftChain.reachOf(level, tops), dr = rightChain.reachOf(level, tops);
            const double area = areaOf(dl, dr);
            if (area > 0.0)
                remember(area, dl, dr);
            return area;
        };
        for (std::size_t k = 0; k < levels.size(); ++k) {
            const double a0 = at(levels[k]);
            if (k + 1 == levels.size())
                break;
            const double y0 = levels[k], y2 = levels[k + 1], y1 = (y0 + y2) / 2.0;
            const double a1 = at(y1), a2 = at(y2);
            // The parabola through the three values peaks at its vertex.
            const double curvature = a0 - 2.0 * a1 + a2;
            // Only a downward parabola has an inner peak; otherwise the three samples suffice. t
            // counts half intervals from the middle: areas 0, 3, 2 give a curvature of -4 and t =
            // -1 / -4 = 0.25. The area at the peak is evaluated afresh, not read off the parabola.
            if (curvature < 0.0) {
                const double t = 0.5 * (a0 - a2) / curvature;
                if (t > -1.0 && t < 1.0)
                    at(y1 + t * (y2 - y0) / 2.0);
            }
        }
    }
    // The curves only remember their best pair, so it is offered once here, at the cost of a
    // single edge test.
    if (bestArea > 0.0)
        offerPair(bestLeft, bestRight);
    return improved;
}

namespace Polygon2DUtils {

// best is both the rectangle to beat and the result. It is written only when true is returned, so
// a missing outer ring, a failed load or a search without gain leaves it unchanged.
bool findLargestRectangle(const Polygon2dWithHoles& polygon, RectangleCandidate& best) {
    if (!polygon.outer)
        return false;
    // Around the centroid the coordinates stay small, which helps against the size limit in load.
    // The shift also matters to fitTwoContacts, which picks its rectangle in a strip by the
    // distance from the origin.
    const Vector2f c = polygon.outer->getCentroid();
    const auto moved = [&c](const Polygon2d& ring) {
        std::vector<Vector2f> points = ring.points;
        for (Vector2f& p : points) {
            p.x -= c.x;
            p.y -= c.y;
        }
        return points;
    };
    const std::vector<Vector2f> outer = moved(*polygon.outer);
    std::vector<std::vector<Vector2f>> holes;
    for (const auto& hole : polygon.holes) {
        if (hole)
            holes.push_back(moved(*hole));
    }
    DanielsPolygon piece;
    if (!piece.load(outer, holes))
        return false;
    std::size_t count = 0;
    // Both options are needed before the search: searchLevel1 expects a decomposed piece and
    // follows its chords.
    decomposeVertically(piece, count, true, true);
    LargestRectangleDanielsFast search(best);
    piece.searchLevel1(search);
    if (!search.best.isValid())
        return false;
    // The search began with the caller's rectangle, so a valid result alone does not show that
    // anything better was found.
    if (best.isValid() && !search.best.isBetterThan(best))
        return false;
    best = search.best;
    // Only a rectangle found in the shifted frame gets here, so adding the centroid back is right
    // for each bound.
    best.minX += c.x;
    best.maxX += c.x;
    best.minY += c.y;
    best.maxY += c.y;
    return true;
}

} // namespace Polygon2DUtils

} // namespace util
