// The straight-skeleton adapter beside the CGAL calls it wraps, on the same float rings: offsets
// against CGAL's skeleton plus create_offset_polygons_2, roofs against the bare interior
// skeleton, and the toolbox functions against their CGAL calls. Each pair runs in one benchmark;
// the counter "ratio" is the adapter's time over CGAL's (goal: within 1.5).

#include "BenchRings.h"

#include "util/Mesh.h"
#include "util/cgal/Offset.h"
#include "util/cgal/Roof.h"
#include "util/cgal/Toolbox.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/create_offset_polygons_2.h>
#include <CGAL/create_straight_skeleton_2.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_2;
using benchrings::Ring;
using benchrings::staircase;

// Seeded star of n vertices (radius 6 to 10 alternating with noise).
Ring star(int n, unsigned seed) {
    return benchrings::star(n, seed, 6.0f);
}

// Builds one face without holes whose indices run 0 to n-1 in ring order, at z = 0, so the adapter
// sees the same x, y coordinates that points() hands to CGAL.
util::Mesh mesh(const Ring& r) {
    std::vector<util::Vector3f> v;
    util::Mesh::Polygon f;
    for (const auto& p : r) {
        f.indices.push_back(static_cast<std::uint32_t>(v.size()));
        v.push_back({p[0], p[1], 0});
    }
    return util::Mesh("b", v, {f});
}

// Keeps the ring's order. Widening a float to double is exact, so neither side works on rounded
// input.
std::vector<Point> points(const Ring& r) {
    std::vector<Point> p;
    for (const auto& q : r)
        p.emplace_back(static_cast<double>(q[0]), static_cast<double>(q[1]));
    return p;
}

// Runs both sides in every iteration and sums their times apart. The time the library reports
// covers both together; only the ratio separates them: 3 s for the adapter over 2 s for CGAL gives
// 1.5.
template <class A, class B> void pair(benchmark::State& state, A adapter, B cgal) {
    double ta = 0, tb = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        adapter();
        // One reading ends the adapter's span and starts CGAL's, so nothing between the two goes
        // uncounted.
        auto t1 = std::chrono::steady_clock::now();
        cgal();
        auto t2 = std::chrono::steady_clock::now();
        ta += std::chrono::duration<double>(t1 - t0).count();
        tb += std::chrono::duration<double>(t2 - t1).count();
    }
    // A ratio of 0 means that CGAL's time was not measurable, not that the adapter was fast.
    state.counters["ratio"] = tb > 0 ? ta / tb : 0;
}

// The second argument selects the shape: 0 gives a staircase, anything else a star. The fixed seed
// gives every benchmark the same ring for the same arguments, so their ratios can be compared.
Ring input(const benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    return state.range(1) ? star(n, 58) : staircase(n, 58);
}

// The sign carries the direction on the adapter's side: -1 there matches CGAL's positive distance
// 1.0 on the interior skeleton. Ring, mesh and points are made before the loop and stay out of
// both times.
void BM_OffsetInward(benchmark::State& state) {
    const Ring r = input(state);
    const util::Mesh m = mesh(r);
    const auto p = points(r);
    pair(
        state, [&] { benchmark::DoNotOptimize(cgal::offsetFace(m, util::Mesh::HoleMap({}), -1)); },
        [&] {
            // CGAL needs a simple ring in counter-clockwise order here, and points() does not
            // reorder, so a new ring shape must already come that way.
            auto s = CGAL::create_interior_straight_skeleton_2(p.begin(), p.end(), Kernel());
            benchmark::DoNotOptimize(CGAL::create_offset_polygons_2<CGAL::Polygon_2<Kernel>>(1.0, *s, Kernel()));
        });
}

void BM_OffsetOutward(benchmark::State& state) {
    const Ring r = input(state);
    const util::Mesh m = mesh(r);
    const auto p = points(r);
    pair(
        state, [&] { benchmark::DoNotOptimize(cgal::offsetFace(m, util::Mesh::HoleMap({}), 1)); },
        [&] {
            // The exterior skeleton is built inside a frame sized for the distance given first, so
            // that distance must not be smaller than the offset asked for in the next call. The
            // frame adds an outer contour to the result.
            auto s = CGAL::create_exterior_straight_skeleton_2(1.0, p.begin(), p.end(), Kernel());
            benchmark::DoNotOptimize(CGAL::create_offset_polygons_2<CGAL::Polygon_2<Kernel>>(1.0, *s, Kernel()));
        });
}

// CGAL's side stops at the skeleton, so the ratio also holds whatever createRoofMesh does beyond
// it.
void BM_Roof(benchmark::State& state) {
    const Ring r = input(state);
    const util::Mesh m = mesh(r);
    const auto p = points(r);
    std::vector<std::uint64_t> gables;
    pair(
        state,
        [&] {
            benchmark::DoNotOptimize(cgal::createRoofMesh(m, util::Mesh::HoleMap({}), 0, 2, 30, false, 0, 0, gables));
        },
        [&] { benchmark::DoNotOptimize(CGAL::create_interior_straight_skeleton_2(p.begin(), p.end(), Kernel())); });
}

void BM_ToolboxOffset(benchmark::State& state) {
    const Ring r = input(state);
    // Flat triples with y = 0 and the ring's second coordinate as z. The count passed on is in
    // vertices, not floats: 20 vertices make 60 floats.
    std::vector<float> in;
    for (const auto& q : r)
        in.insert(in.end(), {q[0], 0.0f, q[1]});
    const auto p = points(r);
    std::vector<float> out;
    pair(
        state, [&] { cgal::computeOffsetPolygon(1.0f, in.data(), r.size(), out); },
        [&] {
            benchmark::DoNotOptimize(CGAL::create_interior_skeleton_and_offset_polygons_2(
                1.0, CGAL::Polygon_2<Kernel>(p.begin(), p.end()), Kernel()));
        });
}

void BM_ToolboxSkeleton(benchmark::State& state) {
    const Ring r = input(state);
    std::vector<float> in;
    // Fills the array backwards, unlike BM_ToolboxOffset. Moving (x, y) to (x, 0, y) makes a
    // counter-clockwise ring's normal point to -y; the reversed order turns it to +y. CGAL's side
    // keeps the ring's own order.
    for (auto q = r.rbegin(); q != r.rend(); ++q)
        in.insert(in.end(), {(*q)[0], 0.0f, (*q)[1]});
    const auto p = points(r);
    std::vector<float> out;
    pair(
        state, [&] { cgal::computeSkeletonFaces(in.data(), r.size(), out); },
        [&] { benchmark::DoNotOptimize(CGAL::create_interior_straight_skeleton_2(p.begin(), p.end(), Kernel())); });
}

// (vertices, star?) : footprints of 20 to 200 vertices, stars of 100, 300 and 1000.
void sizes(benchmark::internal::Benchmark* b) {
    for (int n : {20, 60, 200})
        b->Args({n, 0});
    for (int n : {100, 300, 1000})
        b->Args({n, 1});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_OffsetInward)->Apply(sizes);
BENCHMARK(BM_OffsetOutward)->Apply(sizes);
BENCHMARK(BM_Roof)->Apply(sizes);
BENCHMARK(BM_ToolboxOffset)->Apply(sizes);
BENCHMARK(BM_ToolboxSkeleton)->Apply(sizes);

} // namespace

BENCHMARK_MAIN();
