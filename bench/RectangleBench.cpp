// The largest axis-parallel rectangle in a convex polygon (n-gons on an ellipse turned by a seeded
// random angle, in normal and fallback mode, with the result's area as a share of the polygon's
// area as a counter), and the search polygon's validation.
#include "util/polygon/ConvexRectangle.h"
#include "util/polygon/DanielsPolygon.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

util::Polygon2d convexRing(int n, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> turn(0.0f, 360.0f);
    std::vector<util::Vector2f> points;
    const float sx = 10.0f, sy = 6.0f;
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * float(i) / float(n);
        points.push_back({sx * std::cos(a), sy * std::sin(a)});
    }
    util::Polygon2d ring(std::move(points));
    ring.rotate(turn(random));
    return ring;
}

void convexSearch(benchmark::State& state, bool fallback) {
    const util::Polygon2d input = convexRing(int(state.range(0)), 59);
    double share = 0.0;
    for (auto _ : state) {
        util::Polygon2d ring = input;
        const util::Polygon2d result = util::Polygon2DUtils::largestRectangleInConvexPolygon(ring, fallback);
        benchmark::DoNotOptimize(result.points.data());
        share = result.getDoubleSignedArea() / input.getDoubleSignedArea();
    }
    state.counters["area_share"] = share;
    state.SetComplexityN(state.range(0));
}

void BM_ConvexSearch(benchmark::State& state) {
    convexSearch(state, false);
}
void BM_ConvexSearchFallback(benchmark::State& state) {
    convexSearch(state, true);
}

BENCHMARK(BM_ConvexSearch)->RangeMultiplier(4)->Range(8, 512)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(BM_ConvexSearchFallback)->RangeMultiplier(4)->Range(8, 512)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The search polygon's validation compares every pair of edges: a star-shaped ring of n vertices.
void BM_LoadValidation(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<util::Vector2f> star;
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * float(i) / float(n);
        const float r = (i % 2 == 0) ? 100.0f : 60.0f;
        star.push_back({r * std::cos(a), r * std::sin(a)});
    }
    bool loaded = false;
    for (auto _ : state) {
        util::DanielsPolygon piece;
        loaded = piece.load(star, {});
        benchmark::DoNotOptimize(loaded);
    }
    state.counters["loaded"] = loaded ? 1 : 0;
    state.SetComplexityN(n);
}

BENCHMARK(BM_LoadValidation)->RangeMultiplier(4)->Range(100, 1600)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

BENCHMARK_MAIN();
