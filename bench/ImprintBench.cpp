// Imprint of a slanted prism across a facade grid of quads with window holes, beside CGAL's clip
// of the same triangles by the same closed cutter.
#include "cgaltest/MeshClip.h"
#include "util/Mesh.h"
#include "util/Triangulator.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/Imprint.h"
#include "util/mesh/SingleFaceMeshes.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using util::Mesh;
using util::Vector3f;

// Unit quads sharing their vertices, each with a window hole of its own vertices.
Mesh facade(std::uint32_t columns, std::uint32_t rows) {
    // Grid corners go in row by row, so corner (x, y) has index y * w + x with w = columns + 1.
    // The window vertices are appended after them.
    std::vector<Vector3f> v;
    for (std::uint32_t y = 0; y <= rows; ++y)
        for (std::uint32_t x = 0; x <= columns; ++x)
            v.push_back({float(x), float(y), 0});
    std::vector<Mesh::Polygon> faces;
    std::vector<std::uint32_t> holes;
    const std::uint32_t w = columns + 1;
    for (std::uint32_t y = 0; y < rows; ++y)
        for (std::uint32_t x = 0; x < columns; ++x)
            faces.push_back(Mesh::Polygon({y * w + x, y * w + x + 1, (y + 1) * w + x + 1, (y + 1) * w + x}));
    // Runs after all quads are in place, so the quad of cell (x, y) is face y * columns + x, and
    // the windows follow from columns * rows on.
    for (std::uint32_t y = 0; y < rows; ++y)
        for (std::uint32_t x = 0; x < columns; ++x) {
            const auto b = static_cast<std::uint32_t>(v.size());
            v.push_back({x + 0.3f, y + 0.25f, 0});
            v.push_back({x + 0.7f, y + 0.25f, 0});
            v.push_back({x + 0.7f, y + 0.75f, 0});
            v.push_back({x + 0.3f, y + 0.75f, 0});
            // One group per quad: the outer face, its hole face, the end mark. In a 50 x 40 facade
            // cell (1, 0) gives 1, 2001 and the mark. The hole's index is read before that face is
            // pushed.
            holes.push_back(y * columns + x);
            holes.push_back(static_cast<std::uint32_t>(faces.size()));
            holes.push_back(util::HOLE_GROUP_END);
            // Listed in the opposite direction to the outer quad, as a hole in it.
            faces.push_back(Mesh::Polygon({b, b + 3, b + 2, b + 1}));
        }
    Mesh m("facade", v, faces, holes);
    util::mesh::updateFaceNormals(m);
    return m;
}

// A band about a fifth of the facade high, rising slowly across its whole width.
std::unique_ptr<Mesh> slantedBand(std::uint32_t columns, std::uint32_t rows) {
    // With 40 rows the band starts between 16.137 and 24.291 and rises by 2. It reaches one unit
    // past the facade on both sides, so it cuts the full width.
    const float low = 0.4f * float(rows) + 0.137f, high = 0.6f * float(rows) + 0.291f;
    const float rise = 0.05f * float(rows);
    const std::vector<Vector3f> v{
        {-1, low, 0}, {float(columns) + 1, low + rise, 0}, {float(columns) + 1, high + rise, 0}, {-1, high, 0}};
    Mesh base("band", v, Mesh::Polygon({0, 1, 2, 3}));
    util::mesh::updateFaceNormals(base);
    // Extruded to both sides of z = 0, so the facade plane passes through the inside of the prism
    // and not along one of its faces.
    return util::mesh::extrudeFaceToPrism(base, 0, {0, 0, 1}, -1, 1);
}

void BM_Imprint(benchmark::State& state) {
    const auto columns = static_cast<std::uint32_t>(state.range(0));
    const auto rows = static_cast<std::uint32_t>(state.range(1));
    const Mesh target = facade(columns, rows);
    const std::unique_ptr<Mesh> cutter = slantedBand(columns, rows);
    // The imprint changes its mesh, so each iteration needs a fresh copy, made while the timer is
    // paused.
    for (auto _ : state) {
        state.PauseTiming();
        Mesh m = target;
        state.ResumeTiming();
        benchmark::DoNotOptimize(util::mesh::imprint(m, *cutter, {{0, 0, 1}, -30, 30, 8e-4f}));
    }
    // An item is one facade cell, in both benchmarks, so their rates can be compared: 20,000 per
    // iteration for 200 x 100.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * columns * rows);
}

void BM_CgalClipByCutter(benchmark::State& state) {
    const auto columns = static_cast<std::uint32_t>(state.range(0));
    const auto rows = static_cast<std::uint32_t>(state.range(1));
    const Mesh target = facade(columns, rows);
    const std::unique_ptr<Mesh> cutter = slantedBand(columns, rows);
    util::Triangulator triangulator;
    // Triangulation and conversion happen before the loop, so only the clip is timed. Points and
    // triangles are both taken from this result, because the indices refer to its vertices.
    const std::unique_ptr<Mesh> triangles = triangulator.triangulate(target);
    cgaltest::TriangleMesh surface;
    for (const Vector3f& p : triangles->vertices)
        surface.points.push_back({p.x, p.y, p.z});
    for (const Mesh::Polygon& f : triangles->faces)
        surface.triangles.push_back({f.indices.at(0), f.indices.at(1), f.indices.at(2)});
    cgaltest::PolygonSoup soup;
    for (const Vector3f& p : cutter->vertices)
        soup.points.push_back({p.x, p.y, p.z});
    // The cutter's faces are passed as whole polygons, with no triangulation here.
    for (const Mesh::Polygon& f : cutter->faces)
        soup.polygons.emplace_back(f.indices.begin(), f.indices.end());
    for (auto _ : state)
        benchmark::DoNotOptimize(cgaltest::clipByClosedMesh(surface, soup));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * columns * rows);
}

} // namespace

// The sizes must match those of the CGAL benchmark below for the two to be compared.
BENCHMARK(BM_Imprint)->Args({50, 40})->Args({200, 100})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalClipByCutter)->Args({50, 40})->Args({200, 100})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
