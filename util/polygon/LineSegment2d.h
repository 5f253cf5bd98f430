#pragma once

#include "util/Vector2.h"

namespace util {

// A segment with its line in slope-intercept form, single precision. A segment with a vertical
// direction (|dx| below 1e-25) gets the largest float, or its negative, as slope.
struct LineSegment2d {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    float slope = 0.0f;
    float intercept = 0.0f;
    float length = 0.0f;

    LineSegment2d() = default;
    LineSegment2d(const Vector2f& p, const Vector2f& q);

    Vector2f start() const { return {x0, y0}; }
    Vector2f end() const { return {x1, y1}; }

    // The point X where the line through q with slope k meets this segment's line, when X lies
    // within the segment's length of both ends; otherwise the end nearer X. With k = -slope, the
    // rectangle with corners q and X is the largest with q and a corner on this line.
    Vector2f optimalCorner(const Vector2f& q, float k) const;
};

} // namespace util
