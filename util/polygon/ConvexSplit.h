#pragma once

#include "util/Vector2.h"
#include "util/base/TestSeam.h"
#include "util/polygon/Polygon2d.h"

#include <memory>
#include <vector>

namespace util {

// Splits one simple counter-clockwise ring without holes into convex parts by cutting at reflex
// vertices along the extension of an adjacent edge, the shorter of the two. A cut is made only
// when it is strictly shorter than maxCutLength (no limit: the largest float). Parts are appended
// to `parts` breadth first (parts final after pass 1, then those of pass 2, ...), which is never
// cleared; parts of area 1e-6 or less are dropped, so a clockwise ring gives none.
// Returns false when a reflex vertex has a ray that meets no edge (a clockwise or
// self-intersecting ring) or a split would leave fewer than 3 vertices; parts appended before
// stay. Throws std::runtime_error "splitToConvexPolygons() failed." after the 501st pass.
bool splitToConvexPolygons(const std::vector<Vector2f>& points, std::vector<std::shared_ptr<Polygon2d>>& parts,
                           double maxCutLength);

} // namespace util

namespace testseams {

// The number of passes splitToConvexPolygons completes before it throws; 0 or no definition: 500.
GNR_TEST_SEAM int convexSplitPassLimit();

} // namespace testseams
