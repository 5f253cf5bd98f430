// The content members of one scene layer node:
//
//   gnr_i3s_node_content_bench [benchmark options]
//
// - BM_WriteGeometryBuffer: the geometry buffer of one node holding 1 000 000 triangles in 1 000
//   meshes (one feature each) in a local scene with the default callbacks; bytes per second count
//   the buffer written (132 bytes per triangle, 16 per feature, the header).
// - BM_BinaryTextureWrite: the texture files of one node with 64 materials of 512 x 512 RGB
//   textures (atlas composition, JPEG and DDS encoding); bytes per second count the source
//   pixels, as BM_CreateAtlasTextures of gnr_codec_atlas_bench does.
// Both discard what they write. Need the codecs plug-in (materials, texture encoders).

#include "CodecsRuntime.h"
#include "scenelayer/BinaryTexture.h"
#include "scenelayer/I3SCoordSys.h"
#include "scenelayer/I3sMesh.h"
#include "scenelayer/MaterialDefinition.h"
#include "scenelayer/Store.h"
#include "scenelayer/TreeNode.h"

#include "gnr/API.h"
#include "gnr/Callbacks.h"
#include "gnrtest/NullCallbacks.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/MeshBuilder.h"
#include "gnrx/Texture.h"
#include "gnrx/URIUtils.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using Runtime = bench::CodecsRuntime;

// The static runtime starts on the first call and then serves both benchmarks until the process
// ends. When the handle is null the state is marked as skipped, and the caller must return before
// it builds any material or enters its loop.
bool runtimeStarted(benchmark::State& state) {
    static Runtime runtime;
    if (runtime.handle == nullptr)
        state.SkipWithError("the runtime did not start");
    return runtime.handle != nullptr;
}

// Keeps only a running byte total. It is never reset, so with one writer used for a whole
// benchmark the total already covers all iterations.
class DiscardingWriter final : public i3s::Writer {
public:
    void open() override {}
    void close() override {}
    bool writeText(const std::wstring&, const std::string& text, const i3s::StatisticsList&) override {
        bytes += text.size();
        return true;
    }
    // Returns the full size, so the caller sees a complete write although nothing is stored.
    std::uint64_t writeBinary(const std::wstring&, const std::uint8_t* data, std::uint64_t size, bool,
                              const i3s::StatisticsList&) override {
        // Keeps the buffer pointer observable, so the compiler cannot treat it as unused.
        benchmark::DoNotOptimize(data);
        bytes += size;
        return size;
    }
    bool isLogEnabled() const override { return false; }

    std::uint64_t bytes = 0;
};

struct Callbacks : gnrtest::NullCallbacks<gnr::Callbacks> {};

// A strip of `count` triangles with UVs, offset along x.
std::shared_ptr<gnrx::Mesh> strip(std::uint32_t count, double x) {
    // Count must be even: the loop below makes count / 2 + 1 columns of two vertices, just enough
    // for the last pair of triangles. With 1000 triangles that is 501 columns and 1002 vertices,
    // and the highest index used is 1001.
    gnrx::MeshBuilder b;
    std::vector<double> v;
    std::vector<double> n;
    std::vector<double> uv;
    // Column i adds vertex 2i at z = 0 and vertex 2i + 1 at z = -1. The height of the second one
    // cycles through 0, 0.5 and 1, so the strip is not flat.
    for (std::uint32_t i = 0; i <= count / 2; ++i) {
        v.insert(v.end(), {x + i, 0.0, 0.0, x + i, 0.5 * (i % 3), -1.0});
        n.insert(n.end(), {0.0, 1.0, 0.0, 0.0, 1.0, 0.0});
        uv.insert(uv.end(), {i * 0.1, 0.0, i * 0.1, 1.0});
    }
    b.addVertexCoords(v);
    b.addNormalCoords(n);
    b.addUVCoords(0, uv);
    for (std::uint32_t t = 0; t < count; ++t) {
        // Two triangles share the base k of their column. For t = 4 and t = 5, k is 4 and the
        // triangles are 4, 5, 6 and 5, 7, 6: they run along the shared edge 5-6 in opposite
        // directions, so both have the same winding.
        const std::uint32_t k = t / 2 * 2;
        const std::uint32_t tri[3] = {t % 2 == 0 ? k : k + 1, t % 2 == 0 ? k + 1 : k + 3, k + 2};
        const std::size_t face = b.addFace();
        // One index serves position, normal and UV because the three arrays are filled in step,
        // one entry per vertex.
        for (const std::uint32_t i : tri) {
            b.addFaceVertexIndex(face, i);
            b.addFaceNormalIndex(face, i);
            b.addFaceUVIndex(face, 0, i);
        }
    }
    return b.createShared();
}

