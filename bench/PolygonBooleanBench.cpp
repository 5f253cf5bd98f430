// Polygon booleans on the 8192-per-metre grid: the runtime's adapter beside the bare calls of
// the polygon library it wraps, exact set operations and libpolyclipping, all on the same
// integer coordinates. Cases: pairwise union, difference and intersection of neighbouring
// footprints with holes, and the one-at-a-time union of 100 footprints.

#include "operations/PolygonSet.h"

#include "cgaltest/ExactPolygonSet.h"
#include "gnrtest/PolygonSetOracles.h"

#include <benchmark/benchmark.h>
#include <boost/polygon/polygon.hpp>
#include <polyclipping/clipper.hpp>

#include <cmath>
#include <random>
#include <vector>

namespace {

using core::PolygonLoop;
using core::PolygonSet;
namespace bp = boost::polygon;
using gnrtest::exactOf;
using gnrtest::place;

// A footprint of kind 0 to 3 (rectangle, L shape, courtyard with one hole, with two holes).
PolygonSet footprint(int kind, double cx, double cy, double angle, double w, double d) {
    // Corners run counter-clockwise from (x0, y0) in the footprint's own metres; `place` is then
    // given the centre offset and the turn for outer loops and holes alike, so a hole stays put
    // within its outline.
    auto rect = [](double x0, double y0, double x1, double y1) {
        return std::vector<std::array<double, 2>>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    };
    std::vector<PolygonLoop> holes;
    // The plain rectangle is the outline of kinds 0, 2 and 3; only kind 1 replaces it.
    PolygonLoop outer = place(rect(0, 0, w, d), cx, cy, angle);
    switch (kind) {
    case 1:
        // The notch is cut at 0.4 of both sides: with w = d = 20 the inner corner is (8, 8), which
        // leaves a 20 x 8 bar below and an 8 wide bar up the left side.
        outer = place({{0, 0}, {w, 0}, {w, d * 0.4}, {w * 0.4, d * 0.4}, {w * 0.4, d}, {0, d}}, cx, cy, angle);
        break;
    case 2:
        // The hole takes the middle half in both directions, a quarter of the area. For w = d = 20
        // it spans 5 to 15 and leaves a 5 m ring.
        holes.push_back(place(rect(w * 0.25, d * 0.25, w * 0.75, d * 0.75), cx, cy, angle));
        break;
    case 3:
        // The two holes must not touch: for w = 20 they span 2 to 9 and 11 to 18, so a 2 m wall
        // stays between them and at both sides.
        holes.push_back(place(rect(w * 0.1, d * 0.2, w * 0.45, d * 0.8), cx, cy, angle));
        holes.push_back(place(rect(w * 0.55, d * 0.2, w * 0.9, d * 0.8), cx, cy, angle));
        break;
    default:
        break;
    }
    // The result is dereferenced without a test, so a new kind must give loops that makePolygonSet
    // accepts.
    return *core::makePolygonSet(outer, &holes);
}

// A block of 10 x 10 footprints on a 20 m grid, each 18 to 26 m wide and slightly turned, so
// that neighbours overlap; most have holes.
std::vector<PolygonSet> block() {
    // The fixed seed gives all benchmarks of one run the same footprints. Another standard library
    // may map the draws to other sizes and turns, so compare timings within one build.
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> size(18, 26);
    std::uniform_real_distribution<double> turn(-0.15, 0.15);
    std::vector<PolygonSet> out;
    // By i % 4 the kinds are 2, 1, 2, 3, which makes 50 footprints with one hole, 25 L shapes and
    // 25 with two holes; kind 0 does not occur. Footprint 37 lands in column 7 of row 3, at (140,
    // 60).
    for (int i = 0; i < 100; ++i)
        out.push_back(
            footprint(i % 4 == 1 ? 1 : 2 + i % 2, (i % 10) * 20.0, (i / 10) * 20.0, turn(rng), size(rng), size(rng)));
    return out;
}

// Neighbouring pairs with holes: each footprint with its right-hand neighbour.
std::vector<std::pair<PolygonSet, PolygonSet>> pairs() {
    const std::vector<PolygonSet> b = block();
    std::vector<std::pair<PolygonSet, PolygonSet>> out;
    // The last column is left out because i + 1 would be the first footprint of the next row, 180
    // m away in x. Ten rows of nine give the 90 pairs.
    for (int i = 0; i < 100; ++i) {
        if (i % 10 != 9)
            out.emplace_back(b[i], b[i + 1]);
    }
    return out;
}

// Takes op 0 as union, 1 as difference and anything else as intersection, the order the tables
// below also follow. Filling the two sets and reading the polygons back are part of the call, so
// the benchmarks time them too.
PolygonSet bareBoost(const PolygonSet& first, const PolygonSet& second, int op) {
    using namespace bp::operators;
    bp::polygon_set_data<std::int32_t> a;
    a.insert(first.begin(), first.end());
    bp::polygon_set_data<std::int32_t> b;
    b.insert(second.begin(), second.end());
    bp::polygon_set_data<std::int32_t> r;
    if (op == 0)
        r = a | b;
    else if (op == 1)
        r = a - b;
    else
        r = a & b;
    PolygonSet out;
    r.get(out);
    return out;
}

// Indexed by the benchmark's op argument. The order has to agree with EXACT_OPS, with bareBoost
// and with the values of core::PolygonBooleanOp that BM_PairAdapter casts to, or the cases would
// compare different operations.
constexpr ClipperLib::ClipType CLIP_TYPES[] = {ClipperLib::ctUnion, ClipperLib::ctDifference,
                                               ClipperLib::ctIntersection};
constexpr cgaltest::SetOp EXACT_OPS[] = {cgaltest::SetOp::Join, cgaltest::SetOp::Difference,
                                         cgaltest::SetOp::Intersection};

// Pairwise cases: per iteration one boolean over each of the 90 pairs; reported per boolean.
void BM_PairAdapter(benchmark::State& state) {
    const auto ps = pairs();
    const int op = int(state.range(0));
    for (auto _ : state) {
        for (const auto& [a, b] : ps)
            benchmark::DoNotOptimize(
                core::combinePolygonSets(a, b, static_cast<core::PolygonBooleanOp>(op), core::POLYGON_JITTER));
    }
    // Only the items rate is per boolean; the time shown for an iteration still covers all 90
    // pairs.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(ps.size()));
}

void BM_PairBareBoost(benchmark::State& state) {
    const auto ps = pairs();
    const int op = int(state.range(0));
    for (auto _ : state) {
        for (const auto& [a, b] : ps)
            benchmark::DoNotOptimize(bareBoost(a, b, op));
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(ps.size()));
}

void BM_PairExact(benchmark::State& state) {
    const auto ps = pairs();
    const int op = int(state.range(0));
    for (auto _ : state) {
        for (const auto& [a, b] : ps) {
            // Both operands are converted inside the timed loop, and apply works in place on the
            // first, so r must be rebuilt for each pair.
            cgaltest::ExactPolygonSet r = exactOf(a);
            r.apply(EXACT_OPS[op], exactOf(b));
            benchmark::DoNotOptimize(r.polygonCount());
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(ps.size()));
}

void BM_PairClipper(benchmark::State& state) {
    const auto ps = pairs();
    const int op = int(state.range(0));
    for (auto _ : state) {
        for (const auto& [a, b] : ps) {
            // A Clipper keeps the paths added to it, so each pair gets a new one; a reused one
            // would carry the earlier footprints along.
            ClipperLib::Clipper clipper;
            clipper.AddPaths(gnrtest::clipperPathsOf(a), ClipperLib::ptSubject, true);
            clipper.AddPaths(gnrtest::clipperPathsOf(b), ClipperLib::ptClip, true);
            ClipperLib::Paths r;
            // Under the non-zero rule a hole stays open only if its path winds against the outer
            // one: +1 and -1 add up to 0, while equal winding would give 2 and fill it.
            clipper.Execute(CLIP_TYPES[op], r, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
            benchmark::DoNotOptimize(r.size());
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(ps.size()));
}

// The one-at-a-time union of 100 footprints.
void BM_Union100Adapter(benchmark::State& state) {
    const auto b = block();
    for (auto _ : state) {
        // The accumulator starts empty in each iteration and grows with each footprint, so later
        // unions cost more than early ones; the time shown is for all 100.
        PolygonSet acc;
        for (const PolygonSet& f : b)
            core::unionPolygonSetInto(acc, f);
        benchmark::DoNotOptimize(acc.size());
    }
}

void BM_Union100BareBoost(benchmark::State& state) {
    const auto b = block();
    for (auto _ : state) {
        // Each step loads the whole accumulated set into Boost again and reads it back, so
        // conversion grows with the result.
        PolygonSet acc;
        for (const PolygonSet& f : b)
            acc = bareBoost(acc, f, 0);
        benchmark::DoNotOptimize(acc.size());
    }
}

void BM_Union100Exact(benchmark::State& state) {
    const auto b = block();
    for (auto _ : state) {
        cgaltest::ExactPolygonSet acc;
        for (const PolygonSet& f : b)
            acc.join(exactOf(f));
        benchmark::DoNotOptimize(acc.polygonCount());
    }
}

void BM_Union100Clipper(benchmark::State& state) {
    const auto b = block();
    for (auto _ : state) {
        // The accumulator stays in Clipper's own paths between steps, so only the new footprint is
        // converted. In the first step it is empty and the union has no subject.
        ClipperLib::Paths acc;
        for (const PolygonSet& f : b) {
            ClipperLib::Clipper clipper;
            clipper.AddPaths(acc, ClipperLib::ptSubject, true);
            clipper.AddPaths(gnrtest::clipperPathsOf(f), ClipperLib::ptClip, true);
            ClipperLib::Paths r;
            clipper.Execute(ClipperLib::ctUnion, r, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
            acc = std::move(r);
        }
        benchmark::DoNotOptimize(acc.size());
    }
}

} // namespace

// op selects entries of the three-element tables, so a wider range needs longer tables first.
BENCHMARK(BM_PairAdapter)->ArgName("op")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PairBareBoost)->ArgName("op")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PairExact)->ArgName("op")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PairClipper)->ArgName("op")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Union100Adapter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Union100BareBoost)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Union100Exact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Union100Clipper)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
