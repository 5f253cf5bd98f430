#pragma once

#include "shape/Shape.h"

#include <cstdint>

namespace core::ops {

// The order in which the new pivot axes take the scope axes.
enum class PivotOrientation : std::int32_t {
    XYZ = 1,
    YZX = 2,
    ZXY = 3,
};

// Moves the pivot to a corner of the scope (wrapped into 0 ... 7) and turns it onto the scope axes
// permuted by the orientation and flipped into the box; the scope starts at the pivot with a
// non-negative, permuted size, the geometry keeps its place and the trim planes are re-expressed.
// A value outside the orientations changes nothing.
void setPivot(Shape& shape, PivotOrientation orientation, std::int32_t corner);

} // namespace core::ops
