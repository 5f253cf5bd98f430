/*
 * Computes a segment's slope, intercept and length once in the constructor; optimalCorner then
 * works from those stored values, so an end point changed afterwards needs a newly built segment.
 */
#include "util/polygon/LineSegment2d.h"

#include <cmath>
#include <limits>

namespace util {

namespace {

float distance(float ax, float ay, float bx, float by) {
    const float dx = ax - bx;
    const float dy = ay - by;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

LineSegment2d::LineSegment2d(const Vector2f& p, const Vector2f& q) : x0(p.x), y0(p.y), x1(q.x), y1(q.y) {
    constexpr float FLOAT_MAX = std::numeric_limits<float>::max();
    const float dx = q.x - p.x;
    const float dy = q.y - p.y;
    if (dx >= 0.0f && dx < 1e-25f)
        slope = dy >= 0.0f ? FLOAT_MAX : -FLOAT_MAX;
    else if (dx > -1e-25f && dx <= 0.0f)
        slope = dy >= 0.0f ? -FLOAT_MAX : FLOAT_MAX;
    else
        slope = dy / dx;
    intercept = p.y - slope * p.x;
    length = distance(p.x, p.y, q.x, q.y);
}

Vector2f LineSegment2d::optimalCorner(const Vector2f& q, float k) const {
    // The line through q is built as a segment one unit wide so that the constructor supplies its
    // intercept. For the segment (0, 4)-(4, 0) with q = (0, 0) and k = 1, x = (4 - 0) / (1 + 1) =
    // 2 and the corner is (2, 2).
    const LineSegment2d line(q, Vector2f{q.x + 1.0f, q.y + k});
    const float x = (intercept - line.intercept) / (line.slope - slope);
    const float y = slope * x + intercept;
    const float toStart = distance(x, y, x0, y0);
    const float toEnd = distance(x, y, x1, y1);
    if (toStart <= length && toEnd <= length)
        return {x, y};
    return toStart < toEnd ? start() : end();
}

} // namespace util
