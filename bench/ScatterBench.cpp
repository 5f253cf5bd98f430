// scatter on a closed box of about 10,000 triangles: the uniform surface draw of 100,000 points
// beside CGAL's Random_points_in_triangle_mesh_3, the whole operation with its children, and the
// normal surface and both volume draws (1,000 points, every triangle visited per point or try)
// beside CGAL's AABB-tree closest point and Side_of_triangle_mesh.

#include "operations/scatter/Scatter.h"

#include "cgaltest/PointOracles.h"
#include "gnrtest/FakeOperationContext.h"

#include "util/BuiltinMeshes.h"
#include "util/Geometry.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/VertexWeld.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

namespace {

using util::Vector3f;

constexpr int GRID = 29; // 6 x 29 x 29 x 2 = 10,092 triangles
// The normal draws and the query points below pass a literal 5, half of this edge length, so a
// change here needs those values changed with it.
constexpr float SIZE = 10.0f;

// The triangles are a flat list, three vertex indices per triangle. Sides don't share vertices
// here: 6 x 30 x 30 = 5,400 entries, with repeats along the box edges and corners until boxShape
// merges them.
struct Box {
    std::vector<Vector3f> vertices;
    std::vector<std::uint32_t> triangles;
};

// A closed, outward-wound box: each side a GRID x GRID grid of quads cut into triangles.
Box gridBox() {
    Box box;
    // Per side: origin, u axis, v axis with u x v outward.
    const std::array<std::array<Vector3f, 3>, 6> sides = {{
        {{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}},    // bottom, -y
        {{{0, SIZE, 0}, {1, 0, 0}, {0, 0, 1}}}, // top, +y
        {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},    // -z
        {{{0, 0, SIZE}, {0, 1, 0}, {1, 0, 0}}}, // +z
        {{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}},    // -x
        {{{SIZE, 0, 0}, {0, 0, 1}, {0, 1, 0}}}, // +x
    }};
    const float step = SIZE / GRID;
    for (const auto& side : sides) {
        // Taken before the side's vertices are appended, so it is the index of its first one: 0,
        // 900, 1800 and so on. Without it, later sides would index into the first.
        const auto base = static_cast<std::uint32_t>(box.vertices.size());
        // Both loops run up to and including GRID, since 29 quads in a row need 30 vertices.
        for (int j = 0; j <= GRID; ++j)
            for (int i = 0; i <= GRID; ++i) {
                const float u = static_cast<float>(i) * step, v = static_cast<float>(j) * step;
                box.vertices.push_back({side[0].x + u * side[1].x + v * side[2].x,
                                        side[0].y + u * side[1].y + v * side[2].y,
                                        side[0].z + u * side[1].z + v * side[2].z});
            }
        // Row-major index with a stride of GRID + 1 vertices: in the first side, at(2, 1) = 1 x 30
        // + 2 = 32. It must match the push order above, with i innermost.
        const auto at = [&](int i, int j) { return base + static_cast<std::uint32_t>(j * (GRID + 1) + i); };
        // The two triangles of a quad share the diagonal from (i, j) to (i + 1, j + 1), and both
        // run u first, then v, which keeps the outward winding set by the side's axes.
        for (int j = 0; j < GRID; ++j)
            for (int i = 0; i < GRID; ++i)
                box.triangles.insert(box.triangles.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j),
                                                           at(i + 1, j + 1), at(i, j + 1)});
    }
    return box;
}

// Builds a new shape on each call, so a scene can own its shape while the source box stays shared
// and unchanged.
std::unique_ptr<core::Shape> boxShape(const Box& box) {
    std::vector<util::Mesh::Polygon> faces;
    for (std::size_t t = 0; t < box.triangles.size(); t += 3)
        faces.emplace_back(std::vector<std::uint32_t>{box.triangles[t], box.triangles[t + 1], box.triangles[t + 2]});
    auto mesh = std::make_unique<util::Mesh>("box", box.vertices, faces);
    // Must come before the normals and the geometry. Along box edges, one side reaches a point as
    // 29 x step and its neighbour as SIZE, which can differ by float rounding, hence a tolerance;
    // 1e-4 is far below the grid step of about 0.345, so neighbouring grid points stay apart.
    // Merging the repeats leaves 6 x 29 x 29 + 2 = 5,048 distinct points.
    util::mesh::mergeVertices(*mesh, 1e-4f);
    util::mesh::updateFaceNormals(*mesh);
    auto shape = std::make_unique<core::Shape>();
    shape->setGeometry(util::GeometryPtr(new util::Geometry("box", std::move(mesh))));
    // The scope is fitted from the geometry, so this has to follow setGeometry.
    shape->fitScopeToGeometry();
    return shape;
}

// Built on the first call and kept until the program ends, so the returned reference stays valid
// for all callers.
const Box& theBox() {
    static const Box box = gridBox();
    return box;
}

