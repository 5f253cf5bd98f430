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
#include "gnr/MemoryOutputCallbacks.h"
#include "gnrtest/OwnedObject.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

// One generation of every shape with the encoder into memory; the bytes written.
std::uintmax_t generateIntoMemory(const wchar_t* encoder, const gnr::AttributeMap* options, benchmark::State& state) {
    World& world = theWorld();
    Owned<gnr::MemoryOutputCallbacks> output(gnr::MemoryOutputCallbacks::create());
    const gnr::AttributeMap* optionPointers[] = {options};
    const wchar_t* encoders[] = {encoder};
    const gnr::Status status = gnr::generate(world.pointers.data(), world.pointers.size(), nullptr, encoders, 1,
                                             optionPointers, output.get(), nullptr, nullptr);
    if (status != gnr::STATUS_OK)
        state.SkipWithError(gnr::getStatusDescription(status));
    std::uintmax_t bytes = 0;
    for (std::size_t i = 0; i < output->getNumBlocks(); ++i) {
        std::size_t size = 0;
        output->getBlock(i, &size);
        bytes += size;
    }
    return bytes;
}

// The derivation alone (the print encoder; the rule prints nothing), best of three, measured once.
double derivationSeconds() {
    static const double seconds = [] {
        const auto options = validatedOptions(L"com.velk.gnr.core.SRLPrintEncoder");
        double best = 1e30;
        World& world = theWorld();
        for (int i = 0; i < 3; ++i) {
            Owned<gnr::MemoryOutputCallbacks> output(gnr::MemoryOutputCallbacks::create());
            const gnr::AttributeMap* optionPointers[] = {options.get()};
            const wchar_t* encoders[] = {L"com.velk.gnr.core.SRLPrintEncoder"};
            const auto start = std::chrono::steady_clock::now();
            gnr::generate(world.pointers.data(), world.pointers.size(), nullptr, encoders, 1, optionPointers,
                          output.get(), nullptr, nullptr);
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return best;
    }();
    return seconds;
}

void FBXExport(benchmark::State& state) {
    World& world = theWorld();
    if (!world.runtime) {
        state.SkipWithError("the runtime did not start");
        return;
    }
    const auto options = fbxOptions(state.range(0) != 0, state.range(1) != 0);
    const double derivation = derivationSeconds();
    std::uintmax_t bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bytes = generateIntoMemory(L"com.velk.gnr.codecs.FBXEncoder", options.get(), state);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perRun = seconds / double(state.iterations());
    state.counters["export_ms"] = (perRun - derivation) * 1e3;
    state.counters["derivation_ms"] = derivation * 1e3;
    state.counters["vs_assimp"] = (perRun - derivation) / world.assimpSeconds;
    state.counters["bytes"] = double(bytes);
    state.counters["triangles/s"] =
        benchmark::Counter(double(TRIANGLES) * double(state.iterations()), benchmark::Counter::kIsRate);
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
