/*
 * Checks how tree nodes derive coarser content from their children: merging meshes and attributes,
 * dropping or keeping children by depth and size, inserting nodes between distant error values,
 * and computing errors and boxes. Most tests build a small tree by hand from leaves, call one step
 * such as finalize or insertIntermediateNodes, and inspect the nodes afterwards; the first goes
 * through the store's own tree and getRoot instead. Levels count from 1 at the root, which is what
 * the maximum depth is compared with.
 */
#include "StoreTreeSupport.h"

#include "scenelayer/FeatureData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace treetest;

// Owns the store that test nodes point to, so it must be declared before them and outlive them.
// The member order matters too: the coordinate system keeps a pointer to the callbacks and the
// store is given one to the coordinate system, so each is built before its user and destroyed
// after it.
struct Layer {
    explicit Layer(std::int32_t maxDepth = 2) : store(&coordinates, L"", "layer", maxDepth) {}
    nodetest::Callbacks callbacks;
    I3SCoordSys coordinates{&callbacks, true, L"32631", L"EPSG"};
    i3s::Store store;

    // The node starts without parent or children; with no entries it also has no content, as an
    // inner node does before merging.
    std::unique_ptr<i3s::TreeNode> node(const std::vector<i3s::NodeMeshEntry>& entries = {}) {
        auto n = std::make_unique<i3s::TreeNode>(&store);
        for (const auto& e : entries)
            n->setContent(e);
        return n;
    }
    std::unique_ptr<i3s::TreeNode> leaf(std::uint64_t feature, const MeshPtr& mesh, MaterialPtr material = nullptr) {
        return node({meshEntry(store, feature, mesh, std::move(material))});
    }
};

// Levels of the chain from `n` down its first children.
std::vector<std::uint64_t> chainLevels(const i3s::TreeNode& n) {
    // A root with an inner node that holds a leaf yields {1, 2, 3}. Siblings after the first are
    // not visited.
    std::vector<std::uint64_t> levels{n.level};
    for (const i3s::TreeNode* c = &n; !c->children.empty(); c = c->children.front().get())
        levels.push_back(c->children.front()->level);
    return levels;
}

TEST(LevelOfDetailTest, MergesThatFitDropChildrenFromMaxDepthOn) {
    struct Case {
        std::int32_t maxDepth;
        std::size_t rootChildren; // after getRoot
        bool wrapped;
    };
    // With depth 1 the root itself, at level 1, absorbs its subtree; getRoot then returns a new
    // root without content above it, which moves the old one to level 2. Depth 0 gives the same
    // result. With depth 2 the root keeps its two children, and those lose theirs.
    for (const Case& c : {Case{1, 1, true}, Case{2, 2, false}, Case{0, 1, true}}) {
        SCOPED_TRACE(c.maxDepth);
        Layer layer(c.maxDepth);
        auto& tree = layer.store.getTree();
        // Two leaves of two contents each (see the store tree tests).
        const double x[] = {0, 10, 1, 11};
        // The x ranges form two clusters, 0 to 2 and 10 to 12, and the contents are added
        // alternately to one and the other.
        for (std::uint64_t i = 0; i < 4; ++i)
            tree.addContent(content(layer.store, i + 1, x[i], 0, x[i] + 1, 1, 1398101));
        i3s::TreeNode* root = tree.getRoot();
        ASSERT_EQ(root->children.size(), c.rootChildren);
        if (c.wrapped) {
            EXPECT_FALSE(root->featureData);
            const i3s::TreeNode& old = *root->children.front();
            EXPECT_TRUE(old.children.empty()) << "the old root holds its whole subtree";
            EXPECT_EQ(old.level, 2u);
            EXPECT_EQ(old.featureData->mesh->getFeatureIds(), (std::vector<std::uint64_t>{1, 2, 3, 4}));
            EXPECT_EQ(root->getFeatureIds(), ids({1, 2, 3, 4}));
        } else {
            EXPECT_TRUE(root->featureData);
            for (const auto& child : root->children)
                EXPECT_TRUE(child->children.empty());
        }
    }
}

TEST(LevelOfDetailTest, LeavesBelowMaxDepthKeepTheirNodesAndNodesAtItLoseThem) {
    Layer layer(2);
    auto root = layer.node();
    auto inner = layer.node();
    inner->addChild(layer.leaf(1, triangleAt(0, 0)));
    inner->addChild(layer.leaf(2, triangleAt(2, 0)));
    root->addChild(std::move(inner));
    root->addChild(layer.leaf(3, triangleAt(4, 0)));
    // Has to run before finalize, which removes the nodes on level 3.
    EXPECT_EQ(chainLevels(*root), (std::vector<std::uint64_t>{1, 2, 3}));
    root->finalize();
    ASSERT_EQ(root->children.size(), 2u);
    EXPECT_TRUE(root->children[0]->children.empty()) << "level 2 >= maxDepth 2";
    EXPECT_EQ(root->children[0]->attributes->getFeatureIds(), ids({1, 2}));
    EXPECT_EQ(root->attributes->getFeatureIds(), ids({1, 2, 3}));
    // The root, the inner node that absorbed features 1 and 2, and the leaf of feature 3.
    EXPECT_EQ(root->countNodes(), 3u);
}

