#pragma once

#include <array>

namespace encodetest {

using Trafo = std::array<double, 16>;

// The column-major translation by (x, y, z).
inline Trafo translated(double x, double y, double z) {
    Trafo t{};
    t[0] = t[5] = t[10] = t[15] = 1;
    t[12] = x;
    t[13] = y;
    t[14] = z;
    return t;
}

} // namespace encodetest
