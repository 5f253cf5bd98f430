/*
 * Checks where the octree places boxes, how its cube grows and refits, and what its queries
 * return. Expected node indices rely on a fixed numbering: the root is 0 and the children of node
 * i are 8i+1 to 8i+8, ordered by octant. Small trees with hand-computed cells cover the edge
 * cases, and a seeded random run compares queries with a plain scan over a list. Boxes that may
 * lie outside the cube go through ensureContains before insert.
 */
#include "util/BBoxOctree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

namespace {

using Tree = util::BBoxOctree<int, float>;
using Box = Tree::Box;

// h is half the edge length; an h of 0 gives a single point. The order is the three minima, then
// the three maxima.
Box cube(float x, float y, float z, float h) {
    return {x - h, y - h, z - h, x + h, y + h, z + h};
}

// Takes a copy, so results can be compared without depending on the order in which the tree is
// walked.
std::vector<int> sorted(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

TEST(BBoxOctree, DepthIsCheckedAndSizedByTheCellCount) {
    // The two depths sit just outside the accepted range of 1 to 10.
    for (std::uint32_t depth : {0u, 11u}) {
        try {
            Tree t(depth, {0, 0, 0}, 1);
            ADD_FAILURE() << depth;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "octree depth must be 1 to 10");
        }
    }
    // A full tree of depth d has (8^d - 1) / 7 nodes. Depth 3 holds 1 + 8 + 64 = 73, so 73 cells
    // fit depth 3 and 74 need depth 4; likewise depth 8 holds exactly 2396745.
    EXPECT_EQ(Tree(10, {0, 0, 0}, 1).getNodeCount(), 153391689u);
    EXPECT_EQ(Tree::depthFor(1), 1u);
    EXPECT_EQ(Tree::depthFor(9), 2u);
    EXPECT_EQ(Tree::depthFor(73), 3u);
    EXPECT_EQ(Tree::depthFor(74), 4u);
    EXPECT_EQ(Tree::depthFor(2396745), 8u);
    EXPECT_EQ(Tree::depthFor(2396746), 9u);
}

TEST(BBoxOctree, PlacementAtTheSplitPlanes) {
    Tree t(4, {0, 0, 0}, 8);
    Tree::CNull look;
    // Depth 1 keeps everything in the root.
    Tree flat(1, {0, 0, 0}, 8);
    flat.insert(cube(5, 5, 5, 0.1f), 1);
    EXPECT_EQ(flat.collectNodes(), (std::vector<std::size_t>{0}));
    EXPECT_EQ(flat.queryValues(cube(5, 5, 5, 1)), (std::vector<int>{1}));
    // A tiny box straddling the root's x plane stays in the root.
    EXPECT_EQ(t.locate({-1e-6f, 3, 3, 1e-6f, 3.1f, 3.1f}, look), 0u);
    // Touching the plane from below goes down, from above up; a flat box in it goes down.
    const std::size_t flatInPlane = t.locate({0, 4, 4, 0, 4, 4}, look);
    // Climbs through the parents, (index - 1) / 8, until it reaches a child of the root, then
    // turns 1 to 8 into octant 0 to 7. The index must not be the root's: 0 - 1 would wrap.
    auto rootOctant = [](std::size_t index) {
        while (index > 8)
            index = (index - 1) / 8;
        return static_cast<unsigned>(index - 1);
    };
    // Octant 6 is the lower half in x and the upper half in y and z; octant 7 is the upper half in
    // all three. The flat box satisfies both sides in x, so its 6 shows that the lower side is
    // tried first.
    EXPECT_EQ(rootOctant(t.locate({-1, 1, 1, 0, 2, 2}, look)), 6u);
    EXPECT_EQ(rootOctant(t.locate({0, 1, 1, 1, 2, 2}, look)), 7u);
    EXPECT_EQ(rootOctant(flatInPlane), 6u);
    EXPECT_EQ(t.countExistingNodes(), 0u) << "a look creates no node";
}

TEST(BBoxOctree, GrowthRecentresDoublesAndKeepsItems) {
    Tree t(5, {0, 0, 0}, 4);
    t.insert(cube(1, 1, 1, 0.5f), 1);
    t.insert(cube(-3, -3, -3, 0.5f), 2);
    const Box far = cube(30, 0, 0, 1);
    t.ensureContains(far);
    // The union runs from -3.5 to 31 in x: centre 13.75, needed half size 17.25 -> 4, 8, 16, 32.
    EXPECT_EQ(t.getCentre()[0], 13.75f);
    EXPECT_EQ(t.getHalfSize(), 32.0f);
    t.insert(far, 3);
    EXPECT_EQ(sorted(t.queryValues(cube(0, 0, 0, 100))), (std::vector<int>{1, 2, 3}));
    // Finding item 1 alone shows that the items still answer to their own boxes after the cube has
    // moved and grown.
    EXPECT_EQ(t.queryValues(cube(1, 1, 1, 0.1f)), (std::vector<int>{1}));
    // A box inside changes nothing.
    t.ensureContains(cube(10, 0, 0, 1));
    EXPECT_EQ(t.getHalfSize(), 32.0f);

    // A half size of 0 becomes the needed size at once.
    Tree point(3, {0, 0, 0}, 0);
    point.insert({0, 0, 0, 0, 0, 0}, 7);
    point.ensureContains(cube(10, 0, 0, 1));
    // The union runs from 0 to 11 in x, so the half size is 5.5. Doubling could never get there
    // from 0.
    EXPECT_EQ(point.getHalfSize(), 5.5f);
    EXPECT_EQ(point.queryValues(cube(0, 0, 0, 0)), (std::vector<int>{7}));
}

TEST(BBoxOctree, TouchingRemovalAndRefit) {
    Tree t(4, {0, 0, 0}, 8);
    t.insert({1, 1, 1, 2, 2, 2}, 1);
    EXPECT_EQ(t.queryValues({2, 2, 2, 3, 3, 3}), (std::vector<int>{1})) << "touching finds";
    EXPECT_TRUE(t.queryValues({2.01f, 2, 2, 3, 3, 3}).empty());
    const std::vector<std::size_t> nodes = t.collectNodes();
    // One node per level: the root, octant 7 (0 to 8), its octant 0 (0 to 4) and, since the box
    // touches the plane at 2 from below, octant 0 again (0 to 2). The item sits in the last.
    ASSERT_EQ(nodes.size(), 4u);
    const std::size_t leaf = nodes.back();
    EXPECT_FALSE(t.remove({1, 1, 1, 2, 2, 2}, 9)) << "a missing value changes nothing";
    // The item is stored three levels down, so a node's count includes the items below it.
    EXPECT_EQ(t.getNode(std::size_t{0}).count, 1u);
    EXPECT_TRUE(t.remove({1, 1, 1, 2, 2, 2}, 1));
    EXPECT_EQ(static_cast<const Tree&>(t).findNode(leaf), nullptr) << "the leaf goes";
    EXPECT_EQ(t.getNode(std::size_t{0}).count, 0u);
    EXPECT_TRUE(t.collectNodes().empty());
    EXPECT_TRUE(t.queryNodes(cube(0, 0, 0, 100)).empty());

    // With no items left, the refit is expected to centre on the origin and take the half size
    // from 8 to 32.
    t.refit();
    EXPECT_EQ(t.getCentre(), (Tree::Point{0, 0, 0}));
    EXPECT_EQ(t.getHalfSize(), 32.0f);
    t.insert({4, 4, 4, 6, 6, 6}, 5);
    t.refit();
    EXPECT_EQ(t.getCentre(), (Tree::Point{5, 5, 5}));
    EXPECT_EQ(t.getHalfSize(), 32.0f) << "the half size never shrinks";
    EXPECT_EQ(t.collectValues(), (std::vector<int>{5}));
}

TEST(BBoxOctree, QueriesMatchBruteForce) {
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> pos(-50, 50), size(0, 4);
        std::uniform_int_distribution<int> action(0, 3);
        // The starting cube reaches only 16 from the origin while boxes lie anywhere from -50 to
        // 54, so the run also exercises growth with items already stored.
        util::BBoxOctree<int, double> t(4, {0, 0, 0}, 16);
        std::vector<std::pair<util::BBoxOctree<int, double>::Box, int>> items;
        auto randomBox = [&] {
            const double x = pos(rng), y = pos(rng), z = pos(rng);
            return util::BBoxOctree<int, double>::Box{x, y, z, x + size(rng), y + size(rng), z + size(rng)};
        };
        for (int step = 0; step < 400; ++step) {
            // About one step in four removes an item, using the very box it was inserted with.
            if (action(rng) == 0 && !items.empty()) {
                const std::size_t k = std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(rng);
                EXPECT_TRUE(t.remove(items[k].first, items[k].second));
                items.erase(items.begin() + static_cast<std::ptrdiff_t>(k));
            } else {
                const auto box = randomBox();
                t.ensureContains(box);
                t.insert(box, step);
                items.push_back({box, step});
            }
            if (step % 20 != 0)
                continue;
            const auto query = randomBox();
            std::vector<int> expected;
            for (const auto& [box, value] : items) {
                bool meets = true;
                // Written as negated greater-than tests so that boxes which merely touch count as
                // meeting, as they do in the tree.
                for (int a = 0; a < 3; ++a)
                    meets = meets && !(query[a] > box[3 + a]) && !(box[a] > query[3 + a]);
                if (meets)
                    expected.push_back(value);
            }
            const std::size_t nodesBefore = t.countExistingNodes();
            EXPECT_EQ(sorted(t.queryValues(query)), sorted(expected)) << "seed " << seed << " step " << step;
            EXPECT_EQ(t.collectValues().size(), items.size());
            EXPECT_EQ(t.countExistingNodes(), nodesBefore) << "queries create no node";
        }
    }
}

