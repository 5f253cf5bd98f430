// setback with every edge at d on seeded orthogonal city blocks (8 to 1000 corners), through the
// operation's worker on a fake interpreter, beside CGAL's interior skeleton offset at the same d.
// setbackToArea with every edge on the same blocks (8 to 200 corners), half the lot's area
// wanted: the area search's evaluations and time beside a bisection over the areas of CGAL's
// skeleton offsets down to the same final bracket. splitAndSetbackPerimeter with 100 parcels
// along a block: children per second.

#include "operations/setback/Setback.h"
#include "operations/setback/SetbackSelectors.h"
#include "operations/setback/SetbackToArea.h"
#include "operations/setback/SplitAndSetbackPerimeter.h"

#include "builtins/SplitNodeBuiltins.h"

#include "cgaltest/SkeletonOffset.h"
#include "gnrtest/FakeOperationContext.h"
#include "gnrtest/SetbackShapes.h"

#include "util/Geometry.h"
#include "util/Triangulator.h"
#include "util/mesh/FaceNormals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

namespace {

constexpr double DISTANCE = 1.0;

// A block with a stepped back side: the front edge along x, then steps of 3 to 9 m wide and 6 to
// 15 m deep back towards the origin; corners = 2 x steps + 2.
gnrtest::LotLoop steppedBlock(int corners) {
    gnrtest::SeededDraws draws(static_cast<std::uint32_t>(corners) * 7919u);
    const int steps = std::max(3, (corners - 2) / 2);
    std::vector<double> widths, depths;
    double width = 0;
    for (int i = 0; i < steps; ++i) {
        widths.push_back(3 + 3 * draws.pick(3));
        depths.push_back(6 + 3 * draws.pick(4));
        if (i > 0 && depths[i] == depths[i - 1])
            depths[i] += 3;
        width += widths.back();
    }
    gnrtest::LotLoop loop{{0, 0}, {width, 0}};
    double x = width;
    for (int i = steps - 1; i >= 0; --i) {
        loop.push_back({x, depths[i]});
        x -= widths[i];
        loop.push_back({x, depths[i]});
    }
    return loop;
}

// The lot as a face in the x-z plane, normal +y (2D y becomes -z).
util::GeometryPtr lotGeometry(const gnrtest::LotLoop& loop) {
    std::vector<util::Vector3f> v;
    std::vector<std::uint32_t> ring;
    for (const auto& p : loop) {
        ring.push_back(static_cast<std::uint32_t>(v.size()));
        v.push_back({static_cast<float>(p[0]), 0.0f, static_cast<float>(-p[1])});
    }
    auto mesh = std::make_unique<util::Mesh>("lot", v, std::vector<util::Mesh::Polygon>{util::Mesh::Polygon(ring)});
    util::mesh::updateFaceNormals(*mesh);
    return util::GeometryPtr(new util::Geometry("lot", std::move(mesh)));
}

void BM_SetbackAllEdges(benchmark::State& state) {
    const gnrtest::LotLoop loop = steppedBlock(static_cast<int>(state.range(0)));
    core::Shape shape;
    shape.setGeometry(lotGeometry(loop));
    shape.fitScopeToGeometry();
    gnrtest::FakeOperationContext context(shape);
    context.opSeqs.push_back([](gnrtest::FakeOperationContext&) { return 0.0; });
    std::vector<std::shared_ptr<GC::SplitNode>> children;
    for (const std::int32_t selector :
         {core::ops::setbackrules::SELECT_ALL, core::ops::setbackrules::SELECT_REMAINDER}) {
        auto child = std::make_shared<GC::SplitNode>();
        child->constraint = selector;
        child->opSeq = 0;
        children.push_back(child);
    }
    core::ops::SetbackParameters parameters;
    parameters.defaultDistance = DISTANCE;
    for (auto _ : state)
        core::ops::setbackFaces(context, parameters, 0, children);
    state.counters["corners"] = static_cast<double>(loop.size());
    state.counters["children"] =
        benchmark::Counter(static_cast<double>(context.childSequences), benchmark::Counter::kAvgIterations);
}

void BM_CgalSkeletonOffset(benchmark::State& state) {
    const gnrtest::LotLoop loop = steppedBlock(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(cgaltest::interiorSkeletonOffset(loop, DISTANCE));
    state.counters["corners"] = static_cast<double>(loop.size());
}

double ringArea(const cgaltest::Ring& ring) {
    double a = 0.0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const auto& p = ring[i];
        const auto& q = ring[(i + 1) % ring.size()];
        a += p[0] * q[1] - q[0] * p[1];
    }
    return std::fabs(a) / 2.0;
}

double loopDiagonal(const gnrtest::LotLoop& loop) {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const auto& p : loop) {
        x0 = std::min(x0, p[0]);
        y0 = std::min(y0, p[1]);
        x1 = std::max(x1, p[0]);
        y1 = std::max(y1, p[1]);
    }
    return std::hypot(x1 - x0, y1 - y0);
}

