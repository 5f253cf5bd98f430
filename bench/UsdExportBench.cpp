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

void Export(benchmark::State& state, const wchar_t* encoder) {
    measureFileExportBesideOBJ(state, theWorld(), encoder);
}

void USDExport(benchmark::State& state) {
    Export(state, USD);
}
BENCHMARK(USDExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void OBJExport(benchmark::State& state) {
    Export(state, OBJ);
}
BENCHMARK(OBJExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
