// The glTF decoder on a GLB of about one million triangles with normals and texture coordinates
// (a grid written by assimp's GLB exporter at start-up), decoded from memory, beside assimp's
// importer reading the same bytes without post-processing. The glTF stream adaptor serving a
// 16 MiB image range of a GLB file, beside std::ifstream reading the same range.
#include "gltf/GLTFAdaptor.h"
#include "gltf/GLTFDecoder.h"

#include "BenchGridDecode.h"

#include "gnrx/URI.h"
#include "gnrx/URIUtils.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

constexpr unsigned CELLS = 708; // 708 x 708 quads: 1,002,528 triangles

decodebench::GridAsset& asset() {
    // The adaptors' file adaptor opens the GLB file of the range benchmarks.
    static const wchar_t* const plugins[] = {GNR_ADAPTORS_PLUGIN};
    static decodebench::GridAsset grid("glb2", CELLS, plugins, 1);
    return grid;
}

void BM_GLTFDecoder(benchmark::State& state) {
    decodebench::timeDecoder<GLTFDecoder>(state, asset(), L"memory://bench/grid.glb");
}
BENCHMARK(BM_GLTFDecoder)->Unit(benchmark::kMillisecond);

void BM_AssimpImporter(benchmark::State& state) {
    decodebench::timeAssimpImporter(state, asset(), "glb");
}
BENCHMARK(BM_AssimpImporter)->Unit(benchmark::kMillisecond);

// A GLB file whose binary chunk holds a 16 MiB image 4096 bytes in.
struct RangeFile {
    static constexpr std::size_t IMAGE = std::size_t(16) << 20;
    static constexpr std::size_t BEFORE = 4096;
    std::filesystem::path path;
    std::uint64_t offset = 0;
    gnrx::URIPtr uri;

    static RangeFile& get() {
        static RangeFile file;
        return file;
    }
    RangeFile() {
        asset(); // the runtime
        path = std::filesystem::temp_directory_path() / ("gnr-gltf-range-" + std::to_string(::getpid()) + ".glb");
        const std::string json =
            "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"byteLength\":" + std::to_string(BEFORE + IMAGE) +
            "}],\"bufferViews\":[{\"buffer\":0,\"byteOffset\":" + std::to_string(BEFORE) +
            ",\"byteLength\":" + std::to_string(IMAGE) +
            "}],\"images\":[{\"bufferView\":0,\"mimeType\":\"image/png\"}]}    ";
        const std::string text = json.substr(0, json.size() - json.size() % 4);
        std::string bin(BEFORE + IMAGE, '\0');
        for (std::size_t i = 0; i < bin.size(); ++i)
            bin[i] = static_cast<char>(i * 31 + (i >> 12));
        std::ofstream out(path, std::ios::binary);
        const auto put32 = [&out](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        put32(0x46546C67);
        put32(2);
        put32(static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + bin.size()));
        put32(static_cast<std::uint32_t>(text.size()));
        put32(0x4E4F534A);
        out << text;
        put32(static_cast<std::uint32_t>(bin.size()));
        put32(0x004E4942);
        out << bin;
        offset = 20 + text.size() + 8 + BEFORE;
        uri = gnrx::URIUtils::createCompositeURI(
            gnrx::URIUtils::createFileURI(gnrx::URIUtils::percentEncode(path.wstring())), L"gltf",
            L"/" + std::to_wstring(offset) + L"/" + std::to_wstring(IMAGE) + L"/range_0.png");
    }
    ~RangeFile() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

void BM_GLTFAdaptorRange(benchmark::State& state) {
    RangeFile& file = RangeFile::get();
    const GLTFAdaptor adaptor;
    for (auto _ : state) {
        std::istream* stream = adaptor.createStream(file.uri);
        benchmark::DoNotOptimize(stream->peek());
        adaptor.destroyStream(stream);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * RangeFile::IMAGE));
}
BENCHMARK(BM_GLTFAdaptorRange)->Unit(benchmark::kMillisecond);

void BM_IfstreamRange(benchmark::State& state) {
    RangeFile& file = RangeFile::get();
    for (auto _ : state) {
        std::ifstream in(file.path, std::ios::binary);
        in.seekg(std::streamoff(file.offset));
        std::string bytes(RangeFile::IMAGE, '\0');
        in.read(bytes.data(), std::streamsize(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * RangeFile::IMAGE));
}
BENCHMARK(BM_IfstreamRange)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
