#include "util/polygon/LargestRectangleDanielsFast.h"

#include "util/Matrix.h"

#include <algorithm>
#include <cmath>

namespace util {

namespace {

double clamp(double v, double lo, double hi) {
    return std::max(lo, std::min(v, hi));
}

EdgeLine edgeLine(const DanielsVertices& v, std::size_t i) {
    return EdgeLine(v[i].point(), v[v[i].next].point());
}

// The corner Q on the line's edge that spans the largest rectangle with p: the segment from p to Q
// has the slope -m. Q.y is taken from the unclamped Q.x, then both are clamped to the edge.
Vector2d largestCorner(const EdgeLine& line, const Vector2d& p) {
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

bool LargestRectangleDanielsFast::canImprove(const DanielsPolygon& piece, bool walkChains) const {
    Vector2d min, max;
    piece.getBounds(min, max, walkChains);
    return RectangleCandidate::fromCorners(min.x, min.y, max.x, max.y).isBetterThan(best);
}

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
    if (E.isOblique() && F.isOblique() && std::fabs(std::atan(E.slope) - std::atan(F.slope)) <= 0.004363323129985824) {
        const double m = (E.slope + F.slope) / 2.0;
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
    if (!E.isOblique() && !F.isOblique())
        return offer(RectangleCandidate::fromCorners(E.minX, E.minY, F.maxX, F.maxY), out);
    bool written = false;
    if (E.isOblique()) {
        for (const Vector2d& p : {F.start, F.end})
            written = offer(spanned(p, largestCorner(E, p)), out) || written;
    }
    if (F.isOblique()) {
        for (const Vector2d& p : {E.start, E.end})
            written = offer(spanned(p, largestCorner(F, p)), out) || written;
    }
    return written;
}

bool LargestRectangleDanielsFast::fitThreeContacts(const DanielsVertices& v, std::size_t i, std::size_t j,
                                                   std::size_t k, bool mirrored, RectangleCandidate& out) const {
    const EdgeLine e1 = edgeLine(v, i);
    const EdgeLine e2 = edgeLine(v, j);
    const EdgeLine e3 = edgeLine(v, k);
    const auto onLine = [](const EdgeLine& line, double x) { return line.slope * x + line.intercept; };
    const auto xOnLine = [](const EdgeLine& line, double y) { return (y - line.intercept) / line.slope; };

    if (e1.isOblique() && e2.isOblique() && e3.isOblique()) {
        const EdgeLine& moving = mirrored ? e1 : e2;
        const EdgeLine& widthLine = mirrored ? e2 : e1;
        const auto height = [&](const Vector2d& x) { return onLine(e3, x.x) - x.y; };
        const Vector2d star =
            mirrored ? bestOnEdge(moving, [&](const Vector2d& x) { return xOnLine(e2, x.y) - x.x; }, height)
                     : bestOnEdge(moving, [&](const Vector2d& x) { return x.x - xOnLine(e1, x.y); }, height);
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
        const double lo = std::max(e2.minX, e3.minX);
        const double hi = std::min(e2.maxX, e3.maxX);
        const double yAtLo = onLine(e2, lo);
        const double yAtHi = onLine(e2, hi);
        const double y = clamp(star.y, std::min(yAtLo, yAtHi), std::max(yAtLo, yAtHi));
        return offer(RectangleCandidate::fromCorners(xOnLine(e1, y), y, xOnLine(e2, y), yh), out);
    }
    if (e1.isOblique() && e3.isOblique() && e2.kind == EdgeLine::VERTICAL && mirrored) {
        const double xv = e2.minX;
        const Vector2d star = bestOnEdge(
            e3, [&](const Vector2d& x) { return xv - x.x; }, [&](const Vector2d& x) { return x.y - onLine(e1, x.x); });
        const double x = clamp(star.x, e3.minX, e3.maxX);
        const double y = clamp(star.y, e3.minY, e3.maxY);
        return offer(RectangleCandidate::fromCorners(x, y, xv, onLine(e1, x)), out);
    }
    if (e2.isOblique() && e3.isOblique() && e1.kind == EdgeLine::VERTICAL && !mirrored) {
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
    const bool onSecond = oblique == &e2;
    const double yh = e3.kind != EdgeLine::HORIZONTAL && (e3.kind == EdgeLine::VERTICAL || onSecond) ? e3.maxY : e3.minY;
    const Vector2d p{xv, yh};
    Vector2d q = largestCorner(*oblique, p);
    if (onSecond != mirrored) {
        q.x = clamp(q.x, e3.minX, e3.maxX);
        q.y = onLine(*oblique, q.x);
    }
    return offer(spanned(p, q), out);
}

bool LargestRectangleDanielsFast::fitFourContacts(const DanielsVertices& v, std::size_t a, std::size_t b,
                                                  std::size_t c, std::size_t d, RectangleCandidate& out) const {
    const EdgeLine A = edgeLine(v, a);
    const EdgeLine B = edgeLine(v, b);
    const EdgeLine C = edgeLine(v, c);
    const EdgeLine D = edgeLine(v, d);
    if (!A.isOblique() || !B.isOblique() || !C.isOblique() || !D.isOblique())
        return false;
    if (D.slope == -A.slope && B.slope == -C.slope)
        return false;
    // Unknowns (X1, Y1, X2, Y2); rows: D at (X1, Y1), A at (X1, Y2), B at (X2, Y2), C at (X2, Y1).
    Matrix<double> m;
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
    const double top = std::max(v[i0].y, v[i2].y);
    const double bottom = std::min(v[i1].y, v[i3].y);
    const RectangleCandidate bound = RectangleCandidate::fromCorners(v[i2].x, top, v[i3].x, bottom);
    if (!bound.isBetterThan(best))
        return false;
    bool found = false;
    if (v[i2].y - v[i1].y > v[i0].y - v[i3].y && v[i3].y > v[i1].y && v[i2].y > v[i0].y)
        found = fitThreeContacts(v, i2, i1, i0, false, best);
    else if (v[i0].y - v[i3].y > v[i2].y - v[i1].y && v[i1].y > v[i3].y && v[i0].y > v[i2].y)
        found = fitThreeContacts(v, i1, i3, i0, true, best);
    else
        found = fitTwoContacts(v, i1, i0, best);
    if (found && rotateBack) {
        const RectangleCandidate r = best;
        best.minX = -r.maxY;
        best.maxX = -r.minY;
        best.minY = r.minX;
        best.maxY = r.maxX;
    }
    return found;
}

} // namespace util
