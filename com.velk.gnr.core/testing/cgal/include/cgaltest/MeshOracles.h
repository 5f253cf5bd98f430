#pragma once

// CGAL's convex hull, minimum rectangle, polygon-soup clean-up, mesh extrusion and polygon
// validation, the peers of the mesh library's scope fitting, duplicate-face removal, extrusion
// and hole repair in tests and benchmarks. CGAL stays behind this header.

#include <array>
#include <cstddef>
#include <vector>

namespace cgaltest {

using Point2 = std::array<double, 2>;
using Point3 = std::array<double, 3>;
using Cycle = std::vector<std::size_t>;

// Indices of the points CGAL's convex_hull_2 reports as hull corners (one of identical
// points), ascending.
std::vector<std::size_t> convexHullPointIndices(const std::vector<Point2>& points);

// Whether the axis-parallel rectangle lies inside the polygon with holes, by exact predicates:
// the rectangle shrunk by `shrink` on every side meets no boundary edge (do_intersect with an
// Iso_rectangle_2), and its centre lies inside the outer ring and outside every hole
// (bounded_side_2). Rings of either winding; a rectangle that vanishes when shrunk is not inside.
bool rectangleInsidePolygon(const std::vector<Point2>& outer, const std::vector<std::vector<Point2>>& holes,
                            double minX, double minY, double maxX, double maxY, double shrink);

// Area of CGAL's min_rectangle_2 of a convex polygon (counter-clockwise, no repeated point).
double minRectangleArea(const std::vector<Point2>& convexPolygon);

// merge_duplicate_polygons_in_polygon_soup over the cycles (orientation ignored as CGAL does):
// the cycles kept, in input order, each as CGAL leaves it. With eraseAll every copy of a
// repeated cycle goes.
std::vector<Cycle> mergeDuplicatePolygons(const std::vector<Point3>& points, const std::vector<Cycle>& cycles,
                                          bool eraseAll);

// CGAL's is_valid_polygon_with_holes (exact kernel) of the outer ring with the hole rings, as
// given (the outer ring counter-clockwise and the holes clockwise to pass).
bool isValidPolygonWithHoles(const std::vector<Point2>& outer, const std::vector<std::vector<Point2>>& holes);

struct SolidMeasures {
    double volume = 0; // signed, positive for an outward-oriented closed mesh
    double area = 0;
    bool closed = false;
};

// extrude_mesh of the open surface (faces as vertex cycles): the bottom keeps the points, the
// top moves each point by its offset.
SolidMeasures extrudeMesh(const std::vector<Point3>& points, const std::vector<Cycle>& faces,
                          const std::vector<Point3>& topOffsets);

// The closed-surface test and volume of PMP over the polygon soup (faces as vertex cycles,
// triangulated): is_closed, area and, when closed, Polygon_mesh_processing::volume.
SolidMeasures soupSolid(const std::vector<Point3>& points, const std::vector<Cycle>& faces);

// The side of the point against the ring (exact predicates, Polygon_2::oriented_side): 1 on the
// positive side (inside a counter-clockwise ring), 0 on the boundary, -1 on the negative side.
int orientedSide(const std::vector<Point2>& ring, const Point2& point);

} // namespace cgaltest
