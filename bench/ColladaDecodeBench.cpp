// The COLLADA decoder on a document of about one million triangles with normals and texture
// coordinates (a grid written by assimp's COLLADA exporter at start-up), decoded from memory,
// beside assimp's importer reading the same bytes without post-processing. The loader passes
// alone show their share of a decode.
#include "collada/ColladaDecoder.h"
#include "collada/OCDAEImportWriter.h"

#include "AssimpGridBlob.h"

#include "gnr/API.h"
#include "gnrx/Geometry.h"
#include "gnrx/Mesh.h"

#include <COLLADASaxFWLLoader.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr unsigned CELLS = 708; // 708 x 708 quads: 1,002,528 triangles

struct Asset {
    std::string bytes;
    const gnr::Object* runtime = nullptr;

    static Asset& get() {
        static Asset asset;
        return asset;
    }
    Asset() {
        gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
        runtime = gnr::init(nullptr, 0, gnr::LOG_WARNING, &status);
        bytes = decodebench::assimpGridBlob("collada", CELLS);
    }
    ~Asset() {
        if (runtime != nullptr)
            runtime->destroy();
    }
};

void BM_ColladaDecoder(benchmark::State& state) {
    const Asset& asset = Asset::get();
    if (asset.bytes.empty()) {
        state.SkipWithError("assimp wrote no document");
        return;
    }
    std::size_t faces = 0;
    for (auto _ : state) {
        std::istringstream stream(asset.bytes);
        std::vector<std::shared_ptr<gnrx::Content>> results;
        std::wstring warnings;
        ColladaDecoder().decode(results, stream, nullptr, L"memory://bench/grid.dae", nullptr, warnings);
        faces = std::dynamic_pointer_cast<gnrx::Geometry>(results.at(0))->getMeshes().at(0)->getFaceCount();
        benchmark::DoNotOptimize(results);
    }
    state.counters["faces"] = static_cast<double>(faces);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * asset.bytes.size()));
}
BENCHMARK(BM_ColladaDecoder)->Unit(benchmark::kMillisecond);

// One loader pass over the document with the writer in that pass (the second pass's writer has
// nothing of a first pass, so it files geometries and effects but places nothing).
void BM_ColladaLoaderPass(benchmark::State& state) {
    const Asset& asset = Asset::get();
    const int pass = static_cast<int>(state.range(0));
    for (auto _ : state) {
        COLLADASaxFWL::Loader loader;
        loader.setObjectFlags(383);
        collada::OCDAEImportWriter writer(L"grid.dae", nullptr, nullptr);
        writer.pass = pass;
        benchmark::DoNotOptimize(
            loader.loadDocument("grid.dae", asset.bytes.data(), static_cast<int>(asset.bytes.size()), &writer));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * asset.bytes.size()));
}
BENCHMARK(BM_ColladaLoaderPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_AssimpImporter(benchmark::State& state) {
    const Asset& asset = Asset::get();
    std::size_t faces = 0;
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFileFromMemory(asset.bytes.data(), asset.bytes.size(), 0, "dae");
        if (scene == nullptr) {
            state.SkipWithError(importer.GetErrorString());
            return;
        }
        faces = scene->mMeshes[0]->mNumFaces;
        benchmark::DoNotOptimize(scene);
    }
    state.counters["faces"] = static_cast<double>(faces);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * asset.bytes.size()));
}
BENCHMARK(BM_AssimpImporter)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
