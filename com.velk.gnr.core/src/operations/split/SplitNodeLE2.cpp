/*
 * Finds the repetitions of a repeat split that local edits change and unrolls them into parts of
 * their own, until a pass rewrites nothing more. resolveLocallyEditedRepeatSplit works on a copy
 * of the tree: each pass evaluates and distributes it on a fresh shape, then
 * expandEditedRepetitions looks for one edited repetition and expandRepeat inserts its parts
 * before the repeat. Evaluation keeps the shape stack, the random state and the tracker's current
 * node in step. The nodes own the shapes they push, so the returned tree must outlive any use of
 * the recorded leaf shapes.
 */
#include "operations/split/SplitNodeLE2.h"

#include "operations/OperationContext.h"

#include "util/base/RuntimeErrorST.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

namespace core {

namespace {

// Counts rewriting passes only: the thousandth rewrite throws, while a pass that finds nothing to
// unroll ends the loop normally.
constexpr std::int32_t MAX_PASSES = 1000;

std::shared_ptr<SSplitNodeLE2> deepCopy(const GC::SSplitNode& node) {
    // The leaf test comes first because a leaf is also an SSplitNode, and the general copy would
    // strip it of its leaf behaviour.
    if (const auto* leaf = dynamic_cast<const GC::SNLeaf*>(&node))
        return std::make_shared<SNLeafLE2>(*leaf);
    return std::make_shared<SSplitNodeLE2>(node);
}

void giveRandomState(core::Shape& to, const core::Shape& from) {
    to.random.state = from.random.state;
}

// Evaluates the tree and distributes `space` over it in phases 0 to 6.
void distribute(GC::SSplitNode& root, core::ops::OperationContext& processor, double space) {
    // Evaluation writes mValue, so the root's size can only be fixed to the whole space
    // afterwards; the other order would lose it.
    root.evaluate(processor);
    root.constraint = GC::ABS;
    root.mSpace = space;
    root.mValue = space;
    root.mSizeSet = true;
    for (std::int32_t phase = 0; phase <= 6; ++phase)
        root.distributeSpace(phase);
}

} // namespace

// The state is set explicitly so that the copy draws the same random numbers as the shape it was
// taken from.
std::unique_ptr<core::Shape> copyShapeWithRandomState(const core::Shape& shape) {
    auto copy = std::make_unique<core::Shape>(shape);
    giveRandomState(*copy, shape);
    return copy;
}

// --- SSplitNodeLE2 ---------------------------------------------------------------------------

SSplitNodeLE2::SSplitNodeLE2(const GC::SSplitNode& source) : GC::SSplitNode(source) {
    // Drops the children taken over from the source and adds converted copies, recursively through
    // deepCopy. This is what lets splitChildAt cast each child.
    children.clear();
    for (const auto& child : source.splitChildren)
        addChild(deepCopy(*child));
}

SSplitNodeLE2::SSplitNodeLE2(std::shared_ptr<SSplitNodeLE2> wrapped) {
    parent = nullptr;
    constraint = GC::RATIO;
    valueOpSeq = -1;
    value = 1.0;
    value2OpSeq = -1;
    value2 = 0.0;
    repeat = false;
    opSeq = -1;
    mIsWrapper = true;
    // A repeat at the root has no parent into which expandRepeat could insert parts; the wrapper
    // supplies one. As a RATIO child the repeat gets its share by mValue, which evaluate sets to 1
    // for it.
    wrapped->constraint = GC::RATIO;
    addChild(std::move(wrapped));
}

// Shape copies and unrolledFrom entries are not taken over, so a clone needs an evaluation of its
// own before its leaves can be collected.
SSplitNodeLE2::SSplitNodeLE2(const SSplitNodeLE2& other)
    : GC::SSplitNode(other), mIsWrapper(other.mIsWrapper), mRewritten(other.mRewritten) {
    // Children stay with the original; a clone adds copies of its own.
    children.clear();
}

SSplitNodeLE2::~SSplitNodeLE2() = default;

// The index must be within splitChildren; only the node's type is checked here.
SSplitNodeLE2* SSplitNodeLE2::splitChildAt(std::size_t index) const {
    auto* child = dynamic_cast<SSplitNodeLE2*>(splitChildren[index].get());
    if (child == nullptr)
        throw util::RuntimeErrorST("locally edited split: a child is not in local-edit form");
    return child;
}

// The stack gets a raw pointer while this node keeps ownership, so the shape must be popped before
// shapeCopy is replaced or reset.
void SSplitNodeLE2::pushShapeCopy(core::ops::OperationContext& processor) {
    shapeCopy = copyShapeWithRandomState(*processor.topShape());
    processor.pushShape(shapeCopy.get());
}

// Frees the shapes of the previous pass in the whole tree. None of them may still be on the
// processor's stack or in use by a record.
void SSplitNodeLE2::clearShapes() {
    std::vector<SSplitNodeLE2*> pending{this};
    while (!pending.empty()) {
        SSplitNodeLE2* node = pending.back();
        pending.pop_back();
        node->shapeCopy.reset();
        node->leafShapes.clear();
        for (const auto& child : node->children) {
            if (auto* le2 = dynamic_cast<SSplitNodeLE2*>(child.get()))
                pending.push_back(le2);
        }
    }
}

// Needs a tracker. A node that does not repeat pushes and pops its own shape copy; for a repeat
// the parent does this and also opens the REPEAT node, because unrolled parts before the repeat
// must share both with it.
void SSplitNodeLE2::evaluate(core::ops::OperationContext& processor) {
    SRTracker& tracker = *processor.tracker();
    if (!repeat)
        pushShapeCopy(processor);
    SRTracker::Node* remembered = tracker.current;
    // The wrapper exists only in this copy of the tree, so it must leave no step in the tracker.
    if (!repeat && !mIsWrapper)
        tracker.push(SRTracker::STEP);
    evaluateValue(processor);
    // Stays below the group's shape copy while unrolled parts are evaluated. Their draws advance
    // the copy above, so this one still holds the random state from before the group.
    core::Shape* groupShape = processor.topShape();
    trackerNode = tracker.current;

    SSplitNodeLE2* active = nullptr;
    for (std::size_t i = 0; i < splitChildren.size(); ++i) {
        SSplitNodeLE2* child = splitChildAt(i);
        // The first unrolled part opens the shape copy and REPEAT node of its group. They stay
        // open through the following parts until the repeat itself has been evaluated, so the
        // tracker sees one repeat and not several.
        const auto unrolled = unrolledFrom.find(static_cast<std::uint32_t>(i));
        if (unrolled != unrolledFrom.end() && active == nullptr) {
            active = unrolled->second;
            active->pushShapeCopy(processor);
            tracker.push(SRTracker::REPEAT);
        }
        if (child->repeat) {
            if (active == nullptr) {
                active = child;
                child->pushShapeCopy(processor);
                tracker.push(SRTracker::REPEAT);
            }
            // The repeat's own children stand for all repetitions that are not unrolled, so an
            // edit to a single one must not change them. A counter instead of a flag lets
            // suppression nest.
            ++tracker.editSuppression;
        }
        child->evaluate(processor);
        if (child->repeat) {
            --tracker.editSuppression;
            // Closes the group, whether an unrolled part or the repeat opened it: the copy is
            // popped first, so that its advanced random state goes to the shape below.
            processor.popShape();
            giveRandomState(*processor.topShape(), *active->shapeCopy);
            tracker.current = trackerNode;
            active = nullptr;
        }
        if (unrolled != unrolledFrom.end()) {
            // Each unrolled repetition starts from the random state the group started with.
            const std::size_t n = unrolled->second->children.size();
            if (n != 0 && i % n == n - 1)
                giveRandomState(*processor.topShape(), *groupShape);
        }
    }
    if (mIsWrapper) {
        // The wrapped top node (the only repeat here; the parts unrolled from it are no repeats)
        // takes the whole length; its own value, which sizes nothing in a plain split, must not
        // empty it.
        for (const auto& child : splitChildren) {
            if (child->repeat)
                child->mValue = 1.0;
        }
    }
    if (!repeat) {
        // Draws made on the private copy are passed down to the shape beneath, as if they had been
        // made there; the pop has to come first.
        processor.popShape();
        giveRandomState(*processor.topShape(), *shapeCopy);
    }
    tracker.current = remembered;
    resetDistribution();
}

// Needs a capture record. Each remainder leaf adds one entry to the leaf list, one tracker node
// and one shape, in the same order, so that an index means the same leaf in all three.
void SSplitNodeLE2::collectLeaves(std::vector<GC::SplitLeafInfo>& out, GC::LeafCapture* capture) {
    core::Shape* splitShape = capture->shape;
    core::Shape* own = shapeCopy ? shapeCopy.get() : splitShape;
    capture->shape = own;
    collectRepetitions(out, capture);
    if (!mRemainderLeaves.empty()) {
        if (repeat && repetitions == 0)
            detachUnusedRepetition(*capture);
        SRTracker& tracker = *capture->tracker;
        for (const auto& r : mRemainderLeaves) {
            out.push_back(r->leafInfo());
            // leafShapes owns the copy and the record only points to it; clearShapes would leave
            // that pointer dangling.
            leafShapes.push_back(copyShapeWithRandomState(*own));
            core::Shape* leafShape = leafShapes.back().get();
            capture->processor->pushShape(leafShape);
            SRTracker::Node* remembered = tracker.current;
            tracker.current = trackerNode;
            try {
                tracker.unrollRepeat(r->trackerNode, true);
            } catch (...) {
                tracker.current = remembered;
                capture->processor->popShape();
                // The caller's shape and the stack are put back before the exception goes on,
                // since the ordinary restore at the end is skipped.
                capture->shape = splitShape;
                throw;
            }
            capture->trackerNodes.push_back(tracker.current);
            tracker.current = remembered;
            capture->processor->popShape();
            capture->shapes.push_back(leafShape);
        }
    }
    capture->shape = splitShape;
}

// The copy constructor leaves the children out, so they are cloned here one by one; the call is
// virtual, which keeps leaves leaves.
std::shared_ptr<SSplitNodeLE2> SSplitNodeLE2::clone() const {
    auto copy = std::make_shared<SSplitNodeLE2>(*this);
    for (std::size_t i = 0; i < splitChildren.size(); ++i)
        copy->addChild(splitChildAt(i)->clone());
    return copy;
}

// Stops at the first rewrite, since the child lists have changed and sizes and tracker nodes are
// stale. The tracker's current node is then not put back; the driver resets it before the next
// pass. The search does not descend into a repeat.
bool SSplitNodeLE2::expandEditedRepetitions(core::ops::OperationContext& processor, ExpandedRepetitions& expanded) {
    SRTracker& tracker = *processor.tracker();
    SRTracker::Node* remembered = tracker.current;
    tracker.current = trackerNode;
    if (repeat) {
        if (expandRepeat(processor, expanded))
            return true;
    } else {
        for (std::size_t i = 0; i < splitChildren.size(); ++i) {
            if (splitChildAt(i)->expandEditedRepetitions(processor, expanded))
                return true;
        }
    }
    tracker.current = remembered;
    return false;
}

// Looks for the first repetition, in ascending order, whose edits take effect, and puts it and the
// unedited ones before it in front of this repeat as separate parts. Returns true after one such
// rewrite.
bool SSplitNodeLE2::expandRepeat(core::ops::OperationContext& processor, ExpandedRepetitions& expanded) {
    SRTracker& tracker = *processor.tracker();
    const auto done = expanded.find(this);
    const std::int64_t e = done != expanded.end() ? static_cast<std::int64_t>(done->second.size()) : 0;
    const std::int64_t n = static_cast<std::int64_t>(splitChildren.size());
    // Also guards the divisions by n below.
    if (n == 0)
        return false;
    const std::int64_t count =
        std::clamp<std::int64_t>((e + repetitions) * n, 0, std::numeric_limits<std::int32_t>::max());
    const std::set<std::int32_t> flat = tracker.repeatIndicesWithEdits(static_cast<std::int32_t>(count));
    // Edited repetitions, ascending, with their edited children.
    std::map<std::int64_t, std::set<std::int64_t>> edited;
    // A flat index counts children across repetitions: with n = 2, index 5 is child 1 of
    // repetition 2 (5 / 2 = 2, 5 % 2 = 1).
    for (const std::int32_t k : flat) {
        if (k >= 0)
            edited[k / n].insert(k % n);
    }
    std::int64_t prev = -1;
    for (const auto& [o, editedChildren] : edited) {
        if (done != expanded.end() && done->second.count(static_cast<std::int32_t>(o)) != 0) {
            prev = o;
            continue;
        }
        // Repetitions between the last unrolled one and this one: with prev = -1 and o = 2 there
        // are two, 0 and 1. An edited repetition whose edits had no effect does not move prev, so
        // it is counted here and cloned like an unedited one.
        const std::int64_t skipped = o - prev - 1;
        // With 3 repetitions and skipped = 3 the edit lies just behind the last whole one, which
        // exists only as a remainder. Later edits skip even more, so the search can end here.
        if (skipped > repetitions || (skipped == repetitions && mRemainderLeaves.empty()))
            break;
        std::vector<std::shared_ptr<SSplitNodeLE2>> list;
        for (std::int64_t s = 0; s < skipped; ++s) {
            for (std::int64_t a = 0; a < n; ++a)
                list.push_back(splitChildAt(static_cast<std::size_t>(a))->clone());
        }
        bool changed = false;
        for (std::int64_t a = 0; a < n; ++a) {
            std::shared_ptr<SSplitNodeLE2> c = splitChildAt(static_cast<std::size_t>(a))->clone();
            if (editedChildren.count(a) != 0) {
                // Enter the part's position in the edited repetition on a scratch shape and see
                // whether an edit applies while its size is computed.
                const std::int32_t before = tracker.editCount;
                // Requires the evaluation of this same pass, which gave the repeat its shapeCopy.
                // Scratch and aside are declared before the guard and so outlive it: its
                // destructor still pops the one and moves the other back.
                std::unique_ptr<core::Shape> scratch = copyShapeWithRandomState(*shapeCopy);
                processor.pushShape(scratch.get());
                std::vector<SRTracker::Node*> aside = std::move(trackerNode->children);
                struct Restore {
                    core::ops::OperationContext& processor;
                    SRTracker& tracker;
                    SRTracker::Node* node;
                    std::vector<SRTracker::Node*>& aside;
                    ~Restore() {
                        // The probe's nodes are detached before the real children return;
                        // otherwise those would be detached as well. This also runs when computing
                        // the size throws.
                        tracker.current = node;
                        tracker.detachChildren();
                        node->children = std::move(aside);
                        for (SRTracker::Node* child : node->children) {
                            if (child != nullptr)
                                child->parent = node;
                        }
                        processor.popShape();
                    }
                } restore{processor, tracker, trackerNode, aside};
                trackerNode->children.clear();
                trackerNode->closed = 1;
                const std::size_t position = static_cast<std::size_t>(a + o * n);
                // Null placeholders put the new node at its true index: for n = 2, o = 2 and a = 1
                // there are five of them and the node sits at index 5.
                trackerNode->children.assign(position, nullptr);
                auto* fresh = new SRTracker::Node;
                fresh->parent = trackerNode;
                trackerNode->children.push_back(fresh);
                tracker.current = fresh;
                if (tracker.editSuppression == 0)
                    tracker.applyLocalEdits(fresh);
                // The size itself is discarded; the call matters for the edits it may trigger.
                // Together with those applied to the node just before, they show up as a higher
                // editCount.
                c->computeValue(processor);
                if (tracker.editCount > before)
                    changed = true;
            }
            list.push_back(std::move(c));
        }
        // Without an effective edit the prepared list is dropped and the next edited repetition is
        // tried.
        if (changed) {
            auto* owner = dynamic_cast<SSplitNodeLE2*>(parent);
            if (owner == nullptr)
                throw std::runtime_error("rewriting locally edited repeat split: no parent!");
            // This repeat stays in the parent's list behind the inserted parts, so it remains a
            // valid key for expanded and can be searched again in the next pass.
            owner->replaceChild(list, this);
            expanded[this].insert(static_cast<std::int32_t>(o));
            mRewritten = true;
            return true;
        }
    }
    return false;
}

// Despite the name, nothing is removed: the list goes in directly before the group. If the group
// is not found, it goes to the end.
void SSplitNodeLE2::replaceChild(const std::vector<std::shared_ptr<SSplitNodeLE2>>& list, SSplitNodeLE2* group) {
    std::size_t i = 0;
    while (i < splitChildren.size() && splitChildren[i].get() != group)
        ++i;
    // Entries of parts after the insertion point move with them.
    std::map<std::uint32_t, SSplitNodeLE2*> moved;
    // With four parts inserted at 2, an entry at 3 moves to 7 and one at 1 stays; indices 2 to 5
    // are then assigned to the group.
    for (const auto& [index, from] : unrolledFrom)
        moved[index >= i ? static_cast<std::uint32_t>(index + list.size()) : index] = from;
    unrolledFrom = std::move(moved);
    for (std::size_t j = 0; j < list.size(); ++j)
        unrolledFrom[static_cast<std::uint32_t>(i + j)] = group;
    // The inserted parts keep the parent they were copied with (the group).
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(std::min(i, children.size())), list.begin(),
                    list.end());
    // splitChildren is rebuilt from children so that both lists keep the same order, on which the
    // shared insertion index depends.
    splitChildren.clear();
    for (const auto& child : children)
        splitChildren.push_back(std::static_pointer_cast<GC::SSplitNode>(child));
}

