// Extrusion and the mesh passes around it: extrusion along the world's y axis and along face
// normals of a grid of 100 000 quads and of one 12-corner footprint, duplicate-face removal on
// 150 000 quads, scope alignment to the geometry's smallest rectangle over 100 000 vertices,
// beside CGAL's extrude_mesh (alone and followed by the polygon-soup point and polygon merges),
// polygon-soup merge, convex hull and minimum rectangle on the same data; the straight-vertex and
// collinear-corner passes as figures only.

#include "operations/extrude/Extrude.h"
#include "operations/scope/ScopeEdits.h"
#include "shape/Shape.h"

#include "util/Geometry.h"
#include "util/mesh/CollinearCorners.h"
#include "util/mesh/DuplicateFaces.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/StraightVertices.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>
#include <CGAL/Polygon_mesh_processing/extrude.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/convex_hull_2.h>
#include <CGAL/min_quadrilateral_2.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using util::Matrixf;
using util::Mesh;
using util::Vector3f;
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

// Times the project's mesh and scope operations, and CGAL's on the same generated data. grid()
// makes vertices and index cycles that gridMesh() turns into a Mesh and cgalGrid() into a
// Surface_mesh, so both sides start from equal input; duplicateSoup() and cloud() feed two further
// pairs in the same way. Input is built before the timing loop. Where an operation edits its
// argument, the loop copies the source in every pass: Shape rows copy inside the measured time,
// Mesh and soup rows stop the clock for it. Rate counters count input faces or vertices, not
// output.
constexpr std::uint32_t GRID_X = 400, GRID_Z = 250; // 100 000 quads

// A gently waved grid of quads in the x-z plane, facing up.
void grid(std::uint32_t nx, std::uint32_t nz, std::vector<Vector3f>& v,
          std::vector<std::vector<std::uint32_t>>& faces) {
    // Both outputs are cleared first, so a caller may pass used vectors; indices always count from
    // 0 in v.
    v.clear();
    faces.clear();
    // The bounds are inclusive because nx quads need nx + 1 vertices in a row: 400 x 250 quads
    // take 401 x 251 = 100 651 vertices.
    for (std::uint32_t z = 0; z <= nz; ++z) {
        for (std::uint32_t x = 0; x <= nx; ++x)
            v.push_back({float(x), 0.2f * std::sin(float(x) * 0.05f) * std::cos(float(z) * 0.07f), float(z)});
    }
    for (std::uint32_t z = 0; z < nz; ++z) {
        for (std::uint32_t x = 0; x < nx; ++x) {
            // Rows are nx + 1 long, so with nx = 400 the cell x = 2, z = 1 has a = 403 and the
            // cycle 403, 804, 805, 404. It runs first along +z, then along +x, and z cross x is
            // +y, which makes the quad face up; reversing the order would turn the extrusion along
            // normals downwards.
            const std::uint32_t a = z * (nx + 1) + x;
            faces.push_back({a, a + nx + 1, a + nx + 2, a + 1});
        }
    }
}

Mesh gridMesh(std::uint32_t nx, std::uint32_t nz) {
    std::vector<Vector3f> v;
    std::vector<std::vector<std::uint32_t>> cycles;
    grid(nx, nz, v, cycles);
    std::vector<Mesh::Polygon> faces;
    faces.reserve(cycles.size());
    for (const auto& c : cycles)
        faces.emplace_back(c);
    Mesh m("grid", v, faces);
    // The faces were built from index cycles alone, so their normals are computed here, before the
    // mesh is handed to an operation that may read them.
    util::mesh::updateFaceNormals(m);
    return m;
}

core::Shape gridShape() {
    core::Shape s;
    s.setGeometry(util::GeometryPtr(new util::Geometry("grid", std::make_unique<Mesh>(gridMesh(GRID_X, GRID_Z)))));
    // The scope is fitted after the geometry is set, since it is taken from that geometry.
    s.fitScopeToGeometry();
    return s;
}

