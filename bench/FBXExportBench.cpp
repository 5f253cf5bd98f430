// FBX export end to end: 1,000 initial shapes of 1,000 triangles with UVs and normals, each kept as
// a leaf by an assembled rule, exported by gnr::generate with the FBX encoder into memory output
// callbacks (binary and text, with the merges of vertices, normals and UVs off and on). Beside it
// the same generation with the print encoder only (the derivation's share) and assimp's binary FBX
// exporter writing the same triangles, normals and UVs into a blob from a scene built outside the
// timing; "vs_assimp" is the ratio of the export's time less the derivation's to assimp's.
//
//     build/release/bench/gnr_fbx_export_bench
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
    static World world("fbx", "GNR_FBX_BENCH_KEEP", {"fbx"});
    return world;
}

Owned<const gnr::AttributeMap> fbxOptions(bool text, bool merges) {
    return validatedOptions(L"com.velk.gnr.codecs.FBXEncoder", [&](gnr::AttributeMapBuilder& b) {
        b.setString(L"fileType", text ? L"TEXT" : L"BINARY");
        b.setBool(L"mergeVertices", merges);
        b.setBool(L"mergeNormals", merges);
        b.setBool(L"mergeTexcoords", merges);
        b.setString(L"vertexNormals", L"SET_ALL");
    });
}

void FBXExport(benchmark::State& state) {
    World& world = theWorld();
    if (!world.runtime) {
        state.SkipWithError("the runtime did not start");
        return;
    }
    static const double derivation = derivationSeconds(world);
    const auto options = fbxOptions(state.range(0) != 0, state.range(1) != 0);
    measureExportIntoMemory(state, world, L"com.velk.gnr.codecs.FBXEncoder", options.get(), derivation);
}
// text 0: binary; 1: text. merges 0: no merging of vertices, normals and UVs; 1: all three.
BENCHMARK(FBXExport)
    ->ArgNames({"text", "merges"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// assimp's binary FBX exporter on the same triangles (best of three, measured once at start-up).
void AssimpFBXExport(benchmark::State& state) {
    World& world = theWorld();
    for (auto _ : state)
        state.SetIterationTime(world.assimpSeconds);
    state.counters["bytes"] = double(world.assimpBytes);
    state.counters["triangles/s"] = double(TRIANGLES) / world.assimpSeconds;
}
BENCHMARK(AssimpFBXExport)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
