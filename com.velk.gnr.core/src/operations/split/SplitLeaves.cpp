/*
 * Carries a split from its tree to the finished children: collectSplitLeaves sizes the tree and
 * lists its leaves, cutLeaves turns their sizes into cut positions, and copySplitChild and
 * handOnSplitChild then make and run one child per leaf. The capture record, made only with a
 * tracker, runs parallel to the leaf list, so one entry index serves both. It holds raw shape
 * pointers, so the edited tree must live until the last child is made.
 */
#include "operations/split/SplitLeaves.h"

#include "derivation/SRLEnvironment.h"
#include "operations/OperationSupport.h"

#include <string>
#include <utility>

namespace core::ops {

SplitLeaves collectSplitLeaves(OperationContext& context, GC::SSplitNode& root, double space) {
    SplitLeaves result;
    result.edited = core::resolveLocallyEditedRepeatSplit(context, root, space);
    GC::SSplitNode& tree = result.edited ? *result.edited : root;

    // Counted first: a repeat of a billion parts must not build its entries and tracker nodes
    // just to be refused.
    const std::uint64_t entries = tree.countLeafEntries();
    const core::SRLSettings* settings = context.settings();
    const std::int32_t limit = settings != nullptr ? settings->maxDerivationWidth : DEFAULT_MAX_DERIVATION_WIDTH;
    // A negative limit refuses every split; testing it first keeps the unsigned cast from turning
    // it into a huge allowance. A limit of 5 lets 5 entries pass and refuses 6.
    if (limit < 0 || entries > static_cast<std::uint64_t>(limit)) {
        context.addSRLWarning(L"Split results in more shapes (" + std::to_wstring(entries) +
                              L") than maximum derivation width (" + std::to_wstring(limit) +
                              L"), aborting operation!");
        result.withinWidth = false;
        return result;
    }

    core::SRTracker* tracker = context.tracker();
    if (tracker != nullptr) {
        result.capture = std::make_unique<GC::LeafCapture>();
        result.capture->processor = &context;
        result.capture->tracker = tracker;
        result.capture->shape = context.topShape();
        result.capture->shapes.reserve(static_cast<std::size_t>(entries));
        result.capture->trackerNodes.reserve(static_cast<std::size_t>(entries));
    }
    result.leaves.reserve(static_cast<std::size_t>(entries));
    tree.collectLeaves(result.leaves, result.capture.get());
    return result;
}

SplitCuts cutLeaves(OperationContext& context, const std::vector<GC::SplitLeafInfo>& leaves, const SplitCutRule& rule) {
    SplitCuts out;
    out.kept.reserve(leaves.size());
    out.cuts.reserve(leaves.size());
    double sum = rule.start;
    for (std::size_t w = 0; w < leaves.size(); ++w) {
        const double size = rule.floatSizes ? static_cast<double>(static_cast<float>(leaves[w].size)) : leaves[w].size;
        // A dropped leaf adds nothing to the sum: sizes 2, 0 and 3 with start 0 and minimum 0 keep
        // entries 0 and 2, at sums 2 and 5.
        if (size <= rule.minLeafSize) {
            context.addSRLWarning(std::wstring(rule.name) + L": leaf " + std::to_wstring(w) + L" has size " +
                                  fixedSix(size) + L", too small, ignored");
            continue;
        }
        out.kept.push_back(w);
        sum += size;
        const float atSum = static_cast<float>(sum);
        float cut = rule.toCut ? rule.toCut(atSum) : atSum;
        // Tests the position in the full list, so when the last leaf is dropped the last kept one
        // retains its computed cut. The negated comparison also catches a sum beyond the end: with
        // end 5 and tolerance 0.01, both 4.995 and 5.2 give pastEnd.
        if (w + 1 == leaves.size() && !(rule.end - sum > rule.endTolerance))
            cut = rule.pastEnd;
        out.cuts.push_back(cut);
    }
    return out;
}

std::unique_ptr<core::Shape> copySplitChild(core::Shape& current, const GC::LeafCapture* capture, std::size_t entry) {
    if (capture == nullptr)
        return std::make_unique<core::Shape>(current, true);
    // The index counts all leaves, dropped ones included: after cutLeaves it is a value from kept,
    // not a position in kept.
    auto child = std::make_unique<core::Shape>(*capture->shapes[entry]);
    // The seed a seeded copy of the current shape would get.
    child->random.reseed(current.random.nextChildSeed());
    return child;
}

void skipSplitChild(core::Shape& current) {
    current.random.next();
}

void handOnSplitChild(OperationContext& context, const GC::LeafCapture* capture, std::size_t entry, std::int32_t opSeq,
                      std::unique_ptr<core::Shape> child) {
    if (capture != nullptr)
        capture->tracker->current = capture->trackerNodes[entry];
    context.pushChildShape(*child, opSeq);
}

TrackerNodeRestore::TrackerNodeRestore(core::SRTracker* tracker)
    : mTracker(tracker), mNode(tracker != nullptr ? tracker->current : nullptr) {}

TrackerNodeRestore::~TrackerNodeRestore() {
    if (mTracker != nullptr)
        mTracker->current = mNode;
}

} // namespace core::ops
