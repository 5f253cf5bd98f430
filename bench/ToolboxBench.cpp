// The mesh toolbox: the picker's region query over 100,000 entries of one handle through its
// octree against a linear scan of every entry box, for a region holding about 1% of the entries
// and one holding all of them; the intersector's ray distance on one handle of about 1,000,000
// triangles (it keeps no index) beside CGAL's AABB tree, built and queried once, and queried
// alone. The clean-up's coplanar merge on flat triangulated grids of 20,000 and 180,000
// triangles.

#include "OctreePicker.h"
#include "PickRegion.h"

#include "cgaltest/RayOracles.h"

#include "toolbox/Toolbox.h"

#include "util/Mesh.h"
#include "util/Triangulator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

using util::Vector3f;
using Floats16 = std::array<float, 16>;

// Compares the toolbox's picker, intersector and clean-up with simpler or external ways to get the
// same answer. Each scene is a function-local static, built once and shared by the benchmarks that
// need it, so set-up stays outside the timed loops. The picker scene feeds the same entries to the
// octree query and to the scan, and the ray scene feeds the same triangles to the intersector and
// to CGAL. Counters such as found and t report the results, so that a difference in answers shows
// up beside the times.
constexpr std::size_t ENTRIES = 100000;
constexpr float SPREAD = 100; // entries lie in the cube from -100 to 100

