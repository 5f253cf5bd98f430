#pragma once

// Scope edits that keep the geometry in place in object coordinates; the trim planes are
// re-expressed. w is the world rotation of the initial shape (object directions into
// world-oriented ones).
#include "shape/Shape.h"

#include "util/Matrix.h"
#include "util/Vector3.h"

#include <cstdint>
#include <optional>

namespace core::ops {

// The axis alignScopeToAxes makes exactly the reference frame's axis: a scope axis (x, y, z)
// against the world, an object axis, or all three.
enum class AxesSelector : std::int32_t {
    X = 0,
    Y = 1,
    Z = 2,
    OBJECT_X = 3,
    OBJECT_Y = 4,
    OBJECT_Z = 5,
    OBJECT_XYZ = 6,
    WORLD_X = 7,
    WORLD_Y = 8,
    WORLD_Z = 9,
    WORLD_XYZ = 10,
};

// The plane alignScopeToGeometryBBox works in, first named axis along the rectangle's long side.
enum class BBoxAxes : std::int32_t {
    XY = 0,
    YX = 1,
    XZ = 2,
    ZX = 3,
    YZ = 4,
    ZY = 5,
};

// Scope along the world axes: the world-aligned box of the geometry, the pivot at its minimum
// corner.
void alignScopeToWorldAxes(Shape& shape, const util::Matrixf& w);
// The selected axis becomes exactly the reference frame's axis, the others follow the scope.
// Throws util::RuntimeErrorST "unsupported axis!" for a value outside the selectors.
void alignScopeToAxes(Shape& shape, AxesSelector selector, const util::Matrixf& w);
// The first named axis along the long side of the smallest rectangle around the geometry's points
// in that plane. Without a direction (no primitive, or all points equal) nothing changes.
void alignScopeToGeometryBBox(Shape& shape, BBoxAxes axes);
// Adds the angles (degrees) to the scope rotation and refits the scope around the geometry.
void rotateScope(Shape& shape, float rx, float ry, float rz);
// Flips the flagged scope axes: the origin moves to the opposite face, the size turns negative.
void mirrorScope(Shape& shape, bool x, bool y, bool z);
// Gives the scope axes thinner than 1e-4 sizes from the asset's extent, scaled like the given
// axes; when two or three were missing, the asset's anchor (or its origin) is put on the scope
// origin along them.
void adaptScopeSizeToAsset(Shape& shape, const util::Vector3f& extent, const std::optional<util::Vector3d>& anchor);

} // namespace core::ops
