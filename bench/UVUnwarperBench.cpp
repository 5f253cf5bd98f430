// The UV unwarper on a facade of 100,000 triangles (50,000 quads in a row) in three layouts of
// set 0 — disjoint strips, every quad on one u interval, staggered overlaps — beside the
// triangulation of the same mesh, which the unwarper does once before one map insertion per
// triangle; and the split along u of that facade into 1,000 leaves, in UV and in unit space.
//
//   gnr_uv_unwarper_bench [benchmark options]

#include "builtins/SplitNodeBuiltins.h"
#include "gnrtest/FakeOperationContext.h"
#include "operations/uv/SplitUV.h"
#include "shape/Shape.h"
#include "shape/SplitNode.h"

#include "util/Geometry.h"
#include "util/Mesh.h"
#include "util/Triangulator.h"
#include "util/polygon/UVUnwarper.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int QUADS = 50000;

enum Layout { DISJOINT = 0, ONE_INTERVAL = 1, STAGGERED = 2 };

// Quad i spans x from i to i + 1 (3 high); its u interval by the layout: [i, i + 1], [0, 1], or
// [i / 2, i / 2 + 1] (each half shared with a neighbour).
util::GeometryPtr facade(Layout layout) {
    auto m = std::make_unique<util::Mesh>("facade");
    m->vertices.reserve(4 * QUADS);
    m->uvSets[0].reserve(4 * QUADS);
    m->faces.reserve(QUADS);
    for (int i = 0; i < QUADS; ++i) {
        const auto x = static_cast<float>(i);
        const float u0 = layout == DISJOINT ? x : (layout == ONE_INTERVAL ? 0.0f : x / 2.0f);
        const float u1 = u0 + 1.0f;
        const auto base = static_cast<std::uint32_t>(4 * i);
        m->vertices.insert(m->vertices.end(), {{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 3, 0}, {x, 3, 0}});
        m->uvSets[0].insert(m->uvSets[0].end(), {{u0, 0}, {u1, 0}, {u1, 1}, {u0, 1}});
        util::Mesh::Polygon f(std::vector<std::uint32_t>{base, base + 1, base + 2, base + 3});
        f.normal = {0, 0, 1};
        f.uvIndices[0] = f.indices;
        m->faces.push_back(std::move(f));
    }
    return util::GeometryPtr(new util::Geometry("facade", std::move(m)));
}

const util::GeometryPtr& facadeOf(Layout layout) {
    static const util::GeometryPtr facades[3] = {facade(DISJOINT), facade(ONE_INTERVAL), facade(STAGGERED)};
    return facades[layout];
}

util::Matrixf extentScale() {
    util::Matrixf m = util::Matrixf::identity();
    m.m[0] = static_cast<float>(QUADS);
    m.m[5] = 3.0f;
    return m;
}

void BM_Unwarp(benchmark::State& state) {
    const util::GeometryPtr& g = facadeOf(static_cast<Layout>(state.range(0)));
    util::Triangulator triangulator;
    const util::Matrixf m = extentScale();
    for (auto _ : state) {
        const util::UVUnwarper unwarper(*g, m, 0, 0, &triangulator);
        benchmark::DoNotOptimize(unwarper.maximum());
    }
    state.SetItemsProcessed(state.iterations() * 2 * QUADS);
}
BENCHMARK(BM_Unwarp)->Arg(DISJOINT)->Arg(ONE_INTERVAL)->Arg(STAGGERED)->Unit(benchmark::kMillisecond);

// The peer: the triangulation alone, of the same mesh.
void BM_Triangulate(benchmark::State& state) {
    const util::GeometryPtr& g = facadeOf(static_cast<Layout>(state.range(0)));
    util::Triangulator triangulator;
    for (auto _ : state) {
        auto triangles = triangulator.triangulate(g->getMesh(0));
        benchmark::DoNotOptimize(triangles->faces.size());
    }
    state.SetItemsProcessed(state.iterations() * 2 * QUADS);
}
BENCHMARK(BM_Triangulate)->Arg(DISJOINT)->Arg(ONE_INTERVAL)->Arg(STAGGERED)->Unit(benchmark::kMillisecond);

// splitUV of the disjoint facade into 1,000 equal leaves; argument 1 for unit space.
void BM_SplitUV(benchmark::State& state) {
    const bool unitSpace = state.range(0) != 0;
    core::Shape shape;
    shape.setGeometry(facadeOf(DISJOINT));
    shape.fitScopeToGeometry();
    gnrtest::FakeOperationContext context(shape);
    std::size_t children = 0;
    context.opSeqs.push_back([&children](gnrtest::FakeOperationContext&) {
        ++children;
        return 0.0;
    });
    auto root =
        std::static_pointer_cast<GC::SSplitNode>(GC::createSplitNode(GC::ABS, GC::SplitValue::constant(0), false, 1));
    const double leaf = static_cast<double>(QUADS) / 1000.0; // u and length agree on this facade
    for (int i = 0; i < 1000; ++i) {
        auto part = std::static_pointer_cast<GC::SSplitNode>(
            GC::createSplitNode(GC::ABS, GC::SplitValue::constant(leaf), false, 0));
        part->opSeq = 0;
        GC::addSplitNode(root, part);
    }
    for (auto _ : state) {
        core::ops::splitUV(context, 0, unitSpace, 0, *root);
        benchmark::DoNotOptimize(children);
    }
    state.counters["children"] = static_cast<double>(children) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SplitUV)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
