#pragma once

#include "shape/SplitNode.h"

#include <cstdint>
#include <memory>

// The split-node built-ins of the rule language on typed arguments; the interpreter's dispatch
// pops the arguments, turns selector values into ordinals and pushes the result.
namespace GC {

// A node value as the rule passes it: a constant, or the index of the operation sequence that
// computes it.
struct SplitValue {
    std::int32_t opSeq = -1;
    double value = 0.0;

    static SplitValue constant(double v) { return SplitValue{-1, v}; }
    static SplitValue fromOpSeq(std::int32_t index) { return SplitValue{index, 0.0}; }
};

// 515 to 518 and 525 to 528 "_$createSplitNode" with a Comp, InnerRectangle, Setback or ShapeLUO
// selector: a case node; the last int is ignored.
std::shared_ptr<SplitNode> createSplitCase(std::int32_t selector, SplitValue value, bool repeat, std::int32_t last);
// 519 and 522 "_$createSplitNode" with a Scale: a part (last 0) or a group (any other last).
std::shared_ptr<SplitNode> createSplitNode(std::int32_t scale, SplitValue size, bool repeat, std::int32_t last);
// 520, 521, 523 and 524: the same with a second value.
std::shared_ptr<SplitNode> createSplitNode(std::int32_t scale, SplitValue size, SplitValue second, bool repeat,
                                           std::int32_t last);
// 529 "_$createSplitRoot": the root of a case list; the int is ignored.
std::shared_ptr<SplitNode> createSplitRoot(std::int32_t ignored);

// 502 "_$addOpSeq": sets the node's operation sequence.
void addOpSeq(const std::shared_ptr<SplitNode>& node, std::int32_t opSeq);
// 503 "_$addSplitNode": adds the child to a node that has children. Throws util::RuntimeErrorST
// naming the built-in for a node without children, a non-split child of a split group, or a null
// argument.
void addSplitNode(const std::shared_ptr<SplitNode>& parent, std::shared_ptr<SplitNode> child);

} // namespace GC
