// Trimming a shape's geometry by its trim planes, beside CGAL's surface clip of the same triangles
// by the same planes in turn; trimming a mesh by a group of two bounded planes; making a
// component shape with trim planes for every face of a mesh.
#include "BenchMeshes.h"
#include "cgaltest/MeshClip.h"
#include "operations/component/ComponentShapes.h"
#include "operations/insert/Trim.h"
#include "shape/Shape.h"
#include "util/Geometry.h"
#include "util/MeshEdges.h"
#include "util/PolygonMath.h"
#include "util/TrimPlane.h"
#include "util/mesh/TrimByPlanes.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

using benchmesh::gridBox;
using core::Shape;
using util::Matrixf;
using util::Mesh;
using util::Vector3f;
using Polygon = Mesh::Polygon;

// A vertical plane through (x, z) with the kept side along (nx, nz), wide enough for the box.
std::shared_ptr<util::TrimPlane> verticalPlane(float x, float z, float nx, float nz, bool limited) {
    // Corners along the plane's horizontal direction (-nz, nx) and y, wound so the normal is (nx, 0, nz).
    const Vector3f d{-nz, 0, nx};
    const std::vector<Vector3f> c{{x - 3 * d.x, -1, z - 3 * d.z},
                                  {x - 3 * d.x, 2, z - 3 * d.z},
                                  {x + 3 * d.x, 2, z + 3 * d.z},
                                  {x + 3 * d.x, -1, z + 3 * d.z}};
    auto t = std::make_shared<util::TrimPlane>("t", c[0], c[1], c, Polygon(std::vector<std::uint32_t>{0, 1, 2, 3}));
    t->isLimited = limited;
    return t;
}

// The four slightly oblique sides of a frame inside the unit box.
std::vector<std::shared_ptr<util::TrimPlane>> framePlanes() {
    return {verticalPlane(0.1f, 0.5f, 0.995f, 0.0998f, false), verticalPlane(0.9f, 0.5f, -0.995f, 0.0998f, false),
            verticalPlane(0.5f, 0.15f, 0.0998f, 0.995f, false), verticalPlane(0.5f, 0.85f, 0.0998f, -0.995f, false)};
}

// The box inserted into a turned shape (a generic orientation keeps CGAL's clip away from
// axis-aligned coincidences).
Shape insertedBox(int g) {
    Shape s;
    s.pivotPosition = Vector3f{1, 2, 3};
    s.pivotRotation = Vector3f{17, 29, 41};
    s.setGeometry(util::GeometryPtr(new util::Geometry("box", std::make_unique<Mesh>(gridBox(g)))));
    s.trimPlanes = framePlanes();
    return s;
}

void BM_ShapeTrim(benchmark::State& state) {
    Shape source = insertedBox(int(state.range(0)));
    for (auto _ : state) {
        Shape s(source);
        core::ops::trim(s);
        benchmark::DoNotOptimize(s.scopeSize);
    }
    state.counters["quads"] = double(source.geometry->getMesh(0).faces.size());
}

void BM_CgalSurfaceClip(benchmark::State& state) {
    const Shape source = insertedBox(int(state.range(0)));
    Matrixf pivot;
    source.getPivotTrafo(pivot);
    const Mesh placed(source.geometry->getMesh(0), pivot);
    cgaltest::TriangleMesh triangles;
    for (const Vector3f& p : placed.vertices)
        triangles.points.push_back({p.x, p.y, p.z});
    for (const Polygon& f : placed.faces) {
        triangles.triangles.push_back({f.indices[0], f.indices[1], f.indices[2]});
        triangles.triangles.push_back({f.indices[0], f.indices[2], f.indices[3]});
    }
    std::vector<std::array<double, 4>> planes;
    for (const auto& t : source.trimPlanes) {
        const Mesh p(*t, pivot);
        const Vector3f n = p.faces.front().normal;
        const Vector3f q = p.vertices.front();
        // CGAL keeps the negative side.
        planes.push_back({-n.x, -n.y, -n.z, double(n.x) * q.x + double(n.y) * q.y + double(n.z) * q.z});
    }
    for (auto _ : state) {
        cgaltest::TriangleMesh mesh = triangles;
        for (const auto& p : planes) {
            cgaltest::TriangleMesh next;
            cgaltest::clipByPlane(mesh, p, false, &next);
            mesh = std::move(next);
        }
        benchmark::DoNotOptimize(mesh.triangles.size());
    }
    state.counters["quads"] = double(placed.faces.size());
}

void BM_TrimByLimitedPair(benchmark::State& state) {
    const Mesh source = gridBox(int(state.range(0)));
    // The planes x = 0.5 (kept side -x) and z = 0.5 (kept side -z) as one group.
    std::vector<util::TrimPlane> group{*verticalPlane(0.5f, 0.75f, -1, 0, true),
                                       *verticalPlane(0.75f, 0.5f, 0, -1, true)};
    const std::vector<std::vector<util::TrimPlane>> groups{group};
    for (auto _ : state) {
        Mesh m(source);
        benchmark::DoNotOptimize(util::mesh::trimByPlanes(m, groups));
    }
    state.counters["quads"] = double(source.faces.size());
}

void BM_PolyToShapePerFace(benchmark::State& state) {
    const Mesh source = gridBox(int(state.range(0)));
    Shape parent;
    for (auto _ : state) {
        util::MeshEdgesCache cache;
        for (std::uint32_t f = 0; f < source.faces.size(); ++f)
            benchmark::DoNotOptimize(core::ops::polyToShape(parent, source, source.faces[f], f, 0.1, cache));
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(source.faces.size()));
    state.counters["faces"] = double(source.faces.size());
}

// About 20 000 quads: 6 * 58^2; about 10 000 faces: 6 * 41^2.
BENCHMARK(BM_ShapeTrim)->Arg(58)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalSurfaceClip)->Arg(58)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrimByLimitedPair)->Arg(58)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolyToShapePerFace)->Arg(41)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
