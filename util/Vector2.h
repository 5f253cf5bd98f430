#pragma once

namespace util {

// A texture coordinate (u, v) or any other pair of the geometry library.
template <class T> struct Vector2 {
    T x = 0;
    T y = 0;

    bool operator==(const Vector2&) const = default;
};

using Vector2f = Vector2<float>;
using Vector2d = Vector2<double>;

} // namespace util
