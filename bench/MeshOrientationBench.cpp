// Face orientation on ten closed boxes of 1.2 million triangles with half the faces flipped, in
// faces per second, beside CGAL's orient_polygon_soup (alone, and with the conversion to a
// Surface_mesh and its orientation); the geometry clean-up (mode 3) on 100 000 quads and the
// merge along overlapping edges of 200 squares standing on one rectangle (no peer).
#include "cgaltest/SurfaceOracles.h"
#include "util/Geometry.h"
#include "util/Mesh.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/OrientFaces.h"
#include "util/mesh/OverlappingEdgeMerge.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

namespace {

using util::Mesh;
using util::Vector3f;

// Ten boxes, each side an n x n grid of triangulated cells, every other face flipped at random.
struct Soup {
    std::vector<Vector3f> vertices;
    std::vector<Mesh::Polygon> faces;
};

// Built once on the first call and then shared, so the orientation benchmarks all work on the same
// triangles with the same flips. The count is 10 boxes * 6 sides * 100 * 100 cells * 2 = 1 200 000
// faces.
const Soup& boxes() {
    static const Soup soup = [] {
        constexpr std::uint32_t n = 100;
        Soup s;
        // Maps a grid position to its vertex index, with ~0u for a position that has no vertex
        // yet. It has room for all 101^3 positions, though only those on the surface are used.
        std::vector<std::uint32_t> ids((n + 1) * (n + 1) * (n + 1));
        std::mt19937 rng(1);
        std::bernoulli_distribution flip(0.5);
        for (int b = 0; b < 10; ++b) {
            // Clearing the table for each box keeps the boxes separate; otherwise a later box
            // would reuse the vertices of the first.
            std::fill(ids.begin(), ids.end(), ~0u);
            const float ox = 2.0f * float(b);
            // Creates a vertex on first use and returns the same index afterwards. Sides that meet
            // at an edge of the box therefore share its vertices, which makes the box closed, with
            // 101^3 - 99^3 = 60 002 vertices.
            const auto vertex = [&](std::uint32_t x, std::uint32_t y, std::uint32_t z) {
                std::uint32_t& id = ids[(x * (n + 1) + y) * (n + 1) + z];
                if (id == ~0u) {
                    id = static_cast<std::uint32_t>(s.vertices.size());
                    s.vertices.push_back({ox + float(x) / n, float(y) / n, float(z) / n});
                }
                return id;
            };
            for (int axis = 0; axis < 3; ++axis)
                for (std::uint32_t side : {0u, n})
                    for (std::uint32_t i = 0; i < n; ++i)
                        for (std::uint32_t j = 0; j < n; ++j) {
                            // Places the cell corner (a, c) on the current side: the fixed axis
                            // gets side, and the other two get a and c in ascending axis order.
                            const auto at = [&](std::uint32_t a, std::uint32_t c) {
                                return axis == 0   ? vertex(side, a, c)
                                       : axis == 1 ? vertex(a, side, c)
                                                   : vertex(a, c, side);
                            };
                            // The corners run the same way round on both opposite sides, so one of
                            // the two faces outwards and the other inwards even before the random
                            // flips.
                            const std::uint32_t p = at(i, j), q = at(i + 1, j), r = at(i + 1, j + 1), t = at(i, j + 1);
                            for (const auto& tri :
                                 {std::vector<std::uint32_t>{p, q, r}, std::vector<std::uint32_t>{p, r, t}}) {
                                Mesh::Polygon f(tri);
                                if (flip(rng))
                                    f.reverse();
                                s.faces.push_back(std::move(f));
                            }
                        }
        }
        return s;
    }();
    return soup;
}

void BM_OrientFaces(benchmark::State& state) {
    const Soup& soup = boxes();
    const Mesh source("boxes", soup.vertices, soup.faces);
    for (auto _ : state) {
        Mesh m(source);
        // The clock starts after the mesh is copied and is read before the copy is destroyed, so
        // only orientFaces counts.
        const auto start = std::chrono::steady_clock::now();
        util::mesh::orientFaces(m, util::Matrixf::identity());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * soup.faces.size()));
}

// Keeps the order of the vertices, so the indices from soupCycles stay valid for these points.
std::vector<cgaltest::Point3> soupPoints() {
    std::vector<cgaltest::Point3> points;
    for (const Vector3f& p : boxes().vertices)
        points.push_back({p.x, p.y, p.z});
    return points;
}

std::vector<cgaltest::Cycle> soupCycles() {
    std::vector<cgaltest::Cycle> cycles;
    for (const Mesh::Polygon& f : boxes().faces)
        cycles.emplace_back(f.indices.begin(), f.indices.end());
    return cycles;
}

