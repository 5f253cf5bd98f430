// The inter-occluder on a city grid of initial shapes (100 x 100 blocks, one to three boxes each):
// overlaps, inside and touches per query against 100, 1,000 and 10,000 entries, through the
// octrees and through a box-filtered scan of every entry; minimumDistance and countByLabel, which
// walk every entry; readers on 1 to 16 threads; adding and disposing entries.
#include "occlusion/InterOccluder.h"
#include "occlusion/OccluderGeometry.h"

#include "util/Mesh.h"
#include "util/PointInsideTriangleMesh.h"
#include "util/TriangleMesh.h"
#include "util/Triangulator.h"
#include "util/UnitCube.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>

namespace {

using Box = std::array<double, 6>;
constexpr double BLOCK = 30.0; // block pitch in metres; buildings fill up to 20 m of it
constexpr double TOLERANCE = 0.001;

// A box holds its minimum x, y, z and then its maximum x, y, z. Each unit cube corner picks one of
// the two per axis: corner (1, 0, 1) becomes (b[3], b[1], b[5]).
std::unique_ptr<util::Mesh> boxMesh(const Box& b) {
    std::vector<util::Vector3f> v;
    for (const auto& c : util::UNIT_CUBE_VERTICES)
        v.push_back({float(c[0] == 0 ? b[0] : b[3]), float(c[1] == 0 ? b[1] : b[4]), float(c[2] == 0 ? b[2] : b[5])});
    std::vector<util::Mesh::Polygon> faces;
    for (const auto& f : util::UNIT_CUBE_FACES)
        faces.emplace_back(std::vector<std::uint32_t>(f.begin(), f.end()));
    return std::make_unique<util::Mesh>("box", v, faces);
}

// Flattens the vertices to x, y, z triples, the layout the triangulator takes.
std::shared_ptr<util::TriangleMesh> triangles(const util::Mesh& mesh) {
    std::vector<float> v;
    for (const auto& p : mesh.vertices)
        v.insert(v.end(), {p.x, p.y, p.z});
    util::Triangulator t;
    return t.triangulateFace(mesh, std::move(v), 0);
}

// One block: its origin (the block corner, 1e6 m out) and its boxes relative to it.
struct Block {
    // The origin stays apart from the boxes because near 1e6 a float can only step by 1/16 m, far
    // coarser than the tolerance of 0.001. Relative to the block, the coordinates stay small
    // enough for float.
    core::OcclusionOrigin origin;
    std::vector<Box> boxes;
};

// Entry i of blocks, handles and scan describes the same block. The meshes are owned here because
// the occluder is given raw pointers to them; members are destroyed in reverse order, so the
// occluder goes before the meshes.
struct City {
    std::vector<Block> blocks;
    std::vector<std::unique_ptr<util::Mesh>> meshes;
    std::unique_ptr<core::InterOccluder> occluder;
    std::vector<std::uint64_t> handles;
    // For the scan: every entry's shapes as placed triangles in world coordinates less 1e6.
    struct ScanShape {
        Box box; // world box
        // The vertices stay relative to the origin below; the scan moves them into the query's
        // frame when it needs them.
        std::shared_ptr<util::TriangleMesh> mesh;
        core::OcclusionOrigin origin;
    };
    std::vector<std::vector<ScanShape>> scan;
};

// A single shared string, so all shapes carry the same label object and the label walks find every
// entry under "building".
const core::OcclusionLabel& label() {
    static const core::OcclusionLabel l = std::make_shared<const std::wstring>(L"building");
    return l;
}

// The seed is fixed and no draw depends on n, so equal n gives equal blocks. The queries rely on
// this to get the city's origins without building the city, and a small city is the beginning of a
// larger one.
std::vector<Block> makeBlocks(std::size_t n) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<Block> blocks;
    for (std::size_t i = 0; i < n; ++i) {
        Block b;
        // Blocks fill rows of 100 along x. Block 4242 is in column 42 of row 42, so its origin
        // lies 1,260 m along x and z from the first block's.
        b.origin = {1e6 + double(i % 100) * BLOCK, 0.0, 1e6 + double(i / 100) * BLOCK};
        const int count = 1 + int(random() % 3);
        for (int k = 0; k < count; ++k) {
            // x and z are below 20 and are halved for the near corner, which so lies within 10 m
            // of the origin. Sides of 2 to 10 m then keep a box within 20 m, and heights run from
            // 3 to 33 m.
            const double x = 20 * u(random), z = 20 * u(random);
            b.boxes.push_back(
                {x * 0.5, 0, z * 0.5, x * 0.5 + 2 + 8 * u(random), 3 + 30 * u(random), z * 0.5 + 2 + 8 * u(random)});
        }
        blocks.push_back(std::move(b));
    }
    return blocks;
}

