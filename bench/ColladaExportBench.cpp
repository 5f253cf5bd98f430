// COLLADA export end to end: 1,000 initial shapes of 1,000 triangles with UVs, each kept as a leaf by
// an assembled rule, exported by gnr::generate with the COLLADA encoder ("vertexNormals" SET_ALL)
// into file output, INDEXED and SEPARATED. Beside it the same generation with the print encoder
// only (the derivation's share), and assimp's COLLADA exporter writing the same triangles, normals
// and UVs from a scene built outside the timing; "vs_assimp" is the ratio of the encoder's share
// (the run minus the derivation) to assimp's time.
//
//     build/release/bench/gnr_collada_export_bench
//
// With GNR_COLLADA_BENCH_KEEP set the files of the last run stay in the temporary folder
// (gnr-collada-bench-<pid>).
#include "ExportBenchWorld.h"

#include "gnr/API.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/FileOutputCallbacks.h"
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

const wchar_t* const COLLADA_ID = L"com.velk.gnr.codecs.ColladaEncoder";

World& theWorld() {
    static World world("collada", "GNR_COLLADA_BENCH_KEEP", {"collada", "model.dae"});
    return world;
}

Owned<const gnr::AttributeMap> colladaOptions(bool separated) {
    return validatedOptions(COLLADA_ID, [&](gnr::AttributeMapBuilder& b) {
        b.setString(L"vertexNormals", L"SET_ALL");
        b.setString(L"vertexIndexing", separated ? L"SEPARATED" : L"INDEXED");
        b.setString(L"meshGranularity", L"AS_GENERATED");
        b.setInt(L"memoryBudget", 0);
    });
}

// The derivation's time: the best of three generations with the print encoder (the rule prints
// nothing).
double derivationSeconds(benchmark::State& state) {
    World& world = theWorld();
    if (world.derivationSeconds == 0) {
        const auto options = validatedOptions(L"com.velk.gnr.core.SRLPrintEncoder");
        double best = 1e30;
        for (int i = 0; i < 3; ++i) {
            const auto start = std::chrono::steady_clock::now();
            generateInto(world, world.dir / "print", L"com.velk.gnr.core.SRLPrintEncoder", options.get(), state);
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        world.derivationSeconds = best;
    }
    return world.derivationSeconds;
}

void ColladaExport(benchmark::State& state) {
    World& world = theWorld();
    if (!world.runtime) {
        state.SkipWithError("the runtime did not start");
        return;
    }
    const double derivation = derivationSeconds(state);
    const auto options = colladaOptions(state.range(0) != 0);
    std::uintmax_t bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bytes = generateInto(world, world.dir / "collada", COLLADA_ID, options.get(), state);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perRun = seconds / double(state.iterations());
    const double encoder = std::max(perRun - derivation, 1e-9);
    state.counters["MB/s"] =
        benchmark::Counter(double(bytes) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    state.counters["triangles/s"] =
        benchmark::Counter(double(TRIANGLES) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["encoder_ms"] = encoder * 1e3;
    state.counters["encoder_MB/s"] = double(bytes) / 1e6 / encoder;
    state.counters["vs_assimp"] = encoder / world.assimpSeconds;
    state.counters["bytes"] = double(bytes);
}

// The derivation alone: the same generation with the print encoder (the rule prints nothing).
void DerivationOnly(benchmark::State& state) {
    World& world = theWorld();
    if (!world.runtime) {
        state.SkipWithError("the runtime did not start");
        return;
    }
    const auto options = validatedOptions(L"com.velk.gnr.core.SRLPrintEncoder");
    for (auto _ : state)
        generateInto(world, world.dir / "print", L"com.velk.gnr.core.SRLPrintEncoder", options.get(), state);
    state.counters["triangles/s"] =
        benchmark::Counter(double(TRIANGLES) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(DerivationOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// assimp's COLLADA exporter on the same triangles (best of three, measured once at start-up).
void AssimpColladaExport(benchmark::State& state) {
    World& world = theWorld();
    for (auto _ : state)
        state.SetIterationTime(world.assimpSeconds);
    state.counters["MB/s"] = double(world.assimpBytes) / 1e6 / world.assimpSeconds;
    state.counters["triangles/s"] = double(TRIANGLES) / world.assimpSeconds;
}
BENCHMARK(AssimpColladaExport)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK(ColladaExport)->ArgNames({"separated"})->Args({0})->Args({1})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
