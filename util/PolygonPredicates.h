#pragma once

#include "util/Mesh.h"
#include "util/Vector3.h"

#include <cstdint>
#include <vector>

namespace util {

// Whether two non-adjacent edges of the polygon meet (touching counts), tested in the plane
// that drops the normal's dominant axis. Fewer than four corners never intersect.
bool isSelfIntersecting(const std::vector<std::uint32_t>& polygon, const Vector3f& normal,
                        const std::vector<Vector3f>& vertices);

// Whether some corner of face `tested` lies inside face `container` by the even-odd rule, in the
// plane that drops the dominant axis of the container's normal. A face without corners gives
// false.
bool polygonHasVertexInside(const std::vector<Vector3f>& vertices, const std::vector<Mesh::Polygon>& faces,
                            std::size_t tested, std::size_t container);

} // namespace util
