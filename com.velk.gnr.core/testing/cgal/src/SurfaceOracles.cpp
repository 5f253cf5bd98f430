/*
 * Checks surfaces given as points and index cycles: whether their parts face outward, how long
 * their open border is, and how long CGAL takes to orient them. It also tests planar rings for
 * simplicity. The orientation and border checks share a strict loader that keeps the given face
 * directions and stops at a face the mesh refuses, whereas the timing functions start from an
 * unoriented soup and let CGAL turn the faces.
 */
#include "cgaltest/SurfaceOracles.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>
#include <CGAL/Polygon_mesh_processing/connected_components.h>
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Surface_mesh.h>

#include <chrono>
#include <cmath>
#include <map>

namespace cgaltest {

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using P2 = Kernel::Point_2;
using P3 = Kernel::Point_3;
using SurfaceMesh = CGAL::Surface_mesh<P3>;
namespace PMP = CGAL::Polygon_mesh_processing;

// Returns false at the first face Surface_mesh refuses, for example when two faces run along an
// edge in the same direction. Faces added before that stay in the mesh, so a caller should drop it
// on failure. An index out of range throws.
bool load(const std::vector<Point3>& points, const std::vector<Cycle>& faces, SurfaceMesh& mesh) {
    std::vector<SurfaceMesh::Vertex_index> vertices;
    vertices.reserve(points.size());
    for (const Point3& p : points)
        vertices.push_back(mesh.add_vertex(P3(p[0], p[1], p[2])));
    for (const Cycle& c : faces) {
        std::vector<SurfaceMesh::Vertex_index> corners;
        for (std::size_t i : c)
            corners.push_back(vertices.at(i));
        if (mesh.add_face(corners) == SurfaceMesh::null_face())
            return false;
    }
    return true;
}

} // namespace

// Judges each connected component by itself, so one that is open or inside out cannot be masked by
// the others. When loading fails, the result keeps its initial values.
OrientationCheck checkOutwardOrientation(const std::vector<Point3>& points, const std::vector<Cycle>& faces) {
    OrientationCheck result;
    SurfaceMesh mesh;
    if (!load(points, faces, mesh))
        return result;
    result.loaded = true;
    auto componentMap = mesh.add_property_map<SurfaceMesh::Face_index, std::size_t>("f:cc").first;
    result.components = PMP::connected_components(mesh, componentMap);
    // Starts true and is only ever cleared, so an input without faces ends with zero components
    // and true.
    result.allOutward = true;
    for (std::size_t c = 0; c < result.components; ++c) {
        SurfaceMesh part;
        // Maps each source vertex to its one copy in this part. Without it the copied faces would
        // share no vertices, their edges would not join, and no part would be closed.
        std::map<SurfaceMesh::Vertex_index, SurfaceMesh::Vertex_index> copied;
        for (SurfaceMesh::Face_index f : mesh.faces()) {
            if (componentMap[f] != c)
                continue;
            std::vector<SurfaceMesh::Vertex_index> corners;
            for (SurfaceMesh::Vertex_index v : CGAL::vertices_around_face(mesh.halfedge(f), mesh)) {
                auto found = copied.find(v);
                if (found == copied.end())
                    found = copied.emplace(v, part.add_vertex(mesh.point(v))).first;
                corners.push_back(found->second);
            }
            part.add_face(corners);
        }
        // The closure test has to come first, because the orientation test requires a closed mesh.
        if (!CGAL::is_closed(part) || !PMP::is_outward_oriented(part))
            result.allOutward = false;
    }
    return result;
}

// A refused mesh gives -1, which no real length can equal; a closed one gives 0.
double borderLength(const std::vector<Point3>& points, const std::vector<Cycle>& faces) {
    SurfaceMesh mesh;
    if (!load(points, faces, mesh))
        return -1.0;
    double sum = 0.0;
    // A border edge has exactly one halfedge on the border, so it is counted once: a single unit
    // square gives 4.
    for (SurfaceMesh::Halfedge_index h : mesh.halfedges()) {
        if (mesh.is_border(h))
            sum += std::sqrt(
                CGAL::to_double(CGAL::squared_distance(mesh.point(mesh.source(h)), mesh.point(mesh.target(h)))));
    }
    return sum;
}

namespace {

double orientSeconds(const std::vector<Point3>& points, const std::vector<Cycle>& faces, bool toMesh) {
    std::vector<P3> soupPoints;
    soupPoints.reserve(points.size());
    for (const Point3& p : points)
        soupPoints.emplace_back(p[0], p[1], p[2]);
    std::vector<Cycle> soup = faces;
    // The copies are made before the clock starts, so only CGAL's work is timed. The soup has to
    // be a copy because orienting it edits it in place.
    const auto start = std::chrono::steady_clock::now();
    PMP::orient_polygon_soup(soupPoints, soup);
    // The mesh lives in this block, so its destruction also falls within the measured time.
    if (toMesh) {
        SurfaceMesh mesh;
        PMP::polygon_soup_to_polygon_mesh(soupPoints, soup, mesh);
        PMP::orient(mesh);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

double orientPolygonSoupSeconds(const std::vector<Point3>& points, const std::vector<Cycle>& faces) {
    return orientSeconds(points, faces, false);
}

double orientToSurfaceMeshSeconds(const std::vector<Point3>& points, const std::vector<Cycle>& faces) {
    return orientSeconds(points, faces, true);
}

// The area is set whether or not the ring is simple: positive for counterclockwise, negative for
// clockwise. The crossed ring (0,0), (1,1), (1,0), (0,1) gives area 0 and false. The first point
// must not be repeated at the end, as a repeated vertex makes the polygon not simple.
bool isSimplePolygon(const std::vector<Point2>& ring, double& signedArea) {
    CGAL::Polygon_2<Kernel> polygon;
    for (const Point2& p : ring)
        polygon.push_back(P2(p[0], p[1]));
    signedArea = CGAL::to_double(polygon.area());
    return polygon.is_simple();
}

} // namespace cgaltest
