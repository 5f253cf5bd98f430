// Asset copies mapped along a shape's UVs (util::insertMeshAlongUV).
//
// - Solid/<n>: a closed 200-triangle box (its sides split 2 x 16, a strip of triangles each) over
//   one quad face whose UVs span n x n cells, height 1: every copy is made, the border vertices
//   are merged and the caps between neighbours removed at the end.
// - Flat/<n>: a flat 200-triangle grid (10 x 10 quads, halved) over the same face, height 0.
// "s/cell" is the time per cell; the rows of 10 x 10 and 100 x 100 cells give the scaling (the
// goal: at most linear in the cell count).

#include "util/InsertMeshAlongUV.h"
#include "util/Matrix.h"
#include "util/Mesh.h"
#include "util/mesh/FaceNormals.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace {

using util::Mesh;
using util::Vector2f;
using util::Vector3f;

// Triangles over a grid of quads from the origin along a and b, split along one diagonal.
void addGrid(std::vector<Vector3f>& soup, const Vector3f& origin, const Vector3f& a, const Vector3f& b, int na,
             int nb) {
    const auto at = [&](int i, int j) {
        const float s = float(i) / float(na), t = float(j) / float(nb);
        return Vector3f{origin.x + a.x * s + b.x * t, origin.y + a.y * s + b.y * t, origin.z + a.z * s + b.z * t};
    };
    for (int i = 0; i < na; ++i) {
        for (int j = 0; j < nb; ++j) {
            const Vector3f p00 = at(i, j), p10 = at(i + 1, j), p11 = at(i + 1, j + 1), p01 = at(i, j + 1);
            soup.insert(soup.end(), {p00, p10, p11, p00, p11, p01});
        }
    }
}

// The triangles of the soup over shared vertices.
Mesh weld(const std::vector<Vector3f>& soup, const char* name) {
    std::map<std::array<float, 3>, std::uint32_t> index;
    std::vector<Vector3f> vertices;
    std::vector<Mesh::Polygon> faces;
    for (std::size_t k = 0; k < soup.size(); k += 3) {
        std::vector<std::uint32_t> tri;
        for (std::size_t c = k; c < k + 3; ++c) {
            const auto [it, added] =
                index.emplace(std::array<float, 3>{soup[c].x, soup[c].y, soup[c].z}, std::uint32_t(vertices.size()));
            if (added)
                vertices.push_back(soup[c]);
            tri.push_back(it->second);
        }
        faces.emplace_back(tri);
    }
    Mesh m(name, vertices, faces);
    util::mesh::updateFaceNormals(m);
    return m;
}

// The unit box, wound outward: 4 (2 x 16 + 2 + 16) = 200 triangles.
Mesh solidAsset() {
    std::vector<Vector3f> soup;
    const int nx = 2, nz = 16;
    addGrid(soup, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, nx, nz); // bottom, facing -y
    addGrid(soup, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, nz, nx); // top, facing +y
    addGrid(soup, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, nz, 1);  // x = 0
    addGrid(soup, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, nz);  // x = 1
    addGrid(soup, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 1, nx);  // z = 0
    addGrid(soup, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, nx, 1);  // z = 1
    return weld(soup, "solid");
}

Mesh flatAsset() {
    std::vector<Vector3f> soup;
    addGrid(soup, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 10, 10);
    return weld(soup, "flat");
}

// One quad of n x n metres whose UVs are its plane coordinates.
Mesh shapeFace(float n) {
    const std::vector<Vector3f> v = {{0, 0, 0}, {0, 0, n}, {n, 0, n}, {n, 0, 0}};
    Mesh::Polygon p({0, 1, 2, 3});
    p.uvIndices[0] = {0, 1, 2, 3};
    Mesh m("lot", v, {p});
    m.uvSets[0] = {{0, 0}, {0, n}, {n, n}, {n, 0}};
    util::mesh::updateFaceNormals(m);
    return m;
}

void run(benchmark::State& state, const Mesh& asset, double height) {
    const auto n = state.range(0);
    const Mesh shape = shapeFace(float(n));
    const util::Matrixf identity = util::Matrixf::identity();
    std::size_t faces = 0;
    for (auto _ : state) {
        std::uint8_t issues = 0;
        std::unique_ptr<Mesh> out = util::insertMeshAlongUV(asset, identity, 0, shape, identity, height, false, issues);
        faces = out ? out->faces.size() : 0;
        benchmark::DoNotOptimize(out);
    }
    state.counters["faces"] = double(faces);
    state.counters["s/cell"] =
        benchmark::Counter(double(n * n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Solid(benchmark::State& state) {
    static const Mesh asset = solidAsset();
    run(state, asset, 1.0);
}

void BM_Flat(benchmark::State& state) {
    static const Mesh asset = flatAsset();
    run(state, asset, 0.0);
}

BENCHMARK(BM_Solid)->Name("Solid")->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flat)->Name("Flat")->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
