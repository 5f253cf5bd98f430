// Per-mesh finalization of the encode preparator on a mesh of about 100 000 faces: a grid of
// 316 x 316 quads with one shared normal and one UV set, triangulated and with every index list
// shared (index sharing 7), the way the scene exporters ask for it.
#include "encode/EncodePreparatorImpl.h"
#include "geometry/MaterialAttributes.h"

#include "gnrx/Geometry.h"
#include "gnrx/Mesh.h"

#include <benchmark/benchmark.h>

namespace {

constexpr std::uint32_t N = 316;

util::Mesh makeGrid() {
    core::defineBuiltinShader();
    util::Mesh mesh("grid");
    for (std::uint32_t i = 0; i <= N; ++i)
        for (std::uint32_t j = 0; j <= N; ++j) {
            mesh.vertices.push_back(util::Vector3f{float(i), 0.0f, float(j)});
            mesh.uvSets[0].push_back(util::Vector2f{float(i) / N, float(j) / N});
        }
    mesh.normals.push_back(util::Vector3f{0, 1, 0});
    for (std::uint32_t i = 0; i < N; ++i)
        for (std::uint32_t j = 0; j < N; ++j) {
            const std::uint32_t a = i * (N + 1) + j;
            util::Mesh::Polygon quad(std::vector<std::uint32_t>{a, a + 1, a + N + 2, a + N + 1}, util::Vector3f{0, 1, 0});
            quad.normalIndices.assign(4, 0);
            quad.uvIndices[0] = quad.indices;
            mesh.faces.push_back(std::move(quad));
        }
    return mesh;
}

const util::Mesh& grid() {
    static const util::Mesh mesh = makeGrid();
    return mesh;
}

void finalize(benchmark::State& state, const gnrx::EncodePreparator::PreparationFlags& flags) {
    gnrx::DefaultNamePreparator names;
    core::EncodePreparatorImpl preparator(true, names, names.newNamespace(), names.newNamespace(), nullptr);
    const double origin[3] = {0.0, 0.0, 0.0};
    std::size_t faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto mesh = std::make_unique<util::Mesh>(grid());
        std::vector<std::shared_ptr<gnrx::Geometry>> results;
        state.ResumeTiming();
        preparator.addMeshToResults(std::move(mesh), {}, origin, results, flags, nullptr);
        faces = results.at(0)->getMeshes().at(0)->getFaceCount();
        state.PauseTiming();
        results.clear(); // the geometry is released outside the timing
        state.ResumeTiming();
    }
    state.counters["source faces"] = static_cast<double>(grid().faces.size());
    state.counters["faces"] = static_cast<double>(faces);
}

void BM_AddMeshToResultsTriangulateShareAll(benchmark::State& state) {
    finalize(state, gnrx::EncodePreparator::PreparationFlags().triangulate(true).indexSharing(
                        gnrx::EncodePreparator::PreparationFlags::INDICES_SAME_FOR_ALL_VERTEX_ATTRIBUTES));
}
BENCHMARK(BM_AddMeshToResultsTriangulateShareAll)->Unit(benchmark::kMillisecond);

void BM_AddMeshToResultsDefaults(benchmark::State& state) {
    finalize(state, gnrx::EncodePreparator::PreparationFlags());
}
BENCHMARK(BM_AddMeshToResultsDefaults)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