void BM_CgalOrientPolygonSoup(benchmark::State& state) {
    const auto points = soupPoints();
    const auto cycles = soupCycles();
    // The called function returns the seconds to report, and the input arrays are converted once
    // before the loop, outside the reported time.
    for (auto _ : state)
        state.SetIterationTime(cgaltest::orientPolygonSoupSeconds(points, cycles));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * cycles.size()));
}

void BM_CgalOrientToSurfaceMesh(benchmark::State& state) {
    const auto points = soupPoints();
    const auto cycles = soupCycles();
    for (auto _ : state)
        state.SetIterationTime(cgaltest::orientToSurfaceMeshSeconds(points, cycles));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * cycles.size()));
}

// side x side coplanar quads in the x-z plane, every quad with vertices of its own (welded by the
// clean-up's merge) and every tenth one duplicated.
util::GeometryPtr quadGeometry(std::uint32_t side) {
    std::vector<Vector3f> v;
    std::vector<Mesh::Polygon> f;
    for (std::uint32_t j = 0; j < side; ++j)
        for (std::uint32_t i = 0; i < side; ++i) {
            // Taken before the four corners are appended, so it is the index of the first of them.
            const auto a = static_cast<std::uint32_t>(v.size());
            v.push_back({float(i), 0, float(j)});
            v.push_back({float(i), 0, float(j + 1)});
            v.push_back({float(i + 1), 0, float(j + 1)});
            v.push_back({float(i + 1), 0, float(j)});
            f.push_back(Mesh::Polygon({a, a + 1, a + 2, a + 3}));
            // The duplicate uses the same four indices as the quad before it. With a side of 10
            // this adds 10 faces to the 100 quads.
            if ((i + j) % 10 == 0)
                f.push_back(Mesh::Polygon({a, a + 1, a + 2, a + 3}));
        }
    auto mesh = std::make_unique<Mesh>("quads", v, f);
    util::mesh::updateFaceNormals(*mesh);
    return util::GeometryPtr(new util::Geometry("quads", std::move(mesh)));
}

void BM_CleanupGeometryMode3(benchmark::State& state) {
    const auto side = static_cast<std::uint32_t>(state.range(0));
    const util::GeometryPtr source = quadGeometry(side);
    util::Matrixf scale = util::Matrixf::identity();
    // Scales x and z, the plane of the quads, and leaves y at 1.
    scale.m[0] = scale.m[10] = float(side);
    for (auto _ : state) {
        // The clean-up gets a handle of its own, so source still refers to the generated geometry
        // in the next iteration.
        util::GeometryPtr handle = source;
        benchmark::DoNotOptimize(util::cleanupGeometry(handle, scale, 3, 0.0f));
    }
    // Counts the grid's quads without the duplicates: 99 856 per iteration for a side of 316.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * side * side);
}

// One rectangle with `count` unit squares standing on its top edge, one group.
void BM_MergeAlongOverlappingEdges(benchmark::State& state) {
    const auto count = static_cast<std::uint32_t>(state.range(0));
    std::vector<Vector3f> v = {{0, 0, 0}, {2.0f * count, 0, 0}, {2.0f * count, 3, 0}, {0, 3, 0}};
    std::vector<Mesh::Polygon> f = {Mesh::Polygon({0, 1, 2, 3})};
    // Holds face indices: 0 is the rectangle, and square k is face k + 1 because the squares are
    // appended in order.
    std::vector<std::uint32_t> group = {0};
    for (std::uint32_t k = 0; k < count; ++k) {
        const auto a = static_cast<std::uint32_t>(v.size());
        // Square k spans x from 2k + 0.5 to 2k + 1.5, so squares stay 1 apart and inside the
        // rectangle's ends: with 200 squares the last one ends at 399.5 of 400. Its bottom edge
        // lies within the top edge at y = 3 but shares no corner with it, so the two edges only
        // overlap.
        const float x = 2.0f * k + 0.5f;
        v.insert(v.end(), {{x, 3, 0}, {x + 1, 3, 0}, {x + 1, 4, 0}, {x, 4, 0}});
        f.push_back(Mesh::Polygon({a, a + 1, a + 2, a + 3}));
        group.push_back(k + 1);
    }
    Mesh source("plan", v, f);
    util::mesh::updateFaceNormals(source);
    for (auto _ : state) {
        state.PauseTiming();
        Mesh m(source);
        state.ResumeTiming();
        benchmark::DoNotOptimize(util::mesh::mergeFacesAlongOverlappingEdges(m, {group}, 0.0008f, 3.1372292f));
    }
    // Items are the squares to be merged; the rectangle is not counted.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}

} // namespace

// Manual time makes the library use the values passed to SetIterationTime; without it the measured
// time would include the mesh copy.
BENCHMARK(BM_OrientFaces)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalOrientPolygonSoup)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalOrientToSurfaceMesh)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CleanupGeometryMode3)->Arg(316)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeAlongOverlappingEdges)->Arg(200)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
