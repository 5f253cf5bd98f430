// The component split on a box of about 10 000 quads (6 x 41^2 = 10 086 faces), each child's
// sequence empty, through the operations' test context (the split's own cost, without an
// interpreter; each child is copied below itself as the interpreter does):
// - Faces: comp(f) { all* : }, one repeated case taking every face, each child with its trim
//   planes. The peer is the polyToShape loop of gnr_trim_bench over the same faces (one trim
//   plane cache per pass); the goal is at most 1.5 times its time.
// - RoofEdges: comp(e) { eave* : | hip* : | valley* : | ridge* : | all* : }, the roof
//   classification of every edge (20 172 edges).
// - MergedMaterials: comp(m) { all : }, the box's sides in three materials merged into one child.
// - FloatValues: comp(f) { all* : } in its float-array form, one value per face.
#include "BenchMeshes.h"
#include "operations/component/ComponentShapes.h"
#include "operations/component/ComponentSplit.h"
#include "operations/component/Components.h"
#include "shape/Shape.h"
#include "shape/SplitNode.h"
#include "util/Geometry.h"
#include "util/Material.h"
#include "util/MeshEdges.h"

#include "gnrtest/FakeOperationContext.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using core::Shape;
using util::Mesh;
namespace comp = core::ops::comp;

constexpr int GRID = 41;
constexpr std::int32_t KIND_E = static_cast<std::int32_t>(core::ops::ComponentKind::E);
constexpr std::int32_t KIND_F = static_cast<std::int32_t>(core::ops::ComponentKind::F);
constexpr std::int32_t KIND_M = static_cast<std::int32_t>(core::ops::ComponentKind::M);

util::Material namedMaterial(const wchar_t* name) {
    util::Shader shader;
    shader.setName(name);
    return util::Material(shader);
}

// The grid box in a shape of its own size; with `materials` its x, y and z sides (gridBox makes
// them in that order, g^2 faces a side) get three materials.
Shape boxShape(bool materials) {
    Mesh box = benchmesh::gridBox(GRID);
    if (materials) {
        const auto side = static_cast<std::uint32_t>(GRID * GRID);
        box.faceMaterials = {namedMaterial(L"X"), namedMaterial(L"Y"), namedMaterial(L"Z")};
        box.faceMaterialStarts = {0, 2 * side, 4 * side};
    }
    Shape s;
    s.setGeometry(util::GeometryPtr(new util::Geometry("box", std::make_unique<Mesh>(std::move(box)))));
    return s;
}

void addCase(GC::SplitNodeParent& cases, std::int32_t selector, bool repeat) {
    auto node = std::make_shared<GC::SplitNode>();
    node->constraint = selector;
    node->repeat = repeat;
    node->opSeq = 0;
    cases.addChild(node);
}

// A context on `shape` whose one sequence does nothing.
struct Split {
    explicit Split(Shape& shape) : context(shape) {
        context.opSeqs.push_back([](gnrtest::FakeOperationContext&) { return 0.0; });
    }
    gnrtest::FakeOperationContext context;
    GC::SplitNodeParent cases;
};

void BM_PolyToShapePerFace(benchmark::State& state) {
    const Mesh source = benchmesh::gridBox(GRID);
    Shape parent;
    for (auto _ : state) {
        util::MeshEdgesCache cache;
        for (std::uint32_t f = 0; f < source.faces.size(); ++f)
            benchmark::DoNotOptimize(core::ops::polyToShape(parent, source, source.faces[f], f, 0.1, cache));
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(source.faces.size()));
    state.counters["faces"] = double(source.faces.size());
}

void BM_CompFaces(benchmark::State& state) {
    Shape shape = boxShape(false);
    Split split(shape);
    addCase(split.cases, comp::ALL, true);
    for (auto _ : state)
        core::ops::compSplit(split.context, KIND_F, split.cases);
    const auto faces = std::int64_t(shape.geometry->getMesh(0).faces.size());
    state.SetItemsProcessed(std::int64_t(state.iterations()) * faces);
    state.counters["faces"] = double(faces);
    state.counters["children"] = double(split.context.childSequences) / double(state.iterations());
}

void BM_CompRoofEdges(benchmark::State& state) {
    Shape shape = boxShape(false);
    Split split(shape);
    for (std::int32_t s = comp::EAVE; s <= comp::RIDGE; ++s)
        addCase(split.cases, s, true);
    addCase(split.cases, comp::ALL, true);
    for (auto _ : state)
        core::ops::compSplit(split.context, KIND_E, split.cases);
    state.counters["children"] = double(split.context.childSequences) / double(state.iterations());
}

void BM_CompMergedMaterials(benchmark::State& state) {
    Shape shape = boxShape(true);
    Split split(shape);
    addCase(split.cases, comp::ALL, false);
    for (auto _ : state)
        core::ops::compSplit(split.context, KIND_M, split.cases);
    state.counters["children"] = double(split.context.childSequences) / double(state.iterations());
}

void BM_CompFloatValues(benchmark::State& state) {
    Shape shape = boxShape(false);
    Split split(shape);
    addCase(split.cases, comp::ALL, true);
    std::size_t values = 0;
    for (auto _ : state) {
        const std::vector<double> v = core::ops::compFloatValues(split.context, KIND_F, split.cases);
        values = v.size();
        benchmark::DoNotOptimize(v.data());
    }
    state.counters["values"] = double(values);
}

BENCHMARK(BM_PolyToShapePerFace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompFaces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompRoofEdges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompMergedMaterials)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompFloatValues)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
