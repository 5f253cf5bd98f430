// Cutting closed meshes by an oblique plane with caps, beside CGAL's plane clip with a closed
// volume on the same geometry as triangles. Both sides include making their working copy (our
// mesh copy, CGAL's surface mesh from the triangle arrays).
#include "BenchMeshes.h"
#include "cgaltest/MeshClip.h"
#include "gnrtest/TestMeshes.h"
#include "util/Mesh.h"
#include "util/PolygonMath.h"
#include "util/Triangulator.h"
#include "util/mesh/CutByField.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>

namespace {

using benchmesh::gridBox;
using util::Mesh;
using util::Vector3f;
using Polygon = Mesh::Polygon;

// An oblique plane through the middle of the mesh's box.
std::array<float, 4> obliquePlane(const Mesh& m) {
    const auto box = m.getBoundingBox();
    Vector3f n{0.31f, 0.52f, 0.79f};
    float len = 0;
    Vector3f::normalizeGetLength(n, len);
    const Vector3f c{(box[0] + box[3]) / 2 + 0.0123f, (box[1] + box[4]) / 2 + 0.0071f, (box[2] + box[5]) / 2};
    return {n.x, n.y, n.z, -Vector3f::dot(n, c)};
}

cgaltest::TriangleMesh toTriangles(const Mesh& m) {
    util::Triangulator triangulator;
    const auto t = triangulator.triangulate(m);
    cgaltest::TriangleMesh out;
    for (const Vector3f& p : t->vertices)
        out.points.push_back({p.x, p.y, p.z});
    for (const Polygon& f : t->faces)
        if (f.indices.size() == 3)
            out.triangles.push_back({f.indices[0], f.indices[1], f.indices[2]});
    return out;
}

Mesh makeMesh(int kind, int size) {
    return kind == 0 ? gridBox(size) : gnrtest::holedSlab(size);
}

// Arguments: kind (0 grid box, 1 holed slab), size (grid cells per side).
void BM_CutByField(benchmark::State& state) {
    const Mesh source = makeMesh(int(state.range(0)), int(state.range(1)));
    const std::array<float, 4> plane = obliquePlane(source);
    for (auto _ : state) {
        Mesh m(source);
        std::vector<float> field;
        util::mesh::getPlaneDistances(m, field, plane.data(), 8e-4f);
        std::unique_ptr<Mesh> rest;
        benchmark::DoNotOptimize(
            util::mesh::cutByField(m, field, true, &rest, true, std::nullopt, true, 8e-4f, true, nullptr));
    }
    state.counters["quads"] = double(source.faces.size());
}

void BM_CgalClip(benchmark::State& state) {
    const Mesh source = makeMesh(int(state.range(0)), int(state.range(1)));
    const std::array<float, 4> p = obliquePlane(source);
    const cgaltest::TriangleMesh triangles = toTriangles(source);
    for (auto _ : state) {
        // Both halves, as the cut above produces both.
        benchmark::DoNotOptimize(cgaltest::clipByPlane(triangles, {-p[0], -p[1], -p[2], -p[3]}, true));
        benchmark::DoNotOptimize(cgaltest::clipByPlane(triangles, {p[0], p[1], p[2], p[3]}, true));
    }
    state.counters["quads"] = double(source.faces.size());
}

// About 20 000 and 200 000 quads: 6 * 58^2 and 6 * 183^2; 8 * 50^2 and 8 * 158^2.
BENCHMARK(BM_CutByField)->Args({0, 58})->Args({0, 183})->Args({1, 50})->Args({1, 158})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalClip)->Args({0, 58})->Args({0, 183})->Args({1, 50})->Args({1, 158})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
