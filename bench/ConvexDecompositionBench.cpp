// Convex decomposition: the convex split of simple rings and the decomposition with holes, beside
// CGAL's approximate convex partition (rings without holes) and its triangulation decomposition
// with the exact kernel (rings with holes), on the same float rings.

#include "cgaltest/ConvexPartition.h"
#include "util/polygon/ConvexSplit.h"
#include "util/polygon/Polygon2DUtils.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using util::Vector2f;
using Ring = std::vector<Vector2f>;
using util::Polygon2DUtils::Polygon2dWithHoles;

// Spelled out here because the C++ standard does not promise M_PI in cmath.
constexpr double PI = 3.14159265358979323846;
// The timed loops walk through this many rings in turn, so a footprint's reported time is a mean
// over varied shapes, not the cost of one ring.
constexpr std::size_t FOOTPRINTS = 256;

struct Footprint {
    Ring outer;
    std::vector<Ring> holes;
};

// Building-like footprints of 8 to 10 corners around (0,0), about 20 m across; with holes, a
// courtyard of 4 corners.
std::vector<Footprint> footprints(bool withHoles) {
    // The fixed seed restarts the sequence on every call, so the benches that call this separately
    // work on the same footprints. The courtyard draws no random numbers, so `withHoles` leaves
    // the outer rings unchanged.
    std::mt19937 random(42);
    std::uniform_real_distribution<double> jitter(-0.25, 0.25);
    std::uniform_real_distribution<double> radius(7.0, 12.0);
    std::uniform_int_distribution<int> corners(8, 10);
    std::vector<Footprint> result;
    for (std::size_t f = 0; f < FOOTPRINTS; ++f) {
        Footprint footprint;
        const int n = corners(random);
        for (int i = 0; i < n; ++i) {
            // Jitter stays within a quarter step, so neighbouring corners keep their order and the
            // ring is simple and counter-clockwise. With n = 8 a step is 45 degrees and the gap
            // between neighbours runs from 22.5 to 67.5 degrees.
            const double angle = (i + jitter(random)) * 2.0 * PI / n;
            const double r = radius(random);
            footprint.outer.push_back({float(r * std::cos(angle)), float(r * std::sin(angle))});
        }
        // Clockwise, against the counter-clockwise outer ring. Its corners lie 2.83 from the
        // centre, while an outer edge comes no nearer than about 5.8 (two corners at radius 7,
        // 67.5 degrees apart), so the courtyard cannot touch the outline.
        if (withHoles)
            footprint.holes.push_back({{-2, -2}, {-2, 2}, {2, 2}, {2, -2}});
        result.push_back(footprint);
    }
    return result;
}

// A comb of `teeth` unit teeth 5 m high on a base 1 m high.
Ring comb(int teeth) {
    // Counter-clockwise: along the base first, then back over the teeth from right to left. Two
    // teeth give (0,0) (3,0) (3,5) (2,5) (2,1) (1,1) (1,5) (0,5). In general there are 4 * teeth
    // corners, 2 * (teeth - 1) of them reflex, so 100 teeth make 400 corners with 198 reflex.
    Ring ring{{0, 0}, {float(2 * teeth - 1), 0}};
    for (int t = teeth - 1; t >= 0; --t) {
        ring.push_back({float(2 * t + 1), 5});
        ring.push_back({float(2 * t), 5});
        if (t > 0) {
            ring.push_back({float(2 * t), 1});
            ring.push_back({float(2 * t - 1), 1});
        }
    }
    return ring;
}

// A circle of `corners` corners with every other corner notched inwards.
Ring notched(int corners) {
    Ring ring;
    for (int i = 0; i < corners; ++i) {
        const double angle = i * 2.0 * PI / corners;
        // The notch is reflex only while 98 lies inside the chord between its neighbours, that is
        // while 100 * cos(2 * PI / corners) exceeds 98, which takes at least 32 corners. At 1000
        // the chord passes at about 99.998, so 500 corners are reflex.
        const double r = i % 2 == 0 ? 100.0 : 98.0;
        ring.push_back({float(r * std::cos(angle)), float(r * std::sin(angle))});
    }
    return ring;
}

