// Throughput of the mesh clean-up: vertex welding on both search paths and decimation of a
// height field, in vertices per second; beside it meshoptimizer's simplifier on the same
// triangles to the same target (when meshoptimizer is installed).

#include "util/Mesh.h"
#include "util/MeshDecimator.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/VertexWeld.h"

#include "gnrtest/TestMeshes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

#if GNR_BENCH_MESHOPTIMIZER
#include <meshoptimizer.h>
#endif

namespace {

using util::Mesh;
using util::Vector3f;
using Polygon = util::Mesh::Polygon;

using gnrtest::heightField;

// Every triangle with vertices of its own, jittered well inside the tolerance.
Mesh soup(const Mesh& source, float jitter) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> j(-jitter, jitter);
    std::vector<Vector3f> v;
    std::vector<Polygon> faces;
    v.reserve(source.faces.size() * 3);
    faces.reserve(source.faces.size());
    for (const Polygon& t : source.faces) {
        std::vector<std::uint32_t> corners;
        for (std::uint32_t i : t.indices) {
            const Vector3f& p = source.vertices[i];
            corners.push_back(static_cast<std::uint32_t>(v.size()));
            v.push_back({p.x + j(rng), p.y + j(rng), p.z + j(rng)});
        }
        faces.push_back(Polygon(corners));
    }
    Mesh m("soup", v, faces);
    util::mesh::updateFaceNormals(m);
    return m;
}

// About one million soup vertices welded at 1e-3 (the octree path).
void BM_WeldSoupOctree(benchmark::State& state) {
    const Mesh source = soup(heightField(408), 2e-4f);
    for (auto _ : state) {
        state.PauseTiming();
        Mesh m = source;
        state.ResumeTiming();
        benchmark::DoNotOptimize(util::mesh::mergeVertices(m, 1e-3f));
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(source.vertices.size()));
    state.counters["vertices"] = double(source.vertices.size());
}
BENCHMARK(BM_WeldSoupOctree)->Unit(benchmark::kMillisecond)->Iterations(3);

// 100 appended vertices welded onto 90 000 with first = the old count (the brute-force path).
void BM_WeldFewOntoMany(benchmark::State& state) {
    Mesh source = heightField(299);
    const auto oldCount = static_cast<std::uint32_t>(source.vertices.size());
    std::mt19937 rng(2);
    std::uniform_int_distribution<std::uint32_t> pick(0, oldCount - 1);
    std::uniform_real_distribution<float> j(-2e-4f, 2e-4f);
    for (int t = 0; t < 33; ++t) {
        std::vector<std::uint32_t> corners;
        for (int k = 0; k < 3; ++k) {
            const Vector3f p = source.vertices[pick(rng)];
            corners.push_back(static_cast<std::uint32_t>(source.vertices.size()));
            source.vertices.push_back({p.x + j(rng), p.y + j(rng), p.z});
        }
        source.faces.push_back(Polygon(corners));
    }
    source.vertices.push_back(source.vertices[0]);
    source.faces.back().indices.push_back(static_cast<std::uint32_t>(source.vertices.size() - 1));
    util::mesh::updateFaceNormals(source);
    for (auto _ : state) {
        state.PauseTiming();
        Mesh m = source;
        state.ResumeTiming();
        benchmark::DoNotOptimize(util::mesh::mergeVertices(m, 1e-3f, oldCount, 0));
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(source.vertices.size() - oldCount));
}
BENCHMARK(BM_WeldFewOntoMany)->Unit(benchmark::kMillisecond);

// A triangulated height field of about 250 000 vertices decimated to half, with the caller's
// clean-up.
void BM_Decimate(benchmark::State& state) {
    const Mesh source = heightField(500);
    std::size_t removed = 0;
    // The copy is made with timing paused, so the previous iteration's result is freed there too
    // (and the last one after the loop): the timed region holds the decimation and the caller's
    // clean-up, not the set-up's teardown.
    std::optional<Mesh> copy;
    for (auto _ : state) {
        state.PauseTiming();
        copy.reset();
        Mesh& m = copy.emplace(source);
        state.ResumeTiming();
        const Mesh::HoleMap holeMap(m.holes);
        util::MeshDecimator decimator(m.vertices, m.faces, holeMap);
        removed = decimator.decimate(m.vertices.size() / 2);
        util::mesh::removeEmptyFaces(m);
        util::mesh::removeUnusedVertices(m);
        m.resetCache();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(source.vertices.size()));
    state.counters["removed"] = double(removed);
}
// Both figures are medians (and means) of five repetitions: on a shared machine one run's ratio
// to the simplifier below moves by a tenth or more.
BENCHMARK(BM_Decimate)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

#if GNR_BENCH_MESHOPTIMIZER
// The same triangles simplified to the same vertex target: meshoptimizer targets an index count,
// so it is asked for half the triangles (a closed height field keeps about half its vertices).
void BM_MeshoptSimplify(benchmark::State& state) {
    const Mesh source = heightField(500);
    std::vector<unsigned int> indices;
    for (const Polygon& t : source.faces)
        indices.insert(indices.end(), t.indices.begin(), t.indices.end());
    std::vector<unsigned int> out(indices.size());
    std::size_t kept = 0;
    for (auto _ : state) {
        kept = meshopt_simplify(out.data(), indices.data(), indices.size(), &source.vertices[0].x,
                                source.vertices.size(), sizeof(Vector3f), indices.size() / 2, 1.0f);
        benchmark::DoNotOptimize(out.data());
    }
    std::vector<bool> used(source.vertices.size());
    std::size_t usedCount = 0;
    for (std::size_t i = 0; i < kept; ++i) {
        if (!used[out[i]]) {
            used[out[i]] = true;
            ++usedCount;
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(source.vertices.size()));
    state.counters["removed"] = double(source.vertices.size() - usedCount);
}
BENCHMARK(BM_MeshoptSimplify)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);
#endif

} // namespace

BENCHMARK_MAIN();
