/*
 * Builds small store trees from stub contents and checks the nodes that come out: how many there
 * are, on which level, and which feature ids each one holds. Apart from the table of octree
 * levels, a test makes a Layer, adds contents to the tree of its store and then asks for the root.
 * The kind given to Layer picks how contents are spread: the default 2 uses the R-tree, 1 the
 * octree and 0 a plain list. Feature ids serve as labels, so a set of ids shows where a content
 * went.
 */
#include "StoreTreeSupport.h"

#include "scenelayer/FeatureData.h"

#include <gtest/gtest.h>

namespace {

using namespace treetest;

// The members stand in the order in which they need each other: coordinates takes the address of
// callbacks, and store takes the address of coordinates. Members are built in declaration order
// and destroyed in reverse, so a store placed first would get a pointer to an object not built
// yet.
struct Layer {
    explicit Layer(std::int32_t maxDepth = 2, std::int32_t kind = 2)
        : store(&coordinates, L"", "layer", maxDepth, kind) {}
    nodetest::Callbacks callbacks;
    I3SCoordSys coordinates{&callbacks, true, L"32631", L"EPSG"};
    i3s::Store store;
};

constexpr std::uint64_t CAP = 1398101;

TEST(StoreTreeTest, OneContentOfOneEntryGivesAnEmptyRootOverOneNode) {
    Layer layer;
    layer.store.getTree().addContent(content(layer.store, 7, 0, 0, 10, 10));
    i3s::TreeNode* root = layer.store.getTree().getRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root, layer.store.getTree().getRoot()) << "built once";
    EXPECT_FALSE(root->featureData);
    EXPECT_FALSE(root->sharedResource);
    // The root has no content of its own here; its ids and box are those of the one child, and it
    // counts as the second node.
    ASSERT_EQ(root->children.size(), 1u);
    const i3s::TreeNode& only = *root->children.front();
    EXPECT_EQ(only.level, 2u);
    EXPECT_EQ(only.parent, root);
    EXPECT_TRUE(only.featureData);
    EXPECT_EQ(root->getFeatureIds(), ids({7}));
    EXPECT_EQ(root->countNodes(), 2u);
    EXPECT_EQ(root->box.getMin(), only.box.getMin());
    EXPECT_EQ(root->box.getMax(), only.box.getMax());
}