// The offset sits in elements 12 to 14, the last group of four. Offsets of zero give the identity,
// which the ray scene uses.
Floats16 translation(float x, float y, float z) {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

// The orthographic clip matrix of the box lo..hi, and its eight region corners.
Floats16 boxClip(const Vector3f& lo, const Vector3f& hi) {
    // Maps lo to -1 and hi to 1 on each axis with scale 2 / (hi - lo) and offset -(hi + lo) / (hi
    // - lo). For x from 0 to 4 the scale is 0.5 and the offset -1, so 0 becomes -1 and 4 becomes
    // 1. Each side of the box must have a length above zero, or the division fails.
    return {2 / (hi.x - lo.x),
            0,
            0,
            0,
            0,
            2 / (hi.y - lo.y),
            0,
            0,
            0,
            0,
            2 / (hi.z - lo.z),
            0,
            -(hi.x + lo.x) / (hi.x - lo.x),
            -(hi.y + lo.y) / (hi.y - lo.y),
            -(hi.z + lo.z) / (hi.z - lo.z),
            1};
}
// Takes the same lo and hi as boxClip, so that the corners and the clip matrix describe one
// region. Corner k + 4 lies straight above corner k.
std::array<float, 24> boxCorners(const Vector3f& lo, const Vector3f& hi) {
    // The near face at z = lo (corners 0 to 3, (P1 - P0) x (P3 - P0) pointing to -z), the far face
    // above it.
    return {lo.x, lo.y, lo.z, lo.x, hi.y, lo.z, hi.x, hi.y, lo.z, hi.x, lo.y, lo.z,
            lo.x, lo.y, hi.z, lo.x, hi.y, hi.z, hi.x, hi.y, hi.z, hi.x, lo.y, hi.z};
}

// Bits 0, 1 and 2 of the vertex number choose the sign of x, y and z: vertex 5 is (half, -half,
// half). The quads are wound so that their normals point outwards.
std::unique_ptr<util::Mesh> cubeMesh(float half) {
    std::vector<Vector3f> v;
    for (int i = 0; i < 8; ++i)
        v.push_back({i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half});
    std::vector<util::Mesh::Polygon> faces;
    const std::vector<std::vector<std::uint32_t>> quads = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                                           {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads)
        faces.emplace_back(q);
    return std::make_unique<util::Mesh>("cube", v, faces);
}

// All entries point to the one cube and differ only in their translation. The cube is declared
// before the picker and so is destroyed after it.
struct PickerScene {
    std::unique_ptr<util::Mesh> cube = cubeMesh(0.5f);
    std::unique_ptr<Picker> picker{Picker::createPicker()};
    std::uint64_t handle = 0;
    // The linear scan's list: every entry with its world box.
    std::vector<std::pair<toolbox::PickableOctree::Box, std::shared_ptr<toolbox::Pickable>>> all;

    PickerScene() {
        // A fixed seed, so repeated runs of a build measure the same scene.
        std::mt19937 rng(100000);
        std::uniform_real_distribution<float> c(-SPREAD, SPREAD);
        handle = picker->createHandle();
        for (std::size_t i = 0; i < ENTRIES; ++i)
            picker->addEntry(handle, std::uint32_t(i), {cube.get()}, translation(c(rng), c(rng), c(rng)).data());
        picker->processQueue();
        // The cast is unchecked and relies on createPicker returning an OctreePicker. Reading the
        // entries back from the picker, after its queue is processed, gives the scan the very
        // objects that the octree query works on.
        const auto& entries = static_cast<toolbox::OctreePicker&>(*picker).findEntries(handle)->entries;
        // World boxes are computed here, once, so the linear scan is timed without that cost.
        for (const auto& [id, entry] : entries)
            all.emplace_back(toolbox::OctreePicker::worldBox(*entry), entry);
    }
};

PickerScene& pickerScene() {
    static PickerScene scene;
    return scene;
}

// Range 0: a region of about 1% of the cube (side 0.215 of it); 1: one holding every entry.
std::pair<Vector3f, Vector3f> regionOf(int which) {
    // The side is 43 of 200, or 0.215, and 0.215 cubed is about 0.0099, so some 1,000 of the
    // 100,000 cubes lie here. The larger region holds every entry whole, as no cube reaches beyond
    // 100.5.
    if (which == 0)
        return {{-21.5f, -21.5f, -21.5f}, {21.5f, 21.5f, 21.5f}};
    return {{-110, -110, -110}, {110, 110, 110}};
}

void BM_PickerRegionOctree(benchmark::State& state) {
    PickerScene& s = pickerScene();
    const auto [lo, hi] = regionOf(int(state.range(0)));
    const Floats16 clip = boxClip(lo, hi);
    const std::array<float, 24> corners = boxCorners(lo, hi);
    // Sized for every entry, because the larger region can return all of them.
    std::vector<std::int32_t> ids(ENTRIES);
    std::int64_t found = 0;
    for (auto _ : state) {
        found = s.picker->getIntersectingShapes(s.handle, corners.data(), clip.data(), false, ids.data(), ids.size());
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}

void BM_PickerRegionLinearScan(benchmark::State& state) {
    PickerScene& s = pickerScene();
    const auto [lo, hi] = regionOf(int(state.range(0)));
    const Floats16 clipFloats = boxClip(lo, hi);
    const std::array<float, 24> corners = boxCorners(lo, hi);
    util::Matrixf clip;
    for (int i = 0; i < 16; ++i)
        clip.m[i] = clipFloats[i];
    std::vector<float> scratch;
    std::vector<std::int32_t> ids;
    for (auto _ : state) {
        // Clearing keeps the capacity, so later iterations do not allocate for the ids again.
        ids.clear();
        // Built inside the loop because the octree query also starts from the raw corners on each
        // call.
        const toolbox::PickRegion region(corners.data());
        for (const auto& [b, entry] : s.all) {
            // A box stores its minimum in elements 0 to 2 and its maximum in 3 to 5. A span from
            // 9.5 to 10.5 gives centre 10 and half size 0.5.
            const Vector3f centre{(b[0] + b[3]) / 2, (b[1] + b[4]) / 2, (b[2] + b[5]) / 2};
            const Vector3f half{(b[3] - b[0]) / 2, (b[4] - b[1]) / 2, (b[5] - b[2]) / 2};
            // The box test comes first, so the test on the entry itself runs only for boxes that
            // meet the region.
            if (region.meetsBox(centre, half) && toolbox::pickableInRegion(*entry, clip, false, scratch))
                ids.push_back(entry->id);
        }
        benchmark::DoNotOptimize(ids.data());
    }
    state.counters["found"] = double(ids.size());
}

BENCHMARK(BM_PickerRegionOctree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickerRegionLinearScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A wavy terrain of 707 x 707 quads as 999,698 triangles (triangle faces, so no tessellation).
struct RayScene {
    // The mesh serves the intersector, while points and triangles hold the same surface for CGAL.
    // The terrain is declared before the intersector and so outlives it.
    std::unique_ptr<util::Mesh> terrain;
    std::vector<std::array<double, 3>> points;
    std::vector<std::uint32_t> triangles;
    std::unique_ptr<Intersector> intersector{Intersector::createIntersector()};
    std::uint64_t handle = 0;

    RayScene() {
        constexpr std::uint32_t N = 707;
        std::vector<Vector3f> v;
        for (std::uint32_t y = 0; y <= N; ++y)
            for (std::uint32_t x = 0; x <= N; ++x) {
                const float z = 3 * std::sin(float(x) * 0.05f) * std::cos(float(y) * 0.07f);
                v.push_back({float(x), float(y), z});
                // Widened from the float z, not recomputed in double, so both sides see identical
                // heights.
                points.push_back({double(x), double(y), double(z)});
            }
        std::vector<util::Mesh::Polygon> faces;
        for (std::uint32_t y = 0; y < N; ++y)
            for (std::uint32_t x = 0; x < N; ++x) {
                // A row has N + 1 = 708 vertices. For x = 2, y = 1 this gives a = 710, b = 711, c
                // = 1419 and d = 1418. Both triangles run counter-clockwise seen from above, the
                // side the ray comes from.
                const std::uint32_t a = y * (N + 1) + x, b = a + 1, c = a + N + 2, d = a + N + 1;
                faces.emplace_back(std::vector<std::uint32_t>{a, b, c});
                faces.emplace_back(std::vector<std::uint32_t>{a, c, d});
                triangles.insert(triangles.end(), {a, b, c, a, c, d});
            }
        terrain = std::make_unique<util::Mesh>("terrain", v, faces);
        util::Triangulator triangulator;
        handle = intersector->createHandle();
        const Floats16 identity = translation(0, 0, 0);
        intersector->addEntry(handle, *terrain, identity.data(), triangulator);
        // Runs while the local triangulator, passed to addEntry by reference, is still alive.
        intersector->processQueue();
    }
};

RayScene& rayScene() {
    static RayScene scene;
    return scene;
}

// Starts above the middle of the terrain and points down. Heights stay within -3 to 3, so t lies
// between 47 and 53. The direction is not quite of unit length (about 1.00025).
const float RAY_O[3] = {350.3f, 351.7f, 50};
const float RAY_D[3] = {0.01f, -0.02f, -1};

void BM_IntersectorDistance(benchmark::State& state) {
    RayScene& s = rayScene();
    float distance = 0, normal[3];
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.intersector->getDistanceToHandle(s.handle, RAY_O, RAY_D, &distance, normal));
    }
    state.counters["triangles"] = double(s.triangles.size() / 3);
    state.counters["t"] = distance;
}

void BM_CgalAabbTreeBuildAndQuery(benchmark::State& state) {
    RayScene& s = rayScene();
    double t = 0;
    for (auto _ : state) {
        const cgaltest::TriangleSoupRays tree(s.points, s.triangles);
        const auto hit = tree.firstHit({RAY_O[0], RAY_O[1], RAY_O[2]}, {RAY_D[0], RAY_D[1], RAY_D[2]});
        // -1 marks a miss, which no real hit on this downward ray can give.
        t = hit ? hit->t : -1;
        benchmark::DoNotOptimize(t);
    }
    state.counters["t"] = t;
}

void BM_CgalAabbTreeQuery(benchmark::State& state) {
    RayScene& s = rayScene();
    // Static, so the tree is built once even though the library may call this function several
    // times to settle the iteration count.
    static const cgaltest::TriangleSoupRays tree(s.points, s.triangles);
    double t = 0;
    for (auto _ : state) {
        const auto hit = tree.firstHit({RAY_O[0], RAY_O[1], RAY_O[2]}, {RAY_D[0], RAY_D[1], RAY_D[2]});
        t = hit ? hit->t : -1;
        benchmark::DoNotOptimize(t);
    }
    state.counters["t"] = t;
}

BENCHMARK(BM_IntersectorDistance)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalAabbTreeBuildAndQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalAabbTreeQuery)->Unit(benchmark::kMicrosecond);

