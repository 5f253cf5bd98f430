#pragma once

// The coordinate chain of a shape: scope (metres along the scope axes), pivot, object and world
// coordinates. Matrices are float; the object origin is added to world results and subtracted
// from world inputs in double, so far-away world positions keep their offset to the origin.

#include "operations/OperationContext.h"
#include "shape/Shape.h"

#include "util/Matrix.h"

#include <array>
#include <cstdint>

namespace core::ops {

// The numbers of the rule language's CoordSystem values.
enum class CoordSystem : std::int32_t { Object = 0, Pivot = 1, Scope = 2, World = 3 };

using Triple = std::array<double, 3>;

struct CoordinateChain {
    util::Matrixf scope = util::Matrixf::identity(); // S = T(scope position) R(scope rotation): scope to pivot
    util::Matrixf pivot = util::Matrixf::identity(); // P = T(pivot position) R(pivot rotation): pivot to object
    util::Matrixf world = util::Matrixf::identity(); // C, the object rotation: object to world, before o
    Triple origin{0.0, 0.0, 0.0};                    // o, the object origin in the world
};

// The chain of a shape under an object rotation and origin.
CoordinateChain coordinateChain(const core::Shape& shape, const util::Matrixf& objectRotation,
                                const Triple& objectOrigin);
// The chain of a shape in the context's derivation.
CoordinateChain coordinateChain(const core::Shape& shape, const OperationContext& context);

// The rule's CoordSystem number as a system; std::runtime_error for any other number.
CoordSystem coordSystemOf(std::int32_t number);

// A point carried from one system to another (upward S, P, then C and + o; downward the
// inverses, - o first). The same system gives the point unchanged.
Triple convertPosition(const CoordinateChain& chain, CoordSystem from, CoordSystem to, const Triple& point);
// Euler angles (degrees) of a rotation given in `from`, expressed in `to`: the angles of
// M x R(angles), M the rotation part of the transform from `from` to `to` (M alone for a zero
// triple).
Triple convertOrientation(const CoordinateChain& chain, CoordSystem from, CoordSystem to, const Triple& angles);

// The transform from one system to another, without the object origin; a rigid motion (its
// inverse is the transposed rotation), so it never fails.
util::Matrixf chainTransform(const CoordinateChain& chain, CoordSystem from, CoordSystem to);
// The inverse of a rotation followed by a translation.
util::Matrixf rigidInverse(const util::Matrixf& m);

} // namespace core::ops