// Building a large city is slow, so each size is built once and shared by the benchmarks that ask
// for it. The map holds pointers, so a returned reference stays valid when another size is added.
City& city(std::size_t n) {
    static std::map<std::size_t, std::unique_ptr<City>> cities;
    auto& slot = cities[n];
    if (slot)
        return *slot;
    slot = std::make_unique<City>();
    City& c = *slot;
    c.blocks = makeBlocks(n);
    c.occluder = std::make_unique<core::InterOccluder>();
    for (const Block& b : c.blocks) {
        // These vectors run in parallel: index k in each describes the block's k-th box. The whole
        // block becomes one entry with one handle.
        std::vector<std::vector<const util::Mesh*>> groups;
        std::vector<util::Matrixf> transforms, scopes;
        std::vector<double> areas;
        std::vector<core::OcclusionLabel> labels;
        std::vector<City::ScanShape> scan;
        for (const Box& box : b.boxes) {
            c.meshes.push_back(boxMesh(box));
            groups.push_back({c.meshes.back().get()});
            transforms.push_back(util::Matrixf::identity());
            // The scope maps the unit cube onto the box: m[0], m[5] and m[10] scale by its size,
            // m[12] to m[14] move it to its minimum corner. For a = 1 that sets m[5] to the height
            // and m[13] to the lowest y.
            util::Matrixf s = util::Matrixf::identity();
            for (int a = 0; a < 3; ++a) {
                s.m[5 * a] = float(box[3 + a] - box[a]);
                s.m[12 + a] = float(box[a]);
            }
            scopes.push_back(s);
            areas.push_back(1.0);
            labels.push_back(label());
            Box world;
            // World boxes are kept in double, so the scan's box filter can compare shapes of
            // different blocks directly.
            for (int a = 0; a < 3; ++a) {
                world[a] = box[a] + b.origin[a];
                world[3 + a] = box[3 + a] + b.origin[a];
            }
            scan.push_back({world, triangles(*c.meshes.back()), b.origin});
        }
        c.handles.push_back(c.occluder->addShapeTree(groups, transforms, scopes, areas, labels, b.origin, "block"));
        c.scan.push_back(std::move(scan));
    }
    return c;
}

// Query boxes of 1 to 6 m in random blocks, as meshes relative to their block's origin.
struct Queries {
    // Index k in the three vectors is the same query: its triangles relative to the origin, that
    // origin, and its box in world coordinates for the scan.
    std::vector<std::shared_ptr<util::TriangleMesh>> meshes;
    std::vector<core::OcclusionOrigin> origins;
    std::vector<Box> worldBoxes;
};

