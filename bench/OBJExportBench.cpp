// OBJ export end to end: 1,000 initial shapes of 1,000 triangles with UVs, each kept as a leaf by an
// assembled rule, exported by gnr::generate with the OBJ encoder ("vertexNormals" SET_ALL) into
// file output, merges all off and all on, and with the shape-buffer encoder. Beside it the same
// generation with the print encoder only (the derivation's share), and assimp's OBJ exporter
// writing the same triangles, normals and UVs from a scene built outside the timing; "vs_assimp"
// is the ratio of the OBJ run's time to assimp's. The OBJ cases run without workers and again with
// 16 worker threads ("workers", the generate option "numberWorkerThreads"): with workers the trees
// of the following lots are derived ahead while the encoder writes on the calling thread.
//
//     build/release/bench/gnr_obj_export_bench
//
// With GNR_OBJ_BENCH_KEEP set the files of the last run stay in the temporary folder
// (gnr-obj-bench-<pid>), for comparing the output of two builds.
#include "ExportBenchWorld.h"

#include "gnr/API.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/FileOutputCallbacks.h"
#include "gnrtest/OwnedObject.h"

#include <benchmark/benchmark.h>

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
    static World world("obj", "GNR_OBJ_BENCH_KEEP", {"obj", "model.obj"});
    return world;
}

Owned<const gnr::AttributeMap> objOptions(bool merges, bool meshPerShape) {
    return validatedOptions(L"com.velk.gnr.codecs.OBJEncoder", [&](gnr::AttributeMapBuilder& b) {
        b.setString(L"vertexNormals", L"SET_ALL");
        b.setBool(L"mergeVertices", merges);
        b.setBool(L"mergeNormals", merges);
        b.setBool(L"mergeTexcoords", merges);
        if (meshPerShape)
            b.setString(L"meshGranularity", L"AS_GENERATED");
    });
}

Owned<const gnr::AttributeMap> workerOptions(std::int64_t workers) {
    Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
    b->setInt(L"numberWorkerThreads", static_cast<std::int32_t>(workers));
    return Owned<const gnr::AttributeMap>(b->createAttributeMap());
}

// Arguments: merges, meshPerShape and (with workers only) the worker count.
void exportOBJ(benchmark::State& state, std::int64_t workers) {
    World& world = theWorld();
    if (!world.runtime) {
        state.SkipWithError("the runtime did not start");
        return;
    }
    const auto options = objOptions(state.range(0) != 0, state.range(1) != 0);
    const auto generateOptions = workers != 0 ? workerOptions(workers) : Owned<const gnr::AttributeMap>();
    std::uintmax_t bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bytes = generateInto(world, world.dir / "obj", L"com.velk.gnr.codecs.OBJEncoder", options.get(), state,
                             generateOptions.get());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perRun = seconds / double(state.iterations());
    state.counters["MB/s"] =
        benchmark::Counter(double(bytes) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    state.counters["triangles/s"] =
        benchmark::Counter(double(TRIANGLES) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["vs_assimp"] = perRun / world.assimpSeconds;
    state.counters["bytes"] = double(bytes);
}

void OBJExport(benchmark::State& state) {
    exportOBJ(state, 0);
}

void OBJExportWorkers(benchmark::State& state) {
    exportOBJ(state, state.range(2));
}

// The shape-buffer encoder on the same shapes (default options: one multipatch per shape).
void ShapeBufferExport(benchmark::State& state) {
    World& world = theWorld();
    if (!world.runtime) {
        state.SkipWithError("the runtime did not start");
        return;
    }
    const auto options = validatedOptions(L"com.velk.gnr.codecs.ShapeBufferEncoder");
    std::uintmax_t bytes = 0;
    for (auto _ : state)
        bytes = generateInto(world, world.dir / "shapebuffer", L"com.velk.gnr.codecs.ShapeBufferEncoder", options.get(),
                             state);
    state.counters["triangles/s"] =
        benchmark::Counter(double(TRIANGLES) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(ShapeBufferExport)->Unit(benchmark::kMillisecond)->UseRealTime();

// The derivation alone: the same generation with the print encoder (the rule prints nothing);
// "DerivationOnly/workers:W" with W worker threads.
void DerivationOnly(benchmark::State& state) {
    World& world = theWorld();
    if (!world.runtime) {
        state.SkipWithError("the runtime did not start");
        return;
    }
    const auto options = validatedOptions(L"com.velk.gnr.core.SRLPrintEncoder");
    const std::int64_t workers = state.range(0);
    const auto generateOptions = workers != 0 ? workerOptions(workers) : Owned<const gnr::AttributeMap>();
    for (auto _ : state)
        generateInto(world, world.dir / "print", L"com.velk.gnr.core.SRLPrintEncoder", options.get(), state,
                     generateOptions.get());
    state.counters["triangles/s"] =
        benchmark::Counter(double(TRIANGLES) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(DerivationOnly)->ArgName("workers")->Arg(0)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

// assimp's OBJ exporter on the same triangles (best of three, measured once at start-up).
void AssimpObjExport(benchmark::State& state) {
    World& world = theWorld();
    for (auto _ : state)
        state.SetIterationTime(world.assimpSeconds);
    state.counters["MB/s"] = double(world.assimpBytes) / 1e6 / world.assimpSeconds;
    state.counters["triangles/s"] = double(TRIANGLES) / world.assimpSeconds;
}
BENCHMARK(AssimpObjExport)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// meshPerShape 0: the default mesh granularity (meshes merged by material); 1: AS_GENERATED.
BENCHMARK(OBJExport)
    ->ArgNames({"merges", "meshPerShape"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({1, 0}) // all merges over one mesh of a million triangles
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The same with workers: "OBJExport/merges:M/meshPerShape:P/workers:16".
benchmark::internal::Benchmark* const objExportWithWorkers = benchmark::RegisterBenchmark("OBJExport", OBJExportWorkers)
                                                                 ->ArgNames({"merges", "meshPerShape", "workers"})
                                                                 ->Args({0, 0, 16})
                                                                 ->Args({0, 1, 16})
                                                                 ->Args({1, 1, 16})
                                                                 ->Args({1, 0, 16})
                                                                 ->Unit(benchmark::kMillisecond)
                                                                 ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
