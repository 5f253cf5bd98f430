#pragma once

#include "builtins/SplitNodeBuiltins.h"
#include "gnrtest/FakeOperationContext.h"
#include "shape/Shape.h"
#include "shape/SplitNode.h"

#include <memory>
#include <vector>

namespace splittest {

// The interpreter's side for split-tree tests.
using FakeContext = gnrtest::FakeOperationContext;

using NodePtr = std::shared_ptr<GC::SSplitNode>;

inline NodePtr part(std::int32_t scale, double size) {
    return std::static_pointer_cast<GC::SSplitNode>(
        GC::createSplitNode(scale, GC::SplitValue::constant(size), false, 0));
}
inline NodePtr computedPart(std::int32_t scale, std::int32_t opSeq) {
    return std::static_pointer_cast<GC::SSplitNode>(
        GC::createSplitNode(scale, GC::SplitValue::fromOpSeq(opSeq), false, 0));
}
inline NodePtr group(std::int32_t scale, double size, bool repeat, std::vector<NodePtr> children) {
    auto node =
        std::static_pointer_cast<GC::SSplitNode>(GC::createSplitNode(scale, GC::SplitValue::constant(size), repeat, 1));
    for (auto& child : children)
        GC::addSplitNode(node, std::move(child));
    return node;
}

inline std::vector<double> sizesOf(const std::vector<GC::SplitLeafInfo>& leaves) {
    std::vector<double> sizes;
    for (const auto& leaf : leaves)
        sizes.push_back(leaf.size);
    return sizes;
}

} // namespace splittest
