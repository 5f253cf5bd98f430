// The evaluation of split trees: node values computed by operation sequences of the running rule,
// tracker nodes recorded on the way (the tree and its distribution live in shape/SplitNode.cpp).
#include "operations/OperationContext.h"
#include "shape/SplitNode.h"

namespace GC {

double SplitNode::computeValue(core::ops::OperationContext& processor) const {
    if (valueOpSeq == -1)
        return value;
    return processor.runOperationSequence(valueOpSeq);
}

void SSplitNode::evaluateValue(core::ops::OperationContext& processor) {
    mValue = processor.checkFloat(computeValue(processor));
}

void SSplitNode::evaluate(core::ops::OperationContext& processor) {
    core::SRTracker* tracker = processor.tracker();
    core::SRTracker::Node* remembered = nullptr;
    if (tracker != nullptr) {
        remembered = tracker->current;
        tracker->push(repeat ? core::SRTracker::REPEAT : core::SRTracker::STEP);
    }
    evaluateValue(processor);
    for (const auto& child : splitChildren)
        child->evaluate(processor);
    if (tracker != nullptr) {
        trackerNode = tracker->current;
        tracker->current = remembered;
    } else {
        trackerNode = nullptr;
    }
    resetDistribution();
}

} // namespace GC
