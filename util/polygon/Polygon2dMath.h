#pragma once

// Small vector helpers and tolerances shared by the 2D polygon algorithms (internal).

#include "util/Vector2.h"

#include <array>
#include <cmath>

namespace util::polygon2d {

// A length, or the magnitude of a denominator, at or below this counts as zero.
inline constexpr float ZERO_LENGTH = 1e-25f;
// How far a hit may overshoot past an edge's end; how far in front of an edge a ray origin must lie.
inline constexpr float HIT_TOLERANCE = 8e-4f;
// Two hit points closer than this are the same point.
inline constexpr float SAME_POINT_TOLERANCE = 0.0016f;
// Smallest area of a part that survives (compared in double).
inline constexpr float MIN_PART_AREA = 1e-6f;
inline constexpr double PI_DOUBLE = 3.14159265358979323846;

inline Vector2f operator-(const Vector2f& a, const Vector2f& b) {
    return {a.x - b.x, a.y - b.y};
}
inline float cross(const Vector2f& a, const Vector2f& b) {
    return a.x * b.y - a.y * b.x;
}
inline float norm(const Vector2f& a) {
    return std::sqrt(a.x * a.x + a.y * a.y);
}
inline float squaredNorm(const Vector2f& a) {
    return a.x * a.x + a.y * a.y;
}

// Unit vector in float; a vector not longer than ZERO_LENGTH becomes (0, 1).
inline Vector2f unit(const Vector2f& a) {
    const float length = norm(a);
    if (length <= ZERO_LENGTH)
        return {0.0f, 1.0f};
    return {a.x / length, a.y / length};
}

// Unit vector from `from` to `to` in double.
inline std::array<double, 2> unitDouble(const Vector2f& to, const Vector2f& from) {
    const double x = double(to.x) - double(from.x);
    const double y = double(to.y) - double(from.y);
    const double length = std::sqrt(x * x + y * y);
    return {x / length, y / length};
}

// Angle between two unit vectors, by the half-chord, which stays accurate near 0 and pi.
inline double cornerAngle(const std::array<double, 2>& u, const std::array<double, 2>& v) {
    if (u[0] * v[0] + u[1] * v[1] < 0.0) {
        const double sx = u[0] + v[0];
        const double sy = u[1] + v[1];
        return PI_DOUBLE - 2.0 * std::asin(std::sqrt(sx * sx + sy * sy) / 2.0);
    }
    const double dx = v[0] - u[0];
    const double dy = v[1] - u[1];
    return 2.0 * std::asin(std::sqrt(dx * dx + dy * dy) / 2.0);
}

} // namespace util::polygon2d
