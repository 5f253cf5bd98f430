// A fetch merging 10 000 quads by material: generated quads of 8 materials, each at its own
// origin on a 100 x 100 grid, go through grouping, merging and per-mesh finalization. The same
// quads without merging for comparison.
#include "encodeprep/EncodePreparatorImpl.h"
#include "material/MaterialAttributes.h"

#include "gnrx/Geometry.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/NamePreparator.h"
#include "util/Geometry.h"
#include "util/mesh/FaceNormals.h"

#include <benchmark/benchmark.h>

namespace {

constexpr std::size_t SIDE = 100;
// Quads take materials in turn by i % MATERIALS, so each material gets 10 000 / 8 = 1250 quads. As
// 100 % 8 is 4, the sequence shifts by four from one row to the next.
constexpr std::size_t MATERIALS = 8;

// Builds a new mesh and geometry on each call, so no two instances share one. The unit square lies
// at the local origin; its place in the grid comes from the origin given to addInstance.
util::GeometryPtr quad() {
    const std::vector<util::Vector3f> v{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    auto mesh =
        std::make_unique<util::Mesh>("quad", v, std::vector<util::Mesh::Polygon>{util::Mesh::Polygon({0, 1, 2, 3})});
    util::mesh::updateFaceNormals(*mesh);
    return util::GeometryPtr(new util::Geometry("quad", std::move(mesh)));
}

void fetchQuads(benchmark::State& state, gnrx::MeshMerging::Action action) {
    core::defineBuiltinShader();
    std::vector<std::shared_ptr<gnrx::Material>> materials;
    for (std::size_t m = 0; m < MATERIALS; ++m) {
        gnrx::MaterialBuilder builder;
        builder.name(L"material" + std::to_wstring(m));
        // The cast comes before the division: the red values run 0, 0.125, up to 0.875, where an
        // integer division would make them all 0.
        builder.color_r(static_cast<double>(m) / MATERIALS);
        materials.push_back(builder.createShared());
    }
    std::array<double, 16> identity{};
    // Elements 0, 5, 10 and 15 are the diagonal of the 4 x 4 matrix; the braces above set the rest
    // to zero.
    identity[0] = identity[5] = identity[10] = identity[15] = 1;
    gnrx::DefaultNamePreparator names;
    core::EncodePreparatorImpl preparator(true, names, names.newNamespace(), names.newNamespace(), nullptr);
    const auto flags = gnrx::EncodePreparator::PreparationFlags().meshMerging(action);
    std::size_t results = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < SIDE * SIDE; ++i) {
            // A spacing of 2 leaves a gap of 1 between unit quads, so neighbours never touch. For
            // example, i = 205 is column 5, row 2, with origin (10, 0, 4) and material 205 % 8 =
            // 5.
            const std::array<double, 3> origin{static_cast<double>(i % SIDE) * 2, 0, static_cast<double>(i / SIDE) * 2};
            preparator.addInstance(nullptr, quad(), nullptr, origin, identity, *materials[i % MATERIALS], 0, L"lot",
                                   nullptr, static_cast<std::int32_t>(i + 1), L"Quad", nullptr);
        }
        std::vector<gnrx::EncodePreparator::FinalizedInstance> out;
        state.ResumeTiming();
        preparator.fetchFinalizedInstances(out, flags, nullptr);
        benchmark::DoNotOptimize(out.data());
        // The count has to be read before out is cleared; the counter reports the one from the
        // last iteration.
        results = out.size();
        state.PauseTiming();
        out.clear(); // freed outside the timing
        state.ResumeTiming();
    }
    state.counters["results"] = static_cast<double>(results);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * SIDE * SIDE));
}

void BM_FetchMergeByMaterial10000Quads(benchmark::State& state) {
    fetchQuads(state, gnrx::MeshMerging::MERGE_BY_MATERIAL);
}
BENCHMARK(BM_FetchMergeByMaterial10000Quads)->Unit(benchmark::kMillisecond);

void BM_FetchUnmerged10000Quads(benchmark::State& state) {
    fetchQuads(state, gnrx::MeshMerging::NONE);
}
BENCHMARK(BM_FetchUnmerged10000Quads)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
