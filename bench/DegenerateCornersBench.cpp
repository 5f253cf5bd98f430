// Hole repair on one face with many square holes (octree path) and on many one-hole quads
// (pairwise walk), beside CGAL's is_valid_polygon_with_holes; spike removal on a triangle grid.
#include "cgaltest/MeshOracles.h"

#include "util/Mesh.h"
#include "util/mesh/DegenerateCorners.h"
#include "util/mesh/HoleRepair.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

using util::Mesh;
using util::Vector3f;
using Polygon = util::Mesh::Polygon;
using Indices = std::vector<std::uint32_t>;

// Appends four new vertices at z = 0 and one face over them, so rectangles never share vertices.
// With ccw false the index order runs the other way from the same start corner (b, b + 3, b + 2, b
// + 1) and the normal flips to -z to match. Holes are added this way, against the winding of their
// outer face.
void addRect(Mesh& m, float x0, float y0, float x1, float y1, bool ccw) {
    const auto b = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.insert(m.vertices.end(), {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}});
    Polygon p(ccw ? Indices{b, b + 1, b + 2, b + 3} : Indices{b, b + 3, b + 2, b + 1});
    p.normal = {0, 0, ccw ? 1.0f : -1.0f};
    m.faces.push_back(p);
}

// One face of side s with s * s unit-spaced square holes.
Mesh holeGrid(std::uint32_t side) {
    Mesh m("holes");
    addRect(m, 0, 0, float(side), float(side), true);
    // A hole group lists the outer face first, then its holes, then the end mark. Face 0 is the
    // outer one because it is added before the loop. Side 20 gives 401 faces and 402 entries here.
    m.holes = {0};
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            // Read before addRect appends the face, so the index names the hole about to be added.
            m.holes.push_back(static_cast<std::uint32_t>(m.faces.size()));
            addRect(m, float(x) + 0.25f, float(y) + 0.25f, float(x) + 0.75f, float(y) + 0.75f, false);
        }
    m.holes.push_back(util::HOLE_GROUP_END);
    return m;
}

// n quads in a row, each with one hole.
Mesh holeQuads(std::uint32_t n) {
    Mesh m("quads");
    for (std::uint32_t i = 0; i < n; ++i) {
        const auto outer = static_cast<std::uint32_t>(m.faces.size());
        addRect(m, float(i), 0, float(i) + 0.9f, 0.9f, true);
        addRect(m, float(i) + 0.3f, 0.3f, float(i) + 0.6f, 0.6f, false);
        // Each quad is a group of its own: n = 2 gives 0, 1, end, 2, 3, end. BM_CgalValidQuads
        // relies on outer faces and holes alternating in m.faces.
        m.holes.insert(m.holes.end(), {outer, outer + 1, util::HOLE_GROUP_END});
    }
    return m;
}

void BM_RepairHolesOneFace(benchmark::State& state) {
    const Mesh source = holeGrid(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        // The repair works in place, so each iteration needs a new copy of the source; the copying
        // is part of the measured time.
        Mesh m(source);
        const util::mesh::HoleRepairCounts counts = util::mesh::repairHoles(m, {.normalise = true});
        benchmark::DoNotOptimize(counts.removedHoles);
    }
    state.counters["faces/s"] =
        benchmark::Counter(double(source.faces.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RepairHolesOneFace)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_RepairHolesQuads(benchmark::State& state) {
    const Mesh source = holeQuads(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        Mesh m(source);
        const util::mesh::HoleRepairCounts counts = util::mesh::repairHoles(m, {.normalise = true});
        benchmark::DoNotOptimize(counts.removedHoles);
    }
    state.counters["faces/s"] =
        benchmark::Counter(double(source.faces.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RepairHolesQuads)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Drops z, which loses nothing as the meshes passed here are flat, and keeps the index order, so
// the ring of a hole stays clockwise.
std::vector<cgaltest::Point2> ring(const Mesh& m, const Polygon& p) {
    std::vector<cgaltest::Point2> r;
    for (std::uint32_t v : p.indices)
        r.push_back({m.vertices[v].x, m.vertices[v].y});
    return r;
}

void BM_CgalValidOneFace(benchmark::State& state) {
    const Mesh source = holeGrid(static_cast<std::uint32_t>(state.range(0)));
    std::vector<std::vector<cgaltest::Point2>> holes;
    // Starts at 1 because holeGrid puts the outer face at 0. The rings are built ahead of the
    // timed loop, which leaves only the validity check in the measurement.
    for (std::size_t f = 1; f < source.faces.size(); ++f)
        holes.push_back(ring(source, source.faces[f]));
    const auto outer = ring(source, source.faces[0]);
    for (auto _ : state)
        benchmark::DoNotOptimize(cgaltest::isValidPolygonWithHoles(outer, holes));
    state.counters["faces/s"] =
        benchmark::Counter(double(source.faces.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CgalValidOneFace)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_CgalValidQuads(benchmark::State& state) {
    const Mesh source = holeQuads(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        bool all = true;
        // Steps over pairs of outer face and hole. The check stands left of &&, so an earlier
        // failure does not skip later calls. Unlike in BM_CgalValidOneFace, building the rings is
        // timed here.
        for (std::size_t f = 0; f + 1 < source.faces.size(); f += 2)
            all =
                cgaltest::isValidPolygonWithHoles(ring(source, source.faces[f]), {ring(source, source.faces[f + 1])}) &&
                all;
        benchmark::DoNotOptimize(all);
    }
    state.counters["faces/s"] =
        benchmark::Counter(double(source.faces.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CgalValidQuads)->Arg(10000)->Unit(benchmark::kMillisecond);

// A grid of 2 * n * n triangles; with spikes, every hundredth triangle gets a dead-end corner.
Mesh triangleGrid(std::uint32_t n, bool spikes) {
    Mesh m("grid");
    for (std::uint32_t y = 0; y <= n; ++y)
        for (std::uint32_t x = 0; x <= n; ++x)
            m.vertices.push_back({float(x), float(y), 0});
    std::size_t count = 0;
    for (std::uint32_t y = 0; y < n; ++y)
        for (std::uint32_t x = 0; x < n; ++x) {
            const std::uint32_t a = y * (n + 1) + x;
            for (Indices t : {Indices{a, a + 1, a + n + 2}, Indices{a, a + n + 2, a + n + 1}}) {
                if (spikes && count++ % 100 == 0) {
                    const Vector3f& p = m.vertices[t[1]];
                    // Turns {a, b, c} into {a, b, s, b, c}, so the outline runs out to the new
                    // vertex s and straight back. With n = 2 the first triangle {0, 1, 4} becomes
                    // {0, 1, 9, 1, 4}, as the grid has 9 vertices. The index of s is the vector's
                    // size before the push_back below.
                    t.insert(t.begin() + 2, {static_cast<std::uint32_t>(m.vertices.size()), t[1]});
                    // p refers into the vector that grows here. Its coordinates are read before
                    // the push, and p must not be used after it.
                    m.vertices.push_back({p.x + 0.3f, p.y - 0.2f, 0});
                }
                m.faces.push_back(Polygon(t, Vector3f{0, 0, 1}));
            }
        }
    return m;
}

void BM_RemoveSpikes(benchmark::State& state) {
    // Side 707 makes 999 698 triangles, of which 9 997 carry a spike when the argument is 1.
    const Mesh source = triangleGrid(707, state.range(0) != 0);
    for (auto _ : state) {
        Mesh m(source);
        benchmark::DoNotOptimize(util::mesh::removeSpikes(m, 0.002f));
    }
    state.counters["faces/s"] =
        benchmark::Counter(double(source.faces.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RemoveSpikes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