TEST(LevelOfDetailTest, OversizedMergesKeepTheLargestGroups) {
    // At depth 1 the root would drop its children if the merge fitted, so keeping them here comes
    // from the reduction alone.
    Layer layer(1);
    // About 132 bytes a triangle: 9000 fit the 2 MiB budget, 9000 + 8000 do not.
    auto large = nodetest::triangles(9000);
    auto second = nodetest::triangles(8000, 1.0);
    auto small = nodetest::triangles(10, 3.0);
    {
        auto root = layer.node();
        root->addChild(layer.leaf(1, small));
        root->addChild(layer.leaf(2, large));
        root->addChild(layer.leaf(3, second));
        root->finalize();
        ASSERT_TRUE(root->featureData);
        EXPECT_TRUE(root->featureData->reduced);
        EXPECT_EQ(root->children.size(), 3u) << "a reduced node keeps its children";
        // Feature 1 is left out as well, although its 10 triangles would still fit beside the
        // 9000.
        EXPECT_EQ(root->featureData->mesh->getFeatureIds(), (std::vector<std::uint64_t>{2}));
        EXPECT_EQ(root->attributes->getFeatureIds(), ids({2})) << "dropped features leave the attributes";
        // The error of a reduced node comes from what it lost: here the box diameter of the child
        // with feature 3, the larger of the two dropped meshes.
        const double secondDiameter = root->children[2]->box.getDiameter();
        EXPECT_DOUBLE_EQ(root->featureData->error, secondDiameter);
        EXPECT_DOUBLE_EQ(root->getGeometricError(), secondDiameter / 45.0);
    }
    {
        auto root = layer.node();
        // 17000 triangles at about 132 bytes are some 2.24 million bytes, over the budget of
        // 2097152. The only group is kept anyway, and with nothing dropped the error stays 0.
        root->addChild(layer.leaf(1, nodetest::triangles(17000)));
        root->finalize();
        EXPECT_TRUE(root->featureData->reduced) << "one oversized group";
        EXPECT_EQ(root->featureData->error, 0.0);
        EXPECT_EQ(root->featureData->mesh->getFeatureIds(), (std::vector<std::uint64_t>{1}));
        EXPECT_EQ(root->children.size(), 1u);
    }
}

TEST(LevelOfDetailTest, IntermediateNodesClimbInDoublings) {
    struct Case {
        double parentError;
        double childError;            // 0: E = T = 0
        std::vector<double> inserted; // minError of the inserted nodes, top down
    };
    // From a child error of 1 the doublings below 8 are 2 and 4, listed from the top down. A
    // parent at 2.5 gets no node even though 2 lies below it, equal errors leave no gap, and a
    // zero error never grows by doubling.
    const Case cases[] = {
        {8.0, 1.0, {4.0, 2.0}},
        {2.5, 1.0, {}},
        {1.0, 1.0, {}},
        {8.0, 0.0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parentError);
        Layer layer;
        auto root = layer.leaf(1, triangleAt(0, 0));
        auto child = layer.leaf(2, triangleAt(0, 0));
        child->minError = c.childError;
        root->minError = c.parentError;
        // Taken before the move because the child changes owner, while its address stays valid and
        // marks the end of the inserted chain.
        i3s::TreeNode* former = child.get();
        root->addChild(std::move(child));
        root->insertIntermediateNodes();
        std::vector<double> inserted;
        const i3s::TreeNode* n = root.get();
        // Every inserted node has a single child, so following the first child reaches the former
        // one. With nothing inserted the body does not run.
        for (; n->children.front().get() != former; n = n->children.front().get()) {
            const i3s::TreeNode& m = *n->children.front();
            inserted.push_back(m.minError);
            EXPECT_EQ(m.children.size(), 1u);
            EXPECT_EQ(m.parent, n);
            ASSERT_TRUE(m.featureData) << "a copy of its child's mesh";
            // Each inserted node has a mesh object of its own and does not share the child's.
            EXPECT_NE(m.featureData->mesh, former->featureData->mesh);
            EXPECT_EQ(m.attributes->getFeatureIds(), ids({2}));
        }
        ASSERT_EQ(inserted.size(), c.inserted.size());
        for (std::size_t i = 0; i < inserted.size(); ++i)
            EXPECT_NEAR(inserted[i], c.inserted[i], 1e-12);
        // Each inserted node pushes the child one level down: 2 without any, 4 with two.
        EXPECT_EQ(former->level, 2 + c.inserted.size());
    }
}

