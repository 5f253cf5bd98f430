#pragma once

#include <array>
#include <cstdint>

namespace util {

// A box of three orthonormal axes around a centre, with the half size along each axis.
struct OrientedBoundingBox {
    std::array<double, 3> center{0.0, 0.0, 0.0};
    std::array<std::array<double, 3>, 3> axes{{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}};
    std::array<double, 3> halfExtents{0.0, 0.0, 0.0};
};

// Half the surface of a box of these half extents (the measure the fitting minimises).
double boxQuality(const OrientedBoundingBox& box);

// A tight box around `count` points (x, y, z each): the 14-point ditetrahedron fit over the
// extremal points of seven directions. Never worse than the axis-aligned box by boxQuality; an
// empty input gives the unit axes with zero extents, collinear points a box of zero width
// whose first axis is the line.
OrientedBoundingBox computeOrientedBoundingBox(const double* points, std::int32_t count);

} // namespace util