TEST(StoreTreeTest, SeveralMeshEntriesGiveTheConvertedRootOneChildEach) {
    Layer layer;
    std::vector<i3s::NodeMeshEntry> entries;
    for (std::uint64_t f = 1; f <= 3; ++f)
        entries.push_back(meshEntry(layer.store, f, triangleAt(double(f), 0)));
    const double lo[3] = {0, 0, 0}, hi[3] = {5, 1, 1};
    layer.store.getTree().addContent(std::make_shared<StubContent>(gnrx::BoundingBox(lo, hi), 10, entries));
    i3s::TreeNode* root = layer.store.getTree().getRoot();
    ASSERT_EQ(root->children.size(), 3u) << "kept in place, not wrapped (level 1 < maxDepth 2)";
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(root->children[i]->level, 2u);
        EXPECT_EQ(root->children[i]->getFeatureIds(), ids({i + 1}));
    }
    ASSERT_TRUE(root->featureData) << "the level of detail merges the children";
    // The merged mesh returns its ids as a vector, so their order is checked as well; the
    // attributes return a set.
    EXPECT_EQ(root->featureData->mesh->getFeatureIds(), (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_EQ(root->attributes->getFeatureIds(), ids({1, 2, 3}));
}

TEST(StoreTreeTest, ContentsOfOneLeafAreUnitedAndASplitGivesOneNodePerLeaf) {
    Layer layer;
    std::vector<std::shared_ptr<StubContent>> contents;
    const double x[] = {0, 10, 1, 11};
    for (std::uint64_t i = 0; i < 4; ++i) {
        // Features 1 to 4 cover x 0..1, 10..11, 1..2 and 11..12, so the order of adding switches
        // between the two sides. Each content reports a size of 5 * CAP = 6990505.
        contents.push_back(content(layer.store, i + 1, x[i], 0, x[i] + 1, 1, 5 * CAP));
        layer.store.getTree().addContent(contents.back());
    }
    // Seeds 1 and 4; 2 joins 4 and 3 joins 1 (see the split rule tests of the R-tree).
    i3s::TreeNode* root = layer.store.getTree().getRoot();
    ASSERT_EQ(root->children.size(), 2u);
    EXPECT_EQ(root->children[0]->getFeatureIds(), ids({1, 3}));
    EXPECT_EQ(root->children[1]->getFeatureIds(), ids({2, 4}));
    // unite counts on the content that takes the other one in, so the counters tell which content
    // of a leaf was kept: 1 took in 3, and 4 took in 2 although 2 was added earlier. The ids would
    // look the same either way round. The test holds its own pointers in contents to read this.
    EXPECT_EQ(contents[0]->united, 1);
    EXPECT_EQ(contents[3]->united, 1);
    EXPECT_EQ(root->getFeatureIds(), ids({1, 2, 3, 4}));
    EXPECT_EQ(root->attributes->getFeatureIds(), ids({1, 2, 3, 4}));
}

TEST(StoreTreeTest, EmptyTreeGivesAnEmptyRootOverAnEmptyNode) {
    Layer layer;
    i3s::TreeNode* root = layer.store.getTree().getRoot();
    ASSERT_EQ(root->children.size(), 1u);
    // With nothing added there is still one child, so code that walks the tree meets a node whose
    // featureData is empty.
    EXPECT_FALSE(root->children.front()->featureData);
    EXPECT_EQ(root->getFeatureIds(), ids({}));
}

TEST(StoreTreeTest, ListGivesOneNodePerEntryWithoutLevelOfDetail) {
    Layer layer(2, 0);
    layer.store.getTree().addContent(content(layer.store, 1, 0, 0, 1, 1));
    std::vector<i3s::NodeMeshEntry> entries{meshEntry(layer.store, 2, triangleAt(5, 0)),
                                            meshEntry(layer.store, 3, triangleAt(6, 0))};
    const double lo[3] = {5, 0, 0}, hi[3] = {7, 1, 1};
    layer.store.getTree().addContent(std::make_shared<StubContent>(gnrx::BoundingBox(lo, hi), 10, entries));
    i3s::TreeNode* root = layer.store.getTree().getRoot();
    // One entry of the first content and two of the second make 3 nodes, in the order of adding.
    ASSERT_EQ(root->children.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(root->children[i]->getFeatureIds(), ids({i + 1}));
    EXPECT_FALSE(root->featureData);
    EXPECT_FALSE(root->sharedResource);
}

TEST(StoreTreeTest, OctreeLevels) {
    // The values match the whole part of log4(n), held between 1 and 10: 16 = 4^2 gives 2, 63
    // still gives 2, 64 = 4^3 gives 3, and 2^30 = 4^15 gives 10 instead of 15.
    const std::pair<std::size_t, std::uint32_t> cases[] = {{0, 1},  {1, 1},  {15, 1},       {16, 2},
                                                           {63, 2}, {64, 3}, {1u << 30, 10}};
    for (const auto& [n, levels] : cases)
        EXPECT_EQ(i3s::StoreTreeOctree::levelsFor(n), levels) << n << " contents";
}

TEST(StoreTreeTest, OctreeVisitsCellsInPreOrder) {
    Layer layer(3, 1);
    auto& tree = layer.store.getTree();
    // Over x and z 0..100 (centre 50, 50): feature 1 straddles the centre and stays in the root
    // cell; 2 is in octant 0 (cell 1), 3..15 in octant 1 (cell 2), 16 in octant 4 (cell 5). Added
    // in another order than the cells'.
    tree.addContent(content(layer.store, 16, 10, 80, 12, 82));
    tree.addContent(content(layer.store, 1, 40, 40, 60, 60));
    // These thirteen contents lie at x 63..76 and z 10..11, and all of them share one child node.
    for (std::uint64_t f = 3; f <= 15; ++f)
        tree.addContent(content(layer.store, f, 60 + double(f), 10, 61 + double(f), 11));
    tree.addContent(content(layer.store, 2, 10, 10, 12, 12));
    tree.addContent(content(layer.store, 17, 0, 0, 0.5, 0.5)); // 17 contents: L = 2
    // Features 17 and 18 touch the corners (0, 0) and (100, 100) and so fix the box over all
    // contents. Without 18 it would end at x 76 and z 82, and the centre would move to (38, 41).
    tree.addContent(content(layer.store, 18, 99.5, 99.5, 100, 100));
    i3s::TreeNode* root = tree.getRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->attributes->getFeatureIds(), ids({1})) << "the root cell's own content";
    // Only the four octants that hold contents become children. Feature 16 was added first but
    // comes third, since the children follow the cell numbers.
    ASSERT_EQ(root->children.size(), 4u);
    EXPECT_EQ(root->children[0]->getFeatureIds(), ids({2, 17}));
    std::set<std::uint64_t> second;
    for (std::uint64_t f = 3; f <= 15; ++f)
        second.insert(f);
    EXPECT_EQ(root->children[1]->getFeatureIds(), second);
    EXPECT_EQ(root->children[2]->getFeatureIds(), ids({16}));
    EXPECT_EQ(root->children[3]->getFeatureIds(), ids({18}));
    for (const auto& child : root->children)
        EXPECT_EQ(child->level, 2u);
}

} // namespace
