#pragma once

// CGAL's 2D convex partitions, the peers of the convex decomposition in tests and benchmarks.
// CGAL stays behind this header.

#include "cgaltest/ExactPolygonSet.h"

#include <vector>

namespace cgaltest {

// Greene's approximately optimal convex partition of a simple ring without holes (a closing
// repeat of the first point is ignored; either winding). Parts are counter-clockwise.
std::vector<Ring> approxConvexPartition(const Ring& ring);

// Convex decomposition of a polygon with holes by a constrained triangulation with the exact
// kernel (CGAL::Polygon_triangulation_decomposition_2). Parts are counter-clockwise.
std::vector<Ring> triangulationDecomposition(const PolygonWithHoles& polygon);

} // namespace cgaltest
