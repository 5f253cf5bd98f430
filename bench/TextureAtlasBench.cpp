// Texture atlas images: 64 fully used RGB textures of 512 x 512 packed with border into 2048
// atlases, per batch through a fresh builder (no earlier places to reuse).
//
//   gnr_texture_atlas_bench [benchmark options]
//
// Bytes per second count the source pixels copied into the atlases.

#include "encodeprep/atlas/TextureAtlasBuilder.h"

#include "util/BuiltinMaterialKeys.h"
#include "util/MaterialRegistry.h"
#include "util/SimpleTexture.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// The texture coordinates span 0 to 1 in both directions, so the whole image is in use and no part
// can be cropped away. Only set 0 is filled; the other sets stay empty.
std::shared_ptr<util::Mesh> fullQuad() {
    const std::vector<util::Vector3f> vertices = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    std::vector<std::vector<util::Vector2f>> uvs(util::UV_SET_COUNT);
    uvs[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::array<std::vector<std::uint32_t>, util::UV_SET_COUNT> uvIndices;
    uvIndices[0] = {0, 1, 2, 3};
    const std::vector<util::Mesh::Polygon> faces = {util::Mesh::Polygon({0, 1, 2, 3}, {0, 1, 0}, uvIndices)};
    return std::make_shared<util::Mesh>("quad", vertices, std::vector<util::Vector3f>{}, uvs, faces,
                                        util::Material(util::detail::builtinShader()));
}

// The 64 images have exactly the area of four 2048 x 2048 squares (64 x 512 x 512 = 4 x 2048 x
// 2048), so any border pushes the result beyond four atlases.
void atlasesOf64Textures(benchmark::State& state) {
    constexpr std::uint32_t side = 512;
    constexpr int count = 64;
    const util::Shader& shader = util::detail::builtinShader();
    const std::uint64_t diffuseMap = shader.getKey(L"diffuseMap");
    core::AtlasBatch batch;
    for (int i = 0; i < count; ++i) {
        auto pixels = std::make_unique<std::uint8_t[]>(side * side * 3);
        // Each texture gets its own grey level, from 0 to 63 * 3 = 189, which fits a byte, so no
        // two images have equal pixels.
        std::memset(pixels.get(), i * 3, side * side * 3);
        const auto texture = std::make_shared<util::SimpleTexture>(L"t" + std::to_wstring(i) + L".png", side, side, 3,
                                                                   std::move(pixels));
        util::Material material(shader);
        material.setValue(diffuseMap, 0, texture, texture->getName());
        // Mesh and material are appended in the same pass, so equal indices belong together.
        batch.meshes.push_back(fullQuad());
        batch.materials.push_back(material);
    }
    for (auto _ : state) {
        // Builder and outputs are made and destroyed inside the loop and count towards the time;
        // the batch is built once and passed to every iteration.
        core::TextureAtlasBuilder builder(11, true, false);
        core::AtlasOutputs outputs;
        benchmark::DoNotOptimize(builder.process(batch, outputs, nullptr, true, false, 0));
    }
    // The product is formed from the left in 64 bits. One iteration stands for 64 * 512 * 512 * 3
    // = 50,331,648 bytes, which would overflow 32 unsigned bits after 85 iterations.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(count) * side * side * 3);
}

BENCHMARK(atlasesOf64Textures)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
