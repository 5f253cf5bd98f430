// The store's R-tree on a city grid: 100,000 contents (ten 12-triangle boxes each, so 1 million
// features' worth of estimated bytes) inserted into the weighted R-tree, beside boost.geometry's
// rtree with quadratic<16> inserting the same horizontal boxes one by one. Counters: splits,
// nodes and the peak resident set.
//
// StoreTreeLevelOfDetail runs the whole store tree once on the same grid with real node contents
// (one feature per box, 1 million features): insertion, getRoot with the level-of-detail pass,
// and node numbering, each timed; counters add the node count, the inserted intermediate nodes
// (each repeats its child's geometry) and the peak resident set. The box meshes come from a pool
// of 4,096 so that a million features fit in memory; the tree groups by the contents' grid boxes.
// Needs the codecs plug-in (materials).

#include "CodecsRuntime.h"
#include "scenelayer/I3SCoordSys.h"
#include "scenelayer/I3SRTree.h"
#include "scenelayer/I3sMesh.h"
#include "scenelayer/Layer.h"
#include "scenelayer/MaterialDefinition.h"
#include "scenelayer/Store.h"
#include "scenelayer/StoreTree.h"

#include "gnr/API.h"
#include "gnr/Callbacks.h"
#include "gnrtest/NullCallbacks.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/MeshBuilder.h"

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <vector>

#include <sys/resource.h>

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

using util::AABBox;
using Node = i3s::RTreeNode<AABBox>;
using Entry = i3s::RTreeEntry<AABBox>;
using Tree = i3s::I3SRTree<Node, Entry, AABBox>;

constexpr int CONTENTS = 100000;
// Ten meshes of 12 triangles: faces x 132 + 16 bytes each.
constexpr std::uint64_t CONTENT_BYTES = 10 * (12 * 132 + 16);

// Lots of 20 x 20 on a 316 x 317 grid with 10 m streets, in a shuffled order, of random heights.
const std::vector<AABBox>& lots() {
    // Built once on first use, then shared, so the benchmarks insert the same boxes in the same
    // order. The seed is fixed.
    static const std::vector<AABBox> all = [] {
        std::vector<AABBox> out;
        out.reserve(CONTENTS);
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> height(6, 60);
        for (int i = 0; i < CONTENTS; ++i) {
            // Column and row come from the index at a pitch of 30: lot 317 is column 1 of row 1,
            // at x = 30, z = 30. The 316 x 317 grid has 100,172 places, so the last row is only
            // partly filled, with 144 lots.
            const float x = float(i % 316) * 30, z = float(i / 316) * 30;
            out.emplace_back(x, 0, z, x + 20, height(rng), z + 20);
        }
        // Without the shuffle the boxes would arrive row by row, and the shape of an R-tree
        // depends on the order of insertion.
        std::shuffle(out.begin(), out.end(), rng);
        return out;
    }();
    return all;
}

// Counts the inner nodes below and including e. Entries of height 0 are the contents themselves
// and add nothing; the check must come before the cast, which holds only for entries that have
// children.
std::uint64_t countNodes(const util::IEntry<AABBox>& e) {
    if (e.getHeight() == 0)
        return 0;
    std::uint64_t n = 1;
    for (const auto& child : static_cast<const util::INode<AABBox>&>(e).getChildren())
        n += countNodes(*child);
    return n;
}

// Linux reports ru_maxrss in KiB, hence the division by 1024. The value is the high-water mark of
// the whole process: it never falls, so a benchmark that runs later also shows the peak of those
// before it.
double peakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Each iteration builds a new tree from the same sequence, and the counters keep the values of the
// last one. The node count and the destruction of the tree lie inside the loop and are timed with
// the insertions.
void StoreRTreeInsert(benchmark::State& state) {
    const auto& boxes = lots();
    std::uint64_t splits = 0, nodes = 0;
    for (auto _ : state) {
        Tree tree;
        // The content pointer is null: here the tree gets only a box and an estimated size per
        // entry.
        for (const AABBox& b : boxes)
            tree.insertContent(b, nullptr, CONTENT_BYTES);
        benchmark::DoNotOptimize(tree.getRoot().getBox());
        splits = tree.getSplitCount();
        nodes = countNodes(tree.getRoot());
    }
    state.counters["splits"] = double(splits);
    state.counters["nodes"] = double(nodes);
    state.counters["peakRSS_MiB"] = peakRssMiB();
}
BENCHMARK(StoreRTreeInsert)->Unit(benchmark::kMillisecond);