// Built once per city size, like the city itself. An empty mesh list marks a size not yet built.
const Queries& queries(std::size_t n) {
    static std::map<std::size_t, Queries> all;
    auto& q = all[n];
    if (!q.meshes.empty())
        return q;
    // A seed other than the one in makeBlocks, so the query boxes do not repeat the random
    // sequence that shaped the buildings.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> u(0, 1);
    const std::vector<Block> blocks = makeBlocks(n);
    for (int i = 0; i < 256; ++i) {
        const Block& b = blocks[random() % blocks.size()];
        // The near corner lies within 25 m of the block's origin and the side is 1 to 6 m. A query
        // can so reach almost 31 m, past the 30 m pitch into the next block, and many fall on the
        // open ground between buildings.
        const double x = 25 * u(random), y = 10 * u(random), z = 25 * u(random), s = 1 + 5 * u(random);
        const Box box{x, y, z, x + s, y + s, z + s};
        q.meshes.push_back(triangles(*boxMesh(box)));
        q.origins.push_back(b.origin);
        q.worldBoxes.push_back({x + b.origin[0], y + b.origin[1], z + b.origin[2], x + s + b.origin[0],
                                y + s + b.origin[1], z + s + b.origin[2]});
    }
    return q;
}

// The values double as the second benchmark argument, so the number shown as "query" in a result's
// name is the position in this list.
enum Query { OVERLAPS, INSIDE, TOUCHES };

void BM_OctreeQuery(benchmark::State& state) {
    const std::size_t n = std::size_t(state.range(0));
    const Query kind = Query(state.range(1));
    City& c = city(n);
    const Queries& q = queries(n);
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        // Walks through the 256 queries and starts over, so the time is an average over hits and
        // misses at many places.
        const std::size_t k = i++ % q.meshes.size();
        bool r = false;
        if (kind == OVERLAPS)
            r = c.occluder->overlaps(*q.meshes[k], true, q.origins[k], TOLERANCE, 0, L"");
        else if (kind == INSIDE)
            r = c.occluder->inside(*q.meshes[k], q.origins[k], TOLERANCE, 0, L"");
        else
            r = c.occluder->touches(*q.meshes[k], q.origins[k], TOLERANCE, 0, L"");
        // A true answer adds 1. The ratio shows how the queries split between hits and misses,
        // which helps when comparing city sizes.
        hits += r;
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hitRatio"] = double(hits) / double(std::max<std::size_t>(1, state.iterations()));
}
BENCHMARK(BM_OctreeQuery)
    ->ArgsProduct({{100, 1000, 10000}, {OVERLAPS, INSIDE, TOUCHES}})
    ->ArgNames({"entries", "query"});

// The same overlaps answer from a scan over every entry's shapes, filtered by world box.
void BM_LinearScanOverlaps(benchmark::State& state) {
    const std::size_t n = std::size_t(state.range(0));
    City& c = city(n);
    const Queries& q = queries(n);
    std::size_t i = 0;
    // Kept outside the loops so its storage can be reused from shape to shape.
    std::vector<float> placed;
    for (auto _ : state) {
        const std::size_t k = i++ % q.meshes.size();
        const Box& qb = q.worldBoxes[k];
        bool r = false;
        for (const auto& entry : c.scan) {
            for (const auto& shape : entry) {
                bool meets = true;
                // Two boxes are apart when one starts beyond the other's end on some axis. The
                // comparison is strict, so a box ending at 5 and one starting at 5 still meet and
                // go on to the triangle test.
                for (int a = 0; a < 3 && meets; ++a)
                    meets = !(qb[a] > shape.box[3 + a]) && !(shape.box[a] > qb[3 + a]);
                if (!meets)
                    continue;
                // Moves the shape from its block's frame to the query's. The origins are
                // subtracted in double before narrowing to float: for neighbouring blocks
                // 1,000,030 - 1,000,000 gives exactly 30.
                util::Matrixf shift = util::Matrixf::identity();
                for (int a = 0; a < 3; ++a)
                    shift.m[12 + a] = float(shape.origin[a] - q.origins[k][a]);
                core::placeOccluderMesh(placed, *shape.mesh, nullptr, shift, util::Matrixf::identity(), 0.0);
                // Triangles that cross prove an overlap. A query wholly inside a building crosses
                // none of its triangles, so its first vertex is also tested for being inside.
                r = core::anyTriangleIntersects(*q.meshes[k], placed, shape.mesh->indices) ||
                    util::isPointInsideTriangleMesh(q.meshes[k]->vertices.data(), placed, shape.mesh->indices);
                if (r)
                    break;
            }
            // The inner break leaves only the current entry; this one ends the scan at the first
            // hit.
            if (r)
                break;
        }
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LinearScanOverlaps)->Arg(100)->Arg(1000)->Arg(10000)->ArgName("entries");

// Walks of every entry; items are entries visited.
void BM_MinimumDistance(benchmark::State& state) {
    const std::size_t n = std::size_t(state.range(0));
    City& c = city(n);
    const Queries& q = queries(n);
    util::Matrixf scope = util::Matrixf::identity();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t k = i++ % q.meshes.size();
        benchmark::DoNotOptimize(c.occluder->minimumDistance(scope, q.origins[k], 0, L"building"));
    }
    // One call visits n entries, so the rate reads as entries per second and can be compared
    // across city sizes.
    state.SetItemsProcessed(state.iterations() * std::int64_t(n));
}
BENCHMARK(BM_MinimumDistance)->Arg(100)->Arg(1000)->Arg(10000)->ArgName("entries");

