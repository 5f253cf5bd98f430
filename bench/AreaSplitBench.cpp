// The area split on a seeded lot of 1,000 corners (a star of 960 corners with 5 holes of 8) cut into
// 100 parts of equal area along x, beside a peer that finds each cut line by bisection to 1e-9 on
// the exact area of the lot clipped to a slab box (CGAL's exact set operations). Each reports the
// largest area error of its parts against the wanted area, measured exactly.
#include "Poly2dShapes.h"

#include "cgaltest/ExactPolygonSet.h"
#include "util/poly2d/AreaSplit.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace poly2dtest;
constexpr int partCount = 100;

std::vector<Ring> lot() {
    Rng rng(1000);
    std::vector<Ring> rings{starRing(rng, {0, 0}, 960, 5, 10, false)};
    const P centres[] = {{-2, -2}, {2, -2}, {0, 0}, {-2, 2}, {2, 2}};
    for (const P& c : centres)
        rings.push_back(starRing(rng, c, 8, 0.3, 0.8, true));
    return rings;
}

cgaltest::PolygonWithHoles toCgal(const std::vector<Ring>& rings) {
    cgaltest::PolygonWithHoles polygon;
    for (std::size_t r = 0; r < rings.size(); ++r) {
        cgaltest::Ring ring;
        for (const P& p : rings[r])
            ring.push_back({p.x, p.y});
        (r == 0 ? polygon.outer : polygon.holes.emplace_back()) = ring;
    }
    return polygon;
}

cgaltest::ExactPolygonSet exactOf(const p2::MultiPolygonList& records) {
    std::vector<cgaltest::PolygonWithHoles> polygons;
    for (const p2::MultiPolygon* record : records) {
        std::vector<Ring> rings;
        for (std::uint32_t r = 0; r < record->rings.size(); ++r)
            rings.push_back(ringOf(*record, r));
        polygons.push_back(toCgal(rings));
    }
    return cgaltest::ExactPolygonSet(polygons);
}

double clippedArea(const cgaltest::ExactPolygonSet& whole, double from, double to) {
    cgaltest::PolygonWithHoles box;
    box.outer = {{from, -20}, {to, -20}, {to, 20}, {from, 20}};
    cgaltest::ExactPolygonSet slab({box});
    slab.intersection(whole);
    return slab.area();
}

void BM_AreaSplit(benchmark::State& state) {
    Records input;
    input.add(makeRecord(lot(), true));
    const double total = cgaltest::ExactPolygonSet({toCgal(lot())}).area();
    std::vector<p2::AreaCut> cuts(partCount - 1, p2::AreaCut{total / partCount, false});
    cuts.push_back({std::numeric_limits<double>::max(), false});
    double error = 0;
    for (auto _ : state) {
        Parts parts;
        benchmark::DoNotOptimize(p2::AreaSplit(input.list, {1, 0}, cuts, parts.lists));
        if (error == 0) {
            state.PauseTiming();
            for (const p2::MultiPolygonList* part : parts.lists)
                error = std::max(error, std::fabs(exactOf(*part).area() - total / partCount));
            state.ResumeTiming();
        }
    }
    state.counters["max_area_error"] = error;
}
BENCHMARK(BM_AreaSplit)->Unit(benchmark::kMillisecond);

void BM_BisectionPeer(benchmark::State& state) {
    const cgaltest::ExactPolygonSet whole({toCgal(lot())});
    const double total = whole.area();
    double error = 0;
    for (auto _ : state) {
        double previous = -11;
        double previousArea = 0;
        for (int k = 1; k < partCount; ++k) {
            const double wanted = total * k / partCount;
            double lo = previous, hi = 11;
            while (hi - lo > 1e-9) {
                const double mid = 0.5 * (lo + hi);
                (clippedArea(whole, -11, mid) < wanted ? lo : hi) = mid;
            }
            const double area = clippedArea(whole, -11, hi);
            error = std::max(error, std::fabs(area - previousArea - total / partCount));
            previous = hi;
            previousArea = area;
        }
    }
    state.counters["max_area_error"] = error;
}
BENCHMARK(BM_BisectionPeer)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