// The search alone: the record of the lot with every edge in one group, its bands at 0, then
// solveDistanceForArea for half the lot's area (evaluations counted with the first band build).
void BM_SetbackToAreaSearch(benchmark::State& state) {
    const gnrtest::LotLoop loop = steppedBlock(static_cast<int>(state.range(0)));
    const util::GeometryPtr geometry = lotGeometry(loop);
    const util::Mesh& mesh = geometry->getMesh(0);
    const util::Mesh::HoleMap holeMap(mesh.holes);
    util::Triangulator triangulator;
    core::ops::SetbackParameters parameters;
    parameters.byArea = true;
    parameters.targetArea = ringArea(loop) / 2.0;
    std::vector<std::uint32_t> all(loop.size());
    std::iota(all.begin(), all.end(), 0u);
    std::size_t evaluations = 0;
    double area = 0.0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<core::ops::SetbackFace>> records;
        records.push_back(std::make_unique<core::ops::SetbackFace>(mesh, holeMap, 0, 0, 1, triangulator));
        records[0]->selectorEdges(0) = all;
        records[0]->resetDistances(parameters, 0.0);
        records[0]->buildBands(false);
        evaluations = 1 + parameters.solveDistanceForArea(records);
        area = records[0]->remainderArea();
    }
    state.counters["corners"] = static_cast<double>(loop.size());
    state.counters["evaluations"] = static_cast<double>(evaluations);
    state.counters["areaError"] = std::fabs(area - parameters.targetArea);
}

// Bisection of the CGAL offset's area over [0, diagonal] until the bracket is narrower than the
// search's final width, the nearer bound taken.
void BM_CgalOffsetAreaBisection(benchmark::State& state) {
    const gnrtest::LotLoop loop = steppedBlock(static_cast<int>(state.range(0)));
    const double target = ringArea(loop) / 2.0;
    std::size_t evaluations = 0;
    double error = 0.0;
    for (auto _ : state) {
        evaluations = 0;
        const auto areaAt = [&](double x) {
            ++evaluations;
            double a = 0.0;
            for (const cgaltest::Ring& ring : cgaltest::interiorSkeletonOffset(loop, x))
                a += ringArea(ring);
            return a;
        };
        double lo = 0.0, hi = loopDiagonal(loop);
        double aLo = areaAt(lo), aHi = areaAt(hi);
        while (hi - lo >= core::ops::setbackrules::AREA_SEARCH_WIDTH) {
            const double mid = (lo + hi) / 2.0;
            const double a = areaAt(mid);
            if (a < target) {
                hi = mid;
                aHi = a;
            } else {
                lo = mid;
                aLo = a;
            }
        }
        error = std::min(std::fabs(aLo - target), std::fabs(aHi - target));
        benchmark::DoNotOptimize(error);
    }
    state.counters["corners"] = static_cast<double>(loop.size());
    state.counters["evaluations"] = static_cast<double>(evaluations);
    state.counters["areaError"] = error;
}

// 100 parcels 10 long and 5 deep along the 1000 m perimeter of a 400 x 100 block.
void BM_SplitAndSetbackPerimeter(benchmark::State& state) {
    const gnrtest::LotLoop loop{{0, 0}, {400, 0}, {400, 100}, {0, 100}};
    core::Shape shape;
    shape.setGeometry(lotGeometry(loop));
    shape.fitScopeToGeometry();
    gnrtest::FakeOperationContext context(shape);
    context.opSeqs.push_back([](gnrtest::FakeOperationContext&) { return 0.0; });
    auto parcel = std::static_pointer_cast<GC::SSplitNode>(
        GC::createSplitNode(GC::ABS, GC::SplitValue::constant(10), GC::SplitValue::constant(5), false, 0));
    parcel->opSeq = 0;
    auto repeat =
        std::static_pointer_cast<GC::SSplitNode>(GC::createSplitNode(GC::RATIO, GC::SplitValue::constant(1), true, 1));
    GC::addSplitNode(repeat, parcel);
    auto pattern =
        std::static_pointer_cast<GC::SSplitNode>(GC::createSplitNode(GC::ABS, GC::SplitValue::constant(0), false, 1));
    GC::addSplitNode(pattern, repeat);
    GC::SplitNodeParent rest;
    auto restChild = std::make_shared<GC::SplitNode>();
    restChild->opSeq = 0;
    rest.addChild(restChild);
    for (auto _ : state)
        core::ops::splitAndSetbackPerimeter(context, srb::sel::Selector<"Scale">::of("ABS"), 0.0, *pattern, rest);
    state.counters["children"] =
        benchmark::Counter(static_cast<double>(context.childSequences), benchmark::Counter::kAvgIterations);
    state.counters["childrenPerSecond"] =
        benchmark::Counter(static_cast<double>(context.childSequences), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_SetbackAllEdges)->Arg(8)->Arg(24)->Arg(64)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CgalSkeletonOffset)->Arg(8)->Arg(24)->Arg(64)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetbackToAreaSearch)->Arg(8)->Arg(24)->Arg(64)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CgalOffsetAreaBisection)->Arg(8)->Arg(24)->Arg(64)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SplitAndSetbackPerimeter)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