// Built once, on first use. The benchmarks fetch it ahead of their timed loops, so building the
// queries isn't part of the measured time.
const cgaltest::TriangleMeshQueries& cgalBox() {
    static const cgaltest::TriangleMeshQueries queries = [] {
        // Welded as the operation's mesh is.
        auto shape = boxShape(theBox());
        const util::Mesh& m = shape->geometry->getMesh(0);
        std::vector<std::array<double, 3>> points;
        for (const Vector3f& v : m.vertices)
            points.push_back({v.x, v.y, v.z});
        std::vector<std::uint32_t> triangles;
        // Flattening works because boxShape makes only triangles; a face with four indices would
        // shift all the triples after it.
        for (const auto& f : m.faces)
            triangles.insert(triangles.end(), f.indices.begin(), f.indices.end());
        return cgaltest::TriangleMeshQueries(points, triangles);
    }();
    return queries;
}

// Everything a scatter benchmark needs, set up once per run outside the timing. The shape is
// declared before the context because the context's constructor takes a reference to it, and
// members are built in declaration order and destroyed in reverse.
struct Scene {
    Scene() : shape(boxShape(theBox())), context(*shape) {
        context.geometries[L"builtin:point"] =
            util::GeometryPtr(new util::Geometry("point", std::make_unique<util::PointMesh>("point")));
        // Entry 0 does nothing but return 0, so the run with children measures the cost of making
        // and calling them, not work inside them.
        context.opSeqs.push_back([](gnrtest::FakeOperationContext&) { return 0.0; });
    }
    std::unique_ptr<core::Shape> shape;
    gnrtest::FakeOperationContext context;
    // Output vectors live outside the loop and are handed to the draw again in each iteration.
    core::ops::ScatterPoints points, normals;
};

void BM_UniformSurfaceDistribution(benchmark::State& state) {
    Scene s;
    const auto count = static_cast<std::uint64_t>(state.range(0));
    for (auto _ : state) {
        core::ops::distributeOnSurfaceUniform(s.context, *s.shape, count, s.points, s.normals);
        benchmark::DoNotOptimize(s.points.data());
    }
    // Items are points, so the reported rate is points per second: iterations times the requested
    // count.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CGALRandomPointsInTriangleMesh(benchmark::State& state) {
    const cgaltest::TriangleMeshQueries& q = cgalBox();
    // Rises with each iteration, so successive draws use different seeds, while each run starts
    // again from 1 and repeats the same sequence.
    unsigned seed = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(q.randomSurfacePoints(static_cast<std::size_t>(state.range(0)), seed++));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The operation: the draw, then one child per point made and run.
void BM_UniformSurfaceScatterWithChildren(benchmark::State& state) {
    Scene s;
    for (auto _ : state)
        core::ops::scatter(s.context, core::ops::ScatterDomain::of("surface"), static_cast<double>(state.range(0)),
                           true, core::ops::ScatterMean::of("center"), core::ops::ScatterScale::of("REL"), 0.16, 0);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_NormalSurfaceDistribution(benchmark::State& state) {
    Scene s;
    for (auto _ : state)
        core::ops::distributeOnSurfaceNormal(s.context, *s.shape, {5, 5, 5}, {3, 3, 3},
                                             static_cast<std::uint64_t>(state.range(0)), s.points, s.normals);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_UniformVolumeDistribution(benchmark::State& state) {
    Scene s;
    for (auto _ : state)
        core::ops::distributeInVolumeUniform(s.context, *s.shape, static_cast<std::uint64_t>(state.range(0)), s.points);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_NormalVolumeDistribution(benchmark::State& state) {
    Scene s;
    for (auto _ : state)
        core::ops::distributeInVolumeNormal(s.context, *s.shape, {5, 5, 5}, {2, 2, 2},
                                            static_cast<std::uint64_t>(state.range(0)), s.points);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Query points drawn as the normal surface draw does (a scope-normal point per query).
std::vector<std::array<double, 3>> queryPoints(std::size_t count) {
    // The fixed seed gives the closest-point and side tests the same queries in each run. The
    // braced list is evaluated left to right, so the draws go to x, y, z in that order.
    core::ShapeRandom random(1234);
    std::vector<std::array<double, 3>> q;
    for (std::size_t i = 0; i < count; ++i)
        q.push_back({core::ops::normalRandInScope(random, SIZE, 5, 3), core::ops::normalRandInScope(random, SIZE, 5, 3),
                     core::ops::normalRandInScope(random, SIZE, 5, 3)});
    return q;
}

void BM_CGALClosestPoint(benchmark::State& state) {
    const cgaltest::TriangleMeshQueries& q = cgalBox();
    // Drawn ahead of the loop, so only the queries are timed. One iteration answers all the
    // points, and the item count is therefore iterations times points.
    const auto points = queryPoints(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        for (const auto& p : points)
            benchmark::DoNotOptimize(q.closestPoint(p));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CGALSideOfTriangleMesh(benchmark::State& state) {
    const cgaltest::TriangleMeshQueries& q = cgalBox();
    const auto points = queryPoints(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        for (const auto& p : points)
            benchmark::DoNotOptimize(q.inside(p));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

// Arg is what the functions read as state.range(0). Both sides of a comparison need the same value
// for their times to be comparable.
BENCHMARK(BM_UniformSurfaceDistribution)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CGALRandomPointsInTriangleMesh)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UniformSurfaceScatterWithChildren)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalSurfaceDistribution)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CGALClosestPoint)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UniformVolumeDistribution)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalVolumeDistribution)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CGALSideOfTriangleMesh)->Arg(1000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
