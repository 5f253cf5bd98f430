/*
 * Clips triangle meshes with CGAL, either by a plane or by a closed mesh, and reports the area,
 * volume and triangle count of what is left. Both entry points load the input into a surface mesh,
 * clip it in place and pass it to a common measuring step, which can also copy out the result.
 * Input that can't be loaded, or a clipper that isn't closed, ends in a runtime_error.
 */
#include "cgaltest/MeshClip.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Surface_mesh.h>

#include <stdexcept>

namespace cgaltest {

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

// Vertices are added in input order, so triangle indices map directly to them. An index out of
// range throws from at(), and add_face returns the null face when a triangle would make the mesh
// non-manifold or its winding disagrees with a neighbour's.
Mesh toSurfaceMesh(const TriangleMesh& input) {
    Mesh mesh;
    std::vector<Mesh::Vertex_index> vertices;
    vertices.reserve(input.points.size());
    for (const auto& p : input.points)
        vertices.push_back(mesh.add_vertex(Kernel::Point_3(p[0], p[1], p[2])));
    for (const auto& t : input.triangles) {
        if (mesh.add_face(vertices.at(t[0]), vertices.at(t[1]), vertices.at(t[2])) == Mesh::null_face())
            throw std::runtime_error("cgaltest: not a manifold triangle mesh");
    }
    return mesh;
}

ClipMeasures measure(Mesh& mesh, bool clipVolume, TriangleMesh* clipped);

} // namespace

ClipMeasures clipByPlane(const TriangleMesh& input, const std::array<double, 4>& plane, bool clipVolume,
                         TriangleMesh* clipped) {
    Mesh mesh = toSurfaceMesh(input);
    PMP::clip(mesh, Kernel::Plane_3(plane[0], plane[1], plane[2], plane[3]), CGAL::parameters::clip_volume(clipVolume));
    return measure(mesh, clipVolume, clipped);
}

ClipMeasures clipByClosedMesh(const TriangleMesh& surface, const PolygonSoup& clipper, TriangleMesh* clipped) {
    std::vector<Kernel::Point_3> points;
    for (const auto& p : clipper.points)
        points.emplace_back(p[0], p[1], p[2]);
    // A copy, because orienting the soup changes both the points and the polygons.
    std::vector<std::vector<std::size_t>> polygons = clipper.polygons;
    // Must come before the conversion, which needs polygons with consistent windings.
    PMP::orient_polygon_soup(points, polygons);
    Mesh cutter;
    PMP::polygon_soup_to_polygon_mesh(points, polygons, cutter);
    // The clip below works on triangle meshes only.
    PMP::triangulate_faces(cutter);
    if (!CGAL::is_closed(cutter))
        throw std::runtime_error("cgaltest::clipByClosedMesh: the clipper is not closed");
    // Requires the closed mesh checked above. The orientation decides which side counts as inside,
    // and so which part of the surface is kept.
    PMP::orient_to_bound_a_volume(cutter);
    Mesh mesh = toSurfaceMesh(surface);
    PMP::clip(mesh, cutter, CGAL::parameters::clip_volume(false));
    return measure(mesh, false, clipped);
}

namespace {

// Triangulates first, so that the face count is a triangle count and each face fits the three
// indices copied out below.
ClipMeasures measure(Mesh& mesh, bool clipVolume, TriangleMesh* clipped) {
    PMP::triangulate_faces(mesh);
    ClipMeasures result;
    result.triangles = mesh.number_of_faces();
    result.area = CGAL::to_double(PMP::area(mesh));
    // The volume stays 0 for an open result or a surface clip.
    if (clipVolume && CGAL::is_closed(mesh))
        result.volume = CGAL::to_double(PMP::volume(mesh));
    if (clipped) {
        clipped->points.clear();
        clipped->triangles.clear();
        // Clipping leaves removed vertices as gaps in the numbering, so the table covers them as
        // well: with 8 live and 3 removed vertices, indices can reach 10. The output numbering is
        // compact.
        std::vector<std::size_t> index(mesh.number_of_vertices() + mesh.number_of_removed_vertices());
        for (auto v : mesh.vertices()) {
            index[v] = clipped->points.size();
            const auto& p = mesh.point(v);
            clipped->points.push_back({CGAL::to_double(p.x()), CGAL::to_double(p.y()), CGAL::to_double(p.z())});
        }
        for (auto f : mesh.faces()) {
            std::array<std::size_t, 3> t{};
            std::size_t k = 0;
            for (auto v : CGAL::vertices_around_face(mesh.halfedge(f), mesh))
                if (k < 3)
                    t[k++] = index[v];
            clipped->triangles.push_back(t);
        }
    }
    return result;
}

} // namespace

} // namespace cgaltest