// A flat grid of side x side cells, each split into two triangles, as a clean-up record.
struct FlatGrid {
    std::vector<float> coords;
    std::vector<std::uint32_t> indices;
    std::vector<std::int32_t> counts;

    // Gives (side + 1)² vertices and 2 * side² triangles at z = 0. For side 100 and the cell x =
    // 2, y = 1, a is 103 and the triangles are 103, 104, 205 and 103, 205, 204.
    explicit FlatGrid(std::uint32_t side) {
        const std::uint32_t row = side + 1;
        for (std::uint32_t y = 0; y <= side; ++y) {
            for (std::uint32_t x = 0; x <= side; ++x)
                coords.insert(coords.end(), {float(x), float(y), 0.0f});
        }
        for (std::uint32_t y = 0; y < side; ++y) {
            for (std::uint32_t x = 0; x < side; ++x) {
                const std::uint32_t a = y * row + x;
                indices.insert(indices.end(), {a, a + 1, a + row + 1, a, a + row + 1, a + row});
                counts.insert(counts.end(), {3, 3});
            }
        }
    }
    // Returns a view that borrows the vectors' storage, so the grid must outlive it and must not
    // grow meanwhile. The sizes count elements, not vertices: side 100 has 10,201 vertices and
    // mVCCount 30,603.
    Cleanup::MeshData data() {
        Cleanup::MeshData d{};
        d.mVertexCoords = coords.data();
        d.mVCCount = std::int32_t(coords.size());
        d.mIndices = indices.data();
        d.mIndexCount = std::int32_t(indices.size());
        d.mCounts = counts.data();
        d.mCountCount = std::int32_t(counts.size());
        return d;
    }
};

// Arg: the grid's side in cells (100: 20,000 triangles; 300: 180,000).
void BM_CleanupRemoveEdgesCoplanar(benchmark::State& state) {
    FlatGrid grid(static_cast<std::uint32_t>(state.range(0)));
    const Cleanup::MeshData in = grid.data();
    std::int32_t faces = 0;
    for (auto _ : state) {
        Cleanup::MeshData* out = Cleanup::removeEdgesCoplanar(1.0f, false, in);
        // There is one count per face, so this is the number of faces left, read before the result
        // is freed. -1 reports a null result.
        faces = out != nullptr ? out->mCountCount : -1;
        Cleanup::freeMeshData(out);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(grid.counts.size()));
    state.counters["triangles"] = double(grid.counts.size());
    state.counters["faces_out"] = double(faces);
}
BENCHMARK(BM_CleanupRemoveEdgesCoplanar)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
