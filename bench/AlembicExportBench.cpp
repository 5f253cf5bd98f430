// Alembic export end to end: the export benches' 1,000 lots of 1,000 triangles with UVs through
// gnr::generate with the Alembic encoder into file output, beside the OBJ encoder (with its MTL
// library) on the same generation into file output; "vs_obj" is the ratio of the Alembic run's
// export time (less the derivation) to the OBJ run's. The goal: within 1.5x.
//
//     build/release/bench/gnr_alembic_export_bench
#include "ExportBenchWorld.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

namespace {

using namespace exportbench;

World& theWorld() {
    static World world("alembic", "GNR_ALEMBIC_BENCH_KEEP", {"obj", "assimp.obj"});
    return world;
}

const wchar_t* const ALEMBIC = L"com.velk.gnr.codecs.AlembicEncoder";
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
}

void AlembicExport(benchmark::State& state) { Export(state, ALEMBIC); }
BENCHMARK(AlembicExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void OBJExport(benchmark::State& state) { Export(state, OBJ); }
BENCHMARK(OBJExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
