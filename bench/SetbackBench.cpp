// setback with every edge at d on seeded orthogonal city blocks (8 to 1000 corners), through the
// operation's worker on a fake interpreter, beside CGAL's interior skeleton offset at the same d.

#include "operations/setback/Setback.h"
#include "operations/setback/SetbackSelectors.h"

#include "cgaltest/SkeletonOffset.h"
#include "gnrtest/FakeOperationContext.h"
#include "gnrtest/SetbackShapes.h"

#include "util/Geometry.h"

#include <benchmark/benchmark.h>

#include <memory>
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
    mesh->updateFaceNormals();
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
    for (const std::int32_t selector : {core::ops::setbackrules::SELECT_ALL, core::ops::setbackrules::SELECT_REMAINDER}) {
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
    state.counters["children"] = benchmark::Counter(static_cast<double>(context.childSequences), benchmark::Counter::kAvgIterations);
}

void BM_CgalSkeletonOffset(benchmark::State& state) {
    const gnrtest::LotLoop loop = steppedBlock(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(cgaltest::interiorSkeletonOffset(loop, DISTANCE));
    state.counters["corners"] = static_cast<double>(loop.size());
}

BENCHMARK(BM_SetbackAllEdges)->Arg(8)->Arg(24)->Arg(64)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CgalSkeletonOffset)->Arg(8)->Arg(24)->Arg(64)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
