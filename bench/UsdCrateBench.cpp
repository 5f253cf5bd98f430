// The USD layer's two formats on one layer: a mesh of 1,000,000 points (a 1000 x 1000 grid of
// quads) with per-point normals and UVs, written and read as a crate file and as USDA text, in
// memory. The counter "bytes" is the size of the written file.

#include "usdl/UsdaReader.h"
#include "usdl/UsdaWriter.h"
#include "usdl/UsdcReader.h"
#include "usdl/UsdcWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace usdl;

// The value is taken by value and moved on, so a caller that passes its array with std::move hands
// over a million elements without copying them.
SdfAttributeSpec attribute(const char* name, const SdfValueTypeName& type, VtValue value) {
    SdfAttributeSpec attr;
    attr.name = name;
    attr.typeName = type;
    attr.defaultValue = std::move(value);
    return attr;
}

// The layer is built once, on the first call; later calls return the same constant object, so all
// four benches work on identical data.
const SdfLayerData& meshLayer() {
    static const SdfLayerData layer = [] {
        constexpr int N = 1000;
        VtArray<GfVec3f> points, normals;
        VtArray<GfVec2f> uvs;
        points.reserve(N * N);
        normals.reserve(N * N);
        uvs.reserve(N * N);
        // Points go in row by row, x fastest, so point (x, z) has index z * N + x. The face loop
        // below depends on this order, and normals and UVs are pushed in step with the points.
        for (int z = 0; z < N; ++z)
            for (int x = 0; x < N; ++x) {
                const float h = 0.25f * std::sin(0.05f * x) * std::cos(0.07f * z);
                points.push_back({{x * 0.1f, h, z * 0.1f}});
                const float nx = -0.0125f * std::cos(0.05f * x) * std::cos(0.07f * z);
                const float nz = 0.0175f * std::sin(0.05f * x) * std::sin(0.07f * z);
                // The 1 is the y component before scaling, so the length is at least 1 and the
                // divisions below cannot meet zero.
                const float l = std::sqrt(nx * nx + 1 + nz * nz);
                normals.push_back({{nx / l, 1 / l, nz / l}});
                // Dividing by N - 1 makes the last row and column land on 1 (999 / 999); the float
                // cast prevents an integer division, which would give 0 everywhere else.
                uvs.push_back({{x / float(N - 1), z / float(N - 1)}});
            }
        VtArray<int> counts, indices;
        // Both loops stop one short because a quad needs the next row and column: 999 * 999 =
        // 998,001 faces and four times as many indices.
        for (int z = 0; z + 1 < N; ++z)
            for (int x = 0; x + 1 < N; ++x) {
                counts.push_back(4);
                const int i = z * N + x;
                // The corners go along z first, then x, which turns the face towards +y like the
                // normals. For x = 2, z = 1, i is 1002 and the quad is 1002, 2002, 2003, 1003.
                indices.insert(indices.end(), {i, i + N, i + N + 1, i + 1});
            }
        SdfLayerData l;
        // The default prim is found by name, so this must match the name of the root prim below.
        l.defaultPrim = TfToken("Grid");
        SdfPrimSpec prim;
        prim.name = "Grid";
        prim.typeName = "Mesh";
        prim.properties.emplace_back(attribute("faceVertexCounts", SdfValueTypeNames->IntArray, std::move(counts)));
        prim.properties.emplace_back(attribute("faceVertexIndices", SdfValueTypeNames->IntArray, std::move(indices)));
        prim.properties.emplace_back(attribute("points", SdfValueTypeNames->Point3fArray, std::move(points)));
        SdfAttributeSpec n = attribute("normals", SdfValueTypeNames->Normal3fArray, std::move(normals));
        // One normal per point, matched by the point's index, so no separate index array is
        // needed. The metadata has to be added before the attribute is moved into the prim.
        n.metadata.emplace_back("interpolation", VtValue(TfToken("vertex")));
        prim.properties.emplace_back(std::move(n));
        SdfAttributeSpec st = attribute("primvars:st", SdfValueTypeNames->TexCoord2fArray, std::move(uvs));
        st.metadata.emplace_back("interpolation", VtValue(TfToken("vertex")));
        prim.properties.emplace_back(std::move(st));
        l.rootPrims.push_back(std::move(prim));
        return l;
    }();
    return layer;
}

// Every pass writes the same layer, so the size left by the last one holds for all.
void BM_WriteCrate(benchmark::State& state) {
    std::size_t size = 0;
    for (auto _ : state)
        size = writeUsdc(meshLayer()).size();
    state.counters["bytes"] = static_cast<double>(size);
}
void BM_WriteUsda(benchmark::State& state) {
    std::size_t size = 0;
    for (auto _ : state)
        size = writeUsda(meshLayer()).size();
    state.counters["bytes"] = static_cast<double>(size);
}
void BM_ReadCrate(benchmark::State& state) {
    // Encoded once ahead of the loop, so the timing covers reading alone, together with freeing
    // each result.
    const std::string bytes = writeUsdc(meshLayer());
    for (auto _ : state)
        benchmark::DoNotOptimize(readUsdc(bytes));
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
void BM_ReadUsda(benchmark::State& state) {
    const std::string text = writeUsda(meshLayer());
    for (auto _ : state)
        benchmark::DoNotOptimize(readUsda(text, "grid.usda"));
    state.counters["bytes"] = static_cast<double>(text.size());
}

// The five repetitions are reported only as aggregates such as mean, median and standard
// deviation, not as single runs.
BENCHMARK(BM_WriteCrate)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_WriteUsda)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadCrate)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadUsda)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
