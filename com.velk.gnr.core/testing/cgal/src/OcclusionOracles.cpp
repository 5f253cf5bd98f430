/*
 * Answers distance, intersection, hull and containment questions on point sets, triangles and
 * indexed meshes through CGAL. The mesh tests first rebuild both inputs as surface meshes, while
 * the hull takes the opposite way and flattens a surface mesh into points and triangle indices.
 * Only the distance is solved in rational arithmetic; the rest relies on exact predicates over
 * doubles. Nothing is kept between calls.
 */
#include "cgaltest/OcclusionOracles.h"

#include <CGAL/Cartesian.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Exact_rational.h>
#include <CGAL/Polygon_mesh_processing/intersection.h>
#include <CGAL/Polytope_distance_d.h>
#include <CGAL/Polytope_distance_d_traits_3.h>
#include <CGAL/Side_of_triangle_mesh.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/convex_hull_3.h>

#include <cmath>

namespace cgaltest {

namespace {

using ExactKernel = CGAL::Cartesian<CGAL::Exact_rational>;
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using P3 = Kernel::Point_3;
using SurfaceMesh = CGAL::Surface_mesh<P3>;
namespace PMP = CGAL::Polygon_mesh_processing;

P3 point(const OraclePoint& p) {
    return P3(p[0], p[1], p[2]);
}

// Vertices are added in input order, so a triangle's index also selects its entry in the vertex
// list; an index out of range throws from at().
SurfaceMesh load(const OracleMesh& m) {
    SurfaceMesh mesh;
    std::vector<SurfaceMesh::Vertex_index> vertices;
    for (const OraclePoint& p : m.points)
        vertices.push_back(mesh.add_vertex(point(p)));
    // Adding 2 on the left avoids unsigned wraparound for short lists and skips an incomplete last
    // triangle: seven indices give t = 0 and 3, and the last index is unused.
    for (std::size_t t = 0; t + 2 < m.triangles.size(); t += 3)
        mesh.add_face(vertices.at(m.triangles[t]), vertices.at(m.triangles[t + 1]), vertices.at(m.triangles[t + 2]));
    return mesh;
}

} // namespace

// Measures the distance between the convex hulls of the two sets, which is 0 when the hulls meet.
// Both sets need at least one point. Doubles convert to rationals without loss, so rounding enters
// only at the final conversion and root: (0,0,0) against (3,4,0) gives 25 exactly, then 5.
double polytopeDistance(const std::vector<OraclePoint>& a, const std::vector<OraclePoint>& b) {
    using Traits = CGAL::Polytope_distance_d_traits_3<ExactKernel>;
    using Distance = CGAL::Polytope_distance_d<Traits>;
    std::vector<ExactKernel::Point_3> pa, pb;
    for (const OraclePoint& p : a)
        pa.emplace_back(CGAL::Exact_rational(p[0]), CGAL::Exact_rational(p[1]), CGAL::Exact_rational(p[2]));
    for (const OraclePoint& p : b)
        pb.emplace_back(CGAL::Exact_rational(p[0]), CGAL::Exact_rational(p[1]), CGAL::Exact_rational(p[2]));
    const Distance distance(pa.begin(), pa.end(), pb.begin(), pb.end());
    const CGAL::Exact_rational squared =
        distance.squared_distance_numerator() / distance.squared_distance_denominator();
    return std::sqrt(CGAL::to_double(squared));
}

// Triangles are closed sets here, so sharing just a corner or an edge already counts as
// intersecting.
bool trianglesIntersect(const std::array<OraclePoint, 3>& a, const std::array<OraclePoint, 3>& b) {
    const Kernel::Triangle_3 ta(point(a[0]), point(a[1]), point(a[2]));
    const Kernel::Triangle_3 tb(point(b[0]), point(b[1]), point(b[2]));
    return CGAL::do_intersect(ta, tb);
}

OracleMesh convexHull(const std::vector<OraclePoint>& points) {
    std::vector<P3> input;
    for (const OraclePoint& p : points)
        input.push_back(point(p));
    SurfaceMesh hull;
    CGAL::convex_hull_3(input.begin(), input.end(), hull);
    OracleMesh out;
    // Surface_mesh keeps the slots of removed vertices, so an index can exceed the live count.
    // With four live vertices and one removed, an index may be 4, which needs five entries.
    std::vector<std::uint32_t> index(hull.number_of_vertices() + hull.number_of_removed_vertices());
    for (SurfaceMesh::Vertex_index v : hull.vertices()) {
        index[v] = static_cast<std::uint32_t>(out.points.size());
        const P3& p = hull.point(v);
        out.points.push_back({p.x(), p.y(), p.z()});
    }
    // The flat index list has no face separators and so relies on each hull face having three
    // corners. The table replaces mesh indices, which may have gaps, with positions in the output
    // points.
    for (SurfaceMesh::Face_index f : hull.faces()) {
        for (SurfaceMesh::Vertex_index v : CGAL::vertices_around_face(hull.halfedge(f), hull))
            out.triangles.push_back(index[v]);
    }
    return out;
}

// Both options make containment count as overlap: a small cube wholly within a larger one gives
// true although their surfaces never meet. This needs closed meshes, since only they bound a
// volume.
bool meshesOverlap(const OracleMesh& a, const OracleMesh& b) {
    const SurfaceMesh ma = load(a);
    const SurfaceMesh mb = load(b);
    return PMP::do_intersect(ma, mb, CGAL::parameters::do_overlap_test_of_bounded_sides(true),
                             CGAL::parameters::do_overlap_test_of_bounded_sides(true));
}

// Requires the query to lie strictly within a closed mesh; a vertex on the surface already fails.
bool meshInside(const OracleMesh& query, const OracleMesh& mesh) {
    const SurfaceMesh mq = load(query);
    const SurfaceMesh mm = load(mesh);
    const CGAL::Side_of_triangle_mesh<SurfaceMesh, Kernel> side(mm);
    for (const OraclePoint& p : query.points) {
        if (side(point(p)) != CGAL::ON_BOUNDED_SIDE)
            return false;
    }
    // Vertices inside are not enough when the mesh is concave: an edge between two of them can
    // leave through a notch and return. The surfaces must therefore not meet either.
    return !PMP::do_intersect(mq, mm);
}

} // namespace cgaltest
