#pragma once

#include <cstddef>
#include <vector>

namespace cgal {

// Offset of a horizontal polygon given as `count` float triples (x, y, z), in the x-z plane:
// d > 0 offsets into the side CGAL takes as the ring's interior (a counter-clockwise ring in
// (x, z) shrinks, a clockwise one grows), d < 0 the other way, d == 0 gives the ring. The
// polygon of largest signed area is written as (x, mean y, z) triples; out stays empty for a
// ring of fewer than three finite points, a ring that is not simple, a distance that is not
// finite or an offset that leaves nothing.
void computeOffsetPolygon(float distance, const float* points, std::size_t count, std::vector<float>& out);

// The faces of the straight skeleton of the polygon (points reversed into CGAL, so a ring that
// is counter-clockwise seen from +y), each as (x, mean y, z) triples ended by one float +inf.
// out stays empty for fewer than three finite points or a ring that is not simple and
// counter-clockwise seen from +y.
void computeSkeletonFaces(const float* points, std::size_t count, std::vector<float>& out);

} // namespace cgal