void BoostRTreeQuadratic16Insert(benchmark::State& state) {
    using Point = bg::model::point<float, 2, bg::cs::cartesian>;
    using Box = bg::model::box<Point>;
    const auto& boxes = lots();
    for (auto _ : state) {
        bgi::rtree<std::pair<Box, int>, bgi::quadratic<16>> tree;
        int i = 0;
        // Only x and z (indices 0 and 2) go into the box, so heights play no part in this tree.
        // The running number is the value stored with each box.
        for (const AABBox& b : boxes)
            tree.insert({Box(Point(b.min[0], b.min[2]), Point(b.max[0], b.max[2])), i++});
        benchmark::DoNotOptimize(tree.size());
    }
    state.counters["peakRSS_MiB"] = peakRssMiB();
}
BENCHMARK(BoostRTreeQuadratic16Insert)->Unit(benchmark::kMillisecond);

using Runtime = bench::CodecsRuntime;

struct Callbacks : gnrtest::NullCallbacks<gnr::Callbacks> {};

// A closed box of 12 triangles with its normals.
std::shared_ptr<gnrx::Mesh> boxMesh(double x, double z, double w, double h) {
    gnrx::MeshBuilder b;
    std::vector<double> v;
    // The bits of k choose the corner: bit 0 moves along x, bit 1 up by h, bit 2 along z. Corner 5
    // (binary 101) is therefore (x + w, 0, z + w). The face table below relies on this numbering.
    for (int k = 0; k < 8; ++k)
        v.insert(v.end(), {x + (k & 1 ? w : 0), k & 2 ? h : 0, z + (k & 4 ? w : 0)});
    b.addVertexCoords(v);
    // A single normal that all corners of all faces refer to by index 0, the vertical sides
    // included.
    b.addNormalCoords({0, 1, 0});
    // Two rows make one side, in the order z, z + w, bottom, top, x, x + w. The rows of a pair
    // share the diagonal of that side, such as 0-3 in the first pair.
    static const std::uint32_t faces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                               {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    for (const auto& f : faces) {
        const std::size_t face = b.addFace();
        for (const std::uint32_t i : f) {
            b.addFaceVertexIndex(face, i);
            b.addFaceNormalIndex(face, 0);
        }
    }
    return b.createShared();
}

// Ten features of one box each; uniting merges the other's mesh and features into this one.
class GridContent final : public i3s::IMergeableNodeContent {
public:
    GridContent(const gnrx::BoundingBox& box, i3s::NodeMeshEntry entry) : mBox(box), mEntry(std::move(entry)) {}
    // The cast requires that the tree holds nothing but GridContent. The other content must not be
    // this one, because a vector cannot insert its own range into itself. The merge changes the
    // objects behind mEntry in place, while the box and the estimated size stay as they were at
    // construction.
    void unite(const std::shared_ptr<i3s::IMergeableNodeContent>& other) override {
        const i3s::NodeMeshEntry& theirs = static_cast<GridContent&>(*other).mEntry;
        mEntry.mesh->merge(*theirs.mesh);
        mEntry.attributes->merge(*theirs.attributes);
        mEntry.material->materials.insert(mEntry.material->materials.end(), theirs.material->materials.begin(),
                                          theirs.material->materials.end());
        mEntry.material->meshes.insert(mEntry.material->meshes.end(), theirs.material->meshes.begin(),
                                       theirs.material->meshes.end());
    }
    // The returned entry is a copy that shares its mesh, material and attributes with mEntry, so a
    // later unite shows through it.
    std::vector<i3s::NodeMeshEntry> getMeshes() override { return {mEntry}; }
    const i3s::AttributeManager::ReportTypes& getReportTypes() const override { return mTypes; }
    std::uint64_t getEstimatedSize() const override { return CONTENT_BYTES; }
    const gnrx::BoundingBox& getBoundingBox() const override { return mBox; }

private:
    gnrx::BoundingBox mBox;
    i3s::NodeMeshEntry mEntry;
    i3s::AttributeManager::ReportTypes mTypes;
};

// A node counts as intermediate when its minError is above zero. The walk covers the whole
// subtree, since such nodes can lie at any depth.
std::uint64_t countIntermediate(const i3s::TreeNode& n) {
    std::uint64_t count = n.minError > 0.0 ? 1 : 0;
    for (const auto& child : n.children)
        count += countIntermediate(*child);
    return count;
}

// Depth of the deepest branch, counted in nodes: a node without children gives 1.
std::uint64_t countLevels(const i3s::TreeNode& n) {
    std::uint64_t deepest = 0;
    for (const auto& child : n.children)
        deepest = std::max(deepest, countLevels(*child));
    return deepest + 1;
}

void StoreTreeLevelOfDetail(benchmark::State& state) {
    static Runtime runtime;
    if (runtime.handle == nullptr) {
        state.SkipWithError("the runtime did not start");
        return;
    }
    const auto& boxes = lots();
    std::vector<std::shared_ptr<gnrx::Mesh>> pool;
    // The pool boxes stand on a 64 x 64 grid with a pitch of 3 and a width of 2, and their heights
    // cycle from 6 to 18. They are built once, before the loop.
    for (int i = 0; i < 4096; ++i)
        pool.push_back(boxMesh(double(i % 64) * 3, double(i / 64) * 3, 2, 6 + double(i % 13)));
    const auto material = gnrx::MaterialBuilder().createSharedAndReset();
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    double insertS = 0, rootS = 0, numberS = 0;
    std::uint64_t splits = 0, nodes = 0, intermediate = 0, levels = 0, pages = 0;
    // The contents are built inside the loop, so the time the library reports includes them. The
    // separate counters below leave that part out.
    for (auto _ : state) {
        Callbacks callbacks;
        I3SCoordSys coordinates{&callbacks, true, L"32631", L"EPSG"};
        i3s::Store store(&coordinates, L"", "layer", 2);
        std::vector<std::shared_ptr<i3s::IMergeableNodeContent>> contents;
        contents.reserve(boxes.size());
        std::uint64_t feature = 1;
        for (std::size_t c = 0; c < boxes.size(); ++c) {
            std::vector<i3s::FeatureMeshes> features;
            std::vector<std::vector<i3s::MaterialDefinition::MeshEntry>> groups;
            std::vector<i3s::AttributeManager::AttributeStorage::Entry> entries;
            // The feature number runs on across contents: the first gets 1 to 10, the second 11 to
            // 20, the last ends at 1,000,000. Taken modulo 4096 it picks the mesh, so the ten
            // meshes of one content are distinct, while feature 4097 reuses the mesh of feature 1.
            for (int k = 0; k < 10; ++k, ++feature) {
                const auto& mesh = pool[feature % pool.size()];
                features.push_back({feature, {{{mesh}, {material}, feature}}});
                // Each box forms a material group of its own, with one entry. All groups refer to
                // the same material.
                groups.push_back({{mesh, material}});
                entries.push_back({feature, nullptr});
            }
            i3s::NodeMeshEntry entry;
            // The features are only read here, and the content's index serves as the single id in
            // the set.
            entry.mesh = std::make_shared<i3s::I3sMesh>(features, std::set<std::uint64_t>{c}, store);
            entry.material = i3s::MaterialDefinition::create(groups, true);
            entry.attributes = std::make_shared<i3s::AttributeStorageImpl>(std::move(entries));
            const AABBox& b = boxes[c];
            const double lo[3] = {b.min[0], b.min[1], b.min[2]}, hi[3] = {b.max[0], b.max[1], b.max[2]};
            contents.push_back(std::make_shared<GridContent>(gnrx::BoundingBox(lo, hi), std::move(entry)));
        }
        // Valid only as long as a store made with these arguments holds an R-tree. The concrete
        // type is needed below for getTree and its split count.
        auto& tree = static_cast<i3s::StoreTreeRTree&>(store.getTree());
        const auto t0 = Clock::now();
        for (const auto& content : contents)
            tree.addContent(content);
        const auto t1 = Clock::now();
        // Must follow the last addContent, so that the root covers all contents. It is a plain
        // pointer that this function does not delete, and it is used only while the store is
        // alive.
        i3s::TreeNode* root = tree.getRoot();
        const auto t2 = Clock::now();
        // Numbering works on the finished tree, so it comes after getRoot. Its time includes the
        // construction of the list.
        i3s::NodePageList list(root);
        list.build();
        const auto t3 = Clock::now();
        // The clock has been read for the last time, so the tree walks that follow do not enter
        // any of the three durations.
        insertS = seconds(t0, t1);
        rootS = seconds(t1, t2);
        numberS = seconds(t2, t3);
        splits = tree.getTree().getSplitCount();
        nodes = root->countNodes();
        intermediate = countIntermediate(*root);
        levels = countLevels(*root);
        pages = list.getPages().size();
    }
    state.counters["insert_s"] = insertS;
    state.counters["getRoot_s"] = rootS;
    state.counters["numbering_s"] = numberS;
    state.counters["splits"] = double(splits);
    state.counters["nodes"] = double(nodes);
    state.counters["intermediate"] = double(intermediate);
    state.counters["levels"] = double(levels);
    state.counters["pages"] = double(pages);
    state.counters["peakRSS_MiB"] = peakRssMiB();
}
// One iteration only, so the counters, which hold the values of the last iteration, describe the
// whole run.
BENCHMARK(StoreTreeLevelOfDetail)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
