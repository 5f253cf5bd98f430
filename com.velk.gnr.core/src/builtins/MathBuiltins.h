#pragma once

#include "util/Vector3.h"

namespace core {

// The difference of two rotations given as Euler angles (degrees about x, y, z): both are made
// canonical (rotation matrix and back); of five equivalent forms of the second the one nearest
// to the first (the earlier on a tie) minus the first.
util::Vector3f eulerAngleDifference(const util::Vector3f& first, const util::Vector3f& second);

} // namespace core
