// The largest axis-parallel rectangle in a convex polygon (n-gons on an ellipse turned by a seeded
// random angle, in normal and fallback mode, with the result's area as a share of the polygon's
// area as a counter), the search polygon's validation, and the search with holes (seeded star
// rings with triangular holes, with the area's ratio to a raster lower bound as a counter).
#include "util/polygon/ConvexRectangle.h"
#include "util/polygon/DanielsPolygon.h"
#include "util/polygon/LargestRectangleDanielsFast.h"

#include "gnrtest/RasterBlocks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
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

BENCHMARK(BM_LoadValidation)
    ->RangeMultiplier(4)
    ->Range(100, 1600)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

using Ring = std::vector<util::Vector2f>;

// A star ring of n vertices with seeded radii in [60, 100] and `holes` small clockwise triangles
// on a circle of radius 30.
util::Polygon2DUtils::Polygon2dWithHoles starWithHoles(int n, int holes, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> radius(60.0f, 100.0f);
    Ring outer;
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * float(i) / float(n);
        const float r = radius(random);
        outer.push_back({r * std::cos(a), r * std::sin(a)});
    }
    util::Polygon2DUtils::Polygon2dWithHoles polygon;
    polygon.outer = std::make_shared<util::Polygon2d>(outer);
    for (int h = 0; h < holes; ++h) {
        const float a = 6.2831853f * float(h) / float(holes);
        const float x = 30.0f * std::cos(a), y = 30.0f * std::sin(a);
        polygon.holes.push_back(
            std::make_shared<util::Polygon2d>(Ring{{x, y}, {x - 2.0f, y + 3.0f}, {x + 3.0f, y + 2.0f}}));
    }
    return polygon;
}

// Largest rectangle of raster cells fully inside (centre inside by even-odd, no edge meeting the
// cell) on a 400 x 400 raster over the bounding box: a lower bound of the optimum.
double rasterBound(const util::Polygon2DUtils::Polygon2dWithHoles& polygon) {
    std::vector<std::pair<util::Vector2f, util::Vector2f>> edges;
    const auto add = [&edges](const Ring& ring) {
        for (std::size_t i = 0; i < ring.size(); ++i)
            edges.emplace_back(ring[i], ring[(i + 1) % ring.size()]);
    };
    add(polygon.outer->points);
    for (const auto& hole : polygon.holes)
        add(hole->points);
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (const auto& p : polygon.outer->points) {
        minX = std::min<double>(minX, p.x);
        maxX = std::max<double>(maxX, p.x);
        minY = std::min<double>(minY, p.y);
        maxY = std::max<double>(maxY, p.y);
    }
    constexpr int N = 400;
    const double cw = (maxX - minX) / N, ch = (maxY - minY) / N;
    std::vector<std::vector<char>> full(N, std::vector<char>(N, 0));
    for (int j = 0; j < N; ++j) {
        const double y = minY + (j + 0.5) * ch;
        std::vector<double> xs;
        for (const auto& [a, b] : edges) {
            if ((a.y > y) != (b.y > y))
                xs.push_back(a.x + (y - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y));
        }
        std::sort(xs.begin(), xs.end());
        for (int i = 0; i < N; ++i)
            full[i][j] = (std::upper_bound(xs.begin(), xs.end(), minX + (i + 0.5) * cw) - xs.begin()) % 2 == 1;
    }
    for (const auto& [a, b] : edges) {
        const double x0 = std::min<double>(a.x, b.x), x1 = std::max<double>(a.x, b.x);
        const int i0 = std::max(0, int(std::floor((x0 - minX) / cw)) - 1);
        const int i1 = std::min(N - 1, int(std::floor((x1 - minX) / cw)) + 1);
        for (int i = i0; i <= i1; ++i) {
            const double sx0 = std::clamp(minX + i * cw, x0, x1), sx1 = std::clamp(minX + (i + 1) * cw, x0, x1);
            const auto yAt = [&](double x) {
                return x1 > x0 ? a.y + (x - a.x) * (double(b.y) - a.y) / (double(b.x) - a.x) : double(a.y);
            };
            const double ya = x1 > x0 ? yAt(sx0) : std::min<double>(a.y, b.y);
            const double yb = x1 > x0 ? yAt(sx1) : std::max<double>(a.y, b.y);
            const int j0 = std::max(0, int(std::floor((std::min(ya, yb) - minY) / ch)) - 1);
            const int j1 = std::min(N - 1, int(std::floor((std::max(ya, yb) - minY) / ch)) + 1);
            for (int j = j0; j <= j1; ++j)
                full[i][j] = 0;
        }
    }
    return gnrtest::largestFullBlock(full) * cw * ch;
}

// The largest rectangle's area found by decomposing a copy of the validated piece and running
// both recursion levels on it.
double searchArea(const util::DanielsPolygon& loaded) {
    util::DanielsPolygon piece = loaded;
    std::size_t count = 0;
    util::decomposeVertically(piece, count, true, true);
    util::LargestRectangleDanielsFast search{util::RectangleCandidate()};
    piece.searchLevel1(search);
    return search.best.area;
}

// The whole entry, validation included.
void BM_FindLargestRectangle(benchmark::State& state) {
    const auto polygon = starWithHoles(int(state.range(0)), int(state.range(1)), 59);
    util::RectangleCandidate result;
    for (auto _ : state) {
        result = util::RectangleCandidate();
        benchmark::DoNotOptimize(util::Polygon2DUtils::findLargestRectangle(polygon, result));
    }
    state.counters["raster_ratio"] = result.area / rasterBound(polygon);
    state.SetComplexityN(state.range(0));
}

// The search alone: decomposition and both recursion levels on a validated polygon.
void BM_SearchWithHoles(benchmark::State& state) {
    const auto polygon = starWithHoles(int(state.range(0)), int(state.range(1)), 59);
    std::vector<Ring> holes;
    for (const auto& hole : polygon.holes)
        holes.push_back(hole->points);
    util::DanielsPolygon loaded;
    if (!loaded.load(polygon.outer->points, holes)) {
        state.SkipWithError("the polygon does not validate");
        return;
    }
    double area = 0.0;
    for (auto _ : state)
        area = searchArea(loaded);
    state.counters["area"] = area;
    state.SetComplexityN(state.range(0));
}

// The search with holes on a convex n-gon: few cuts are pruned, and the staircase regions hold
// most of the ring.
void BM_SearchConvexRing(benchmark::State& state) {
    util::Polygon2d ring = convexRing(int(state.range(0)), 59);
    // Scaled up so that the four-decimal validation keeps the short edges of large n apart.
    for (util::Vector2f& p : ring.points) {
        p.x *= 100.0f;
        p.y *= 100.0f;
    }
    util::DanielsPolygon loaded;
    if (!loaded.load(ring.points, {})) {
        state.SkipWithError("the ring does not validate");
        return;
    }
    double share = 0.0;
    for (auto _ : state)
        share = 2.0 * searchArea(loaded) / ring.getDoubleSignedArea();
    state.counters["area_share"] = share;
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_SearchConvexRing)->Arg(100)->Arg(400)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindLargestRectangle)->ArgsProduct({{100, 400, 1000, 4000}, {0, 20}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchWithHoles)->ArgsProduct({{100, 400, 1000, 4000}, {0, 20}})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