void BM_Extrude(benchmark::State& state) {
    const core::Shape source = gridShape();
    // The benchmark argument is cast straight to the enum, so the numbers given to Arg must stay
    // in step with the values of ExtrusionMode; renumbering the enum would change what a row
    // measures without a compile error.
    const auto mode = static_cast<core::ops::ExtrusionMode>(state.range(0));
    for (auto _ : state) {
        // A fresh copy per pass keeps one extrusion from being applied to the result of the last.
        // The copy lies inside the timing and is part of the reported figure.
        core::Shape s(source);
        benchmark::DoNotOptimize(core::ops::extrude(s, 1.5, Matrixf::identity(), nullptr, mode));
    }
    // This counter kind multiplies the value by the iterations and divides by the elapsed time:
    // 100 000 faces at 50 ms a pass show as 2 million faces per second.
    state.counters["faces"] =
        benchmark::Counter(double(GRID_X) * GRID_Z, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Extrude)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// One footprint of 12 corners (a cross of five unit squares), as a lot's single face.
void BM_ExtrudeFootprint(benchmark::State& state) {
    // The corners run in the same sense as the grid's quads, +z before +x, so the face looks up.
    // Four of them, such as the second at (1, 0, 1), are reflex, which makes this a concave
    // polygon where the grid has only quads.
    const std::vector<Vector3f> v{{1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 0, 2}, {1, 0, 2}, {1, 0, 3},
                                  {2, 0, 3}, {2, 0, 2}, {3, 0, 2}, {3, 0, 1}, {2, 0, 1}, {2, 0, 0}};
    Mesh m("footprint", v, {Mesh::Polygon({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})});
    util::mesh::updateFaceNormals(m);
    core::Shape source;
    source.setGeometry(util::GeometryPtr(new util::Geometry("footprint", std::make_unique<Mesh>(m))));
    source.fitScopeToGeometry();
    const auto mode = static_cast<core::ops::ExtrusionMode>(state.range(0));
    for (auto _ : state) {
        core::Shape s(source);
        benchmark::DoNotOptimize(core::ops::extrude(s, 10.0, Matrixf::identity(), nullptr, mode));
    }
}
BENCHMARK(BM_ExtrudeFootprint)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

SurfaceMesh cgalGrid() {
    std::vector<Vector3f> v;
    std::vector<std::vector<std::uint32_t>> cycles;
    grid(GRID_X, GRID_Z, v, cycles);
    std::vector<Kernel::Point_3> points;
    for (const Vector3f& p : v)
        points.emplace_back(p.x, p.y, p.z);
    std::vector<std::vector<std::size_t>> polygons;
    for (const auto& c : cycles)
        polygons.emplace_back(c.begin(), c.end());
    SurfaceMesh mesh;
    // The conversion needs consistently oriented faces, with neighbours running their shared edge
    // in opposite directions. The grid gives that: quad 0, 401, 402, 1 has the edge 402 to 1, and
    // the next quad, 1, 402, 403, 2, has it from 1 to 402.
    PMP::polygon_soup_to_polygon_mesh(points, polygons, mesh);
    return mesh;
}

void BM_CgalExtrudeMesh(benchmark::State& state) {
    const SurfaceMesh input = cgalGrid();
    for (auto _ : state) {
        SurfaceMesh output;
        // extrude_mesh calls this for the vertices of the lower copy. Doing nothing leaves them at
        // the input's positions.
        auto bottom = [](SurfaceMesh::Vertex_index, SurfaceMesh::Vertex_index) {};
        // The output vertex already holds the input's point when this runs, so adding to its own y
        // is enough. The 1.5 equals the distance in BM_Extrude and must change together with it.
        // The new point is complete before the assignment, so reading through the reference p is
        // sound.
        auto top = [&](SurfaceMesh::Vertex_index, SurfaceMesh::Vertex_index out) {
            const Kernel::Point_3& p = output.point(out);
            output.point(out) = Kernel::Point_3(p.x(), p.y() + 1.5, p.z());
        };
        PMP::extrude_mesh(input, output, bottom, top);
        benchmark::DoNotOptimize(output.number_of_faces());
    }
    state.counters["faces"] =
        benchmark::Counter(double(GRID_X) * GRID_Z, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CgalExtrudeMesh)->Unit(benchmark::kMillisecond);

// The same extrusion followed by the clean-up the extrusion worker does: the prisms as a polygon
// soup, coincident points merged, then duplicate polygons.
void BM_CgalExtrudeMeshAndMergeSoup(benchmark::State& state) {
    const SurfaceMesh input = cgalGrid();
    for (auto _ : state) {
        SurfaceMesh output;
        auto bottom = [](SurfaceMesh::Vertex_index, SurfaceMesh::Vertex_index) {};
        auto top = [&](SurfaceMesh::Vertex_index, SurfaceMesh::Vertex_index out) {
            const Kernel::Point_3& p = output.point(out);
            output.point(out) = Kernel::Point_3(p.x(), p.y() + 1.5, p.z());
        };
        PMP::extrude_mesh(input, output, bottom, top);
        std::vector<Kernel::Point_3> points(output.points().begin(), output.points().end());
        std::vector<std::vector<std::size_t>> polygons;
        // One entry per output face, reserved up front so that regrowing the outer vector does not
        // add to the measured conversion.
        polygons.reserve(output.number_of_faces());
        for (SurfaceMesh::Face_index f : output.faces()) {
            std::vector<std::size_t>& polygon = polygons.emplace_back();
            // Nothing has been removed from this mesh, so its vertex indices have no gaps and
            // serve directly as positions in points.
            for (SurfaceMesh::Vertex_index v : CGAL::vertices_around_face(output.halfedge(f), output))
                polygon.push_back(v);
        }
        // Points have to be merged first. The polygon merge compares point indices, not
        // coordinates, so two equal triangles stored as 0, 1, 2 and 5, 1, 2, with points 0 and 5
        // at the same place, would both stay without this step.
        benchmark::DoNotOptimize(PMP::merge_duplicate_points_in_polygon_soup(points, polygons));
        benchmark::DoNotOptimize(PMP::merge_duplicate_polygons_in_polygon_soup(points, polygons));
        benchmark::DoNotOptimize(polygons.size());
    }
    state.counters["faces"] =
        benchmark::Counter(double(GRID_X) * GRID_Z, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CgalExtrudeMeshAndMergeSoup)->Unit(benchmark::kMillisecond);

// 75 000 cells, each twice: once as is, once reversed and started elsewhere.
void duplicateSoup(std::vector<Vector3f>& v, std::vector<std::vector<std::uint32_t>>& faces) {
    std::vector<std::vector<std::uint32_t>> cells;
    grid(300, 250, v, cells);
    // A fixed seed gives the same order on every call within a program, so the two duplicate
    // benchmarks work on the same soup.
    std::mt19937 random(1);
    faces.clear();
    for (const auto& c : cells) {
        faces.push_back(c);
        // Walks the cell backwards from its third corner: 0, 301, 302, 1 becomes 302, 301, 0, 1. A
        // comparison of index lists as stored would miss the pair; finding it takes one that
        // ignores both start and direction.
        faces.push_back({c[2], c[1], c[0], c[3]});
    }
    // Shuffling separates the twins, which would otherwise be neighbours in the list and could be
    // found without a search.
    std::shuffle(faces.begin(), faces.end(), random);
}

void BM_RemoveDuplicateFaces(benchmark::State& state) {
    std::vector<Vector3f> v;
    std::vector<std::vector<std::uint32_t>> cycles;
    duplicateSoup(v, cycles);
    std::vector<Mesh::Polygon> faces;
    for (const auto& c : cycles)
        faces.emplace_back(c);
    const Mesh source("soup", v, faces);
    for (auto _ : state) {
        state.PauseTiming();
        // The removal changes the mesh, so a second pass over the same one would find no
        // duplicates left. The copy is made with the clock stopped.
        Mesh m(source);
        state.ResumeTiming();
        benchmark::DoNotOptimize(util::mesh::removeDuplicateFaces(m, 2, false, nullptr));
    }
    state.counters["faces"] = benchmark::Counter(double(cycles.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RemoveDuplicateFaces)->Unit(benchmark::kMillisecond);

void BM_CgalMergeDuplicatePolygons(benchmark::State& state) {
    std::vector<Vector3f> v;
    std::vector<std::vector<std::uint32_t>> cycles;
    duplicateSoup(v, cycles);
    std::vector<Kernel::Point_3> points;
    for (const Vector3f& p : v)
        points.emplace_back(p.x, p.y, p.z);
    std::vector<std::vector<std::size_t>> source;
    for (const auto& c : cycles)
        source.emplace_back(c.begin(), c.end());
    for (auto _ : state) {
        state.PauseTiming();
        // Only the polygons are restored for each pass, since the merge leaves the points as they
        // are. The twins already share indices, so no point merge is needed before it.
        std::vector<std::vector<std::size_t>> polygons = source;
        state.ResumeTiming();
        benchmark::DoNotOptimize(PMP::merge_duplicate_polygons_in_polygon_soup(points, polygons));
    }
    state.counters["faces"] = benchmark::Counter(double(cycles.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CgalMergeDuplicatePolygons)->Unit(benchmark::kMillisecond);

// 100 000 points of a turned, stretched cloud, as a mesh of point primitives.
std::vector<Vector3f> cloud() {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<Vector3f> v;
    for (int i = 0; i < 100000; ++i) {
        // Draws are made in a fixed order, a, b, then y inside the braces, which evaluate left to
        // right, so the seed gives the same cloud to both benchmarks that use it.
        const float a = 40.0f * u(random), b = 10.0f * u(random);
        // 0.8 and 0.6 are the cosine and sine of one angle (0.64 + 0.36 = 1), so this turns the
        // points about y without scaling; a = 40, b = 10 lands at x = 26, z = 32. The turned
        // rectangle measures about 80 x 20, while an axis-aligned box would need about 76 x 64, so
        // the smallest rectangle really has to be searched for.
        v.push_back({0.8f * a - 0.6f * b, u(random), 0.6f * a + 0.8f * b});
    }
    return v;
}

void BM_AlignScopeToGeometryBBox(benchmark::State& state) {
    const std::vector<Vector3f> v = cloud();
    std::vector<Mesh::Polygon> points;
    for (std::uint32_t i = 0; i < v.size(); ++i)
        points.emplace_back(i, Vector3f{0, 1, 0});
    core::Shape source;
    source.setGeometry(util::GeometryPtr(new util::Geometry(
        "cloud", std::make_unique<Mesh>("cloud", v, std::vector<Mesh::Polygon>{}, points, util::Material()))));
    source.fitScopeToGeometry();
    for (auto _ : state) {
        core::Shape s(source);
        core::ops::alignScopeToGeometryBBox(s, core::ops::BBoxAxes::XZ);
        benchmark::DoNotOptimize(s.pivotRotation);
    }
    state.counters["vertices"] = benchmark::Counter(double(v.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AlignScopeToGeometryBBox)->Unit(benchmark::kMillisecond);

void BM_CgalHullAndMinRectangle(benchmark::State& state) {
    std::vector<Kernel::Point_2> points;
    // The height is dropped and z comes before x, because z cross x is +y: counter-clockwise in
    // this plane is counter-clockwise seen from above.
    for (const Vector3f& p : cloud())
        points.emplace_back(p.z, p.x);
    for (auto _ : state) {
        std::vector<Kernel::Point_2> hull;
        // min_rectangle_2 requires a convex polygon in counter-clockwise order, which is just what
        // the hull delivers; the raw cloud could not be passed to it.
        CGAL::convex_hull_2(points.begin(), points.end(), std::back_inserter(hull));
        CGAL::Polygon_2<Kernel> rectangle;
        CGAL::min_rectangle_2(hull.begin(), hull.end(), std::back_inserter(rectangle));
        benchmark::DoNotOptimize(rectangle.size());
    }
    state.counters["vertices"] =
        benchmark::Counter(double(points.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CgalHullAndMinRectangle)->Unit(benchmark::kMillisecond);

// The grid with a straight vertex in the middle of every edge along x.
Mesh gridWithMidVertices() {
    constexpr std::uint32_t NX = 200, NZ = 250;
    Mesh m = gridMesh(NX, NZ);
    // Taken before vertices are added: 201 x 251 = 50 451, the index of the first mid vertex.
    const auto corners = static_cast<std::uint32_t>(m.vertices.size());
    for (std::uint32_t z = 0; z <= NZ; ++z) {
        for (std::uint32_t x = 0; x < NX; ++x) {
            const Vector3f& a = m.vertices[z * (NX + 1) + x];
            const Vector3f& b = m.vertices[z * (NX + 1) + x + 1];
            // The midpoint is computed in full before push_back can reallocate the vector and
            // invalidate a and b, which are fetched anew in each step.
            m.vertices.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2});
        }
    }
    for (std::uint32_t z = 0; z < NZ; ++z) {
        for (std::uint32_t x = 0; x < NX; ++x) {
            Mesh::Polygon& f = m.faces[z * NX + x];
            // Mid vertices were appended row by row, NX to a row. For x = 2, z = 1 the lower one
            // is 50 451 + 202 = 50 653 and the upper one 50 853. Quads in neighbouring rows name
            // the same mid vertex on their common edge, so no crack opens between them.
            const std::uint32_t low = corners + z * NX + x, high = corners + (z + 1) * NX + x;
            // Corners a, a + nx + 1 (next row), a + nx + 2, a + 1: the mid vertices on both x edges.
            f.indices = {f.indices[0], f.indices[1], high, f.indices[2], f.indices[3], low};
        }
    }
    // Normals are refreshed because the index cycles have changed since gridMesh() computed them.
    util::mesh::updateFaceNormals(m);
    return m;
}

void BM_RemoveStraightVertices(benchmark::State& state) {
    const Mesh source = gridWithMidVertices();
    for (auto _ : state) {
        state.PauseTiming();
        // Straight vertices are gone after one pass, so each pass needs an untouched copy.
        Mesh m(source);
        state.ResumeTiming();
        benchmark::DoNotOptimize(util::mesh::removeStraightVertices(m, 2.0f, true, nullptr, false));
    }
    state.counters["faces"] =
        benchmark::Counter(double(source.faces.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RemoveStraightVertices)->Unit(benchmark::kMillisecond);

void BM_RemoveCollinearCorners(benchmark::State& state) {
    const Mesh source = gridWithMidVertices();
    for (auto _ : state) {
        state.PauseTiming();
        Mesh m(source);
        state.ResumeTiming();
        util::mesh::removeCollinearCorners(m, 0.0008f, nullptr);
        benchmark::DoNotOptimize(m.vertices.size());
    }
    state.counters["faces"] =
        benchmark::Counter(double(source.faces.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RemoveCollinearCorners)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
