#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace core::ops {
class OperationContext;
}

namespace core {

// Records, while the interpreter runs one rule on one shape, a tree that mirrors the nesting of
// what the rule does (successor-creating operations, split and repeat groups, branches, scope
// pushes, set calls). A node's position in the tree stays stable from one generation to the next,
// so local edits address generated parts by it; with keepData the tree also keeps the attribute
// accesses and successor shapes per node for the shape tree.
class SRTracker {
public:
    enum Kind : std::uint32_t { STEP = 0, RECORD = 1, SCOPE = 2, BRANCH = 3, REPEAT = 4, SET = 5 };

    struct AccessRecord {
        std::shared_ptr<const std::wstring> name;
        bool isWrite = false;
    };

    // A node of the tree. Children are owned by the subtree they belong to (see NodeOwner) and
    // are released iteratively, so that deep trees never exhaust the stack; an entry may be null.
    struct Node {
        std::uint32_t kind = STEP;
        std::uint32_t closed = 0;
        Node* parent = nullptr;
        std::vector<Node*> children;
        std::vector<AccessRecord> records;
        std::vector<std::uint64_t> successorIndices;
    };

    // Deletes a whole subtree, breadth first.
    struct SubtreeDeleter {
        void operator()(Node* node) const;
    };
    using NodeOwner = std::unique_ptr<Node, SubtreeDeleter>;

    struct SuccessorEntry {
        std::uint64_t index = 0;
        std::int32_t ruleIndex = 0;
        Node* node = nullptr;
    };

    // A tracker with a fresh root; with a processor it applies and queries local edits.
    SRTracker(bool keepData, core::ops::OperationContext* processor);
    SRTracker(const SRTracker&) = delete;
    SRTracker& operator=(const SRTracker&) = delete;
    ~SRTracker();

    // Opens a child of the current node and enters it (applying local edits there).
    void push(std::uint32_t kind);
    // Leaves the current node, passing through record nodes.
    void pop();
    // Leaves nodes up to and including the innermost scope node.
    void popScope();
    // Notes an attribute access at the current node (in a fresh record node when it is closed).
    void record(std::shared_ptr<const std::wstring> name, bool isWrite);
    // Remembers the current node as the place where successor successorIndex was created.
    void setIndex(std::uint64_t successorIndex, std::int32_t ruleIndex);
    // Renumbers the successors with a rule index other than 0 without gaps and stores the new
    // numbers at their nodes.
    void assignSuccessorIndices();
    // Copies the subtree below the repeat node that lies above `node` as a further repetition and
    // enters the copy's node at the same relative position; throws std::runtime_error when no
    // repeat node lies above or the copy lacks the node.
    void unrollRepeat(Node* node, bool check);
    // Moves the current node's children (and only the last one) out of the tree; they stay alive
    // until clear.
    void detachChildren();
    void detachLastChild();
    // Child indices from stop (exclusive; null for the root, which contributes 0) down to node;
    // throws std::runtime_error "illegal child!" when a node is missing from its parent.
    std::vector<std::int32_t> pathTo(const Node* node, const Node* stop) const;
    // The cached position of the run's shape in the shape tree.
    const std::vector<std::int32_t>& getShapePath();
    // Applies the values of every local edit whose key names the node's position.
    void applyLocalEdits(Node* node);
    // Whether some local-edit key continues below the current position.
    bool hasEditsBelow();
    // Child indices below the current position that local edits address (count bounds wildcards).
    std::set<std::int32_t> repeatIndicesWithEdits(std::int32_t count);
    // Starts a run: reset, a fresh root of kind 0, local edits applied at it.
    void beginRun();
    void reset();
    void clear();

    bool keepData = false;
    std::int32_t editSuppression = 0;
    bool applyingEdits = false;
    std::int32_t editCount = 0;
    core::ops::OperationContext* processor = nullptr;
    NodeOwner root;
    Node* current = nullptr;
    std::vector<std::int32_t> shapePath;
    std::vector<std::int32_t> scratchPath;
    std::vector<SuccessorEntry> successorEntries;
    std::vector<NodeOwner> detached;

private:
    bool hasLocalEdits() const;
    // Leaves the current node as pop does and returns the node left.
    Node* leaveOne();
};

// The node and all its descendants, breadth first; null children are skipped.
void collectTrackerNodes(SRTracker::Node* node, std::vector<SRTracker::Node*>& out);
// A deep copy of the node's subtree (kind, closed mark, records; no successor indices), made
// breadth first; the copy's root has no parent.
SRTracker::NodeOwner copyTrackerSubtree(const SRTracker::Node& node);

} // namespace core
