// Inserting one cached asset into many shapes, and rectifying large plans.
//
// - Insert/<up>: i(key) (yUp, up = 0) or i(key, zUp, alignSizeAndPosition) (up = 1) of a box
//   asset into 10 000 shapes of scope 10 x 0 x 10 through the test context of the operations
//   (the asset map stands for the asset cache: every lookup returns the same geometry). "ns/insert"
//   is the time per insert on one thread, "bytes/insert" the heap bytes allocated per insert,
//   counted by this program's operator new, and "geometries" the distinct geometry objects the
//   10 000 shapes hold afterwards (1: shared; 10 000: zUp turns a private copy each time).
// - Rectify/<n>: util::mesh::rectify (5 degrees) on a staircase plan of n vertices whose edges
//   run 1 to 3 degrees off the axes; the copy of the plan before each call is not timed.
//   "vertices/s" is the rate; the rows of 1 000, 10 000 and 100 000 vertices give the scaling.

#include "operations/insert/Insert.h"
#include "shape/Shape.h"

#include "gnrtest/FakeOperationContext.h"
#include "util/Geometry.h"
#include "util/Mesh.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/Rectify.h"

#include "BenchAllocationCounter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace {

using util::Geometry;
using util::GeometryPtr;
using util::Mesh;
using util::Vector3f;

constexpr std::size_t SHAPES = 10000;
const std::wstring KEY = L"assets/box.obj";

// A closed box from lo to hi, faces outward.
GeometryPtr box(const Vector3f& lo, const Vector3f& hi) {
    const std::vector<Vector3f> v{{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z},
                                  {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    std::vector<Mesh::Polygon> f{Mesh::Polygon({0, 1, 2, 3}), Mesh::Polygon({4, 7, 6, 5}), Mesh::Polygon({0, 4, 5, 1}),
                                 Mesh::Polygon({1, 5, 6, 2}), Mesh::Polygon({2, 6, 7, 3}), Mesh::Polygon({3, 7, 4, 0})};
    auto m = std::make_unique<Mesh>("box", v, f);
    util::mesh::updateFaceNormals(*m);
    return GeometryPtr(new Geometry("box", std::move(m)));
}

void BM_Insert(benchmark::State& state) {
    const bool zUp = state.range(0) != 0;
    std::vector<core::Shape> shapes(SHAPES);
    for (core::Shape& s : shapes)
        s.scopeSize = {10, 0, 10};
    gnrtest::FakeOperationContext context(shapes.front());
    context.geometries[KEY] = box({0, 0, 0}, {2, 4, 2});
    const GC::RuleString key = std::make_shared<const std::wstring>(KEY);
    using Up = srb::sel::Selector<"UpAxisSelector">;
    using Mode = srb::sel::Selector<"InsertMode">;
    const auto insertAll = [&] {
        for (core::Shape& s : shapes) {
            s.scopeSize = {10, 0, 10};
            context.stack.back() = &s;
            if (zUp)
                core::ops::i(context, key, Up::of("zUp"), Mode::of("alignSizeAndPosition"));
            else
                core::ops::i(context, key);
        }
    };
    insertAll();
    std::set<const Geometry*> distinct;
    for (const core::Shape& s : shapes)
        distinct.insert(s.geometry.get());
    if (!context.errors.empty() || distinct.count(nullptr) != 0) {
        state.SkipWithError("insert failed");
        return;
    }
    const std::uint64_t before = benchalloc::allocatedBytes();
    std::uint64_t runs = 0;
    for (auto _ : state) {
        insertAll();
        benchmark::ClobberMemory();
        ++runs;
    }
    const double inserts = double(runs) * double(SHAPES);
    state.counters["ns/insert"] = benchmark::Counter(
        double(SHAPES) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bytes/insert"] = double(benchalloc::allocatedBytes() - before) / inserts;
    state.counters["geometries"] = double(distinct.size());
}
BENCHMARK(BM_Insert)->ArgName("zUp")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A staircase plan of n (even, at least 4) vertices in the plane y = 0, wound with the normal up:
// steps of 1 m (riser, then tread) whose edges run 1 to 3 degrees off z and x, then a riser down
// and a base back to the start, both 2 degrees off.
Mesh staircase(std::size_t n) {
    constexpr double DEG = 3.14159265358979323846 / 180.0;
    // Deterministic offsets in [1, 3] degrees with alternating signs.
    const auto off = [](std::size_t i) {
        const double f = std::fmod(double(i) * 0.6180339887498949, 1.0);
        return (i % 2 == 0 ? 1.0 : -1.0) * (1.0 + 2.0 * f) * DEG;
    };
    std::vector<Vector3f> v;
    double x = 0, z = 0;
    v.push_back({0, 0, 0});
    for (std::size_t s = 0; s < (n - 2) / 2; ++s) {
        x += std::tan(off(2 * s));
        z += 1.0;
        v.push_back({float(x), 0, float(z)});
        x += 1.0;
        z += std::tan(off(2 * s + 1));
        v.push_back({float(x), 0, float(z)});
    }
    // Down to the base, then back along it.
    v.push_back({float(x + z * std::tan(2.0 * DEG)), 0, float(-x * std::tan(2.0 * DEG))});
    std::vector<std::uint32_t> face;
    for (std::size_t i = v.size(); i-- > 0;)
        face.push_back(static_cast<std::uint32_t>(i));
    Mesh mesh("plan", v, {Mesh::Polygon(face)});
    util::mesh::updateFaceNormals(mesh);
    return mesh;
}

// Whether every edge of the face runs along x or z.
bool axisParallel(const Mesh& mesh) {
    const auto& f = mesh.faces.front().indices;
    for (std::size_t i = 0; i < f.size(); ++i) {
        const Vector3f& a = mesh.vertices[f[i]];
        const Vector3f& b = mesh.vertices[f[(i + 1) % f.size()]];
        if (a.x != b.x && a.z != b.z)
            return false;
    }
    return true;
}

void BM_Rectify(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const Mesh plan = staircase(n);
    {
        Mesh check = plan;
        util::mesh::rectify(check, 5.0f);
        if (check.vertices.size() != n || !axisParallel(check)) {
            state.SkipWithError("plan not rectified");
            return;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        Mesh mesh = plan;
        state.ResumeTiming();
        util::mesh::rectify(mesh, 5.0f);
        benchmark::DoNotOptimize(mesh.vertices.data());
        state.PauseTiming();
        { Mesh gone = std::move(mesh); }
        state.ResumeTiming();
    }
    state.counters["vertices/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Rectify)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
