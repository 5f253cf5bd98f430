// The store's R-tree on a city grid: 100,000 contents (ten 12-triangle boxes each, so 1 million
// features' worth of estimated bytes) inserted into the weighted R-tree, beside boost.geometry's
// rtree with quadratic<16> inserting the same horizontal boxes one by one. Counters: splits,
// nodes and the peak resident set.

#include "scenelayer/I3SRTree.h"

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <benchmark/benchmark.h>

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
    static const std::vector<AABBox> all = [] {
        std::vector<AABBox> out;
        out.reserve(CONTENTS);
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> height(6, 60);
        for (int i = 0; i < CONTENTS; ++i) {
            const float x = float(i % 316) * 30, z = float(i / 316) * 30;
            out.emplace_back(x, 0, z, x + 20, height(rng), z + 20);
        }
        std::shuffle(out.begin(), out.end(), rng);
        return out;
    }();
    return all;
}

std::uint64_t countNodes(const util::IEntry<AABBox>& e) {
    if (e.getHeight() == 0)
        return 0;
    std::uint64_t n = 1;
    for (const auto& child : static_cast<const util::INode<AABBox>&>(e).getChildren())
        n += countNodes(*child);
    return n;
}

double peakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void StoreRTreeInsert(benchmark::State& state) {
    const auto& boxes = lots();
    std::uint64_t splits = 0, nodes = 0;
    for (auto _ : state) {
        Tree tree;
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
        for (const AABBox& b : boxes)
            tree.insert({Box(Point(b.min[0], b.min[2]), Point(b.max[0], b.max[2])), i++});
        benchmark::DoNotOptimize(tree.size());
    }
    state.counters["peakRSS_MiB"] = peakRssMiB();
}
BENCHMARK(BoostRTreeQuadratic16Insert)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
