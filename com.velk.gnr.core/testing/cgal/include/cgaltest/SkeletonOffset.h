#pragma once

// The inward offset of a simple polygon through CGAL's straight skeleton, for the tests and the
// benchmark of the setback bands. The kernel stays behind this header.

#include "cgaltest/ExactPolygonSet.h"

#include <vector>

namespace cgaltest {

// The rings at distance d inside the simple ring (either winding; a closing repeat is ignored),
// counter-clockwise; empty when nothing is left. Give only simple rings: CGAL crashes on some
// degenerate ones.
std::vector<Ring> interiorSkeletonOffset(const Ring& ring, double d);

} // namespace cgaltest
