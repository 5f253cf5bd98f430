/*
 * Finds the corners of a point set's convex hull and, separately, the direction of a smallest
 * enclosing rectangle. The hull pass reports through flags parallel to the input, so the points
 * keep their order. The rectangle search takes the points as a closed ring and measures all of
 * them against each edge, which makes its cost quadratic in their number.
 */
#include "util/polygon/MinAreaRect.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace util {

void markConvexHullVertices(const std::vector<Vector2d>& points, std::vector<bool>& flags) {
    const std::size_t n = points.size();
    flags.assign(n, false);
    if (n <= 3) {
        flags.assign(n, true);
        return;
    }
    // Indices are sorted instead of points so that the flags can be set at the input positions.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return points[a].x < points[b].x || (points[a].x == points[b].x && points[a].y < points[b].y);
    });
    // Left turns and straight runs leave the chain: it keeps right turns, clockwise with y up.
    auto turn = [&](std::size_t a, std::size_t b, std::size_t p) {
        const Vector2d &A = points[a], &B = points[b], &P = points[p];
        return (B.x - A.x) * (P.y - A.y) - (B.y - A.y) * (P.x - A.x);
    };
    std::vector<std::size_t> chain;
    chain.reserve(2 * n);
    for (std::size_t p : order) {
        while (chain.size() >= 2 && turn(chain[chain.size() - 2], chain.back(), p) >= 0)
            chain.pop_back();
        chain.push_back(p);
    }
    // The return pass must not pop the last point of the first pass, which is its own starting
    // corner; t marks that limit.
    const std::size_t t = chain.size();
    for (std::size_t k = n - 1; k-- > 0;) {
        const std::size_t p = order[k];
        while (chain.size() >= t + 1 && turn(chain[chain.size() - 2], chain.back(), p) >= 0)
            chain.pop_back();
        chain.push_back(p);
    }
    // The return pass ends by pushing order[0] again, so the chain's last entry repeats its first
    // and is left out.
    for (std::size_t k = 0; k + 1 < chain.size(); ++k)
        flags[chain[k]] = true;
}

void getMinAreaRectDirection(const std::vector<Vector2d>& points, Vector2d& direction) {
    constexpr double FLOAT_MAX = 3.4028234663852886e38;
    const std::size_t n = points.size();
    double best = 1.7976931348623157e308;
    for (std::size_t i = 0; i < n; ++i) {
        const Vector2d& p = points[i];
        const Vector2d& q = points[(i + 1) % n];
        const double ex = q.x - p.x, ey = q.y - p.y;
        const double length = std::sqrt(ex * ex + ey * ey);
        if (length <= 1.0000000195414814e-25)
            continue;
        const Vector2d u{ex / length, ey / length};
        const Vector2d v{-u.y, u.x};
        double minA = FLOAT_MAX, maxA = -FLOAT_MAX, minB = FLOAT_MAX, maxB = -FLOAT_MAX;
        for (const Vector2d& r : points) {
            const double a = r.x * u.x + r.y * u.y;
            // This is r measured along v, the edge direction turned by 90 degrees.
            const double b = -r.x * u.y + r.y * u.x;
            minA = std::min(minA, a);
            maxA = std::max(maxA, a);
            minB = std::min(minB, b);
            maxB = std::max(maxB, b);
        }
        const double extentA = maxA - minA, extentB = maxB - minB;
        const double area = extentA * extentB;
        // The relative tolerance keeps rounding from deciding between equal rectangles: with best
        // = 100, an area of 99.9995 differs by 0.0005, which is within 0.001, and does not replace
        // it.
        if (std::fabs(area - best) <= 1e-5 * std::max(std::fabs(best), std::fabs(area)))
            continue;
        if (area < best) {
            best = area;
            const bool alongEdge = extentA > extentB || std::fabs(extentA - extentB) <=
                                                            1e-5 * std::max(std::fabs(extentA), std::fabs(extentB));
            direction = alongEdge ? u : v;
        }
    }
}

} // namespace util
