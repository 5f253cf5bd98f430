// The FBX decoder on a binary file of about one million triangles written by the FBX layer at
// start-up, read from the file, beside assimp's importer reading the same file without
// post-processing; and the listing of the media of a file embedding 100 images.
#include "fbx/FBXDecoder.h"
#include "fbx/FBXEmbeddedMedia.h"

#include "fbxrec/PluginRegistry.h"
#include "fbxrec/Scene.h"
#include "fbxrec/SceneIO.h"

#include "gnr/API.h"
#include "gnrx/Geometry.h"
#include "gnrx/Mesh.h"
#include "gnrx/URIUtils.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Compares reading one FBX file through FBXDecoder with assimp's importer, and times the listing
// of embedded media in a second file. Both files are made by the Files singleton on the first call
// of Files::get(): it starts the gnr runtime, builds two scenes and passes them to writeScene().
// The benchmarks share that one object, so the setup runs once and stays outside their loops. At
// program exit its destructor deletes the folder and then destroys the runtime.
constexpr int CELLS = 708; // 708 x 708 quads: 1,002,528 triangles
constexpr int IMAGES = 100;

// Exports into a memory stream first and copies the bytes to disk only when initialize and
// exportScene have both succeeded; on failure no file appears at path.
void writeScene(const fbxrec::Scene& scene, const fs::path& path, bool embed) {
    fbxrec::Manager& m = scene.manager();
    auto* settings = m.create<fbxrec::IOSettings>("IOSRoot");
    settings->setBoolProp(fbxrec::kEmbeddedPath, embed);
    auto* exporter = m.create<fbxrec::Exporter>("");
    fbxrec::MemoryStream stream;
    char name[] = "bench.fbx";
    if (!exporter->initialize(&stream, name, fbxrec::kBinaryWriterId, settings) || !exporter->exportScene(&scene))
        return;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.bytes().data()),
               static_cast<std::streamsize>(stream.bytes().size()));
}

struct Files {
    fs::path folder;
    fs::path grid;
    fs::path media;
    const gnr::Object* runtime = nullptr;

    // The function-local static is built on the first call and lives until exit. The library may
    // run a benchmark function several times to settle its iteration count, and this keeps the
    // files from being written again.
    static Files& get() {
        static Files files;
        return files;
    }
    Files() {
        gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
        // The adaptors' file adaptor opens the files the listing reads.
        const wchar_t* plugins[] = {GNR_ADAPTORS_PLUGIN};
        runtime = gnr::init(plugins, 1, gnr::LOG_WARNING, &status);
        // The process id in the name keeps two runs at the same time from sharing, and deleting,
        // one folder.
        folder = fs::temp_directory_path() / ("gnr-fbx-import-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        grid = folder / "grid.fbx";
        media = folder / "media.fbx";
        {
            fbxrec::Manager manager;
            auto* scene = manager.create<fbxrec::Scene>("grid");
            scene->globalSettings().systemUnit = fbxrec::SystemUnit::metre();
            auto* mesh = manager.create<fbxrec::Mesh>("grid");
            // A row of 708 cells has 709 points, which makes 709 x 709 = 502,681 control points.
            const int side = CELLS + 1;
            mesh->initControlPoints(static_cast<std::size_t>(side) * side);
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    mesh->controlPoints()[static_cast<std::size_t>(y * side + x)] = {double(x), double(y), 0, 1};
            std::vector<int> vertices;
            // Holds the offset of every polygon's first index plus a closing one. An offset is
            // pushed after each triangle, giving 0, 3, 6 and so on, so the last entry equals
            // vertices.size() and marks the end of the final triangle.
            std::vector<int> starts{0};
            vertices.reserve(static_cast<std::size_t>(CELLS) * CELLS * 6);
            for (int y = 0; y < CELLS; ++y)
                for (int x = 0; x < CELLS; ++x) {
                    // Corners go round the cell: for the first one a = 0, b = 1, c = 710, d = 709.
                    // The triangles 0, 1, 710 and 0, 710, 709 share the diagonal and both turn
                    // counter-clockwise about +z.
                    const int a = y * side + x, b = a + 1, c = a + side + 1, d = a + side;
                    for (int v : {a, b, c})
                        vertices.push_back(v);
                    starts.push_back(static_cast<int>(vertices.size()));
                    for (int v : {a, c, d})
                        vertices.push_back(v);
                    starts.push_back(static_cast<int>(vertices.size()));
                }
            mesh->setPolygons(std::move(vertices), std::move(starts));
            auto* node = manager.create<fbxrec::Node>("grid");
            node->addNodeAttribute(mesh);
            node->addMaterial(manager.create<fbxrec::SurfacePhong>("plain"));
            scene->rootNode()->addChild(node);
            writeScene(*scene, grid, false);
        }
        {
            // The block above has ended, so the grid's manager is already destroyed when this one
            // is created.
            fbxrec::Manager manager;
            auto* scene = manager.create<fbxrec::Scene>("media");
            auto* material = manager.create<fbxrec::SurfacePhong>("many");
            const std::string image(64 * 1024, 'x');
            for (int i = 0; i < IMAGES; ++i) {
                const fs::path file = folder / ("image" + std::to_string(i) + ".png");
                // The number appended to the filler gives every image different bytes, so no two
                // are equal. The temporary stream closes at the end of the statement, so the file
                // is complete before a texture refers to it.
                std::ofstream(file, std::ios::binary) << image << i;
                auto* texture = manager.create<fbxrec::FileTexture>("t" + std::to_string(i));
                texture->setFileName(file.string());
                // The textures are connected to the same property of a single material, so one
                // node is enough to bring them into the scene.
                material->findProperty("DiffuseColor")->connectSrcObject(texture);
            }
            auto* node = manager.create<fbxrec::Node>("holder");
            node->addMaterial(material);
            scene->rootNode()->addChild(node);
            writeScene(*scene, media, true);
        }
    }
    // The error_code overload does not throw, so a file that cannot be deleted does not end the
    // program here. The runtime pointer stays null if gnr::init gave none.
    ~Files() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        if (runtime != nullptr)
            runtime->destroy();
    }
};

