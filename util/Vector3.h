#pragma once

#include <algorithm>
#include <cmath>

namespace util {

// A position, normal or direction of the geometry library.
template <class T> struct Vector3 {
    T x = 0;
    T y = 0;
    T z = 0;

    bool operator==(const Vector3&) const = default;

    // Writes the length; a vector not longer than 1e-25 (or of NaN length) becomes (0, 1, 0)
    // and the answer is false, any other is divided by its length.
    static bool normalizeGetLength(Vector3& v, T& length) {
        length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (length > T(1e-25)) {
            v.x /= length;
            v.y /= length;
            v.z /= length;
            return true;
        }
        v = Vector3{0, 1, 0};
        return false;
    }

    static void cross(Vector3& out, const Vector3& a, const Vector3& b) {
        out = Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }

    static T dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
};

using Vector3f = Vector3<float>;
using Vector3d = Vector3<double>;

// Component-wise arithmetic, each component computed as the expression reads (bit-identical to
// the spelled-out forms, as -ffp-contract=off keeps them).
template <class T> constexpr Vector3<T> operator+(const Vector3<T>& a, const Vector3<T>& b) {
    return Vector3<T>{a.x + b.x, a.y + b.y, a.z + b.z};
}
template <class T> constexpr Vector3<T> operator-(const Vector3<T>& a, const Vector3<T>& b) {
    return Vector3<T>{a.x - b.x, a.y - b.y, a.z - b.z};
}
template <class T> constexpr Vector3<T> operator-(const Vector3<T>& a) {
    return Vector3<T>{-a.x, -a.y, -a.z};
}
template <class T> constexpr Vector3<T> operator*(const Vector3<T>& a, T s) {
    return Vector3<T>{a.x * s, a.y * s, a.z * s};
}
template <class T> constexpr Vector3<T> operator*(T s, const Vector3<T>& a) {
    return a * s;
}

template <class T> constexpr T dot(const Vector3<T>& a, const Vector3<T>& b) {
    return Vector3<T>::dot(a, b);
}
template <class T> constexpr Vector3<T> cross(const Vector3<T>& a, const Vector3<T>& b) {
    Vector3<T> r;
    Vector3<T>::cross(r, a, b);
    return r;
}
// sqrt(x x + y y + z z).
template <class T> T length(const Vector3<T>& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
// v divided by its length; (0, 1, 0) for a vector not longer than 1e-25 (normalizeGetLength).
template <class T> Vector3<T> normalized(Vector3<T> v) {
    T len;
    Vector3<T>::normalizeGetLength(v, len);
    return v;
}
// p + t (q - p), per component.
template <class T> constexpr Vector3<T> lerp(const Vector3<T>& p, const Vector3<T>& q, T t) {
    return Vector3<T>{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z)};
}

// Angle in radians between two unit vectors: twice the arcsine of half their distance (or of
// the opposite vector's, for obtuse angles), which stays accurate near 0 and 180 degrees where
// the arccosine of the dot product does not. The chord is measured in single precision, the
// arcsine in double precision.
inline float angleBetween(const Vector3f& a, const Vector3f& b) {
    constexpr double PI = 3.14159265358979323846;
    const bool obtuse = Vector3f::dot(a, b) < 0.0f;
    const float dx = obtuse ? -a.x - b.x : a.x - b.x;
    const float dy = obtuse ? -a.y - b.y : a.y - b.y;
    const float dz = obtuse ? -a.z - b.z : a.z - b.z;
    const double half = std::min(1.0, double(std::sqrt(dx * dx + dy * dy + dz * dz)) / 2.0);
    const double angle = 2.0 * std::asin(half);
    return static_cast<float>(obtuse ? PI - angle : angle);
}

// The same in double precision throughout, in radians.
inline double angleBetweenUnitVectors(const Vector3d& a, const Vector3d& b) {
    constexpr double PI = 3.14159265358979323846;
    const bool obtuse = Vector3d::dot(a, b) < 0.0;
    const Vector3d d =
        obtuse ? Vector3d{-b.x - a.x, -b.y - a.y, -b.z - a.z} : Vector3d{b.x - a.x, b.y - a.y, b.z - a.z};
    const double half = std::min(1.0, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) / 2.0);
    const double angle = 2.0 * std::asin(half);
    return obtuse ? PI - angle : angle;
}

} // namespace util
