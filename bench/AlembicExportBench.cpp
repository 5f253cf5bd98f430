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

void Export(benchmark::State& state, const wchar_t* encoder) {
    measureFileExportBesideOBJ(state, theWorld(), encoder);
}

void AlembicExport(benchmark::State& state) {
    Export(state, ALEMBIC);
}
BENCHMARK(AlembicExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void OBJExport(benchmark::State& state) {
    Export(state, OBJ);
}
BENCHMARK(OBJExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
