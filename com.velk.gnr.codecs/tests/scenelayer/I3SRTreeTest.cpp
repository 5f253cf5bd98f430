#include "scenelayer/I3SRTree.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using util::AABBox;
using Node = i3s::RTreeNode<AABBox>;
using Entry = i3s::RTreeEntry<AABBox>;
using Children = util::INode<AABBox>::Children;

// The store's tree, with its split steps reachable.
class Tree : public i3s::I3SRTree<Node, Entry, AABBox> {
public:
    using I3SRTree::distribute;
    using I3SRTree::pickSeeds;

    // Inserts an entry of `weight` (capped) over x0..x1, z0..z1 and returns it.
    const util::IEntry<AABBox>* add(float x0, float z0, float x1, float z1, std::uint64_t weight) {
        auto entry = std::make_unique<Entry>(AABBox(x0, 0, z0, x1, 1, z1), nullptr, std::min(weight, MAX_ENTRY_WEIGHT));
        const util::IEntry<AABBox>* raw = entry.get();
        insert(std::move(entry), 0);
        return raw;
    }
};

constexpr std::uint64_t CAP = 1398101;
constexpr std::uint64_t MIB = 1048576;

std::vector<const util::IEntry<AABBox>*> childrenOf(const util::IEntry<AABBox>& node) {
    std::vector<const util::IEntry<AABBox>*> out;
    for (const auto& c : static_cast<const util::INode<AABBox>&>(node).getChildren())
        out.push_back(c.get());
    return out;
}

TEST(I3SRTreeTest, ThreeCappedEntriesShareALeafAndTheFourthSplitsTheRoot) {
    Tree tree;
    const auto* e1 = tree.add(0, 0, 1, 1, 5 * MIB);
    const auto* e2 = tree.add(10, 0, 11, 1, CAP);
    const auto* e3 = tree.add(1, 0, 2, 1, CAP);
    EXPECT_EQ(tree.getRoot().getChildrenWeight(), 3 * CAP) << "the first entry's weight is capped";
    EXPECT_EQ(tree.getSplitCount(), 0u);
    const util::IEntry<AABBox>* oldRoot = &tree.getRoot();

    const auto* e4 = tree.add(11, 0, 12, 1, CAP);
    EXPECT_EQ(tree.getSplitCount(), 1u);
    // Seeds e1 and e4 (the largest waste); e2 and e3 tie on the enlargement difference, so e2 comes
    // first and goes to the sibling, then e3 to the old root. The new root holds [old root, sibling].
    const auto top = childrenOf(tree.getRoot());
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0], oldRoot);
    EXPECT_EQ(childrenOf(*top[0]), (std::vector{e1, e3}));
    EXPECT_EQ(childrenOf(*top[1]), (std::vector{e4, e2}));
    EXPECT_EQ(tree.getRoot().getHeight(), 2u) << "root over leaves over entries";
    EXPECT_EQ(tree.getRoot().getChildrenWeight(), 2 * (2 * CAP / 4));
}

TEST(I3SRTreeTest, ExactlyFourMebibytesStaysInOneLeaf) {
    Tree tree;
    for (int i = 0; i < 4; ++i)
        tree.add(float(i), 0, float(i) + 1, 1, MIB);
    EXPECT_EQ(tree.getRoot().getChildrenWeight(), 4 * MIB);
    EXPECT_EQ(tree.getSplitCount(), 0u);
    tree.add(5, 0, 6, 1, 1);
    EXPECT_EQ(tree.getSplitCount(), 1u);
}

TEST(I3SRTreeTest, SeedsAreTheFirstPairOfLargestWasteAndIdenticalBoxesWasteNothing) {
    const auto items = [](std::vector<AABBox> boxes) {
        Children out;
        for (const AABBox& b : boxes)
            out.push_back(std::make_unique<Entry>(b, nullptr, 1));
        return out;
    };
    const AABBox a(0, 0, 0, 1, 1, 1), far(9, 0, 0, 10, 1, 1);
    EXPECT_EQ(Tree::pickSeeds(items({a, a, a})), (std::pair<std::size_t, std::size_t>{0, 1}));
    EXPECT_EQ(Tree::pickSeeds(items({a, a, far})), (std::pair<std::size_t, std::size_t>{0, 2}));
    EXPECT_EQ(Tree::pickSeeds(items({a, far, a, far})), (std::pair<std::size_t, std::size_t>{0, 1}));
    // Nested boxes: negative wastes count as 0, like identical boxes.
    EXPECT_EQ(Tree::pickSeeds(items({AABBox(0, 0, 0, 2, 1, 2), AABBox(0, 0, 0, 2, 1, 3), a})),
              (std::pair<std::size_t, std::size_t>{0, 1}));
}

TEST(I3SRTreeTest, WhatCannotBringAGroupToOneMebibyteGoesToTheLighterGroup) {
    {
        SCOPED_TRACE("a split on insertion");
        Tree tree;
        const auto* e1 = tree.add(0, 0, 1, 1, 1);
        const auto* e2 = tree.add(5, 0, 6, 1, CAP);
        const auto* e3 = tree.add(5, 0, 6, 1, CAP);
        const auto* e4 = tree.add(5, 0, 6, 1, CAP);
        const auto* e5 = tree.add(100, 0, 101, 1, 1);
        // Seeds e1 and e5; e2 and e3 join e1; with e4 the sibling would stay below 1 MiB, so e4
        // goes to the lighter group, the sibling.
        const auto top = childrenOf(tree.getRoot());
        ASSERT_EQ(top.size(), 2u);
        EXPECT_EQ(childrenOf(*top[0]), (std::vector{e1, e2, e3}));
        EXPECT_EQ(childrenOf(*top[1]), (std::vector{e5, e4}));
    }
    {
        SCOPED_TRACE("equal groups: the rest goes to the new node");
        Tree tree;
        Node node, sibling;
        node.addChild(std::make_unique<Entry>(AABBox(0, 0, 0, 1, 1, 1), nullptr, 10));
        sibling.addChild(std::make_unique<Entry>(AABBox(5, 0, 0, 6, 1, 1), nullptr, 10));
        Children rest;
        rest.push_back(std::make_unique<Entry>(AABBox(0, 0, 0, 1, 1, 1), nullptr, 5));
        rest.push_back(std::make_unique<Entry>(AABBox(0, 0, 0, 1, 1, 1), nullptr, 0));
        tree.distribute(node, sibling, rest);
        EXPECT_EQ(node.getChildren().size(), 1u);
        EXPECT_EQ(sibling.getChildren().size(), 3u);
        EXPECT_EQ(sibling.getChildrenWeight(), 15u);
    }
}

} // namespace
