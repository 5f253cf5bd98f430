/*
 * Builds trees of split nodes: the create functions fill a new node with its constraint, values
 * and repeat flag, and addSplitNode hangs it under a parent. Only nodes derived from
 * SplitNodeParent take children, and createSplitRoot makes such a node.
 */
#include "gc/SplitNodeBuiltins.h"

#include "util/RuntimeErrorST.h"

#include <utility>

namespace GC {

namespace {

void setValues(SplitNode& node, SplitValue value, SplitValue second) {
    node.valueOpSeq = value.opSeq;
    node.value = value.value;
    node.value2OpSeq = second.opSeq;
    node.value2 = second.value;
}

} // namespace

// The selector is stored as the constraint, and the second value keeps its default.
std::shared_ptr<SplitNode> createSplitCase(std::int32_t selector, SplitValue value, bool repeat, std::int32_t) {
    auto node = std::make_shared<SplitNode>();
    node->constraint = selector;
    setValues(*node, value, SplitValue{});
    node->repeat = repeat;
    return node;
}

std::shared_ptr<SplitNode> createSplitNode(std::int32_t scale, SplitValue size, bool repeat, std::int32_t last) {
    return createSplitNode(scale, size, SplitValue{}, repeat, last);
}

std::shared_ptr<SplitNode> createSplitNode(std::int32_t scale, SplitValue size, SplitValue second, bool repeat,
                                           std::int32_t last) {
    std::shared_ptr<SSplitNode> node;
    // Zero makes a leaf and drops the repeat argument; any other value makes a node that carries
    // it.
    if (last == 0) {
        node = std::make_shared<SNLeaf>(); // a part never repeats on its own
    } else {
        node = std::make_shared<SSplitNode>();
        node->repeat = repeat;
    }
    node->constraint = scale;
    setValues(*node, size, second);
    return node;
}

std::shared_ptr<SplitNode> createSplitRoot(std::int32_t) {
    auto node = std::make_shared<SplitNodeParent>();
    node->constraint = -1;
    node->valueOpSeq = 0;
    return node;
}

void addOpSeq(const std::shared_ptr<SplitNode>& node, std::int32_t opSeq) {
    if (!node)
        throw util::RuntimeErrorST("_$addOpSeq: the split node is null");
    node->opSeq = opSeq;
}

void addSplitNode(const std::shared_ptr<SplitNode>& parent, std::shared_ptr<SplitNode> child) {
    // The cast gives null for a null parent as well as for a node of another type, and the message
    // tells the two apart. The child is passed on unchecked.
    auto* group = dynamic_cast<SplitNodeParent*>(parent.get());
    if (group == nullptr)
        throw util::RuntimeErrorST(parent ? "_$addSplitNode: the parent node cannot have children"
                                          : "_$addSplitNode: the parent node is null");
    group->addChild(std::move(child));
}

} // namespace GC
