#pragma once
// The R-tree of a layer's store: node contents grouped by horizontal extent and estimated byte
// size, so that a leaf holds at most 4 MiB of content and each level above weighs a quarter of
// the one below.
#include "util/RTree.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace i3s {

class IMergeableNodeContent;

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

template <class Node, class Entry, class Box> class I3SRTree : public util::RTree<Node, Entry, Box> {
public:
    static constexpr std::uint64_t MIN_WEIGHT = 0x100000;         // 1 MiB
    static constexpr std::uint64_t MAX_WEIGHT = 0x400000;         // 4 MiB
    static constexpr std::uint64_t MAX_ENTRY_WEIGHT = 0x155555;   // three fit a leaf

    std::uint64_t getMinWeight() const override { return MIN_WEIGHT; }
    std::uint64_t getMaxWeight() const override { return MAX_WEIGHT; }

    // Inserts `content` under `box` with its estimated size capped at MAX_ENTRY_WEIGHT.
    void insertContent(const Box& box, std::shared_ptr<IMergeableNodeContent> content, std::uint64_t estimatedSize) {
        this->insert(std::make_unique<Entry>(box, std::move(content), std::min(estimatedSize, MAX_ENTRY_WEIGHT)), 0);
    }
};

} // namespace i3s