void SSplitNodeLE2::pruneEmptyRepeats(core::ops::OperationContext& processor) {
    // Such a repeat places no leaf of its own any more, so the last child of its tracker node is
    // taken out. Its children are not visited.
    if (mRewritten && repeat && repetitions == 0 && mRemainderLeaves.empty()) {
        SRTracker& tracker = *processor.tracker();
        SRTracker::Node* remembered = tracker.current;
        tracker.current = trackerNode;
        tracker.detachLastChild();
        tracker.current = remembered;
        return;
    }
    for (std::size_t i = 0; i < splitChildren.size(); ++i)
        splitChildAt(i)->pruneEmptyRepeats(processor);
}

// --- SNLeafLE2 -------------------------------------------------------------------------------

SNLeafLE2::SNLeafLE2(const GC::SNLeaf& source) : SSplitNodeLE2(static_cast<const GC::SSplitNode&>(source)) {}

SNLeafLE2::SNLeafLE2(const SNLeafLE2& other) : SSplitNodeLE2(other) {}

SNLeafLE2::~SNLeafLE2() = default;

void SNLeafLE2::collectLeaves(std::vector<GC::SplitLeafInfo>& out, GC::LeafCapture* capture) {
    collectLeafEntries(out, capture, shapeCopy.get());
}

