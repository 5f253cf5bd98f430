#pragma once

#include "util/Vector3.h"

namespace util {

// The difference of two rotations given as Euler angles (degrees about x, y, z): both are made
// canonical (rotation matrix and back); of five equivalent forms of the second the one nearest
// to the first (the earlier on a tie) minus the first.
Vector3f eulerAngleDifference(const Vector3f& first, const Vector3f& second);

} // namespace util
