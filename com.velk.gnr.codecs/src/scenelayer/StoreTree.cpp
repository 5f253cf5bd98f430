/*
 * Arranges mergeable contents into the tree of nodes that a store writes, in one of three ways.
 * The list makes every mesh entry a child of one root, the R-tree passes contents on to a
 * StoreRTree, and the octree collects them and builds its nodes when the root is first requested.
 * Octree cells unite their contents into one before asking for meshes, because asking finalizes a
 * content. Contents therefore have to be added before the root is taken.
 */
#include "scenelayer/StoreTree.h"

#include "scenelayer/TreeNode.h"

#include "util/BBoxOctree.h"

#include <cmath>
#include <unordered_map>

namespace i3s {

// Unites all contents into the first, which is changed by this, and gives the result to the node.
// An empty list leaves the node as it is.
void setMergedContent(TreeNode& node, const std::vector<std::shared_ptr<IMergeableNodeContent>>& contents) {
    if (contents.empty())
        return;
    const std::shared_ptr<IMergeableNodeContent>& merged = contents.front();
    for (std::size_t i = 1; i < contents.size(); ++i)
        merged->unite(contents[i]);
    // Only after the last unite, since getMeshes finalizes the merged content.
    const std::vector<NodeMeshEntry> entries = merged->getMeshes();
    // A single material group sits in the node itself. Three groups become three children, and the
    // node receives no content of its own.
    if (entries.size() == 1) {
        node.setContent(entries.front());
        return;
    }
    for (const NodeMeshEntry& entry : entries) {
        auto child = std::make_unique<TreeNode>(node.store);
        child->setContent(entry);
        node.addChild(std::move(child));
    }
}

StoreTree::~StoreTree() = default;

std::unique_ptr<StoreTree> StoreTree::create(std::int32_t kind, Store* store) {
    if (kind == 0)
        return std::make_unique<StoreTreeList>(store);
    if (kind == 1)
        return std::make_unique<StoreTreeOctree>(store);
    // Any other kind, negative ones included, ends here instead of failing.
    return std::make_unique<StoreTreeRTree>(store);
}

StoreTreeRTree::StoreTreeRTree(Store* store) : mStore(store), mTree(std::make_unique<StoreRTree>(store)) {}

StoreTreeRTree::~StoreTreeRTree() = default;

void StoreTreeRTree::addContent(const std::shared_ptr<IMergeableNodeContent>& content) {
    const gnrx::BoundingBox& b = content->getBoundingBox();
    const std::vector<double>& lo = b.getMin();
    const std::vector<double>& hi = b.getMax();
    // The tree is given a float box, while the content keeps its own in double.
    const util::AABBox box{static_cast<float>(lo[0]), static_cast<float>(lo[1]), static_cast<float>(lo[2]),
                           static_cast<float>(hi[0]), static_cast<float>(hi[1]), static_cast<float>(hi[2])};
    mTree->insertContent(box, content, content->getEstimatedSize());
}

TreeNode* StoreTreeRTree::getRoot() {
    return mTree->getNodeRoot(mLevelOfDetail);
}

StoreTreeList::StoreTreeList(Store* store) : mStore(store), mRoot(std::make_unique<TreeNode>(store)) {}

StoreTreeList::~StoreTreeList() = default;

void StoreTreeList::addContent(const std::shared_ptr<IMergeableNodeContent>& content) {
    // Finalizes the content at once, so contents in a list are not united with each other. A
    // content without meshes adds no node.
    for (const NodeMeshEntry& entry : content->getMeshes()) {
        auto node = std::make_unique<TreeNode>(mStore);
        node->setContent(entry);
        mRoot->addChild(std::move(node));
    }
}

StoreTreeOctree::StoreTreeOctree(Store* store) : mStore(store) {}

StoreTreeOctree::~StoreTreeOctree() = default;

void StoreTreeOctree::addContent(const std::shared_ptr<IMergeableNodeContent>& content) {
    mContents.push_back(content);
    mBox.add(content->getBoundingBox());
}

// Number of octree levels: the base-4 logarithm of the content count, rounded down, at least 1 and
// at most MAX_LEVELS. 15 contents give 1.95 and so 1 level; 100 give 3.32 and so 3, if the cap
// allows.
std::uint32_t StoreTreeOctree::levelsFor(std::size_t contentCount) {
    // The logarithm of 0 is not finite, so this case is answered first.
    if (contentCount == 0)
        return 1;
    const double l = std::floor(std::log(double(contentCount)) / std::log(4.0));
    if (l < 2.0)
        return 1;
    return l > double(MAX_LEVELS) ? MAX_LEVELS : static_cast<std::uint32_t>(l);
}

TreeNode* StoreTreeOctree::getRoot() {
    // The tree is built once; contents added after that do not appear in it.
    if (mRoot)
        return mRoot.get();
    using Octree = util::BBoxOctree<std::shared_ptr<IMergeableNodeContent>, double>;
    const std::uint32_t levels = levelsFor(mContents.size());
    const std::vector<double> centre = mBox.getCenter();
    // The cube must cover the longer horizontal side: x from 0 to 10 and z from 0 to 4 give 5.
    // Without contents there is no box to measure, so it is 0.
    const double half = mContents.empty() ? 0.0 : std::max(centre[0] - mBox.getMin()[0], centre[2] - mBox.getMin()[2]);
    Octree octree(levels, {centre[0], 0.0, centre[2]}, half);
    for (const auto& content : mContents) {
        const gnrx::BoundingBox& b = content->getBoundingBox();
        // y is 0 in the centre and in the boxes, so contents are told apart by x and z alone.
        octree.insert({b.getMin()[0], 0.0, b.getMin()[2], b.getMax()[0], 0.0, b.getMax()[2]}, content);
    }

    // Pre-order over the cells whose subtree holds entries; the root cell always.
    std::unordered_map<std::size_t, TreeNode*> nodes;
    std::vector<std::pair<std::size_t, std::uint32_t>> pending{{0, 0}};
    const Octree& cells = octree;
    while (!pending.empty()) {
        const auto [index, depth] = pending.back();
        pending.pop_back();
        auto node = std::make_unique<TreeNode>(mStore);
        std::vector<std::shared_ptr<IMergeableNodeContent>> contents;
        for (const auto& item : cells.getNode(index).items)
            contents.push_back(item.value);
        // A cell without items of its own still gets a node, which links its filled descendants to
        // the root.
        setMergedContent(*node, contents);
        nodes[index] = node.get();
        if (index == 0)
            mRoot = std::move(node);
        else
            nodes.at((index - 1) / 8)->addChild(std::move(node));
        if (depth + 1 < levels)
            for (unsigned octant = 8; octant-- > 0;) {
                const std::size_t child = Octree::childIndex(index, octant);
                if (cells.getNode(child).count != 0)
                    pending.emplace_back(child, depth + 1);
            }
    }
    // Runs after every node is linked, and only on the call that builds the tree.
    mRoot->finalize();
    return mRoot.get();
}

} // namespace i3s
