#pragma once

#include "localedits/SRTracker.h"
#include "shape/Shape.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

namespace core::ops {
class OperationContext;
}

namespace GC {

// A leaf part collected from a split tree, one entry per repetition.
struct SplitLeafInfo {
    double size = 0.0;
    std::int32_t opSeq = -1;
    double value2 = 0.0;
    std::int32_t value2OpSeq = -1;
};

// What a split collects besides the leaf list while the interpreter has a tracker: per leaf the
// shape it is copied from and the tracker node its operation sequence runs in.
struct LeafCapture {
    std::vector<core::Shape*> shapes;
    std::vector<core::SRTracker::Node*> trackerNodes;
    core::ops::OperationContext* processor = nullptr;
    core::SRTracker* tracker = nullptr;
    core::Shape* shape = nullptr; // the shape being split
    std::int32_t repeatDepth = 0;
};

// The Scale selector: how a split part takes its size.
enum Scale : std::int32_t { ABS = 0, REL = 1, FLT = 2, RATIO = 3 };

// Tolerance of the distribution: the single-precision 1e-8 widened.
inline constexpr double SPLIT_EPS = static_cast<double>(1e-8f);
// Marks an unbounded factor: the largest finite single-precision value widened.
inline constexpr double SPLIT_MAX_FLOAT = 3.4028234663852886e38;

// A case or part of a subdivision: a kind, a value (constant or computed by an operation
// sequence) and the operation sequence that builds its shape. Nodes are shared; the parent
// pointer is a plain back pointer, valid while the parent lives.
class SplitNode {
public:
    SplitNode() = default;
    SplitNode(const SplitNode&) = default;
    SplitNode& operator=(const SplitNode&) = delete;
    virtual ~SplitNode();

    // The node's value: `value`, or the float that operation sequence valueOpSeq leaves
    // (operations/split/SplitNodeEvaluate.cpp, as evaluate and evaluateValue).
    double computeValue(core::ops::OperationContext& processor) const;
    // The topmost node reached through parent.
    const SplitNode* getRoot() const;

    SplitNode* parent = nullptr;
    std::int32_t constraint = 0; // a Scale for split parts, a selector ordinal for cases, -1 for a case root
    std::int32_t valueOpSeq = -1;
    double value = 0.0;
    std::int32_t value2OpSeq = -1;
    double value2 = 0.0;
    bool repeat = false;
    std::int32_t opSeq = -1;
    core::SRTracker::Node* trackerNode = nullptr; // not owned; detached subtrees live until clear
};

// A node with children: the root of a case list.
class SplitNodeParent : public SplitNode {
public:
    SplitNodeParent() = default;
    SplitNodeParent(const SplitNodeParent&) = default;
    ~SplitNodeParent() override;

    // Appends the child and makes this node its parent. Throws util::RuntimeErrorST for a null
    // child or one that would close a cycle.
    virtual void addChild(std::shared_ptr<SplitNode> child);

    std::vector<std::shared_ptr<SplitNode>> children;
};

// A group of a split: distributes the length it is given over its parts and repeat groups.
class SSplitNode : public SplitNodeParent {
public:
    SSplitNode() = default;
    // Copies the node fields (parent and tracker node included), shares the children entries and
    // the distribution state; splitChildren and the remainder leaves stay empty.
    SSplitNode(const SSplitNode& other);
    ~SSplitNode() override;

    // Also requires a split node as child (util::RuntimeErrorST otherwise).
    void addChild(std::shared_ptr<SplitNode> child) override;
    // Computes mValue here and below, records tracker nodes and resets the distribution state.
    virtual void evaluate(core::ops::OperationContext& processor);
    // Runs one phase (0 to 6) here, then on each split child.
    virtual void distributeSpace(std::int32_t phase);
    // Appends the leaves of all repetitions and remainders in order.
    virtual void collectLeaves(std::vector<SplitLeafInfo>& out, LeafCapture* capture);
    // The number of entries collectLeaves would append, counted without building them (products
    // of repetitions, saturated at the largest 64-bit value).
    virtual std::uint64_t countLeafEntries() const;
    virtual std::ostream& dump(std::ostream& out, std::int32_t indent) const;
    virtual void setEmpty();
    virtual double getUsedSpace() const;
    virtual double getFloatingSpace() const;
    virtual void scaleFloatingSpace(double factor);
    // Appends clipped copies of the leaves to the list and returns the length left.
    virtual double fillRemainder(std::vector<std::unique_ptr<SSplitNode>>& list, double length);

    // The entry this node gives as a leaf.
    SplitLeafInfo leafInfo() const { return SplitLeafInfo{mSpace, opSeq, value2, value2OpSeq}; }
    bool hasFloatingPart() const;
    // Whether a repeat node lies inside another; insideRepeat says the node already is.
    bool hasNestedRepeat(bool insideRepeat) const;

    std::vector<std::shared_ptr<SSplitNode>> splitChildren;
    double mSpace = 0.0;
    double mValue = 0.0;
    double mUsedSpace = 0.0;
    bool mSizeSet = false;
    std::int32_t repetitions = 1;
    double mFloatingSpace = 0.0;
    double mRatioSpace = 0.0;
    std::vector<std::unique_ptr<SSplitNode>> mRemainderLeaves;

protected:
    // Shared parts of the operations, for the local-edit classes.
    void evaluateValue(core::ops::OperationContext& processor);
    void resetDistribution();
    void runPhase(std::int32_t phase);
    void collectRepetitions(std::vector<SplitLeafInfo>& out, LeafCapture* capture);
    void detachUnusedRepetition(LeafCapture& capture) const;
    // A leaf's own entries, taking `shape` as the shape of each leaf.
    void collectLeafEntries(std::vector<SplitLeafInfo>& out, LeafCapture* capture, core::Shape* shape) const;
    double fillRemainderWith(std::vector<std::unique_ptr<SSplitNode>>& list, double length,
                             std::unique_ptr<SSplitNode> copy) const;
    std::ostream& dumpAs(std::ostream& out, std::int32_t indent, const char* label, bool withChildren) const;

private:
    void phaseOwnSize();
    void phaseSums();
    void phaseRepetitions();
    void phaseBalanceRepeats();
    void phaseStretch();
    void phaseRemainder();
    void phaseClip();
    double repeatPenalty(double factor, const SSplitNode* candidate, std::size_t repeatCount) const;
};

// A part of a split without children of its own.
class SNLeaf : public SSplitNode {
public:
    SNLeaf() = default;
    SNLeaf(const SNLeaf&) = default;
    ~SNLeaf() override;

    void distributeSpace(std::int32_t phase) override;
    void collectLeaves(std::vector<SplitLeafInfo>& out, LeafCapture* capture) override;
    std::uint64_t countLeafEntries() const override;
    std::ostream& dump(std::ostream& out, std::int32_t indent) const override;
    double fillRemainder(std::vector<std::unique_ptr<SSplitNode>>& list, double length) override;
};

} // namespace GC
