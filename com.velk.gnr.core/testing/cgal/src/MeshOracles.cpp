/*
 * Converts plain coordinate and index arrays to CGAL types, runs CGAL's planar or mesh algorithms
 * on them and hands back plain flags, indices, faces or measures. No state is kept between calls,
 * so the functions can be called in any order. The polygon validity and point side tests work in a
 * kernel with exact constructions; the others use exact predicates with rounded constructions. The
 * two solid functions take the same route from a polygon soup to a triangulated mesh, which is
 * then checked for closure and measured.
 */
#include "cgaltest/MeshOracles.h"

#include <CGAL/Boolean_set_operations_2.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Iso_rectangle_2.h>
#include <CGAL/Polygon_2.h>
#include <CGAL/Polygon_2_algorithms.h>
#include <CGAL/Polygon_mesh_processing/extrude.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Polygon_with_holes_2.h>
#include <CGAL/Segment_2.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/convex_hull_2.h>
#include <CGAL/intersections.h>
#include <CGAL/min_quadrilateral_2.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

namespace cgaltest {

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using P2 = Kernel::Point_2;
using P3 = Kernel::Point_3;
using SurfaceMesh = CGAL::Surface_mesh<P3>;
namespace PMP = CGAL::Polygon_mesh_processing;

} // namespace

// Shrinks the rectangle on all four sides, then needs just two kinds of test. When no edge of a
// ring touches the box, the whole box lies on one side of that ring, so the centre alone tells
// which side. Contact counts as failure: a rectangle flush with an edge of the polygon passes only
// with a positive shrink.
bool rectangleInsidePolygon(const std::vector<Point2>& outer, const std::vector<std::vector<Point2>>& holes,
                            double minX, double minY, double maxX, double maxY, double shrink) {
    // Something must be left after shrinking: a width of 1 with a shrink of 0.5 compares 1 > 1 and
    // is rejected. Writing the test as a negated > also rejects NaN bounds.
    if (!(maxX - minX > 2.0 * shrink) || !(maxY - minY > 2.0 * shrink))
        return false;
    const Kernel::Iso_rectangle_2 box(P2(minX + shrink, minY + shrink), P2(maxX - shrink, maxY - shrink));
    const P2 centre((minX + maxX) / 2.0, (minY + maxY) / 2.0);
    const auto toPoints = [](const std::vector<Point2>& ring) {
        std::vector<P2> points;
        for (const Point2& p : ring)
            points.emplace_back(p[0], p[1]);
        return points;
    };
    const auto meets = [&box](const std::vector<P2>& ring) {
        for (std::size_t i = 0; i < ring.size(); ++i) {
            // The modulo closes the ring: with four points, the edge at i = 3 runs from point 3
            // back to point 0.
            const Kernel::Segment_2 edge(ring[i], ring[(i + 1) % ring.size()]);
            // CGAL treats the box as a filled region, so an edge lying wholly within it is found
            // as well as one crossing its sides.
            if (CGAL::do_intersect(edge, box))
                return true;
        }
        return false;
    };
    const std::vector<P2> outerPoints = toPoints(outer);
    if (meets(outerPoints) ||
        CGAL::bounded_side_2(outerPoints.begin(), outerPoints.end(), centre, Kernel()) != CGAL::ON_BOUNDED_SIDE)
        return false;
    for (const std::vector<Point2>& hole : holes) {
        // A hole that surrounds the entire box has no edge meeting it, so the centre must also lie
        // strictly outside the hole.
        const std::vector<P2> holePoints = toPoints(hole);
        if (meets(holePoints) ||
            CGAL::bounded_side_2(holePoints.begin(), holePoints.end(), centre, Kernel()) != CGAL::ON_UNBOUNDED_SIDE)
            return false;
    }
    return true;
}

// Gives the hull corners as ascending input indices, not in hull order. CGAL returns points, so
// each one is searched for in the input by its coordinates; this works because the hull consists
// of unchanged input points. Of equal points the lowest index is taken: (0,0), (1,0), (1,1),
// (0,1), (0,0) gives 0, 1, 2, 3.
std::vector<std::size_t> convexHullPointIndices(const std::vector<Point2>& points) {
    std::vector<P2> input;
    for (const Point2& p : points)
        input.emplace_back(p[0], p[1]);
    std::vector<P2> hull;
    CGAL::convex_hull_2(input.begin(), input.end(), std::back_inserter(hull));
    std::vector<std::size_t> result;
    for (const P2& h : hull) {
        for (std::size_t i = 0; i < input.size(); ++i) {
            if (input[i] == h) {
                result.push_back(i);
                break;
            }
        }
    }
    std::sort(result.begin(), result.end());
    return result;
}

// The points must already form a convex polygon in counterclockwise order, as min_rectangle_2
// requires. The rectangle may be rotated to any angle, and its corners are constructed with
// rounding, so compare the area with a tolerance.
double minRectangleArea(const std::vector<Point2>& convexPolygon) {
    std::vector<P2> input;
    for (const Point2& p : convexPolygon)
        input.emplace_back(p[0], p[1]);
    CGAL::Polygon_2<Kernel> rectangle;
    CGAL::min_rectangle_2(input.begin(), input.end(), std::back_inserter(rectangle));
    // The area of a CGAL polygon is signed by its orientation; the absolute value makes the result
    // independent of it.
    return std::fabs(CGAL::to_double(rectangle.area()));
}

