/*
 * Builds and ranks axis-parallel rectangles and tests segments against them, in double precision.
 * A rectangle made from two corners carries its area and centre distance, the two values the
 * ranking compares. The clearance test works from the region codes of both end points, so those
 * are computed first; both steps use T, which moves each side inward. EdgeLine stands apart and
 * sorts a single edge by its direction.
 */
#include "util/polygon/RectangleCandidate.h"

#include <algorithm>
#include <cmath>

namespace util {

namespace {

// 8e-4 as a float, used in double arithmetic.
constexpr double T = double(8e-4f);

} // namespace

RectangleCandidate RectangleCandidate::fromCorners(double x1, double y1, double x2, double y2) {
    RectangleCandidate c;
    c.minX = std::min(x1, x2);
    c.minY = std::min(y1, y2);
    c.maxX = std::max(x1, x2);
    c.maxY = std::max(y1, y2);
    c.area = (c.maxX - c.minX) * (c.maxY - c.minY);
    const double cx = (c.minX + c.maxX) / 2.0;
    const double cy = (c.minY + c.maxY) / 2.0;
    // Left squared, since it is only compared: corners (1, 2) and (5, 0) give area 8, centre (3,
    // 1) and distance 10.
    c.centerDistance = cx * cx + cy * cy;
    return c;
}

bool RectangleCandidate::isBetterThan(const RectangleCandidate& other) const {
    if (!isValid())
        return false;
    if (!other.isValid())
        return true;
    // The tolerance grows with the area: for 200 and 200.009 it is 0.01, so the two count as equal
    // and the centre decides.
    const double tolerance = std::max(0.005, 5e-5 * std::max(area, other.area));
    if (std::fabs(area - other.area) > tolerance)
        return area > other.area;
    if (std::fabs(centerDistance - other.centerDistance) <= 1e-10)
        return false;
    return centerDistance < other.centerDistance;
}

std::uint8_t RectangleCandidate::getRegionCode(const Vector2d& p) const {
    std::uint8_t code = 0;
    if (p.y <= minY + T)
        code |= 1;
    if (p.x >= maxX - T)
        code |= 2;
    if (p.y >= maxY - T)
        code |= 4;
    if (p.x <= minX + T)
        code |= 8;
    return code;
}

bool RectangleCandidate::segmentStaysOutside(const Vector2d& p, const Vector2d& q, std::uint8_t cp,
                                             std::uint8_t cq) const {
    if (cp == 0 || cq == 0)
        return false;
    if ((cp & cq) != 0)
        return true;
    // Each division is reached only when the codes share no flag but differ in the one for the
    // side being crossed, so the divisor is not zero.
    const auto xAtY = [&](double c) { return p.x + (c - p.y) * (q.x - p.x) / (q.y - p.y); };
    const auto yAtX = [&](double c) { return p.y + (c - p.x) * (q.y - p.y) / (q.x - p.x); };
    const auto xCode = [this](double x) { return std::uint8_t((x >= maxX - T ? 2 : 0) | (x <= minX + T ? 8 : 0)); };
    const auto yCode = [this](double y) { return std::uint8_t((y <= minY + T ? 1 : 0) | (y >= maxY - T ? 4 : 0)); };
    const auto pair = [&](std::uint8_t first, std::uint8_t second) {
        return (cp == first && cq == second) || (cp == second && cq == first);
    };
    if (pair(12, 3) || pair(6, 9)) {
        // Diagonally across: the line must pass beyond the top side and the near vertical side,
        // and not through the top corner between them.
        const bool leftTop = pair(12, 3);
        // On the unit square, the segment (-1, 4) to (4, -1) meets y = 1 at x = 2 (code 2) and x =
        // 0 at y = 3 (code 4); 6 is not 12, so it is clear. From (-1, 2) to (2, -1) it runs
        // through (0, 1), which gives 8 | 4 = 12 and counts as entering.
        const std::uint8_t xc = xCode(xAtY(maxY));
        if (xc == 0)
            return false;
        const std::uint8_t yc = yCode(yAtX(leftTop ? minX : maxX));
        if (yc == 0)
            return false;
        return (xc | yc) != (leftTop ? 12 : 6);
    }
    // A factor of 4 pairs 1 with 4 and 2 with 8: the ends face each other across the rectangle, so
    // the segment must cross it.
    if (cp == 4 * cq || cq == 4 * cp)
        return false;
    // One end is only above, the other beside or diagonally below. The segment clears the
    // rectangle only if it passes the top side's line beyond a corner; the next three cases do the
    // same for the other sides.
    if (cp == 4 || cq == 4)
        return xCode(xAtY(maxY)) != 0;
    if (cp == 1 || cq == 1)
        return xCode(xAtY(minY)) != 0;
    if (cp == 2 || cq == 2)
        return yCode(yAtX(maxX)) != 0;
    if (cp == 8 || cq == 8)
        return yCode(yAtX(minX)) != 0;
    // Only code 5 against 10 gets here, which takes a rectangle at most 2 T wide and high.
    return true;
}

void RectangleCandidate::toPolygon(std::vector<Vector2f>& points) const {
    // Written as a negation so that a NaN area also gives the four zero points.
    if (!(area >= 0.0)) {
        points.assign(4, Vector2f{0.0f, 0.0f});
        return;
    }
    points.clear();
    points.push_back({float(minX), float(minY)});
    points.push_back({float(maxX), float(minY)});
    points.push_back({float(maxX), float(maxY)});
    points.push_back({float(minX), float(maxY)});
}

EdgeLine::EdgeLine(const Vector2d& p, const Vector2d& q)
    : minX(std::min(p.x, q.x)), minY(std::min(p.y, q.y)), maxX(std::max(p.x, q.x)), maxY(std::max(p.y, q.y)), start(p),
      end(q) {
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    // A vertical edge would divide by zero, so its slope becomes 0, and the kind has to tell it
    // from a horizontal one: (3, 1) to (3, 5) gets slope 0, intercept 1 and VERTICAL.
    slope = std::fabs(dx) < 1e-25 ? 0.0 : dy / dx;
    intercept = p.y - slope * p.x;
    // The slope is tested first because a steep oblique edge also has |dy| > |dx|.
    if (std::fabs(slope) >= 1e-25)
        kind = OBLIQUE;
    else if (std::fabs(dx) > std::fabs(dy))
        kind = HORIZONTAL;
    else if (std::fabs(dy) > std::fabs(dx))
        kind = VERTICAL;
    else
        kind = POINT;
}

} // namespace util
