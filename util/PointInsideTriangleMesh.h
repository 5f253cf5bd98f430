#pragma once

#include <cstdint>
#include <vector>

namespace util {

// Ray parity along (0, 1, 0) from the point, in double precision: true when the ray crosses the
// triangles (flat x, y, z vertex array, three indices each) at an odd number of distinct
// distances (hits within about 1e-10 count once). Triangles whose determinant against the ray is
// below 1e-5 are skipped; an index beyond the vertices is not a triangle.
bool isPointInsideTriangleMesh(const float point[3], const std::vector<float>& vertices,
                               const std::vector<std::uint32_t>& indices);

} // namespace util
