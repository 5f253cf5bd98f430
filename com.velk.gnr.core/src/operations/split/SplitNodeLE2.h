#pragma once

#include "shape/Shape.h"
#include "shape/SplitNode.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace core {

class SSplitNodeLE2;

// Per repeat group, the repetitions already made explicit by earlier passes.
using ExpandedRepetitions = std::map<const SSplitNodeLE2*, std::set<std::int32_t>>;

// A split group of the private copy of a split tree that a split below local edits works on.
// Every part is evaluated on its own copy of the shape, so that attribute reads and random
// numbers follow the derivation of the parts, and an edited repeat group can be rewritten: the
// repetitions before an edited one and the edited one itself become explicit copies of the
// group's children, inserted into the parent before the group. Parts and groups alike dump in
// the group format.
class SSplitNodeLE2 : public GC::SSplitNode {
public:
    // Deep copy of a plain tree: parts become SNLeafLE2, groups SSplitNodeLE2.
    explicit SSplitNodeLE2(const GC::SSplitNode& source);
    // A plain ratio root around a top-level repeat group, whose constraint becomes RATIO.
    explicit SSplitNodeLE2(std::shared_ptr<SSplitNodeLE2> wrapped);
    // Shallow copy: node fields and flags, no children, no shapes, nothing unrolled.
    SSplitNodeLE2(const SSplitNodeLE2& other);
    ~SSplitNodeLE2() override;

    void evaluate(core::ops::OperationContext& processor) override;
    void collectLeaves(std::vector<GC::SplitLeafInfo>& out, GC::LeafCapture* capture) override;
    // A copy of the subtree (the group with clones of its children, a leaf alone).
    virtual std::shared_ptr<SSplitNodeLE2> clone() const;

    // Pushes a copy of the interpreter's top shape (same seed, same random state) as shapeCopy.
    void pushShapeCopy(core::ops::OperationContext& processor);
    // Deletes the shape copies of this subtree.
    void clearShapes();
    // Rewrites at most one edited repeat group of the subtree; true when it did.
    bool expandEditedRepetitions(core::ops::OperationContext& processor, ExpandedRepetitions& expanded);
    // Inserts the list before the group, which remembers them as unrolled from it.
    void replaceChild(const std::vector<std::shared_ptr<SSplitNodeLE2>>& list, SSplitNodeLE2* group);
    // Drops the tracker node of a rewritten repeat group that has no repetition left.
    void pruneEmptyRepeats(core::ops::OperationContext& processor);

    std::map<std::uint32_t, SSplitNodeLE2*> unrolledFrom; // child index -> group it was copied from
    std::unique_ptr<core::Shape> shapeCopy;
    bool mIsWrapper = false;
    bool mRewritten = false;
    std::vector<std::unique_ptr<core::Shape>> leafShapes; // handed to the split as the remainder leaves' shapes

protected:
    SSplitNodeLE2* splitChildAt(std::size_t index) const;

private:
    bool expandRepeat(core::ops::OperationContext& processor, ExpandedRepetitions& expanded);
};

// A part of the private copy of a split tree.
class SNLeafLE2 : public SSplitNodeLE2 {
public:
    explicit SNLeafLE2(const GC::SNLeaf& source);
    SNLeafLE2(const SNLeafLE2& other);
    ~SNLeafLE2() override;

    void collectLeaves(std::vector<GC::SplitLeafInfo>& out, GC::LeafCapture* capture) override;
    std::uint64_t countLeafEntries() const override;
    double fillRemainder(std::vector<std::unique_ptr<GC::SSplitNode>>& list, double length) override;
    std::shared_ptr<SSplitNodeLE2> clone() const override;
};

// A copy of the shape (same seed) that continues its random sequence.
std::unique_ptr<core::Shape> copyShapeWithRandomState(const core::Shape& shape);

// Evaluates the split tree for the length `space` and distributes it. Below local edits (and
// without nested repeats) the work is done on a private local-edit copy, which is returned for
// the caller to collect leaves from; otherwise the tree is evaluated in place and null returned.
std::shared_ptr<SSplitNodeLE2> resolveLocallyEditedRepeatSplit(core::ops::OperationContext& processor,
                                                               GC::SSplitNode& root, double space);

} // namespace core
