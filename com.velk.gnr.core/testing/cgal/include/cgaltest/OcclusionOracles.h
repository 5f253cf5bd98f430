#pragma once

// CGAL's exact answers for the occluder tests: the distance of two convex point sets, triangle
// intersection, and the overlap and containment of closed triangle meshes. CGAL stays behind
// this header.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace cgaltest {

using OraclePoint = std::array<double, 3>;

// A triangle mesh: points and three indices per triangle.
struct OracleMesh {
    std::vector<OraclePoint> points;
    std::vector<std::uint32_t> triangles;
};

// Distance between the convex hulls of the two point sets: Polytope_distance_d over an exact
// rational kernel (the inputs taken exactly), the root taken in double.
double polytopeDistance(const std::vector<OraclePoint>& a, const std::vector<OraclePoint>& b);

// do_intersect of two Triangle_3 with exact predicates.
bool trianglesIntersect(const std::array<OraclePoint, 3>& a, const std::array<OraclePoint, 3>& b);

// The convex hull of the points (convex_hull_3), outward oriented triangles.
OracleMesh convexHull(const std::vector<OraclePoint>& points);

// Polygon_mesh_processing::do_intersect of two closed meshes with
// do_overlap_test_of_bounded_sides(true): surfaces meet or one holds the other.
bool meshesOverlap(const OracleMesh& a, const OracleMesh& b);

// Whether every point of the query lies on the bounded side of the closed mesh
// (Side_of_triangle_mesh) and the two surfaces do not meet.
bool meshInside(const OracleMesh& query, const OracleMesh& mesh);

} // namespace cgaltest
