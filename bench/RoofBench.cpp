// Roof workers on seeded footprints: the skeleton hip on 1 000 corners beside CGAL's interior
// skeleton of the same float ring (counter "ratio", goal within 1.5) and beside the adapter's
// createRoofMesh alone (counter "share", goal 1.15); lots of 4 to 40 corners per second for the
// skeleton hip and gable, the plane gable and the shed; the plane hip on a 1 000-corner convex
// ring (n^2 plane cuts), for information.

#include "BenchRings.h"

#include "operations/roof/PlaneRoof.h"
#include "operations/roof/ShedRoof.h"
#include "operations/roof/SkeletonRoof.h"
#include "shape/Shape.h"

#include "gnrtest/FakeOperationContext.h"
#include "util/Geometry.h"
#include "util/Mesh.h"
#include "util/cgal/Roof.h"
#include "util/mesh/FaceNormals.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/create_straight_skeleton_2.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using benchrings::Ring;
using benchrings::staircase;

// Seeded star (radius 7 to 10 alternating, with noise).
Ring star(int n, unsigned seed) {
    return benchrings::star(n, seed, 7.0f);
}
using Clock = std::chrono::steady_clock;

// Regular n-gon of radius 10 (convex), counter-clockwise.
Ring convex(int n) {
    Ring r;
    for (int k = 0; k < n; ++k) {
        const double a = 2 * M_PI * k / n;
        r.push_back({static_cast<float>(10 * std::cos(a)), static_cast<float>(10 * std::sin(a))});
    }
    return r;
}

// The ring as a lot facing up: (x, y) at (x, 0, -y).
util::GeometryPtr lotOf(const Ring& ring) {
    std::vector<util::Vector3f> v;
    util::Mesh::Polygon f;
    for (const auto& p : ring) {
        f.indices.push_back(static_cast<std::uint32_t>(v.size()));
        v.push_back({p[0], 0, -p[1]});
    }
    auto mesh = std::make_unique<util::Mesh>("lot", v, std::vector<util::Mesh::Polygon>{f});
    util::mesh::updateFaceNormals(*mesh);
    return util::GeometryPtr(new util::Geometry("lot", std::move(mesh)));
}

// The ring in the x-y plane, as the adapter reads a face turned to z.
util::Mesh flatOf(const Ring& ring) {
    std::vector<util::Vector3f> v;
    util::Mesh::Polygon f;
    for (const auto& p : ring) {
        f.indices.push_back(static_cast<std::uint32_t>(v.size()));
        v.push_back({p[0], p[1], 0});
    }
    util::Mesh m("flat", v, {f});
    util::mesh::updateFaceNormals(m);
    return m;
}

core::Shape shapeOn(const util::GeometryPtr& lot) {
    core::Shape s;
    s.setGeometry(lot);
    s.fitScopeToGeometry();
    return s;
}

// Seconds of one worker call on a fresh shape; a failed call's first warning goes to *failure
// (a failure without the out parameter ends the benchmark).
template <class Worker> double runOnce(const util::GeometryPtr& lot, Worker worker, std::wstring* failure = nullptr) {
    core::Shape shape = shapeOn(lot);
    gnrtest::FakeOperationContext context(shape);
    const auto t0 = Clock::now();
    const bool ok = worker(context);
    const auto t1 = Clock::now();
    if (!ok) {
        if (failure == nullptr)
            throw std::runtime_error("roof worker failed");
        *failure = context.warnings.empty() ? L"" : context.warnings.front();
    }
    benchmark::DoNotOptimize(shape.geometry.get());
    return std::chrono::duration<double>(t1 - t0).count();
}

void BM_SkeletonHipBesideCgal(benchmark::State& state) {
    const Ring ring = staircase(static_cast<int>(state.range(0)), 7);
    const util::GeometryPtr lot = lotOf(ring);
    const util::Mesh flat = flatOf(ring);
    const util::Mesh::HoleMap noHoles(flat.holes);
    std::vector<Kernel::Point_2> points;
    for (const auto& p : ring)
        points.emplace_back(static_cast<double>(p[0]), static_cast<double>(p[1]));
    double worker = 0, cgal = 0, adapter = 0;
    for (auto _ : state) {
        worker += runOnce(lot, [](auto& c) { return core::ops::buildSkeletonRoof(c, 0, 30, false, 0, 0); });
        auto t0 = Clock::now();
        auto skeleton = CGAL::create_interior_straight_skeleton_2(points.begin(), points.end(), Kernel());
        benchmark::DoNotOptimize(skeleton.get());
        auto t1 = Clock::now();
        std::vector<std::uint64_t> gables;
        auto roof = cgal::createRoofMesh(flat, noHoles, 0, 0, 30, false, 0, 0, gables);
        benchmark::DoNotOptimize(roof.get());
        auto t2 = Clock::now();
        cgal += std::chrono::duration<double>(t1 - t0).count();
        adapter += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = worker / cgal;
    state.counters["share"] = worker / adapter;
    state.counters["worker_ms"] = 1e3 * worker / static_cast<double>(state.iterations());
    state.counters["cgal_ms"] = 1e3 * cgal / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SkeletonHipBesideCgal)->Arg(1000)->Unit(benchmark::kMillisecond);

// Lots per second over seeded lots of 4 to 40 corners; kind 0 skeleton hip, 1 skeleton gable,
// 2 plane gable (convex lots), 3 shed.
void BM_LotsPerSecond(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    std::vector<util::GeometryPtr> lots;
    for (int n = 4; n <= 40; n += 2)
        lots.push_back(lotOf(kind == 2 ? convex(n) : (n % 4 == 0 ? star(n, n) : staircase(n, n))));
    double seconds = 0;
    std::size_t count = 0;
    for (auto _ : state) {
        for (const util::GeometryPtr& lot : lots) {
            seconds += runOnce(lot, [kind](auto& c) {
                switch (kind) {
                case 0:
                    return core::ops::buildSkeletonRoof(c, 0, 30, false, 0, 0);
                case 1:
                    return core::ops::buildSkeletonRoof(c, 2, 30, false, 0, 0);
                case 2:
                    return core::ops::buildPlaneRoof(c, 2, 30, false, 0, 0, 0, false);
                default:
                    return core::ops::buildShedRoof(c, 90, 30, 0, 0, std::nullopt);
                }
            });
            ++count;
        }
    }
    state.counters["lots_per_s"] = static_cast<double>(count) / seconds;
}
BENCHMARK(BM_LotsPerSecond)->ArgName("kind")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The plane hip on a convex ring: every plane cut by every other.
void BM_PlaneHipConvex(benchmark::State& state) {
    const util::GeometryPtr lot = lotOf(convex(static_cast<int>(state.range(0))));
    double seconds = 0;
    std::wstring failure;
    for (auto _ : state)
        seconds += runOnce(
            lot, [](auto& c) { return core::ops::buildPlaneRoof(c, 1, 30, false, 0, 0, 0, false); }, &failure);
    state.counters["worker_ms"] = 1e3 * seconds / static_cast<double>(state.iterations());
    state.counters["built"] = failure.empty() ? 1 : 0;
    if (!failure.empty())
        state.SetLabel(std::string(failure.begin(), failure.end()));
}
BENCHMARK(BM_PlaneHipConvex)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
