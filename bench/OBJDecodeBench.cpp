// The OBJ decoder on a generated grid of about 1 million triangles with texture coordinates and
// normals (one group, one material), from the file's stream to the finished geometry, beside
// tinyobjloader's ObjReader (no triangulation) and assimp's import (no post-processing) of the
// same file.
#include "obj/OBJDecoder.h"

#include "gnrx/Geometry.h"
#include "gnrx/Mesh.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <tiny_obj_loader.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each quad needs its corner points, so the grid has 709 x 709 = 502,681 of them, and the file
// carries that many lines each of positions, texture coordinates and normals.
constexpr int CELLS = 708; // 708 x 708 quads, two triangles each: 1,002,528 triangles

// One file serves the three benchmarks. The process id in the name keeps two runs at the same time
// from writing over each other's file.
struct GridFile {
    fs::path path = fs::temp_directory_path() / ("gnr-obj-decode-bench-" + std::to_string(getpid()) + ".obj");

    // The file is written on the first call. Each benchmark calls this before its timed loop, so
    // writing the grid never counts as decoding time.
    static GridFile& get() {
        static GridFile file;
        return file;
    }
    // The stream closes when the constructor returns, which flushes the last buffered lines before
    // a reader opens the path.
    GridFile() {
        std::ofstream out(path, std::ios::binary);
        out << "# grid\ng grid\n";
        const int n = CELLS + 1;
        // Points go out row by row with x running fastest, so point (x, y) gets index y * n + x.
        // The vt and vn loops keep the same order, and the face lines depend on it: one number
        // stands for all three attributes of a corner.
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                out << "v " << x * 0.5 << ' ' << (x * 7 + y * 3) % 11 * 0.125 << ' ' << y * 0.5 << '\n';
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                out << "vt " << double(x) / CELLS << ' ' << double(y) / CELLS << '\n';
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                out << "vn 0 1 " << (x % 3) * 0.001 << '\n';
        for (int y = 0; y < CELLS; ++y)
            for (int x = 0; x < CELLS; ++x) {
                // OBJ indices start at 1, hence the + 1. For the first cell (x = 0, y = 0) a = 1,
                // b = 2, c = 711 and d = 710.
                const int a = y * n + x + 1, b = a + 1, c = a + n + 1, d = a + n;
                out << "f " << a << '/' << a << '/' << a << ' ' << b << '/' << b << '/' << b << ' ' << c << '/' << c
                    << '/' << c << '\n';
                // The second triangle shares the diagonal a-c with the first and runs round the
                // cell in the same direction.
                out << "f " << a << '/' << a << '/' << a << ' ' << c << '/' << c << '/' << c << ' ' << d << '/' << d
                    << '/' << d << '\n';
            }
    }
    // Runs at process exit, when the static instance is destroyed.
    ~GridFile() { fs::remove(path); }
};

void BM_OBJDecoder(benchmark::State& state) {
    const GridFile& file = GridFile::get();
    for (auto _ : state) {
        // Opening the stream is part of the timed work, as the two peers also open the file by
        // path inside their loops.
        std::ifstream stream(file.path, std::ios::binary);
        std::vector<std::shared_ptr<gnrx::Content>> results;
        std::wstring warnings;
        OBJDecoder decoder;
        decoder.decode(results, stream, nullptr, L"grid.obj", nullptr, warnings);
        const auto geometry = std::dynamic_pointer_cast<gnrx::Geometry>(results.at(0));
        // A decoder that dropped or split off faces would otherwise post a good time for less
        // work. The first mesh must hold all 2 * 708 * 708 = 1,002,528 faces.
        if (geometry->getMeshes().at(0)->getFaceCount() != 2u * CELLS * CELLS)
            throw std::logic_error("wrong face count");
        benchmark::DoNotOptimize(geometry);
    }
}

void BM_TinyObjReader(benchmark::State& state) {
    const GridFile& file = GridFile::get();
    for (auto _ : state) {
        tinyobj::ObjReader reader;
        tinyobj::ObjReaderConfig config;
        config.triangulate = false;
        if (!reader.ParseFromFile(file.path.string(), config))
            throw std::runtime_error(reader.Error());
        benchmark::DoNotOptimize(reader.GetShapes().data());
    }
}

void BM_AssimpImport(benchmark::State& state) {
    const GridFile& file = GridFile::get();
    for (auto _ : state) {
        Assimp::Importer importer;
        // The importer owns the scene, so the pointer is good until the end of the iteration,
        // where freeing the scene is timed too.
        const aiScene* scene = importer.ReadFile(file.path.string(), 0);
        if (scene == nullptr)
            throw std::runtime_error(importer.GetErrorString());
        benchmark::DoNotOptimize(scene);
    }
}

BENCHMARK(BM_OBJDecoder)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TinyObjReader)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AssimpImport)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
