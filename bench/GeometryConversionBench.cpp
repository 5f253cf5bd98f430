// Both conversions between extension meshes and core geometry on a mesh of about 100 000 faces:
// 224 x 224 quads, each with a quad hole, vertex normals and one UV set.
#include "extgeometry/GeometryImpl.h"
#include "material/MaterialAttributes.h"

#include "gnrx/MaterialBuilder.h"
#include "gnrx/MeshBuilder.h"

#include "util/Geometry.h"

#include <benchmark/benchmark.h>

namespace {

// Times the conversion of one shared grid mesh into core geometry and back. The mesh is built
// once, on first use and outside the timed loops, and the backward run converts it to core
// geometry beforehand. With N = 224 there are 50,176 cells of two faces each, 100,352 faces in
// all.
constexpr std::uint32_t N = 224;

std::shared_ptr<gnrx::Mesh> makeMesh() {
    core::defineBuiltinShader();
    gnrx::MeshBuilder b;
    b.setName(L"grid");
    b.addNormalCoords(std::vector<double>{0, 1, 0});
    gnrx::MaterialBuilder mb;
    b.addMaterial(mb.createSharedAndReset());
    std::vector<double> v, uv;
    for (std::uint32_t i = 0; i < N; ++i) {
        for (std::uint32_t j = 0; j < N; ++j) {
            const double x = i, z = j;
            // The first four corners are the outer quad, wound so that it faces up along +y like
            // the shared normal; the last four are the hole, wound the opposite way.
            const double corners[8][2] = {{0, 0},       {0, 1},       {1, 1},       {1, 0},
                                          {0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}};
            for (const auto& c : corners) {
                v.insert(v.end(), {x + c[0], 0, z + c[1]});
                // One UV per vertex in the same order, so the faces below can use their vertex
                // indices as UV indices.
                uv.insert(uv.end(), {c[0], c[1]});
            }
        }
    }
    b.addVertexCoords(v);
    b.addUVCoords(0, uv);
    for (std::uint32_t q = 0; q < N * N; ++q) {
        const std::uint32_t base = 8 * q;
        const std::uint32_t outer = 2 * q;
        // Each cell adds its outer face and then its hole, so the hole's face index is outer + 1.
        // Cell 1 has outer face 2 on vertices 8 to 11 and hole face 3 on vertices 12 to 15.
        // Changing this order would break the hole references.
        b.addFace({base, base + 1, base + 2, base + 3}, {outer + 1}, 0, {0, 0, 0, 0},
                  {{base, base + 1, base + 2, base + 3}});
        b.addFace({base + 4, base + 5, base + 6, base + 7}, {}, 0, {0, 0, 0, 0},
                  {{base + 4, base + 5, base + 6, base + 7}});
    }
    return b.createSharedAndReset();
}

const std::shared_ptr<gnrx::Mesh>& mesh() {
    static const std::shared_ptr<gnrx::Mesh> m = makeMesh();
    return m;
}

void BM_ExtensionMeshesToCore(benchmark::State& state) {
    const std::vector<std::shared_ptr<gnrx::Mesh>> meshes{mesh()};
    for (auto _ : state) {
        util::GeometryPtr core = core::GeometryImpl::convertToCoreGeometry(L"bench", meshes, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(core.get());
    }
    state.counters["faces"] = static_cast<double>(mesh()->getFaceCount());
}
BENCHMARK(BM_ExtensionMeshesToCore)->Unit(benchmark::kMillisecond);

void BM_CoreToExtensionMeshes(benchmark::State& state) {
    const util::GeometryPtr core =
        core::GeometryImpl::convertToCoreGeometry(L"bench", {mesh()}, nullptr, nullptr, nullptr);
    const double offset[3] = {0, 0, 0};
    for (auto _ : state) {
        // A new list for each pass, so the meshes of earlier passes do not pile up.
        std::vector<std::shared_ptr<gnrx::Mesh>> out;
        core::convertCoreGeometryToMeshes(core, {}, offset, out, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_CoreToExtensionMeshes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
