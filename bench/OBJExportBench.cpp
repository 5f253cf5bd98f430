// OBJ export end to end: 1,000 initial shapes of 1,000 triangles with UVs, each kept as a leaf by an
// assembled rule, exported by gnr::generate with the OBJ encoder ("vertexNormals" SET_ALL) into
// file output, merges all off and all on, and with the shape-buffer encoder. Beside it the same
// generation with the print encoder only (the derivation's share), and assimp's OBJ exporter
// writing the same triangles, normals and UVs from a scene built outside the timing; "vs_assimp"
// is the ratio of the OBJ run's time to assimp's.
//
//     build/release/bench/gnr_obj_export_bench
//
// With GNR_OBJ_BENCH_KEEP set the files of the last run stay in the temporary folder
// (gnr-obj-bench-<pid>), for comparing the output of two builds.
#include "gnr/API.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/FileOutputCallbacks.h"
#include "gnrtest/OwnedObject.h"

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int SHAPES = 1000;
constexpr int COLUMNS = 25, ROWS = 20; // 500 quads, 1,000 triangles per shape
constexpr std::int64_t TRIANGLES = std::int64_t(SHAPES) * COLUMNS * ROWS * 2;

using gnrtest::Owned;

struct Grid {
    std::vector<double> vertices, uvs;
    std::vector<std::uint32_t> indices, counts;
};

Grid grid(double x0, double z0) {
    Grid g;
    for (int j = 0; j <= ROWS; ++j)
        for (int i = 0; i <= COLUMNS; ++i) {
            g.vertices.insert(g.vertices.end(), {x0 + i * 0.5, 0.01 * ((i * 7 + j * 3) % 5), z0 + j * 0.5});
            g.uvs.insert(g.uvs.end(), {double(i) / COLUMNS, double(j) / ROWS});
        }
    for (int j = 0; j < ROWS; ++j)
        for (int i = 0; i < COLUMNS; ++i) {
            const auto v = static_cast<std::uint32_t>(j * (COLUMNS + 1) + i);
            const std::uint32_t n = COLUMNS + 1;
            g.indices.insert(g.indices.end(), {v, v + n, v + n + 1, v, v + n + 1, v + 1});
            g.counts.insert(g.counts.end(), {3, 3});
        }
    return g;
}

class World {
public:
    static World& get() {
        static World world;
        return world;
    }

