#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace cgal {

// Triangles of the region inside an odd number of the rings, by a constrained Delaunay
// triangulation: each triangle is three indices into points, counter-clockwise. The rings are
// consecutive runs of points (ringEnds holds each run's end), each closed by its last edge.
//
// Returns false, leaving triangles empty, for input the triangulation does not take as given:
// a ring of fewer than three points, a non-finite coordinate, a point repeated anywhere, rings
// that cross, touch or overlap (an edge meeting another anywhere but at their shared corner), or
// points that all lie on one line. The caller then uses another method.
bool triangulateRings(const std::vector<std::array<double, 2>>& points, const std::vector<std::size_t>& ringEnds,
                      std::vector<std::array<std::uint32_t, 3>>& triangles);

} // namespace cgal
