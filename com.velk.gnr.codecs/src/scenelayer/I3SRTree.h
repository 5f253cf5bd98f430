#pragma once
// The R-tree of a layer's store: node contents grouped by horizontal extent and estimated byte
// size, so that a leaf holds at most 4 MiB of content and each level above weighs a quarter of
// the one below. Once complete it becomes the layer's node tree.
#include "scenelayer/NodeContent.h"
#include "scenelayer/TreeNode.h"

#include "util/RTree.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace i3s {

class Store;

template <class Box> class RTreeNode : public util::SimpleNode<Box> {};

// One node content under its box, with its (capped) estimated size as weight.
template <class Box> class RTreeEntry : public util::SimpleEntry<Box> {
public:
    RTreeEntry(const Box& box, std::shared_ptr<IMergeableNodeContent> content, std::uint64_t weight)
        : util::SimpleEntry<Box>(box, weight), mContent(std::move(content)) {}
    const std::shared_ptr<IMergeableNodeContent>& getContent() const { return mContent; }

private:
    std::shared_ptr<IMergeableNodeContent> mContent;
};

// Unites the contents into the first one and gives `node` its mesh entries: the only entry as
// its content, several entries one new child each. Nothing for no contents.
void setMergedContent(TreeNode& node, const std::vector<std::shared_ptr<IMergeableNodeContent>>& contents);

template <class Node, class Entry, class Box> class I3SRTree : public util::RTree<Node, Entry, Box> {
public:
    static constexpr std::uint64_t MIN_WEIGHT = 0x100000;       // 1 MiB
    static constexpr std::uint64_t MAX_WEIGHT = 0x400000;       // 4 MiB
    static constexpr std::uint64_t MAX_ENTRY_WEIGHT = 0x155555; // three fit a leaf

    explicit I3SRTree(Store* owningStore = nullptr) : store(owningStore) {}

    std::uint64_t getMinWeight() const override { return MIN_WEIGHT; }
    std::uint64_t getMaxWeight() const override { return MAX_WEIGHT; }

    // Inserts `content` under `box` with its estimated size capped at MAX_ENTRY_WEIGHT.
    void insertContent(const Box& box, std::shared_ptr<IMergeableNodeContent> content, std::uint64_t estimatedSize) {
        this->insert(std::make_unique<Entry>(box, std::move(content), std::min(estimatedSize, MAX_ENTRY_WEIGHT)), 0);
    }

    // The node tree, built on the first call: converted, finalised when `levelOfDetail` is set,
    // and a childless root wrapped in an empty one.
    TreeNode* getNodeRoot(bool levelOfDetail) {
        if (!built) {
            nodeRoot = toTreeNode(this->getRoot());
            if (levelOfDetail)
                nodeRoot->finalize();
            if (nodeRoot->children.empty()) {
                auto root = std::make_unique<TreeNode>(store);
                root->addChild(std::move(nodeRoot));
                nodeRoot = std::move(root);
            }
            built = true;
        }
        return nodeRoot.get();
    }

    // The node for `r`: inner nodes converted in child order, the entries' contents united.
    std::unique_ptr<TreeNode> toTreeNode(const util::INode<Box>& r) {
        auto t = std::make_unique<TreeNode>(store);
        std::vector<std::shared_ptr<IMergeableNodeContent>> contents;
        for (const auto& child : r.getChildren()) {
            if (child->getHeight() == 0)
                contents.push_back(static_cast<const Entry&>(*child).getContent());
            else
                t->addChild(toTreeNode(static_cast<const util::INode<Box>&>(*child)));
        }
        setMergedContent(*t, contents);
        return t;
    }

    Store* store;
    std::unique_ptr<TreeNode> nodeRoot;
    bool built = false;
};

} // namespace i3s