void BM_FBXDecoder(benchmark::State& state) {
    const Files& files = Files::get();
    std::size_t faces = 0;
    for (auto _ : state) {
        // Opened anew in each pass, since decoding consumes the stream; file access is therefore
        // part of the time, as it is in assimp's ReadFile.
        std::ifstream stream(files.grid, std::ios::binary);
        std::vector<std::shared_ptr<gnrx::Content>> results;
        std::wstring warnings;
        FBXDecoder().decode(results, stream, nullptr, L"file:" + files.grid.wstring(), nullptr, warnings);
        // at(0) throws if the decoder returned nothing. The count, 1,002,528 when no triangle is
        // lost, is shown as a plain number to compare with the assimp row.
        faces = std::dynamic_pointer_cast<gnrx::Geometry>(results.at(0))->getMeshes().at(0)->getFaceCount();
        benchmark::DoNotOptimize(results);
    }
    state.counters["faces"] = static_cast<double>(faces);
}
BENCHMARK(BM_FBXDecoder)->Unit(benchmark::kMillisecond);

void BM_AssimpReadFile(benchmark::State& state) {
    const Files& files = Files::get();
    std::size_t faces = 0;
    for (auto _ : state) {
        // The importer owns the scene it returns, so a new one per pass also puts the freeing of
        // the last scene inside the time, as happens with the decoder's results.
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(files.grid.string(), 0);
        if (scene == nullptr) {
            // The function must leave the loop after SkipWithError, which does not stop it by
            // itself.
            state.SkipWithError(importer.GetErrorString());
            return;
        }
        faces = scene->mMeshes[0]->mNumFaces;
        benchmark::DoNotOptimize(scene);
    }
    state.counters["faces"] = static_cast<double>(faces);
}
BENCHMARK(BM_AssimpReadFile)->Unit(benchmark::kMillisecond);

void BM_FBXListMedia(benchmark::State& state) {
    const Files& files = Files::get();
    // The path is percent-encoded before it becomes a URI, so characters with a meaning in URIs
    // survive in the folder's name. This is done once, outside the timing.
    const gnrx::URIPtr uri = gnrx::URIUtils::createFileURI(gnrx::URIUtils::percentEncode(files.media.wstring()));
    std::size_t names = 0;
    for (auto _ : state) {
        names = FBXUtils::collectEmbeddedNames(uri).size();
        benchmark::DoNotOptimize(names);
    }
    state.counters["media"] = static_cast<double>(names);
}
BENCHMARK(BM_FBXListMedia)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