TEST(LevelOfDetailTest, MaxErrorIsCappedAndGivenToNodesWithoutError) {
    Layer layer;
    // Three identical vertices give a box of diameter 0, so neither size nor error offers a usable
    // ratio and the cap value is returned.
    auto point = layer.leaf(1, nodetest::makeMesh({1, 2, 3, 1, 2, 3, 1, 2, 3}, {{0, 1, 2}}));
    EXPECT_EQ(point->box.getDiameter(), 0.0);
    EXPECT_EQ(point->getMaxError(), 5e7) << "one point, E = T = 0";
    auto flat = layer.leaf(2, triangleAt(0, 0, 3));
    EXPECT_EQ(flat->getMaxError(), 5e7);
    // Dividing by 1e-9 passes 5e7 for any diameter above 0.05.
    flat->minError = 1e-9;
    EXPECT_EQ(flat->getMaxError(), 5e7) << "capped";
    flat->minError = 2.0;
    EXPECT_DOUBLE_EQ(flat->getMaxError(), flat->box.getDiameter() / 2.0);
}

TEST(LevelOfDetailTest, LodContentTakesTheMaterialOfTheLargestChild) {
    Layer layer(5);
    const MaterialPtr a = nodetest::makeMaterial(nodetest::colored({1, 0, 0}));
    const MaterialPtr b = nodetest::makeMaterial(nodetest::colored({0, 1, 0}));
    const MaterialPtr c = nodetest::makeMaterial(nodetest::colored({0, 0, 1}));
    auto root = layer.node();
    root->addChild(layer.leaf(1, solidAt(0, 1), a));
    root->addChild(layer.leaf(2, solidAt(5, 2), b));
    root->addChild(layer.leaf(3, solidAt(10, 2), c)); // the same volume: the earlier wins
    // Asking for an id also uses it up, so the material built next is expected to get the
    // following one.
    const std::uint64_t before = layer.store.nextResourceId();
    root->buildLodContent();
    ASSERT_TRUE(root->sharedResource);
    const i3s::MaterialDefinition& m = *root->sharedResource->material;
    // Feature 2 comes second but has more volume than feature 1, so neither insertion order nor
    // the first child decides.
    EXPECT_EQ(m.firstMaterial, b);
    EXPECT_EQ(m.node, root.get());
    EXPECT_EQ(m.resourceId, before + 1);
    EXPECT_EQ(m.materials, (std::vector<MaterialPtr>{a, b, c}));
    EXPECT_EQ(root->featureData->mesh->owner, root.get());
    EXPECT_EQ(root->featureData->mesh->getFeatureIds(), (std::vector<std::uint64_t>{1, 2, 3}));
}

TEST(LevelOfDetailTest, BoxesGrowUpToTheRootAndTheBoxCoversTheChildren) {
    Layer layer;
    auto root = layer.node();
    auto inner = layer.node();
    i3s::TreeNode* innerRaw = inner.get();
    root->addChild(std::move(inner));
    innerRaw->addChild(layer.leaf(1, triangleAt(0, 0)));
    // Content is set on a leaf already two levels below the root, so the larger box has to travel
    // up through the inner node.
    innerRaw->children.front()->setContent(meshEntry(layer.store, 2, triangleAt(20, 30)));
    EXPECT_EQ(root->box.getMax(), (std::vector<double>{21, 0, 31}));
    EXPECT_EQ(root->box.getMin(), (std::vector<double>{0, 0, 0}));
    root->finalize();
    const util::OBB<double>& obb = root->getOBB();
    // All the points have y = 0, so one extent may be zero but must not turn negative.
    for (int a = 0; a < 3; ++a)
        EXPECT_GE(obb.getHalfExtent(a), 0.0);
    // The corners of (20, 0, 30)..(21, 0, 31) lie within the fitted box.
    const double corner[3] = {21, 0, 31};
    double distance = 0;
    for (int i = 0; i < 3; ++i) {
        // Projects the offset from the center onto one box axis. The part beyond the half extent
        // is how far the corner sticks out; starting at 0, the maximum ignores axes where it lies
        // inside.
        double d = 0;
        for (int a = 0; a < 3; ++a)
            d += (corner[a] - obb.getCenter()[a]) * obb.getAxis(i)[a];
        distance = std::max(distance, std::fabs(d) - obb.getHalfExtent(i));
    }
    EXPECT_LE(distance, 1e-6);
}

} // namespace
