// glTF export end to end: 1,000 initial shapes of 1,000 triangles with UVs, each kept as a leaf by
// an assembled rule, exported by gnr::generate with the glTF encoder into memory output callbacks
// (GLB with default options, the JSON form, PER_MATERIAL). Beside it the same generation with the
// print encoder only (the derivation's share) and assimp's "glb2" exporter writing the same
// triangles, normals and UVs into a blob from a scene built outside the timing; "vs_assimp" is the
// ratio of the export's time less the derivation's to assimp's.
//
//     build/release/bench/gnr_gltf_export_bench
#include "ExportBenchWorld.h"

#include "gnr/API.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnrtest/OwnedObject.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using namespace exportbench;
using gnrtest::Owned;

World& theWorld() {
    static World world("gltf", "GNR_GLTF_BENCH_KEEP", {"glb2"});
    return world;
}

Owned<const gnr::AttributeMap> gltfOptions(bool json, bool perMaterial) {
    return validatedOptions(L"com.velk.gnr.codecs.GLTFEncoder", [&](gnr::AttributeMapBuilder& b) {
        if (json)
            b.setString(L"outputFormat", L"GLTF_JSON_WITH_EXTERNAL_DATA");
        if (perMaterial)
            b.setString(L"meshGranularity", L"PER_MATERIAL");
    });
}

void GLTFExport(benchmark::State& state) {
    World& world = theWorld();
    if (!world.runtime) {
        state.SkipWithError("the runtime did not start");
        return;
    }
    static const double derivation = derivationSeconds(world);
    const auto options = gltfOptions(state.range(0) != 0, state.range(1) != 0);
    measureExportIntoMemory(state, world, L"com.velk.gnr.codecs.GLTFEncoder", options.get(), derivation);
}
// json 0: GLB; 1: the JSON form. perMaterial 1: PER_MATERIAL instead of INSTANCED.
BENCHMARK(GLTFExport)
    ->ArgNames({"json", "perMaterial"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// assimp's glb2 exporter on the same triangles (best of three, measured once at start-up).
void AssimpGLBExport(benchmark::State& state) {
    World& world = theWorld();
    for (auto _ : state)
        state.SetIterationTime(world.assimpSeconds);
    state.counters["bytes"] = double(world.assimpBytes);
    state.counters["triangles/s"] = double(TRIANGLES) / world.assimpSeconds;
}
BENCHMARK(AssimpGLBExport)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