std::shared_ptr<gnrx::Texture> filled(std::uint32_t side, std::uint8_t value, const std::wstring& name) {
    // The cast comes first so that the product is computed in size_t and not in 32 bits.
    const std::size_t size = static_cast<std::size_t>(side) * side * 3;
    auto* pixels = new std::uint8_t[size];
    // Byte i belongs to pixel i / 3, so the three channels of a pixel are equal: a grey ramp along
    // each row that wraps at 256. With value 3, pixel 300 of a 512 wide row gets 303 - 256 = 47.
    for (std::size_t i = 0; i < size; ++i)
        pixels[i] = static_cast<std::uint8_t>(value + (i / 3) % side);
    const gnrx::URIPtr uri = gnrx::URIUtils::addQuery(gnrx::URIUtils::createMemoryURI(pixels, size, L".raw"),
                                                      gnrx::URI::QUERY_TEXTURE_NAME, name);
    return gnrx::TextureBuilder().createTextureAndReset(uri, side, side, gnrx::Texture::RGB8, pixels);
}

// Member order matters: coordinates points to callbacks, store to coordinates and node to store.
// Declared this way, each is built after what it points to and destroyed before it.
struct NodeSetup {
    Callbacks callbacks;
    I3SCoordSys coordinates{&callbacks, true, L"32631", L"EPSG"};
    i3s::Store store{&coordinates, L"", "layer", 2};
    std::shared_ptr<i3s::I3sMesh> mesh;
    std::shared_ptr<i3s::MaterialDefinition> material;
    std::unique_ptr<i3s::TreeNode> node;

    NodeSetup(const std::vector<std::shared_ptr<gnrx::Mesh>>& meshes,
              const std::vector<std::shared_ptr<gnrx::Material>>& materials) {
        std::vector<i3s::FeatureMeshes> features;
        std::vector<std::vector<i3s::MaterialDefinition::MeshEntry>> groups(1);
        // Materials must be at least as long as meshes, since both are read with the same index.
        // Feature ids start at 1, and all meshes go into a single material group.
        for (std::size_t i = 0; i < meshes.size(); ++i) {
            features.push_back({i + 1, {{{meshes[i]}, {materials[i]}, i + 1}}});
            groups[0].push_back({meshes[i], materials[i]});
        }
        mesh = std::make_shared<i3s::I3sMesh>(features, std::set<std::uint64_t>{1}, store);
        material = i3s::MaterialDefinition::create(groups, true);
        node = std::make_unique<i3s::TreeNode>(&store);
        node->setContent({mesh, nullptr, material});
        // Done here so that both benchmarks can use material->texture, and so that this call stays
        // out of the timed loops.
        material->ensureTexture();
    }
};

void BM_WriteGeometryBuffer(benchmark::State& state) {
    if (!runtimeStarted(state))
        return;
    constexpr std::uint32_t meshCount = 1000;
    constexpr std::uint32_t perMesh = 1000;
    const auto material = gnrx::MaterialBuilder().createSharedAndReset();
    std::vector<std::shared_ptr<gnrx::Mesh>> meshes;
    // Each strip is 500 wide and starts 600 after the previous one, which leaves a gap of 100
    // between features.
    for (std::uint32_t i = 0; i < meshCount; ++i)
        meshes.push_back(strip(perMesh, 600.0 * i));
    NodeSetup setup(meshes, std::vector<std::shared_ptr<gnrx::Material>>(meshCount, material));
    // A reference into the texture that setup holds, so setup has to outlive the loop.
    const i3s::RegionMap& regions = setup.material->texture->getRegionMap();
    DiscardingWriter writer;
    for (auto _ : state)
        setup.mesh->writeGeometryBuffer(writer, regions);
    // No multiplication by the iteration count: the writer has summed the bytes of all iterations.
    state.SetBytesProcessed(static_cast<std::int64_t>(writer.bytes));
    state.counters["bufferBytes"] = static_cast<double>(setup.mesh->getLayout().getTotalSize());
}

void BM_BinaryTextureWrite(benchmark::State& state) {
    if (!runtimeStarted(state))
        return;
    constexpr std::uint32_t side = 512;
    constexpr int count = 64;
    std::vector<std::shared_ptr<gnrx::Mesh>> meshes;
    std::vector<std::shared_ptr<gnrx::Material>> materials;
    // The base grey runs from 0 to 189 in steps of 3, so it fits a byte and differs for each
    // texture, as do the names t0 to t63. Each material gets its own two-triangle strip.
    for (int i = 0; i < count; ++i) {
        gnrx::MaterialBuilder builder;
        builder.diffuseMap({filled(side, static_cast<std::uint8_t>(i * 3), L"t" + std::to_wstring(i))}, {L""});
        materials.push_back(builder.createSharedAndReset());
        meshes.push_back(strip(2, 3.0 * i));
    }
    NodeSetup setup(meshes, materials);
    DiscardingWriter writer;
    for (auto _ : state)
        setup.material->texture->write(writer);
    const auto [w, h] = setup.material->texture->getChannelSize(0);
    state.counters["atlasWidth"] = w;
    state.counters["atlasHeight"] = h;
    // Here the writer's total is not used. One iteration counts 64 x 512 x 512 x 3 = 50,331,648
    // source bytes, whatever the size of the encoded files. The product is formed in 64 bits.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(count) * side * side * 3);
}

} // namespace

BENCHMARK(BM_WriteGeometryBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinaryTextureWrite)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