// Faces are duplicates when they run through the same vertices in the same cyclic order, in either
// direction. With eraseAll false one face of each group stays; with true the whole group goes. For
// {0,1,2}, {1,2,0}, {0,2,3} that leaves two faces or only {0,2,3}.
std::vector<Cycle> mergeDuplicatePolygons(const std::vector<Point3>& points, const std::vector<Cycle>& cycles,
                                          bool eraseAll) {
    std::vector<P3> soupPoints;
    for (const Point3& p : points)
        soupPoints.emplace_back(p[0], p[1], p[2]);
    // The merge edits the soup in place, so it works on a copy and the copy becomes the result.
    std::vector<Cycle> soup = cycles;
    PMP::merge_duplicate_polygons_in_polygon_soup(soupPoints, soup, CGAL::parameters::erase_all_duplicates(eraseAll));
    return soup;
}

// Extrudes an open surface into a solid: one copy stays in place, the other is moved vertex by
// vertex, and walls join the two along the border. Each vertex has its own offset, so the top need
// not be parallel to the bottom.
SolidMeasures extrudeMesh(const std::vector<Point3>& points, const std::vector<Cycle>& faces,
                          const std::vector<Point3>& topOffsets) {
    std::vector<P3> soupPoints;
    for (const Point3& p : points)
        soupPoints.emplace_back(p[0], p[1], p[2]);
    SurfaceMesh input;
    PMP::polygon_soup_to_polygon_mesh(soupPoints, faces, input);
    // The offsets follow the input's vertex order, which the soup conversion keeps.
    std::map<SurfaceMesh::Vertex_index, Point3> offsetOf;
    // Vertices and offsets are paired by counting. Too few offsets make at() throw
    // std::out_of_range; surplus ones are ignored.
    std::size_t k = 0;
    for (SurfaceMesh::Vertex_index v : input.vertices())
        offsetOf[v] = topOffsets.at(k++);
    SurfaceMesh output;
    // Does nothing, so the bottom vertices keep the positions copied from the input.
    auto bottom = [](SurfaceMesh::Vertex_index, SurfaceMesh::Vertex_index) {};
    // The two indices belong to different meshes: the offset is looked up by the input vertex,
    // while the position is changed on the output vertex.
    auto top = [&](SurfaceMesh::Vertex_index in, SurfaceMesh::Vertex_index out) {
        const Point3& d = offsetOf.at(in);
        // This refers to the very point the next statement overwrites, which works because the new
        // point is built in full before it is assigned.
        const P3& p = output.point(out);
        output.point(out) = P3(p.x() + d[0], p.y() + d[1], p.z() + d[2]);
    };
    PMP::extrude_mesh(input, output, bottom, top);
    // Area and volume are defined for triangle meshes only, so faces with more corners have to be
    // split first.
    PMP::triangulate_faces(output);
    SolidMeasures m;
    // Volume needs a closed mesh. For an open one the field keeps its initial value, so callers
    // must look at closed before they use it.
    m.closed = CGAL::is_closed(output);
    m.area = CGAL::to_double(PMP::area(output));
    if (m.closed)
        m.volume = CGAL::to_double(PMP::volume(output));
    return m;
}

// Validity includes orientation: CGAL expects the outer ring counterclockwise and the holes
// clockwise, and the rings are passed on in the order given. Holes must also lie within the outer
// ring without overlapping each other.
bool isValidPolygonWithHoles(const std::vector<Point2>& outer, const std::vector<std::vector<Point2>>& holes) {
    using ExactKernel = CGAL::Exact_predicates_exact_constructions_kernel;
    using Ring = CGAL::Polygon_2<ExactKernel>;
    const auto ring = [](const std::vector<Point2>& points) {
        Ring r;
        for (const Point2& p : points)
            r.push_back(ExactKernel::Point_2(p[0], p[1]));
        return r;
    };
    std::vector<Ring> holeRings;
    for (const auto& h : holes)
        holeRings.push_back(ring(h));
    const CGAL::Polygon_with_holes_2<ExactKernel> polygon(ring(outer), holeRings.begin(), holeRings.end());
    CGAL::Gps_segment_traits_2<ExactKernel> traits;
    return CGAL::is_valid_polygon_with_holes(polygon, traits);
}

// The faces must form a consistently oriented manifold surface before the conversion. The volume
// is signed: a closed mesh whose faces point inward gives a negative value.
SolidMeasures soupSolid(const std::vector<Point3>& points, const std::vector<Cycle>& faces) {
    std::vector<P3> soupPoints;
    for (const Point3& p : points)
        soupPoints.emplace_back(p[0], p[1], p[2]);
    SurfaceMesh mesh;
    PMP::polygon_soup_to_polygon_mesh(soupPoints, faces, mesh);
    PMP::triangulate_faces(mesh);
    SolidMeasures m;
    m.closed = CGAL::is_closed(mesh);
    m.area = CGAL::to_double(PMP::area(mesh));
    if (m.closed)
        m.volume = CGAL::to_double(PMP::volume(mesh));
    return m;
}

// The sign depends on the direction of the ring, which must be simple. For a counterclockwise unit
// square, (0.5,0.5) gives 1, (2,2) gives -1 and (1,0.5), on the boundary, gives 0; a clockwise
// ring swaps 1 and -1.
int orientedSide(const std::vector<Point2>& ring, const Point2& point) {
    using ExactKernel = CGAL::Exact_predicates_exact_constructions_kernel;
    CGAL::Polygon_2<ExactKernel> polygon;
    for (const Point2& p : ring)
        polygon.push_back(ExactKernel::Point_2(p[0], p[1]));
    const CGAL::Oriented_side side = polygon.oriented_side(ExactKernel::Point_2(point[0], point[1]));
    return side == CGAL::ON_POSITIVE_SIDE ? 1 : side == CGAL::ON_NEGATIVE_SIDE ? -1 : 0;
}

} // namespace cgaltest
