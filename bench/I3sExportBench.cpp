// Scene layer package export end to end: the OBJ export bench's 1,000 initial shapes of 1,000
// triangles with UVs, each kept as a leaf, exported by gnr::generate into counting output
// callbacks (the packages are built in a temporary file and streamed to them). Beside it, in the
// same run and into the same callbacks, the OBJ export of the same shapes. "finish_ms" is the
// time from the first entity opened to the end of the call: the share of the encoder's finish
// (the tree, its levels of detail, gzip and the archive); "peak_rss_mb" the process's peak after
// the run (the OBJ run goes first).
//
//     build/release/bench/gnr_i3s_export_bench
#include "CountingExport.h"
#include "ExportBenchWorld.h"

#include "gnr/API.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/SimpleOutputCallbacks.h"
#include "gnrtest/NullCallbacks.h"
#include "gnrtest/OwnedObject.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

namespace {

using namespace exportbench;
using gnrtest::Owned;
using Clock = std::chrono::steady_clock;

World& theWorld() {
    static World world("i3s", "GNR_I3S_BENCH_KEEP", {"obj"});
    return world;
}

double peakRssMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void runExport(benchmark::State& state, const wchar_t* encoder, const gnr::AttributeMap* options) {
    if (!theWorld().runtime) {
        state.SkipWithError("the runtime did not start");
        return;
    }
    const CountedExport last = measureCountedExport(state, theWorld().pointers, encoder, options);
    const double runs = double(state.iterations());
    state.counters["outputs"] = double(last.entities);
    state.counters["MB/s"] = benchmark::Counter(double(last.bytes) / 1e6 * runs, benchmark::Counter::kIsRate);
    state.counters["shapes/s"] = benchmark::Counter(double(SHAPES) * runs, benchmark::Counter::kIsRate);
    state.counters["peak_rss_mb"] = peakRssMB();
}

// The peer, first: OBJ with its defaults into the same counting output.
void OBJExport(benchmark::State& state) {
    theWorld(); // the runtime, before the options are validated
    const auto options = validatedOptions(L"com.velk.gnr.codecs.OBJEncoder", {});
    runExport(state, L"com.velk.gnr.codecs.OBJEncoder", options.get());
}
BENCHMARK(OBJExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void I3SExport(benchmark::State& state) {
    theWorld();
    const auto options = validatedOptions(L"com.velk.gnr.codecs.I3SEncoder", {});
    runExport(state, L"com.velk.gnr.codecs.I3SEncoder", options.get());
}
BENCHMARK(I3SExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
