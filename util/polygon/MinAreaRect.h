#pragma once

#include "util/Vector2.h"

#include <vector>

namespace util {

// Flags the corners of the points' convex hull (monotone chain keeping right turns): points on
// a hull edge between two corners stay unflagged, of identical points at most one is flagged.
// Up to three points are all flagged.
void markConvexHullVertices(const std::vector<Vector2d>& points, std::vector<bool>& flags);

// The direction of the long side of the smallest rectangle with a side along an edge of the
// closed polygon through the points in their order (the edge's own direction when both sides
// are nearly equal; the first of nearly equal minimal rectangles wins). Written only when an
// edge longer than 1e-25 exists: the caller initialises it.
void getMinAreaRectDirection(const std::vector<Vector2d>& points, Vector2d& direction);

} // namespace util
