// Material writes under contention: every thread sets a float on its own material, so each
// iteration interns a new container and releases the previous one in the process-wide table.
//
//   gnr_material_bench [benchmark options]
//
// Time is per setFloat as one thread sees it (real time); compare across thread counts.

#include "util/Material.h"
#include "util/MaterialRegistry.h"

#include <benchmark/benchmark.h>

namespace {

void setFloatOnDistinctMaterials(benchmark::State& state) {
    const util::Shader& shader = util::detail::builtinShader();
    const std::uint64_t opacity = shader.getKey(L"opacity");
    util::Material material(shader);
    // Distinct per thread, so no two threads share an entry.
    double value = static_cast<double>(state.thread_index()) * 1e12;
    for (auto _ : state) {
        material.setFloat(opacity, value);
        value += 1.0;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(setFloatOnDistinctMaterials)->Threads(1)->Threads(4)->Threads(16)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
