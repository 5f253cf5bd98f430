#pragma once

// The scene of the export benches: 1,000 initial shapes of 1,000 triangles with UVs on a grid of
// lots, each kept as a leaf by the assembled export test rules, with the runtime started on both
// plug-ins; beside it the best of three runs of an assimp exporter writing the same triangles,
// per-corner normals and UVs from one scene built outside the timing. Include it in one bench
// program: it defines its functions inline and reads GNR_OBJEXPORT_RULES, GNR_ADAPTORS_PLUGIN and
// GNR_CODECS_PLUGIN (and GNR_EXPORTBENCH_EXTRA_PLUGIN, a third plug-in, when defined).
#include "gnr/API.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/FileOutputCallbacks.h"
#include "gnr/MemoryOutputCallbacks.h"
#include "gnrtest/OwnedObject.h"

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace exportbench {

constexpr int SHAPES = 1000;
constexpr int COLUMNS = 25, ROWS = 20; // 500 quads, 1,000 triangles per shape
constexpr std::int64_t TRIANGLES = std::int64_t(SHAPES) * COLUMNS * ROWS * 2;

struct Grid {
    std::vector<double> vertices, uvs;
    std::vector<std::uint32_t> indices, counts;
};

// The triangles of one lot at (x0, z0): a gently rippled 12.5 x 10 grid.
inline Grid grid(double x0, double z0) {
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

inline Grid lot(int s) {
    return grid((s % 40) * 20.0, (s / 40) * 20.0);
}

// The same triangles as one assimp scene of a mesh per lot.
inline std::unique_ptr<aiScene> assimpScene() {
    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = new aiNode();
    scene->mNumMaterials = 1;
    scene->mMaterials = new aiMaterial* [1] { new aiMaterial() };
    scene->mNumMeshes = SHAPES;
    scene->mMeshes = new aiMesh*[SHAPES];
    scene->mRootNode->mNumMeshes = SHAPES;
    scene->mRootNode->mMeshes = new unsigned[SHAPES];
    for (int s = 0; s < SHAPES; ++s) {
        const Grid g = lot(s);
        auto* mesh = new aiMesh();
        const unsigned vertexCount = static_cast<unsigned>(g.vertices.size() / 3);
        mesh->mNumVertices = vertexCount;
        mesh->mVertices = new aiVector3D[vertexCount];
        mesh->mNormals = new aiVector3D[vertexCount];
        mesh->mTextureCoords[0] = new aiVector3D[vertexCount];
        mesh->mNumUVComponents[0] = 2;
        for (unsigned v = 0; v < vertexCount; ++v) {
            mesh->mVertices[v] =
                aiVector3D(float(g.vertices[3 * v]), float(g.vertices[3 * v + 1]), float(g.vertices[3 * v + 2]));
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
    return scene;
}

// How the assimp run writes: `format` is the exporter id; with a file name the files go to
// <dir>/assimp/<file>, without one into a blob.
struct AssimpExport {
    const char* format;
    const char* file = nullptr;
};

class World {
public:
    std::filesystem::path dir;
    std::wstring ruleFile;
    gnrtest::Owned<const gnr::Object> runtime;
    gnrtest::Owned<const gnr::AttributeMap> noAttributes;
    std::vector<gnrtest::Owned<const gnr::InitialShape>> shapes;
    std::vector<const gnr::InitialShape*> pointers;
    double assimpSeconds = 0;
    std::uintmax_t assimpBytes = 0;
    double derivationSeconds = 0; // the best derivation-only run, once a bench measured it

    // The shapes in a temporary folder gnr-<tag>-bench-<pid>, kept after the run when the
    // environment variable `keepVariable` is set; then the assimp run.
    World(const std::string& tag, const char* keepVariable, const AssimpExport& assimp) : mKeepVariable(keepVariable) {
        namespace fs = std::filesystem;
        dir = fs::temp_directory_path() / ("gnr-" + tag + "-bench-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(GNR_OBJEXPORT_RULES, dir / "rules.srb");
        ruleFile = L"file:" + (dir / "rules.srb").wstring();
        const std::wstring adaptors = GNR_ADAPTORS_PLUGIN, codecs = GNR_CODECS_PLUGIN;
        std::vector<const wchar_t*> paths{adaptors.c_str(), codecs.c_str()};
#ifdef GNR_EXPORTBENCH_EXTRA_PLUGIN
        // A plug-in's own bench runs its encoder on this scene too.
        const std::wstring extra = GNR_EXPORTBENCH_EXTRA_PLUGIN;
        paths.push_back(extra.c_str());
#endif
        runtime.reset(gnr::init(paths.data(), paths.size(), gnr::LOG_ERROR));
        gnrtest::Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
        noAttributes.reset(b->createAttributeMap());
        for (int s = 0; s < SHAPES; ++s) {
            const Grid g = lot(s);
            gnrtest::Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
            const std::wstring name = L"lot" + std::to_wstring(s);
            builder->setAttributes(ruleFile.c_str(), L"Default$Lot", 1, name.c_str(), noAttributes.get());
            builder->setGeometry(g.vertices.data(), g.vertices.size(), g.indices.data(), g.indices.size(),
                                 g.counts.data(), g.counts.size());
            builder->setUVs(g.uvs.data(), g.uvs.size(), g.indices.data(), g.indices.size(), g.counts.data(),
                            g.counts.size(), 0);
            shapes.emplace_back(builder->createInitialShapeAndReset());
            pointers.push_back(shapes.back().get());
        }
        measureAssimp(assimp);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World() {
        shapes.clear();
        noAttributes.reset();
        runtime.reset();
        std::error_code ignored;
        if (std::getenv(mKeepVariable) == nullptr)
            std::filesystem::remove_all(dir, ignored);
    }

private:
    void measureAssimp(const AssimpExport& assimp) {
        const std::unique_ptr<aiScene> scene = assimpScene();
        Assimp::Exporter exporter;
        const std::filesystem::path out = dir / "assimp" / (assimp.file != nullptr ? assimp.file : "");
        if (assimp.file != nullptr)
            std::filesystem::create_directories(out.parent_path());
        double best = 1e30;
        for (int i = 0; i < 3; ++i) {
            const auto start = std::chrono::steady_clock::now();
            std::uintmax_t blobBytes = 0;
            if (assimp.file != nullptr) {
                exporter.Export(scene.get(), assimp.format, out.string());
            } else {
                for (const aiExportDataBlob* b = exporter.ExportToBlob(scene.get(), assimp.format); b != nullptr;
                     b = b->next)
                    blobBytes += b->size;
            }
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            assimpBytes = blobBytes;
        }
        assimpSeconds = best;
        if (assimp.file != nullptr)
            for (const auto& e : std::filesystem::directory_iterator(out.parent_path()))
                assimpBytes += std::filesystem::file_size(e.path());
    }

    const char* mKeepVariable;
};

// The encoder's options after the edit (none: its defaults), validated by its info.
inline gnrtest::Owned<const gnr::AttributeMap>
validatedOptions(const wchar_t* encoderId, const std::function<void(gnr::AttributeMapBuilder&)>& edit = {}) {
    const gnrtest::Owned<const gnr::EncoderInfo> info(gnr::createEncoderInfo(encoderId));
    gnrtest::Owned<const gnr::AttributeMap> given;
    if (edit) {
        gnrtest::Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
        edit(*b);
        given.reset(b->createAttributeMap());
    }
    const gnr::AttributeMap* validated = nullptr;
    if (info != nullptr)
        info->createValidatedOptionsAndStates(given.get(), &validated);
    return gnrtest::Owned<const gnr::AttributeMap>(validated);
}

// One generation of every shape with the encoder into a fresh folder, with the generate options
// given (none: no workers); the bytes of the files written, in subfolders too.
inline std::uintmax_t generateInto(const World& world, const std::filesystem::path& folder, const wchar_t* encoder,
                                   const gnr::AttributeMap* options, benchmark::State& state,
                                   const gnr::AttributeMap* generateOptions = nullptr) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    gnrtest::Owned<gnr::FileOutputCallbacks> output(
        gnr::FileOutputCallbacks::create(folder.wstring().c_str(), gnr::SimpleOutputCallbacks::SE_UTF8));
    const gnr::AttributeMap* optionPointers[] = {options};
    const wchar_t* encoders[] = {encoder};
    const gnr::Status status = gnr::generate(world.pointers.data(), world.pointers.size(), nullptr, encoders, 1,
                                             optionPointers, output.get(), nullptr, nullptr, generateOptions);
    output.reset();
    if (status != gnr::STATUS_OK)
        state.SkipWithError(gnr::getStatusDescription(status));
    std::uintmax_t bytes = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            bytes += e.file_size();
    return bytes;
}

// One generation of every shape with the encoder into memory output callbacks; the bytes written.
inline std::uintmax_t generateIntoMemory(const World& world, const wchar_t* encoder, const gnr::AttributeMap* options,
                                         benchmark::State& state) {
    gnrtest::Owned<gnr::MemoryOutputCallbacks> output(gnr::MemoryOutputCallbacks::create());
    const gnr::AttributeMap* optionPointers[] = {options};
    const wchar_t* encoders[] = {encoder};
    const gnr::Status status = gnr::generate(world.pointers.data(), world.pointers.size(), nullptr, encoders, 1,
                                             optionPointers, output.get(), nullptr, nullptr);
    if (status != gnr::STATUS_OK)
        state.SkipWithError(gnr::getStatusDescription(status));
    std::uintmax_t bytes = 0;
    for (std::size_t i = 0; i < output->getNumBlocks(); ++i) {
        std::size_t size = 0;
        output->getBlock(i, &size);
        bytes += size;
    }
    return bytes;
}

// The derivation alone (the print encoder; the rule prints nothing), best of three.
inline double derivationSeconds(const World& world) {
    const auto options = validatedOptions(L"com.velk.gnr.core.SRLPrintEncoder");
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        gnrtest::Owned<gnr::MemoryOutputCallbacks> output(gnr::MemoryOutputCallbacks::create());
        const gnr::AttributeMap* optionPointers[] = {options.get()};
        const wchar_t* encoders[] = {L"com.velk.gnr.core.SRLPrintEncoder"};
        const auto start = std::chrono::steady_clock::now();
        gnr::generate(world.pointers.data(), world.pointers.size(), nullptr, encoders, 1, optionPointers, output.get(),
                      nullptr, nullptr);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// The benchmark body of an export into memory: per run the generation with the encoder; counters
// export_ms (the run less the derivation), derivation_ms, vs_assimp, bytes and triangles/s.
inline void measureExportIntoMemory(benchmark::State& state, const World& world, const wchar_t* encoder,
                                    const gnr::AttributeMap* options, double derivation) {
    std::uintmax_t bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bytes = generateIntoMemory(world, encoder, options, state);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perRun = seconds / double(state.iterations());
    state.counters["export_ms"] = (perRun - derivation) * 1e3;
    state.counters["derivation_ms"] = derivation * 1e3;
    state.counters["vs_assimp"] = (perRun - derivation) / world.assimpSeconds;
    state.counters["bytes"] = double(bytes);
    state.counters["triangles/s"] =
        benchmark::Counter(double(TRIANGLES) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The best of three file exports with the encoder into <world.dir>/out, less the derivation;
// `bytes` gets what the last one wrote.
inline double fileExportSeconds(const World& world, const wchar_t* encoder, double derivation, benchmark::State& state,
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

// The benchmark body of an export into files beside the OBJ encoder's on the same generation:
// per run the generation with the encoder; counters export_ms (the run less the derivation),
// obj_export_ms, derivation_ms, vs_obj, bytes, obj_bytes and peak_rss_MB (the process's peak
// resident size after the case).
inline void measureFileExportBesideOBJ(benchmark::State& state, const World& world, const wchar_t* encoder) {
    if (!world.runtime) {
        state.SkipWithError("the runtime did not start");
        return;
    }
    static const double derivation = derivationSeconds(world);
    static std::uintmax_t objBytes = 0;
    static const double obj = fileExportSeconds(world, L"com.velk.gnr.codecs.OBJEncoder", derivation, state, objBytes);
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
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
}

} // namespace exportbench