// A negative count is taken as zero, as the unsigned cast would make it enormous.
std::uint64_t SNLeafLE2::countLeafEntries() const {
    return static_cast<std::uint64_t>(std::max<std::int32_t>(repetitions, 0));
}

// Passes a copy in local-edit form, so that remainder leaves have the same type as the rest of the
// tree.
double SNLeafLE2::fillRemainder(std::vector<std::unique_ptr<GC::SSplitNode>>& list, double length) {
    return fillRemainderWith(list, length, std::make_unique<SNLeafLE2>(*this));
}

std::shared_ptr<SSplitNodeLE2> SNLeafLE2::clone() const {
    return std::make_shared<SNLeafLE2>(*this);
}

// --- the driver ------------------------------------------------------------------------------

std::shared_ptr<SSplitNodeLE2> resolveLocallyEditedRepeatSplit(core::ops::OperationContext& processor,
                                                               GC::SSplitNode& root, double space) {
    // Returns null when the plain tree is used, which is then already evaluated and distributed in
    // place. Otherwise the result is the distributed copy, even if no repetition had to be
    // unrolled.
    SRTracker* tracker = processor.tracker();
    if (tracker == nullptr || !tracker->hasEditsBelow()) {
        distribute(root, processor, space);
        return nullptr;
    }
    if (root.hasNestedRepeat(false)) {
        processor.addSRLWarning(
            L"Nested repeat with potential local edits detected that cannot be handled. Local edits ignored.");
        distribute(root, processor, space);
        return nullptr;
    }

    SRTracker::Node* noted = tracker->current;
    auto copy = std::make_shared<SSplitNodeLE2>(root);
    std::shared_ptr<SSplitNodeLE2> top = copy->repeat ? std::make_shared<SSplitNodeLE2>(copy) : copy;
    core::Shape* current = processor.topShape();
    ExpandedRepetitions expanded;
    bool rewritten = false;
    std::unique_ptr<core::Shape> passShape;
    try {
        for (std::int32_t pass = 0;;) {
            // Each pass starts from the random state of the untouched current shape, so a repeated
            // evaluation draws from the same starting point and earlier passes leave no trace.
            passShape = copyShapeWithRandomState(*current);
            processor.pushShape(passShape.get());
            // detachChildren works on the current node, so that is set first; nodes from the
            // previous pass would otherwise remain beside the new ones.
            tracker->current = noted;
            tracker->detachChildren();
            top->clearShapes();
            distribute(*top, processor, space);
            tracker->current = noted;
            // On the final pass the loop ends with passShape still on the stack and the tree fully
            // distributed; the code after the loop relies on both.
            if (!top->expandEditedRepetitions(processor, expanded))
                break;
            rewritten = true;
            processor.popShape();
            passShape.reset();
            if (++pass >= MAX_PASSES)
                throw std::runtime_error("resolving locally edited repeat split failed, too many iterations!");
        }
    } catch (...) {
        // The shape copies die with the tree: take every one of them off the stack.
        while (processor.topShape() != nullptr && processor.topShape() != current)
            processor.popShape();
        tracker->current = noted;
        throw;
    }
    processor.popShape();
    // The random numbers drawn while evaluating count as drawn from the current shape.
    giveRandomState(*current, *passShape);
    passShape.reset();
    tracker->current = noted;
    // Runs after the last evaluation, because each new pass rebuilds the tracker nodes and would
    // undo the removal.
    if (rewritten)
        top->pruneEmptyRepeats(processor);
    return top;
}

} // namespace core
