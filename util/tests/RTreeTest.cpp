/*
 * Checks the box arithmetic first, then grows a tree one entry at a time and walks it recursively
 * to compare heights, boxes and weights at each level. Ownership of an entry moves into the tree
 * on insertion, so the test keeps raw pointers to look entries up again and to remove one. The
 * root's box is read after each insertion and after the removal, so a stale cached box would show.
 */
#include "util/RTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

using util::AABBox;

using Node = util::SimpleNode<AABBox>;
using Entry = util::SimpleEntry<AABBox>;

// Leaves of at most four units, groups of at least two.
class SmallTree : public util::RTree<Node, Entry, AABBox> {
public:
    // The entries inserted below weigh 4 each, so a leaf limited to 4 holds just one of them and
    // twelve insertions must cause splits.
    std::uint64_t getMinWeight() const override { return 2; }
    std::uint64_t getMaxWeight() const override { return 4; }
};

AABBox box(float x0, float z0, float x1, float z1, float y0 = 0, float y1 = 1) {
    return {x0, y0, z0, x1, y1, z1};
}

TEST(AABBoxTest, HorizontalAreaEnlargementContainmentAndTheEmptyBox) {
    const AABBox empty;
    EXPECT_EQ(empty.min[0], 3.4028235e38f);
    EXPECT_EQ(empty.max[2], -3.4028235e38f);

    const AABBox a = box(0, 0, 2, 3, 0, 100);
    EXPECT_EQ(a.area(), 6.0f) << "y takes no part";
    EXPECT_EQ(a.enlargement(box(1, 1, 2, 2)), 0.0f);
    // The union spans 0..4 by 0..3, area 12, less the 6 already covered.
    EXPECT_EQ(a.enlargement(box(3, 0, 4, 1)), 6.0f);
    EXPECT_TRUE(a.contains(a)) << "bounds inclusive";
    EXPECT_TRUE(a.contains(box(0, 0, 2, 3, 50, 60)));
    EXPECT_FALSE(a.contains(box(0, 0, 2, 3, 50, 101))) << "y counts for containment";

    // Uniting with the empty box must change nothing, whichever side is empty, so that a box can
    // be accumulated from an empty start.
    AABBox grown = empty;
    grown.unite(a);
    EXPECT_TRUE(grown.equals(a));
    grown.unite(empty);
    EXPECT_TRUE(grown.equals(a));
    EXPECT_FALSE(grown.equals(box(0, 0, 2, 3)));
}

TEST(RTreeTest, LazyBoxesWeightsHeightsAndLeafLookup) {
    SmallTree tree;
    EXPECT_EQ(tree.getRoot().getHeight(), 1u);
    std::vector<const util::IEntry<AABBox>*> entries;
    for (int i = 0; i < 12; ++i) {
        auto entry = std::make_unique<Entry>(box(float(3 * i), 0, float(3 * i + 1), 1), 4);
        entries.push_back(entry.get());
        tree.insert(std::move(entry), 0);
        // The root's box follows every insertion although no box was recomputed in between.
        EXPECT_EQ(tree.getRoot().getBox().max[0], float(3 * i + 1)) << i;
        EXPECT_EQ(tree.getRoot().getBox().min[0], 0.0f) << i;
    }
    const Node& root = tree.getRoot();
    EXPECT_GT(tree.getSplitCount(), 0u);
    EXPECT_GE(root.getHeight(), 3u);

    // A node weighs a quarter of its children (integer division); every leaf holds at most four.
    std::function<std::uint64_t(const util::IEntry<AABBox>&)> check =
        [&](const util::IEntry<AABBox>& e) -> std::uint64_t {
        // Height 0 marks an entry; the cast below relies on everything higher being a node.
        if (e.getHeight() == 0)
            return e.getWeight();
        const auto& node = static_cast<const util::INode<AABBox>&>(e);
        std::uint64_t sum = 0;
        for (const auto& child : node.getChildren()) {
            EXPECT_EQ(child->getHeight() + 1, node.getHeight());
            EXPECT_TRUE(node.getBox().contains(child->getBox()));
            sum += check(*child);
        }
        EXPECT_EQ(node.getChildrenWeight(), sum);
        EXPECT_EQ(node.getWeight(), sum / 4);
        if (node.getHeight() == 1) {
            EXPECT_LE(sum, 4u);
        }
        return node.getWeight();
    };
    check(root);

    for (const auto* entry : entries) {
        util::INode<AABBox>* leaf = tree.findLeaf(*entry);
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->getHeight(), 1u);
    }
    // Its box equals the first entry's, so a lookup by box alone would find a leaf.
    const Entry stranger(box(0, 0, 1, 1), 1);
    EXPECT_EQ(tree.findLeaf(stranger), nullptr);

    // Removing the rightmost entry shrinks the boxes up to the root.
    util::INode<AABBox>* leaf = tree.findLeaf(*entries.back());
    leaf->removeChild(entries.back());
    // The removed entry spanned 33..34; the one before it, i = 10, ends at 3 * 10 + 1 = 31.
    EXPECT_EQ(tree.getRoot().getBox().max[0], 31.0f);
    EXPECT_EQ(tree.findLeaf(*entries.front()) != nullptr, true);
}

} // namespace