// Widening float to double is exact, so CGAL gets the very coordinates the other side splits.
cgaltest::Ring toCgal(const Ring& ring) {
    cgaltest::Ring result;
    for (const Vector2f& p : ring)
        result.push_back({double(p.x), double(p.y)});
    return result;
}

std::shared_ptr<Polygon2dWithHoles> toPolygon(const Footprint& footprint) {
    auto polygon = std::make_shared<Polygon2dWithHoles>();
    polygon->outer = std::make_shared<util::Polygon2d>(footprint.outer);
    for (const Ring& h : footprint.holes)
        polygon->holes.push_back(std::make_shared<util::Polygon2d>(h));
    return polygon;
}

void splitRings(benchmark::State& state, const std::vector<Ring>& rings) {
    std::vector<std::shared_ptr<util::Polygon2d>> parts;
    std::size_t i = 0;
    for (auto _ : state) {
        // Clearing keeps the vector's capacity, but letting go of the previous parts falls inside
        // the timing.
        parts.clear();
        benchmark::DoNotOptimize(
            util::splitToConvexPolygons(rings[i++ % rings.size()], parts, std::numeric_limits<float>::max()));
    }
}

void greeneRings(benchmark::State& state, const std::vector<Ring>& rings) {
    // Converted ahead of the loop, so the change of ring type is not charged to CGAL.
    std::vector<cgaltest::Ring> cgalRings;
    for (const Ring& r : rings)
        cgalRings.push_back(toCgal(r));
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(cgaltest::approxConvexPartition(cgalRings[i++ % cgalRings.size()]));
}

std::vector<Ring> outerRings(bool withHoles) {
    std::vector<Ring> rings;
    for (const Footprint& f : footprints(withHoles))
        rings.push_back(f.outer);
    return rings;
}

void BM_SplitFootprints(benchmark::State& state) {
    splitRings(state, outerRings(false));
}
void BM_GreeneFootprints(benchmark::State& state) {
    greeneRings(state, outerRings(false));
}

void BM_SplitWithHolesFootprints(benchmark::State& state) {
    std::vector<std::shared_ptr<Polygon2dWithHoles>> polygons;
    for (const Footprint& f : footprints(true))
        polygons.push_back(toPolygon(f));
    std::vector<std::shared_ptr<Polygon2dWithHoles>> parts;
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(util::Polygon2DUtils::splitToConvexPolygonsWithHoles(
            polygons[i++ % polygons.size()], std::numeric_limits<float>::max(), parts));
}

void BM_TriangulationDecompositionFootprints(benchmark::State& state) {
    std::vector<cgaltest::PolygonWithHoles> polygons;
    for (const Footprint& f : footprints(true)) {
        cgaltest::PolygonWithHoles p{toCgal(f.outer), {}};
        for (const Ring& h : f.holes)
            p.holes.push_back(toCgal(h));
        polygons.push_back(p);
    }
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(cgaltest::triangulationDecomposition(polygons[i++ % polygons.size()]));
}

void BM_SplitComb100(benchmark::State& state) {
    // A list of one ring, so the rotating index stays at 0 and each iteration repeats the same
    // input.
    splitRings(state, {comb(100)});
}
void BM_GreeneComb100(benchmark::State& state) {
    greeneRings(state, {comb(100)});
}
void BM_SplitNotched1000(benchmark::State& state) {
    splitRings(state, {notched(1000)});
}
void BM_GreeneNotched1000(benchmark::State& state) {
    greeneRings(state, {notched(1000)});
}

} // namespace

BENCHMARK(BM_SplitFootprints);
BENCHMARK(BM_GreeneFootprints);
BENCHMARK(BM_SplitWithHolesFootprints);
BENCHMARK(BM_TriangulationDecompositionFootprints);
// The large rings are reported in milliseconds, the footprints above in the library's default
// nanoseconds.
BENCHMARK(BM_SplitComb100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GreeneComb100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitNotched1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GreeneNotched1000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
