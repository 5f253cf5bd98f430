// Material writes under contention: every thread sets a float on its own material, so each
// iteration interns a new container and releases the previous one in the process-wide table.
// Also reads by built-in name and the builder's write-and-publish cycle.
//
//   gnr_material_bench [benchmark options]
//
// Time is per setFloat as one thread sees it (real time); compare across thread counts.

#include "gnrx/MaterialBuilder.h"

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

// A built-in float read by name on a published material: one hash lookup and one virtual call.
void getFloatByBuiltinName(benchmark::State& state) {
    util::detail::builtinShader();
    gnrx::MaterialBuilder builder;
    const auto material = builder.createShared();
    const std::wstring key = L"opacitymap.cutoff";
    for (auto _ : state)
        benchmark::DoNotOptimize(material->getFloat(key));
}

BENCHMARK(getFloatByBuiltinName);

// The builder's setFloat by name, then a published copy.
void builderSetFloatAndCreateShared(benchmark::State& state) {
    util::detail::builtinShader();
    gnrx::MaterialBuilder builder;
    const std::wstring key = L"color.g";
    double value = 0.0;
    for (auto _ : state) {
        builder.setFloat(key, value);
        benchmark::DoNotOptimize(builder.createShared());
        value += 1.0;
    }
}

BENCHMARK(builderSetFloatAndCreateShared);

} // namespace

BENCHMARK_MAIN();