    fs::path dir;
    std::wstring ruleFile;
    Owned<const gnr::Object> runtime;
    Owned<const gnr::AttributeMap> noAttributes;
    std::vector<Owned<const gnr::InitialShape>> shapes;
    std::vector<const gnr::InitialShape*> pointers;
    double assimpSeconds = 0;
    std::uintmax_t assimpBytes = 0;

private:
    World() {
        dir = fs::temp_directory_path() / ("gnr-obj-bench-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(GNR_OBJEXPORT_RULES, dir / "rules.srb");
        ruleFile = L"file:" + (dir / "rules.srb").wstring();
        const std::wstring adaptors = GNR_ADAPTORS_PLUGIN, codecs = GNR_CODECS_PLUGIN;
        const wchar_t* paths[] = {adaptors.c_str(), codecs.c_str()};
        runtime.reset(gnr::init(paths, 2, gnr::LOG_ERROR));
        Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
        noAttributes.reset(b->createAttributeMap());
        for (int s = 0; s < SHAPES; ++s) {
            const Grid g = grid((s % 40) * 20.0, (s / 40) * 20.0);
            Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
            const std::wstring name = L"lot" + std::to_wstring(s);
            builder->setAttributes(ruleFile.c_str(), L"Default$Lot", 1, name.c_str(), noAttributes.get());
            builder->setGeometry(g.vertices.data(), g.vertices.size(), g.indices.data(), g.indices.size(),
                                 g.counts.data(), g.counts.size());
            builder->setUVs(g.uvs.data(), g.uvs.size(), g.indices.data(), g.indices.size(), g.counts.data(),
                            g.counts.size(), 0);
            shapes.emplace_back(builder->createInitialShapeAndReset());
            pointers.push_back(shapes.back().get());
        }
        measureAssimp();
    }
    ~World() {
        shapes.clear();
        noAttributes.reset();
        runtime.reset();
        std::error_code ignored;
        if (std::getenv("GNR_OBJ_BENCH_KEEP") == nullptr)
            fs::remove_all(dir, ignored);
    }

    // The same triangles with per-corner normals and UVs as one assimp scene, exported three times.
    void measureAssimp() {
        auto scene = std::make_unique<aiScene>();
        scene->mRootNode = new aiNode();
        scene->mNumMaterials = 1;
        scene->mMaterials = new aiMaterial*[1]{new aiMaterial()};
        scene->mNumMeshes = SHAPES;
        scene->mMeshes = new aiMesh*[SHAPES];
        scene->mRootNode->mNumMeshes = SHAPES;
        scene->mRootNode->mMeshes = new unsigned[SHAPES];
        for (int s = 0; s < SHAPES; ++s) {
            const Grid g = grid((s % 40) * 20.0, (s / 40) * 20.0);
            auto* mesh = new aiMesh();
            const unsigned vertexCount = static_cast<unsigned>(g.vertices.size() / 3);
            mesh->mNumVertices = vertexCount;
            mesh->mVertices = new aiVector3D[vertexCount];
            mesh->mNormals = new aiVector3D[vertexCount];
            mesh->mTextureCoords[0] = new aiVector3D[vertexCount];
            mesh->mNumUVComponents[0] = 2;
            for (unsigned v = 0; v < vertexCount; ++v) {
                mesh->mVertices[v] = aiVector3D(float(g.vertices[3 * v]), float(g.vertices[3 * v + 1]),
                                                float(g.vertices[3 * v + 2]));
                mesh->mNormals[v] = aiVector3D(0, 1, 0);
                mesh->mTextureCoords[0][v] = aiVector3D(float(g.uvs[2 * v]), float(g.uvs[2 * v + 1]), 0);
            }
            mesh->mNumFaces = static_cast<unsigned>(g.counts.size());
            mesh->mFaces = new aiFace[mesh->mNumFaces];
            for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
                mesh->mFaces[f].mNumIndices = 3;
                mesh->mFaces[f].mIndices = new unsigned[3]{g.indices[3 * f], g.indices[3 * f + 1], g.indices[3 * f + 2]};
            }
            mesh->mMaterialIndex = 0;
            mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
            scene->mMeshes[s] = mesh;
            scene->mRootNode->mMeshes[s] = static_cast<unsigned>(s);
        }
        Assimp::Exporter exporter;
        const fs::path out = dir / "assimp" / "model.obj";
        fs::create_directories(out.parent_path());
        double best = 1e30;
        for (int i = 0; i < 3; ++i) {
            const auto start = std::chrono::steady_clock::now();
            exporter.Export(scene.get(), "obj", out.string());
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        assimpSeconds = best;
        for (const auto& e : fs::directory_iterator(out.parent_path()))
            assimpBytes += fs::file_size(e.path());
    }
};

Owned<const gnr::AttributeMap> objOptions(bool merges, bool meshPerShape) {
    const Owned<const gnr::EncoderInfo> info(gnr::createEncoderInfo(L"com.velk.gnr.codecs.OBJEncoder"));
    Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
    b->setString(L"vertexNormals", L"SET_ALL");
    b->setBool(L"mergeVertices", merges);
    b->setBool(L"mergeNormals", merges);
    b->setBool(L"mergeTexcoords", merges);
    if (meshPerShape)
        b->setString(L"meshGranularity", L"AS_GENERATED");
    const Owned<const gnr::AttributeMap> given(b->createAttributeMap());
    const gnr::AttributeMap* validated = nullptr;
    if (info != nullptr)
        info->createValidatedOptionsAndStates(given.get(), &validated);
    return Owned<const gnr::AttributeMap>(validated);
}

Owned<const gnr::AttributeMap> defaultOptions(const wchar_t* id) {
    const Owned<const gnr::EncoderInfo> info(gnr::createEncoderInfo(id));
    const gnr::AttributeMap* validated = nullptr;
    if (info != nullptr)
        info->createValidatedOptionsAndStates(nullptr, &validated);
    return Owned<const gnr::AttributeMap>(validated);
}

// One generation of every shape with the encoder into a fresh folder; the bytes written.
std::uintmax_t generateInto(const fs::path& folder, const wchar_t* encoder, const gnr::AttributeMap* options,
                            benchmark::State& state) {
    World& world = World::get();
    fs::remove_all(folder);
    fs::create_directories(folder);
    Owned<gnr::FileOutputCallbacks> output(
        gnr::FileOutputCallbacks::create(folder.wstring().c_str(), gnr::SimpleOutputCallbacks::SE_UTF8));
    const gnr::AttributeMap* optionPointers[] = {options};
    const wchar_t* encoders[] = {encoder};
    const gnr::Status status = gnr::generate(world.pointers.data(), world.pointers.size(), nullptr, encoders, 1,
                                             optionPointers, output.get(), nullptr, nullptr);
    output.reset();
    if (status != gnr::STATUS_OK)
        state.SkipWithError(gnr::getStatusDescription(status));
    std::uintmax_t bytes = 0;
    for (const auto& e : fs::directory_iterator(folder))
        bytes += fs::file_size(e.path());
    return bytes;
}

void OBJExport(benchmark::State& state) {
    World& world = World::get();
    if (!world.runtime) {
        state.SkipWithError("the runtime did not start");
        return;
    }
    const auto options = objOptions(state.range(0) != 0, state.range(1) != 0);
    std::uintmax_t bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bytes = generateInto(world.dir / "obj", L"com.velk.gnr.codecs.OBJEncoder", options.get(), state);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perRun = seconds / double(state.iterations());
    state.counters["MB/s"] = benchmark::Counter(double(bytes) * double(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
    state.counters["triangles/s"] =
        benchmark::Counter(double(TRIANGLES) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["vs_assimp"] = perRun / world.assimpSeconds;
    state.counters["bytes"] = double(bytes);
}

// The shape-buffer encoder on the same shapes (default options: one multipatch per shape).
void ShapeBufferExport(benchmark::State& state) {
    World& world = World::get();
    if (!world.runtime) {
        state.SkipWithError("the runtime did not start");
        return;
    }
    const auto options = defaultOptions(L"com.velk.gnr.codecs.ShapeBufferEncoder");
    std::uintmax_t bytes = 0;
    for (auto _ : state)
        bytes = generateInto(world.dir / "shapebuffer", L"com.velk.gnr.codecs.ShapeBufferEncoder", options.get(), state);
    state.counters["triangles/s"] =
        benchmark::Counter(double(TRIANGLES) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(ShapeBufferExport)->Unit(benchmark::kMillisecond)->UseRealTime();

// The derivation alone: the same generation with the print encoder (the rule prints nothing).
void DerivationOnly(benchmark::State& state) {
    World& world = World::get();
    if (!world.runtime) {
        state.SkipWithError("the runtime did not start");
        return;
    }
    const auto options = defaultOptions(L"com.velk.gnr.core.SRLPrintEncoder");
    for (auto _ : state)
        generateInto(world.dir / "print", L"com.velk.gnr.core.SRLPrintEncoder", options.get(), state);
    state.counters["triangles/s"] =
        benchmark::Counter(double(TRIANGLES) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(DerivationOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// assimp's OBJ exporter on the same triangles (best of three, measured once at start-up).
void AssimpObjExport(benchmark::State& state) {
    World& world = World::get();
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

} // namespace

BENCHMARK_MAIN();
