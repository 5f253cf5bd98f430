// USD export end to end: the export benches' 1,000 lots of 1,000 triangles with UVs (normals
// computed by the preparation) through gnr::generate with the USD encoder's default options (text
// layers) into file output, beside the OBJ encoder (with its MTL library) on the same generation
// into file output; "vs_obj" is the ratio of the USD run's export time (less the derivation) to the
// OBJ run's. The goal: within 1.5x. "peak_rss_MB" is the process's peak resident size after the
// case (the OBJ reference runs first, so the USD case's figure holds both).
//
//     build/release/bench/gnr_usd_export_bench
#include "ExportBenchWorld.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <filesystem>

namespace {

using namespace exportbench;

World& theWorld() {
    static World world("usd", "GNR_USD_BENCH_KEEP", {"obj", "assimp.obj"});
    return world;
}

const wchar_t* const USD = L"com.velk.gnr.codecs.USDEncoder";
const wchar_t* const OBJ = L"com.velk.gnr.codecs.OBJEncoder";

// The best of three file exports with the encoder, less the derivation.
double exportSeconds(World& world, const wchar_t* encoder, double derivation, benchmark::State& state,
                     std::uintmax_t& bytes) {
    const auto options = validatedOptions(encoder);
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        bytes = generateInto(world, world.dir / "out", encoder, options.get(), state);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best - derivation;
}

void Export(benchmark::State& state, const wchar_t* encoder) {
    World& world = theWorld();
    if (!world.runtime) {
        state.SkipWithError("the runtime did not start");
        return;
    }
    static const double derivation = derivationSeconds(world);
    static std::uintmax_t objBytes = 0;
    static const double obj = exportSeconds(world, OBJ, derivation, state, objBytes);
    const auto options = validatedOptions(encoder);
    std::uintmax_t bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bytes = generateInto(world, world.dir / "out", encoder, options.get(), state);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perRun = seconds / double(state.iterations()) - derivation;
    state.counters["export_ms"] = perRun * 1e3;
    state.counters["obj_export_ms"] = obj * 1e3;
    state.counters["derivation_ms"] = derivation * 1e3;
    state.counters["vs_obj"] = perRun / obj;
    state.counters["bytes"] = double(bytes);
    state.counters["obj_bytes"] = double(objBytes);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
}

void USDExport(benchmark::State& state) { Export(state, USD); }
BENCHMARK(USDExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void OBJExport(benchmark::State& state) { Export(state, OBJ); }
BENCHMARK(OBJExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
