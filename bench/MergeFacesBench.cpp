// Face merging over a coplanar grid of quads, in faces per second.
#include "util/Mesh.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/MergeFaces.h"

#include <benchmark/benchmark.h>

namespace {

// Vertices are shared and stored row by row, so vertex (i, j) has index j * (side + 1) + i. A side
// of 32 gives 33 * 33 = 1089 vertices and 1024 quads.
util::Mesh quadGrid(std::uint32_t side) {
    std::vector<util::Vector3f> v;
    for (std::uint32_t j = 0; j <= side; ++j) {
        for (std::uint32_t i = 0; i <= side; ++i)
            v.push_back({float(i), 0, float(j)});
    }
    std::vector<util::Mesh::Polygon> f;
    const std::uint32_t row = side + 1;
    for (std::uint32_t j = 0; j < side; ++j) {
        for (std::uint32_t i = 0; i < side; ++i) {
            const std::uint32_t a = j * row + i;
            // Going along +z first and then along +x turns each quad's normal towards +y, so the
            // whole grid faces one way.
            f.push_back(util::Mesh::Polygon({a, a + row, a + row + 1, a + 1}));
        }
    }
    util::Mesh m("grid", v, f);
    util::mesh::updateFaceNormals(m);
    return m;
}

void mergeGrid(benchmark::State& state, float angle) {
    const auto side = static_cast<std::uint32_t>(state.range(0));
    const util::Mesh grid = quadGrid(side);
    for (auto _ : state) {
        state.PauseTiming();
        // The merge works on a copy, so each iteration starts from the full unmerged grid.
        util::Mesh m = grid;
        state.ResumeTiming();
        benchmark::DoNotOptimize(util::mesh::mergeFaces(m, angle, false, false, nullptr, true));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * side * side);
}

void BM_MergeFaces180(benchmark::State& state) {
    mergeGrid(state, 180.0f);
}
void BM_MergeFaces1(benchmark::State& state) {
    mergeGrid(state, 1.0f);
}

} // namespace

// Sides of 32, 100 and 316 give 1024, 10 000 and 99 856 quads, about ten times more at each step.
BENCHMARK(BM_MergeFaces180)->Arg(32)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeFaces1)->Arg(32)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
