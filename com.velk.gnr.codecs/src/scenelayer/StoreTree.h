#pragma once
// The trees a store collects a layer's node contents in, and turns into the layer's node tree.
#include "scenelayer/I3SRTree.h"
#include "scenelayer/NodeContent.h"

#include "gnrx/BoundingBox.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace i3s {

class Store;
class TreeNode;

class StoreTree {
public:
    virtual ~StoreTree();
    virtual void addContent(const std::shared_ptr<IMergeableNodeContent>& content) = 0;
    // The node tree, built on the first call; later contents do not reach it. The tree owns it.
    virtual TreeNode* getRoot() = 0;

    // 0 a list, 1 an octree, any other kind an R-tree.
    static std::unique_ptr<StoreTree> create(std::int32_t kind, Store* store);
};

using StoreRTree = I3SRTree<RTreeNode<util::AABBox>, RTreeEntry<util::AABBox>, util::AABBox>;

// Contents by horizontal extent and size; the node tree has levels of detail.
class StoreTreeRTree final : public StoreTree {
public:
    explicit StoreTreeRTree(Store* store);
    ~StoreTreeRTree() override;
    void addContent(const std::shared_ptr<IMergeableNodeContent>& content) override;
    TreeNode* getRoot() override;
    const StoreRTree& getTree() const { return *mTree; }

private:
    Store* mStore;
    std::unique_ptr<StoreRTree> mTree;
    bool mLevelOfDetail = true;
};

// One node per mesh entry below an empty root, without levels of detail.
class StoreTreeList final : public StoreTree {
public:
    explicit StoreTreeList(Store* store);
    ~StoreTreeList() override;
    void addContent(const std::shared_ptr<IMergeableNodeContent>& content) override;
    TreeNode* getRoot() override { return mRoot.get(); }

private:
    Store* mStore;
    std::unique_ptr<TreeNode> mRoot;
};

// Contents in a loose octree over their horizontal boxes: one node per occupied cell, with levels
// of detail.
class StoreTreeOctree final : public StoreTree {
public:
    // The deepest octree the cell arithmetic allows.
    static constexpr std::uint32_t MAX_LEVELS = 10;

    explicit StoreTreeOctree(Store* store);
    ~StoreTreeOctree() override;
    void addContent(const std::shared_ptr<IMergeableNodeContent>& content) override;
    TreeNode* getRoot() override;
    // floor(ln n / ln 4), at least 1 and at most MAX_LEVELS.
    static std::uint32_t levelsFor(std::size_t contentCount);

private:
    Store* mStore;
    std::vector<std::shared_ptr<IMergeableNodeContent>> mContents;
    gnrx::BoundingBox mBox;
    std::unique_ptr<TreeNode> mRoot;
};

} // namespace i3s