TEST(BBoxOctree, CellTestWalkPrunesAndRootHoldsUnplaceableBoxes) {
    Tree t(3, {0, 0, 0}, 8);
    t.insert(cube(6, 6, 6, 0.5f), 1);    // octant 7, then its octant 7
    t.insert(cube(-4, -4, -4, 0.5f), 2); // octant 0
    const float nan = std::numeric_limits<float>::quiet_NaN();
    t.insertIntoRoot({nan, 0, 0, nan, 1, 1}, 3);
    // Inserting straight into the root leaves the cube as it was, even for a box with NaN bounds.
    EXPECT_EQ(t.getCentre(), (Tree::Point{0, 0, 0}));
    EXPECT_EQ(t.getHalfSize(), 8.0f);

    // Every cell passes: the same nodes as collectNodes, minus those without items of their own.
    std::vector<std::pair<Tree::Point, float>> cells;
    const auto all = t.queryNodesWhere([&](const Tree::Point& c, float h) {
        cells.emplace_back(c, h);
        return true;
    });
    // Node 8 is octant 7 of the root and 8 * 8 + 1 + 7 = 72 is octant 7 below it. Node 8 passes
    // the test but holds nothing itself, so it is visited without being listed.
    EXPECT_EQ(all, (std::vector<std::size_t>{0, 1, 8 * 8 + 1 + 7}));
    // The walk visits the root, then only children with items below them, with their cells.
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[1], (std::pair<Tree::Point, float>{{-4, -4, -4}, 4.0f}));
    EXPECT_EQ(cells[3], (std::pair<Tree::Point, float>{{6, 6, 6}, 2.0f}));
    // A failing cell hides its subtree.
    const auto upper = t.queryNodesWhere([](const Tree::Point& c, float) { return c[0] >= 0; });
    // The root's centre has x = 0 and passes; node 1 has x = -4 and fails, which leaves out item
    // 2.
    EXPECT_EQ(upper, (std::vector<std::size_t>{0, 8 * 8 + 1 + 7}));
    EXPECT_TRUE(t.queryNodesWhere([](const Tree::Point&, float) { return false; }).empty());
    EXPECT_EQ(t.getNode(std::size_t{0}).count, 3u);
    // Parents come before children and lower octants first: the root's 3, then 2 from octant 0,
    // then 1 from octant 7.
    EXPECT_EQ(t.collectValues(), (std::vector<int>{3, 2, 1}));

    // Growing the cube leaves the unplaceable box out of the bounds and puts it back in the root.
    const Tree::Box far = cube(30, 0, 0, 1);
    t.ensureContains(far);
    t.insert(far, 4);
    EXPECT_TRUE(std::isfinite(t.getHalfSize()));
    EXPECT_TRUE(std::isfinite(t.getCentre()[0]));
    // The finite boxes span -4.5 to 31 in x, which needs a half size of 17.75, so 8 doubles to 16
    // and then 32. Had the NaN box been counted, the centre would not be finite.
    EXPECT_EQ(t.getHalfSize(), 32.0f);
    ASSERT_FALSE(t.getNode(std::size_t{0}).items.empty());
    EXPECT_EQ(t.getNode(std::size_t{0}).items.front().value, 3);
    EXPECT_EQ(t.collectValues().size(), 4u);
}