void BM_CountByLabel(benchmark::State& state) {
    const std::size_t n = std::size_t(state.range(0));
    City& c = city(n);
    for (auto _ : state)
        benchmark::DoNotOptimize(c.occluder->countByLabel(0, L"building"));
    state.SetItemsProcessed(state.iterations() * std::int64_t(n));
}
BENCHMARK(BM_CountByLabel)->Arg(100)->Arg(1000)->Arg(10000)->ArgName("entries");

// Overlaps from several reader threads on the 10,000-entry city; items are queries of all threads.
void BM_ReadersOverlaps(benchmark::State& state) {
    City& c = city(10000);
    const Queries& q = queries(10000);
    // Spreads the threads over the query list: thread 1 starts at query 17, thread 15 at 255, so
    // no two of the 16 begin with the same one.
    std::size_t i = std::size_t(state.thread_index()) * 17;
    for (auto _ : state) {
        const std::size_t k = i++ % q.meshes.size();
        benchmark::DoNotOptimize(c.occluder->overlaps(*q.meshes[k], true, q.origins[k], TOLERANCE, 0, L""));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadersOverlaps)->ThreadRange(1, 16)->UseRealTime();

// Adding one block and disposing it again on a 10,000-entry city.
void BM_AddAndDispose(benchmark::State& state) {
    City& c = city(10000);
    // The block is already in the city, so each added entry lies exactly over an existing one.
    const Block& b = c.blocks[4242];
    std::vector<std::unique_ptr<util::Mesh>> meshes;
    std::vector<std::vector<const util::Mesh*>> groups;
    for (const Box& box : b.boxes) {
        meshes.push_back(boxMesh(box));
        groups.push_back({meshes.back().get()});
    }
    // Passed both as transforms and as scopes, so the scopes here are plain unit cubes, unlike
    // those of the city's own entries.
    const std::vector<util::Matrixf> transforms(groups.size(), util::Matrixf::identity());
    const std::vector<double> areas(groups.size(), 1.0);
    const std::vector<core::OcclusionLabel> labels(groups.size(), label());
    for (auto _ : state) {
        const std::uint64_t h = c.occluder->addShapeTree(groups, transforms, transforms, areas, labels, b.origin, "x");
        // Disposing in the same iteration brings the city back to its 10,000 entries. Without it
        // the occluder would grow with every iteration and slow the later ones, here and in any
        // benchmark that uses this city afterwards.
        c.occluder->dispose({h});
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddAndDispose);

} // namespace

BENCHMARK_MAIN();
