/*
 * Divides the length of a split among a tree of nodes and lists the resulting leaves. The work is
 * cut into phases 0 to 6, which build on each other in that order: own sizes, sums, repetitions,
 * balance, stretch, remainder and clipping each read the sums, sizes or counts left by earlier
 * ones. Within a phase a parent is handled before its children, and mSizeSet marks a node whose
 * space is settled. The leaves are collected afterwards, on request together with a shape and a
 * tracker node for each entry.
 */
#include "shape/SplitNode.h"

#include "util/base/RuntimeErrorST.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>

namespace GC {

namespace {

// The repetition count of a quotient: truncated toward zero, or the most negative int (no
// repetitions) when the quotient is not finite or does not fit.
std::int32_t repetitionCount(double quotient) {
    // The negated test also catches NaN, for which both comparisons are false. A quotient of 3.7
    // gives 3; one of 0 / 0 gives the minimum.
    if (!(quotient > -2147483649.0 && quotient < 2147483648.0))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(quotient);
}

} // namespace

// --- SplitNode -------------------------------------------------------------------------------

SplitNode::~SplitNode() = default;

const SplitNode* SplitNode::getRoot() const {
    const SplitNode* node = this;
    while (node->parent != nullptr)
        node = node->parent;
    return node;
}

// --- SplitNodeParent -------------------------------------------------------------------------

SplitNodeParent::~SplitNodeParent() = default;

void SplitNodeParent::addChild(std::shared_ptr<SplitNode> child) {
    if (!child)
        throw util::RuntimeErrorST("_$addSplitNode: the child node is null");
    // A node that is this one or lies above it would make the tree a cycle (never freed, and
    // endless recursion in every walk).
    for (const SplitNode* n = this; n != nullptr; n = n->parent) {
        if (n == child.get())
            throw util::RuntimeErrorST("_$addSplitNode: adding the node would make the split tree a cycle");
    }
    // The nodes are linked only after both checks, so a throw leaves the tree as it was.
    child->parent = this;
    children.push_back(std::move(child));
}

// --- SSplitNode ------------------------------------------------------------------------------

SSplitNode::SSplitNode(const SSplitNode& other)
    : SplitNodeParent(other), mSpace(other.mSpace), mValue(other.mValue), mUsedSpace(other.mUsedSpace),
      mSizeSet(other.mSizeSet), repetitions(other.repetitions), mFloatingSpace(other.mFloatingSpace),
      mRatioSpace(other.mRatioSpace) {}

SSplitNode::~SSplitNode() = default;

void SSplitNode::addChild(std::shared_ptr<SplitNode> child) {
    auto splitChild = std::dynamic_pointer_cast<SSplitNode>(child);
    if (child && !splitChild)
        throw util::RuntimeErrorST("_$addSplitNode: a split group only takes split nodes as children");
    // splitChildren repeats the children with the cast already done. The base goes first: it
    // throws on null or a cycle, and the two lists stay in step.
    SplitNodeParent::addChild(std::move(child));
    splitChildren.push_back(std::move(splitChild));
}

// Clears the results of this node only and leaves mValue, constraint and repeat alone. One
// repetition is the neutral start, as the count is used as a factor.
void SSplitNode::resetDistribution() {
    mSpace = 0.0;
    mUsedSpace = 0.0;
    mFloatingSpace = 0.0;
    mRatioSpace = 0.0;
    repetitions = 1;
    mSizeSet = false;
    mRemainderLeaves.clear();
}

void SSplitNode::distributeSpace(std::int32_t phase) {
    // A settled empty node is skipped with its whole subtree, so later phases do no work below it.
    if (mSizeSet && mSpace < SPLIT_EPS)
        return;
    runPhase(phase);
    for (const auto& child : splitChildren)
        child->distributeSpace(phase);
}

void SSplitNode::runPhase(std::int32_t phase) {
    switch (phase) {
    case 0:
        phaseOwnSize();
        break;
    case 1:
        phaseSums();
        break;
    case 2:
        phaseRepetitions();
        break;
    case 3:
        phaseBalanceRepeats();
        break;
    case 4:
        phaseStretch();
        break;
    case 5:
        phaseRemainder();
        break;
    case 6:
        phaseClip();
        break;
    default:
        break;
    }
}

void SSplitNode::phaseOwnSize() {
    if (parent == nullptr)
        return;
    if (mValue < SPLIT_EPS) {
        setEmpty();
        return;
    }
    double size = 0.0;
    // ABS 2 gives 2, and REL 0.25 of a whole length of 8 gives 2 as well. FLT sets only a
    // preferred size that later phases scale, and RATIO waits for the parent's phaseSums.
    switch (constraint) {
    case ABS:
        size = mValue;
        break;
    case REL: {
        // The factor is the length given to the whole split, held by the top node.
        const auto* top = dynamic_cast<const SSplitNode*>(getRoot());
        size = mValue * (top != nullptr ? top->mValue : 0.0);
        break;
    }
    case FLT:
        mSpace = mValue;
        if (!repeat)
            mFloatingSpace = mValue;
        return;
    default:
        return;
    }
    mSpace = size;
    mSizeSet = true;
    // For a repeating node mUsedSpace stands for the fixed content of one pattern, which phaseSums
    // gathers, and not for the node's own size.
    if (!repeat)
        mUsedSpace = size;
}

void SSplitNode::phaseSums() {
    for (const auto& c : splitChildren) {
        if (c->mSizeSet)
            mUsedSpace += c->mSpace;
        if (c->constraint == FLT)
            mFloatingSpace += c->mSpace;
    }
    const double rest = mSpace - mUsedSpace;
    if (mSizeSet && rest <= 0.0) {
        // The sized parts fill or overfill the group: cut them in order.
        double acc = 0.0;
        // In a space of 10, two parts of 6 become 6 and 4, and sized parts after them become
        // empty.
        for (const auto& c : splitChildren) {
            if (!c->mSizeSet) {
                c->setEmpty();
            } else if (acc + c->mSpace > mSpace) {
                c->mSpace = mSpace - acc;
                acc = mSpace;
                if (c->mSpace < SPLIT_EPS)
                    c->setEmpty();
            } else {
                acc += c->mSpace;
            }
        }
        return;
    }
    // The floating parts alone fill the rest, so ratio parts get nothing: a space of 10 with 4
    // used and 12 floating scales by 0.5. rest is positive here, and so is the divisor.
    if (mSizeSet && mFloatingSpace >= rest) {
        for (const auto& c : splitChildren) {
            if (c->constraint == RATIO)
                c->setEmpty();
        }
        scaleFloatingSpace(rest / mFloatingSpace);
        return;
    }
    // Ratio parts share by weight what sized and floating parts leave: 8 split between weights 1
    // and 3 gives 2 and 6.
    const double rest2 = rest - mFloatingSpace;
    double ratioSum = 0.0;
    for (const auto& c : splitChildren) {
        if (c->constraint == RATIO)
            ratioSum += c->mValue;
    }
    if (ratioSum > SPLIT_EPS) {
        for (const auto& c : splitChildren) {
            if (c->constraint == RATIO)
                c->mSpace = rest2 * c->mValue / ratioSum;
        }
        mRatioSpace = rest2;
    }
}

// Finds how many patterns fit and scales the floating parts to fill the space. With 1 used and 2
// floating per pattern, a space of 10 holds 3 patterns; f1 = 7 / 6 would stretch those, f2 = 6 / 8
// would squeeze in a fourth, and f1 wins because it is nearer to 1. For a space of 11, f2 = 7 / 8
// beats f1 = 8 / 6 and the count becomes 4.
void SSplitNode::phaseRepetitions() {
    if (!repeat)
        return;
    const std::int32_t k = repetitionCount(mSpace / (mFloatingSpace + mUsedSpace));
    repetitions = k;
    if (!mSizeSet)
        return;
    const double rest = mSpace - mUsedSpace * k;
    if (rest < SPLIT_EPS) {
        for (const auto& c : splitChildren) {
            if (c->constraint == RATIO)
                c->setEmpty();
        }
        mUsedSpace = mSpace;
        return;
    }
    if (mFloatingSpace > SPLIT_EPS) {
        // With no whole pattern the huge f1 lets a single squeezed one win, if its fixed content
        // leaves room.
        const double f1 = k != 0 ? rest / (mFloatingSpace * k) : SPLIT_MAX_FLOAT;
        const double rest2 = rest - mUsedSpace;
        if (rest2 > SPLIT_EPS) {
            const double f2 = rest2 / ((static_cast<double>(k) + 1.0) * mFloatingSpace);
            if (std::fabs(1.0 - f1) > std::fabs(1.0 - f2)) {
                // Wraps instead of overflowing for the largest count.
                repetitions = static_cast<std::int32_t>(static_cast<std::uint32_t>(k) + 1u);
                if (f2 != 1.0)
                    scaleFloatingSpace(f2);
            } else if (f1 != 1.0) {
                scaleFloatingSpace(f1);
            }
        }
    }
    // From here on mUsedSpace covers all repetitions instead of one.
    mUsedSpace = repetitions * mUsedSpace;
}

// Half the mean relative gap between the space a child was meant to have and what its patterns
// take at this factor; candidate is counted with one more repetition. Three patterns of 2 floating
// and 1 used at factor 1 take 9 of 10, a gap of 0.1.
double SSplitNode::repeatPenalty(double factor, const SSplitNode* candidate, std::size_t repeatCount) const {
    if (repeatCount <= 1)
        return 0.0;
    double sum = 0.0;
    std::size_t counted = 0;
    for (const auto& k : splitChildren) {
        if (k->repetitions > 0 && k->mSpace > SPLIT_EPS) {
            const double r = k.get() == candidate ? k->repetitions + 1.0 : static_cast<double>(k->repetitions);
            sum += std::fabs(1.0 - r * (factor * k->mFloatingSpace + k->mUsedSpace) / k->mSpace);
            ++counted;
        }
    }
    // Without such children the quotient is NaN, which never compares smaller.
    return 0.5 * (sum / static_cast<double>(counted));
}

// Adds repetitions to the unsized repeating children, one at a time, as long as this lowers an
// error made of the distance of the common floating factor from 1 and the repeat penalty. Sized
// repeats were settled in phaseRepetitions.
void SSplitNode::phaseBalanceRepeats() {
    bool unsizedRepeat = false;
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    std::size_t repeatCount = 0;
    for (const auto& child : splitChildren) {
        if (!child->repeat)
            continue;
        ++repeatCount;
        if (!child->mSizeSet) {
            unsizedRepeat = true;
            a += child->repetitions * child->mFloatingSpace;
            b += child->repetitions * child->mUsedSpace;
        }
        if (child->constraint == FLT)
            c += child->mSpace;
    }
    if (!unsizedRepeat)
        return;
    // The preliminary sizes of the floating repeats (c) give way to the floating content of the
    // unsized ones (a), and their fixed content (b) joins the used space. h is then the factor at
    // which the floating parts fill the rest.
    double f = mFloatingSpace - c + a;
    double r = mSpace - mUsedSpace - b;
    double h = f > SPLIT_EPS ? r / f : SPLIT_MAX_FLOAT;
    while (true) {
        double best = std::fabs(1.0 - (h + SPLIT_EPS)) + repeatPenalty(h, nullptr, repeatCount);
        SSplitNode* candidate = nullptr;
        for (const auto& j : splitChildren) {
            if (!j->repeat || j->mSizeSet)
                continue;
            // One more repetition of j takes fixed space and adds floating length. It is ruled out
            // when the fixed parts no longer fit or nothing is left to scale.
            const double rj = r - j->mUsedSpace;
            const double fj = f + j->mFloatingSpace;
            if (!(rj > -SPLIT_EPS && fj > SPLIT_EPS))
                continue;
            const double factor = rj / fj + SPLIT_EPS;
            const double error = std::fabs(1.0 - factor) + repeatPenalty(factor, j.get(), repeatCount);
            if (best > error) {
                candidate = j.get();
                best = error;
            }
        }
        if (candidate == nullptr || candidate->repetitions == std::numeric_limits<std::int32_t>::max())
            break;
        candidate->repetitions += 1;
        r -= candidate->mUsedSpace;
        f += candidate->mFloatingSpace;
        h = r / f;
    }
    scaleFloatingSpace(h);
    for (const auto& child : splitChildren) {
        if (!child->repeat)
            continue;
        child->mUsedSpace = child->repetitions * child->mUsedSpace;
        const double t = child->repetitions * child->mFloatingSpace + child->mUsedSpace;
        if (t >= child->mSpace - SPLIT_EPS)
            child->mSpace = t;
    }
    // If something can float, rigid repeats are pinned to their used size, so that phaseStretch
    // gives the leftover to the floating parts.
    bool floating = constraint == FLT;
    for (const auto& child : splitChildren)
        floating = floating || child->hasFloatingPart();
    if (!floating)
        return;
    for (const auto& child : splitChildren) {
        if (child->repeat && child->mFloatingSpace < SPLIT_EPS && child->mRatioSpace < SPLIT_EPS && !child->mSizeSet) {
            child->mSizeSet = true;
            child->mSpace = child->mUsedSpace;
        }
    }
}

// Takes effect at the top node: a sized node below it reports its whole mSpace as used, which
// leaves no rest.
void SSplitNode::phaseStretch() {
    if (!mSizeSet)
        return;
    const double rest = mSpace - getUsedSpace();
    if (rest < SPLIT_EPS)
        return;
    const double floating = getFloatingSpace();
    if (floating > SPLIT_EPS)
        scaleFloatingSpace(rest / floating);
}

void SSplitNode::phaseRemainder() {
    // A group without floating or ratio space can leave a gap: patterns of 3 in a space of 10 use
    // 9, and the last 1 goes to clipped copies of its leaves.
    if (repeat && mFloatingSpace < SPLIT_EPS && mRatioSpace < SPLIT_EPS && mSpace - mUsedSpace > SPLIT_EPS)
        fillRemainder(mRemainderLeaves, mSpace - mUsedSpace);
}

void SSplitNode::phaseClip() {
    const double s = mSpace;
    if (!(getUsedSpace() > s))
        return;
    double acc = 0.0;
    for (const auto& c : splitChildren) {
        if (acc + c->mSpace > s) {
            c->mSpace = s - acc;
            acc = s;
        } else {
            acc += c->mSpace;
        }
    }
}

// A settled size of zero keeps the node out of later phases and scaling, and zero repetitions make
// it yield no whole repetition.
void SSplitNode::setEmpty() {
    mSizeSet = true;
    mSpace = 0.0;
    mUsedSpace = 0.0;
    repetitions = 0;
}

// A settled size wins over the contents, and so does the total of a repeat. The top node passes
// both tests even when it is sized and sums its children, so that phaseStretch and phaseClip can
// compare that sum with its mSpace.
double SSplitNode::getUsedSpace() const {
    if (mSizeSet && parent != nullptr)
        return mSpace;
    if (repeat && parent != nullptr)
        return mUsedSpace;
    if (splitChildren.empty() && constraint == RATIO)
        return mSpace;
    double sum = 0.0;
    for (const auto& c : splitChildren)
        sum += c->getUsedSpace();
    return repetitions * sum;
}

// A floating node answers with its own size and does not descend, as its contents lie within that
// size. Settled children are left out because they cannot be stretched.
double SSplitNode::getFloatingSpace() const {
    if (constraint == FLT)
        return repetitions * mSpace;
    double sum = 0.0;
    for (const auto& c : splitChildren) {
        if (!c->mSizeSet)
            sum += c->getFloatingSpace();
    }
    return repetitions * sum;
}

void SSplitNode::scaleFloatingSpace(double factor) {
    if (constraint == FLT)
        mSpace *= factor;
    mFloatingSpace *= factor;
    if (repetitions > 0) {
        for (const auto& c : splitChildren) {
            if (!c->mSizeSet)
                c->scaleFloatingSpace(factor);
        }
    }
}

double SSplitNode::fillRemainder(std::vector<std::unique_ptr<SSplitNode>>& list, double length) {
    // Only the first repetition of a nested group takes part.
    for (const auto& c : splitChildren) {
        // Each child takes its part and hands on the rest: leaves of 2 and 3 filling a length of 4
        // become 2 and 2.
        length = c->fillRemainder(list, length);
        if (length < SPLIT_EPS)
            return 0.0;
    }
    return length;
}

double SSplitNode::fillRemainderWith(std::vector<std::unique_ptr<SSplitNode>>& list, double length,
                                     std::unique_ptr<SSplitNode> copy) const {
    if (copy->mSpace >= length)
        copy->mSpace = length;
    const double used = copy->mSpace;
    list.push_back(std::move(copy));
    return length - used;
}

void SSplitNode::collectRepetitions(std::vector<SplitLeafInfo>& out, LeafCapture* capture) {
    for (std::int32_t i = 0; i < repetitions; ++i) {
        // Repetitions after the first need tracker nodes of their own; repeatDepth tells the
        // leaves below, however deep, that they are inside one.
        const bool deeper = capture != nullptr && i > 0;
        if (deeper)
            ++capture->repeatDepth;
        for (const auto& c : splitChildren)
            c->collectLeaves(out, capture);
        if (deeper)
            --capture->repeatDepth;
    }
}

void SSplitNode::detachUnusedRepetition(LeafCapture& capture) const {
    // The tracker nodes of the evaluated repetition belong to no collected leaf.
    core::SRTracker& tracker = *capture.tracker;
    core::SRTracker::Node* remembered = tracker.current;
    tracker.current = trackerNode;
    for (std::size_t i = 0; i < splitChildren.size(); ++i)
        tracker.detachLastChild();
    tracker.current = remembered;
}

void SSplitNode::collectLeaves(std::vector<SplitLeafInfo>& out, LeafCapture* capture) {
    collectRepetitions(out, capture);
    if (mRemainderLeaves.empty())
        return;
    if (repeat && repetitions == 0 && capture != nullptr)
        detachUnusedRepetition(*capture);
    for (const auto& r : mRemainderLeaves) {
        out.push_back(r->leafInfo());
        if (capture == nullptr)
            continue;
        core::SRTracker& tracker = *capture->tracker;
        // With a capture, shapes and trackerNodes grow by one for each entry added to out, so the
        // three can be read by a common index.
        capture->shapes.push_back(capture->shape);
        core::SRTracker::Node* remembered = tracker.current;
        tracker.current = trackerNode;
        tracker.unrollRepeat(r->trackerNode, false);
        capture->trackerNodes.push_back(tracker.current);
        tracker.current = remembered;
    }
}

// Counts the entries that collectLeaves would append, without building them. Sums and products
// stop at the maximum instead of wrapping, so a huge nested count cannot look small; the limits
// are tested by subtraction and division, which do not overflow themselves.
std::uint64_t SSplitNode::countLeafEntries() const {
    constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t perRepetition = 0;
    for (const auto& c : splitChildren) {
        const std::uint64_t n = c->countLeafEntries();
        perRepetition = n > MAX - perRepetition ? MAX : perRepetition + n;
    }
    const auto reps = static_cast<std::uint64_t>(std::max<std::int32_t>(repetitions, 0));
    const std::uint64_t repeated = reps != 0 && perRepetition > MAX / reps ? MAX : reps * perRepetition;
    const std::uint64_t remainder = mRemainderLeaves.size();
    return repeated > MAX - remainder ? MAX : repeated + remainder;
}

void SSplitNode::collectLeafEntries(std::vector<SplitLeafInfo>& out, LeafCapture* capture, core::Shape* shape) const {
    for (std::int32_t i = 0; i < repetitions; ++i) {
        out.push_back(leafInfo());
        if (capture == nullptr)
            continue;
        capture->shapes.push_back(shape);
        // The first repetition outside any later one uses the tracker node as it is; the others
        // get an unrolled one.
        if (capture->repeatDepth == 0 && i == 0) {
            capture->trackerNodes.push_back(trackerNode);
        } else {
            core::SRTracker& tracker = *capture->tracker;
            core::SRTracker::Node* remembered = tracker.current;
            tracker.unrollRepeat(trackerNode, false);
            capture->trackerNodes.push_back(tracker.current);
            tracker.current = remembered;
        }
    }
}

std::ostream& SSplitNode::dumpAs(std::ostream& out, std::int32_t indent, const char* label, bool withChildren) const {
    for (std::int32_t i = 0; i < indent; ++i)
        out << ' ';
    out << label << std::hex << reinterpret_cast<std::uintptr_t>(this) << std::dec << ", "
        << " constraint = " << constraint << ", repeat = " << (repeat ? 1 : 0) << ", repetitions = " << repetitions
        << ", opSeq = " << opSeq << ", mValue = " << mValue << ", mSpace = " << mSpace
        << ", mUsedSpace = " << mUsedSpace << ", mFloatingSpace = " << mFloatingSpace
        << ", mSizeSet = " << (mSizeSet ? 1 : 0) << ", mRemainderLeaves(" << mRemainderLeaves.size() << ")\n";
    if (withChildren) {
        for (const auto& c : splitChildren)
            c->dump(out, indent + 3);
    }
    out.flush();
    return out;
}

std::ostream& SSplitNode::dump(std::ostream& out, std::int32_t indent) const {
    return dumpAs(out, indent, "SSplitNode at 0x", true);
}

bool SSplitNode::hasFloatingPart() const {
    if (constraint == FLT)
        return true;
    for (const auto& c : splitChildren) {
        if (c->hasFloatingPart())
            return true;
    }
    return false;
}

// A repeat counts as nested at any depth below another, even with plain groups in between, since
// the flag is passed down.
bool SSplitNode::hasNestedRepeat(bool insideRepeat) const {
    if (repeat && insideRepeat)
        return true;
    const bool inside = insideRepeat || repeat;
    for (const auto& c : splitChildren) {
        if (c->hasNestedRepeat(inside))
            return true;
    }
    return false;
}

// --- SNLeaf ----------------------------------------------------------------------------------

SNLeaf::~SNLeaf() = default;

void SNLeaf::distributeSpace(std::int32_t phase) {
    // A leaf needs only its own size from phase 0; later changes to it come from the parent.
    if (phase != 0 || (mSizeSet && mSpace < SPLIT_EPS))
        return;
    runPhase(0);
}

void SNLeaf::collectLeaves(std::vector<SplitLeafInfo>& out, LeafCapture* capture) {
    collectLeafEntries(out, capture, capture != nullptr ? capture->shape : nullptr);
}

std::uint64_t SNLeaf::countLeafEntries() const {
    return static_cast<std::uint64_t>(std::max<std::int32_t>(repetitions, 0));
}

std::ostream& SNLeaf::dump(std::ostream& out, std::int32_t indent) const {
    return dumpAs(out, indent, "SNLeaf at 0x", false);
}

double SNLeaf::fillRemainder(std::vector<std::unique_ptr<SSplitNode>>& list, double length) {
    // The list gets a copy, since clipping must not shorten the leaf that the whole repetitions
    // use.
    return fillRemainderWith(list, length, std::make_unique<SNLeaf>(*this));
}

} // namespace GC
