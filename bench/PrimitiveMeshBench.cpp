// Making the largest built-in primitive meshes, their softened normals included.

#include "util/polygon/PrimitiveMeshes.h"

#include <benchmark/benchmark.h>

namespace {

void BM_Sphere256x256(benchmark::State& state) {
    for (auto _ : state) {
        util::SphereMesh sphere("builtin:sphere_256_256", {256, 256});
        benchmark::DoNotOptimize(sphere.normals.data());
    }
    // Counts 65,282 items per mesh: 255 rings of 256 and two poles. Change it together with the
    // resolution above, or the rate is wrong.
    state.SetItemsProcessed(state.iterations() * (256 * 255 + 2));
}
BENCHMARK(BM_Sphere256x256)->Unit(benchmark::kMillisecond);

void BM_Cylinder1024(benchmark::State& state) {
    for (auto _ : state) {
        util::CylinderMesh cylinder("builtin:cylinder_1024", 1024);
        benchmark::DoNotOptimize(cylinder.normals.data());
    }
    // 2048 is twice the 1024 sides, one item for each side at either end. Making and freeing the
    // mesh are both timed.
    state.SetItemsProcessed(state.iterations() * 2048);
}
BENCHMARK(BM_Cylinder1024)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
