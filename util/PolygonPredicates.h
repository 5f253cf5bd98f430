#pragma once

#include "util/Vector3.h"

#include <cstdint>
#include <vector>

namespace util {

// Whether two non-adjacent edges of the polygon meet (touching counts), tested in the plane
// that drops the normal's dominant axis. Fewer than four corners never intersect.
bool isSelfIntersecting(const std::vector<std::uint32_t>& polygon, const Vector3f& normal,
                        const std::vector<Vector3f>& vertices);

} // namespace util
