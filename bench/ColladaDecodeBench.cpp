// The COLLADA decoder on a document of about one million triangles with normals and texture
// coordinates (a grid written by assimp's COLLADA exporter at start-up), decoded from memory,
// beside assimp's importer reading the same bytes without post-processing. The loader passes
// and the document check before them alone show their share of a decode.
#include "collada/ColladaDecoder.h"
#include "collada/ColladaDocumentCheck.h"
#include "collada/OCDAEImportWriter.h"

#include "BenchGridDecode.h"

#include <COLLADASaxFWLLoader.h>

#include <benchmark/benchmark.h>

namespace {

constexpr unsigned CELLS = 708; // 708 x 708 quads: 1,002,528 triangles

decodebench::GridAsset& asset() {
    static decodebench::GridAsset grid("collada", CELLS);
    return grid;
}

void BM_ColladaDecoder(benchmark::State& state) {
    decodebench::timeDecoder<ColladaDecoder>(state, asset(), L"memory://bench/grid.dae");
}
BENCHMARK(BM_ColladaDecoder)->Unit(benchmark::kMillisecond);

// One loader pass over the document with the writer in that pass (the second pass's writer has
// nothing of a first pass, so it files geometries and effects but places nothing).
void BM_ColladaLoaderPass(benchmark::State& state) {
    const decodebench::GridAsset& grid = asset();
    const int pass = static_cast<int>(state.range(0));
    for (auto _ : state) {
        COLLADASaxFWL::Loader loader;
        loader.setObjectFlags(383);
        collada::OCDAEImportWriter writer(L"grid.dae", nullptr, nullptr);
        writer.pass = pass;
        benchmark::DoNotOptimize(
            loader.loadDocument("grid.dae", grid.bytes.data(), static_cast<int>(grid.bytes.size()), &writer));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * grid.bytes.size()));
}
BENCHMARK(BM_ColladaLoaderPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The libxml2 pass that decides whether the loader may read the document.
void BM_ColladaDocumentCheck(benchmark::State& state) {
    const decodebench::GridAsset& grid = asset();
    for (auto _ : state)
        benchmark::DoNotOptimize(collada::checkDocument(grid.bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * grid.bytes.size()));
}
BENCHMARK(BM_ColladaDocumentCheck)->Unit(benchmark::kMillisecond);

void BM_AssimpImporter(benchmark::State& state) {
    decodebench::timeAssimpImporter(state, asset(), "dae");
}
BENCHMARK(BM_AssimpImporter)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
