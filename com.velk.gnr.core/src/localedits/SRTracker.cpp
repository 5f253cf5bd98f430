/*
 * Keeps a tree of the splits, repeats and scopes a rule run passes through, with `current` marking
 * where the run stands. push goes down and the pops go up, while record files attribute accesses
 * at the current place. A node's position in the tree, together with the path of the run's shape,
 * is the address under which local edits are looked up, so child positions must stay stable.
 * Entering a node applies its edits through the processor. beginRun starts a fresh tree, and
 * assignSuccessorIndices later hands the final successor numbers to the nodes.
 */
#include "localedits/SRTracker.h"

#include "derivation/LocalEditKeys.h"
#include "operations/OperationContext.h"

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <utility>

namespace core {

namespace {

constexpr const char* UNROLL_ERROR = "SRTracker: illegal node structure for repeat unrolling!";

SRTracker::Node* newChild(SRTracker::Node& parent, std::uint32_t kind) {
    auto* node = new SRTracker::Node;
    node->kind = kind;
    node->parent = &parent;
    // Until the parent's list holds the node nobody owns it, so a failed push_back has to free it
    // here.
    try {
        parent.children.push_back(node);
    } catch (...) {
        delete node;
        throw;
    }
    return node;
}

} // namespace

void SRTracker::SubtreeDeleter::operator()(Node* node) const {
    // All nodes are gathered before the first delete, because the child lists are needed to find
    // the rest. Working without recursion keeps deep trees from using up the call stack.
    std::vector<Node*> nodes;
    collectTrackerNodes(node, nodes);
    for (Node* n : nodes)
        delete n;
}

void collectTrackerNodes(SRTracker::Node* node, std::vector<SRTracker::Node*>& out) {
    if (node == nullptr)
        return;
    // `out` doubles as the queue of a breadth-first walk. Starting at its old size leaves entries
    // of the caller alone: with 3 already there, expansion begins at index 3.
    std::size_t next = out.size();
    out.push_back(node);
    for (; next < out.size(); ++next) {
        // The loop runs over the node's own child list, so a reallocation of `out` by the
        // push_back does not disturb it.
        for (SRTracker::Node* child : out[next]->children) {
            if (child != nullptr)
                out.push_back(child);
        }
    }
}

// Copies kind, closed state and records. Successor indices are not carried over, and the parent of
// the copied root is left for the caller to set.
SRTracker::NodeOwner copyTrackerSubtree(const SRTracker::Node& node) {
    auto copyFields = [](const SRTracker::Node& from) {
        auto* to = new SRTracker::Node;
        to->kind = from.kind;
        to->closed = from.closed;
        to->records = from.records;
        return to;
    };
    SRTracker::NodeOwner root(copyFields(node));
    std::deque<std::pair<const SRTracker::Node*, SRTracker::Node*>> queue{{&node, root.get()}};
    while (!queue.empty()) {
        const auto [from, to] = queue.front();
        queue.pop_front();
        to->children.reserve(from->children.size());
        for (const SRTracker::Node* child : from->children) {
            if (child == nullptr) {
                to->children.push_back(nullptr); // keeps the positions of the later children
                continue;
            }
            // The copy is held by a smart pointer until its parent lists it; from then on the
            // root's owner frees it, so an exception midway leaks nothing.
            std::unique_ptr<SRTracker::Node> copy(copyFields(*child));
            copy->parent = to;
            to->children.push_back(copy.get());
            queue.emplace_back(child, copy.release());
        }
    }
    return root;
}

SRTracker::SRTracker(bool keepData_, core::ops::OperationContext* processor_)
    : keepData(keepData_), processor(processor_), root(new Node) {
    current = root.get();
}

SRTracker::~SRTracker() = default;

void SRTracker::push(std::uint32_t kind) {
    // A closed node takes no more records: the next access after this goes to a new RECORD child,
    // which keeps accesses before and after a nested node apart.
    current->closed = 1;
    current = newChild(*current, kind);
    if (processor != nullptr && editSuppression == 0)
        applyLocalEdits(current);
}

// RECORD nodes are no levels of their own, so they are climbed past before and after leaving a
// real node. With a RECORD under a REPEAT under the root, one call returns the REPEAT and makes
// the root current.
SRTracker::Node* SRTracker::leaveOne() {
    Node* left = current;
    while (left->kind == RECORD && left->parent != nullptr)
        left = left->parent;
    // The root is never left: a pop past it keeps the tracker at the root.
    if (left->parent == nullptr) {
        current = left;
        return left;
    }
    current = left->parent;
    while (current->kind == RECORD && current->parent != nullptr)
        current = current->parent;
    return left;
}

void SRTracker::pop() {
    current->closed = 1;
    leaveOne();
}

// Leaves nodes up to and including the nearest SCOPE. Without one the climb ends at the root,
// which stays current.
void SRTracker::popScope() {
    current->closed = 1;
    while (true) {
        const Node* left = leaveOne();
        if (left->kind == SCOPE || left->parent == nullptr)
            return;
    }
}

void SRTracker::record(std::shared_ptr<const std::wstring> name, bool isWrite) {
    // The node is created even when no data is kept, so paths, and with them the matching of
    // edits, do not depend on keepData.
    if (current->closed != 0)
        push(RECORD);
    if (keepData)
        current->records.push_back(AccessRecord{std::move(name), isWrite});
}

void SRTracker::setIndex(std::uint64_t successorIndex, std::int32_t ruleIndex) {
    // Indices may arrive in any order; the list grows to fit, and a second call for an index
    // replaces the first.
    if (successorEntries.size() <= successorIndex)
        successorEntries.resize(successorIndex + 1);
    successorEntries[successorIndex] = SuccessorEntry{successorIndex, ruleIndex, current};
}

// Drops entries with rule index 0 and numbers the rest without gaps: rule indices 5, 0, 7 leave
// successors 0 and 1, the last moving from 2 to 1. The numbers are appended to the nodes, so a
// second call would add them again.
void SRTracker::assignSuccessorIndices() {
    std::vector<SuccessorEntry> kept;
    for (const SuccessorEntry& entry : successorEntries) {
        if (entry.ruleIndex != 0)
            kept.push_back(SuccessorEntry{kept.size(), entry.ruleIndex, entry.node});
    }
    for (const SuccessorEntry& entry : kept) {
        if (entry.node != nullptr)
            entry.node->successorIndices.push_back(entry.index);
    }
    successorEntries = std::move(kept);
}

// Adds another repetition by copying the REPEAT's child that contains `node`, then moves to the
// same place in the copy. With a REPEAT at {0,2} that has one child and `node` at {0,2,0,1}, the
// copy becomes {0,2,1} and current {0,2,1,1}.
void SRTracker::unrollRepeat(Node* node, bool check) {
    Node* r = node;
    while (r != nullptr && !(r->parent != nullptr && r->parent->kind == REPEAT))
        r = r->parent;
    if (r == nullptr)
        throw std::runtime_error(UNROLL_ERROR);
    const std::vector<std::int32_t> below = pathTo(node, r);
    NodeOwner copy = copyTrackerSubtree(*r);
    Node* repeatNode = r->parent;
    copy->parent = repeatNode;
    repeatNode->children.push_back(copy.get());
    // Ownership is released only once the REPEAT lists the copy, so a throwing push_back still
    // frees it.
    Node* reached = copy.release();
    for (const std::int32_t index : below) {
        if (index < 0 || static_cast<std::size_t>(index) >= reached->children.size() ||
            reached->children[static_cast<std::size_t>(index)] == nullptr)
            throw std::runtime_error(UNROLL_ERROR);
        reached = reached->children[static_cast<std::size_t>(index)];
    }
    current = reached;
    if (check && processor != nullptr && editSuppression == 0)
        applyLocalEdits(current);
}

void SRTracker::detachChildren() {
    // Removed subtrees are parked and not deleted, because successorEntries may still point at
    // their nodes. They live until clear().
    std::vector<Node*> children = std::move(current->children);
    current->children.clear();
    for (Node* child : children) {
        if (child != nullptr)
            detached.emplace_back(child);
    }
}

void SRTracker::detachLastChild() {
    if (current->children.empty())
        return;
    Node* last = current->children.back();
    current->children.pop_back();
    if (last != nullptr)
        detached.emplace_back(last);
}

std::vector<std::int32_t> SRTracker::pathTo(const Node* node, const Node* stop) const {
    std::vector<std::int32_t> path;
    for (const Node* q = node; q != nullptr && q != stop; q = q->parent) {
        // The root has no siblings and counts as index 0, so the third child of the root has the
        // path {0,2}. With `stop` given, the path begins just below that node and is empty for the
        // node itself.
        if (q->parent == nullptr) {
            path.push_back(0);
            break;
        }
        const auto& siblings = q->parent->children;
        const auto it = std::find(siblings.begin(), siblings.end(), q);
        // A detached node still has its parent pointer but is no longer listed there, so asking
        // for its path ends here.
        if (it == siblings.end())
            throw std::runtime_error("illegal child!");
        path.push_back(static_cast<std::int32_t>(it - siblings.begin()));
    }
    std::reverse(path.begin(), path.end());
    return path;
}

const std::vector<std::int32_t>& SRTracker::getShapePath() {
    // An empty path means not computed yet; the result is reused until reset() clears it for the
    // next run's shape.
    if (shapePath.empty() && processor != nullptr && processor->runShape() != nullptr) {
        shapePath.reserve(128);
        core::Shape::getTreePath(processor->runShape(), shapePath);
    }
    return shapePath;
}

bool SRTracker::hasLocalEdits() const {
    return processor != nullptr && !processor->localEditKeys().children.empty();
}

void SRTracker::applyLocalEdits(Node* node) {
    if (processor == nullptr || !processor->derivationRun() || !hasLocalEdits())
        return;
    scratchPath = pathTo(node, nullptr);
    std::vector<const LocalEditNode*> matches;
    matchLocalEdits(processor->localEditKeys(), getShapePath(), scratchPath, matches);
    std::vector<const LocalEditValues*> collected;
    // Matches are applied from last to first, so the values of the first match are set last.
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        if (*it != nullptr && (*it)->values)
            collected.push_back((*it)->values.get());
    }
    if (collected.empty())
        return;
    // The destructor lowers the flag even when applying an edit throws.
    struct ApplyingFlag {
        bool& flag;
        explicit ApplyingFlag(bool& f) : flag(f) { flag = true; }
        ~ApplyingFlag() { flag = false; }
    } applying(applyingEdits);
    for (const LocalEditValues* values : collected)
        processor->applyLocalEdits(*values);
    // Counts nodes that received edits, not the edits: three matching records at one node add 1.
    ++editCount;
}

// A match that has children of its own means some edit key reaches deeper than the current node.
// The early return also guards the processor pointer used below.
bool SRTracker::hasEditsBelow() {
    if (!hasLocalEdits())
        return false;
    std::vector<const LocalEditNode*> matches;
    matchLocalEdits(processor->localEditKeys(), getShapePath(), pathTo(current, nullptr), matches);
    return std::any_of(matches.begin(), matches.end(),
                       [](const LocalEditNode* n) { return n != nullptr && !n->children.empty(); });
}

std::set<std::int32_t> SRTracker::repeatIndicesWithEdits(std::int32_t count) {
    std::set<std::int32_t> indices;
    if (hasLocalEdits())
        collectLocalEditIndices(processor->localEditKeys(), getShapePath(), pathTo(current, nullptr), count, indices);
    return indices;
}

void SRTracker::beginRun() {
    // reset() leaves current null and suppression at 0, so the new root has to follow at once, and
    // its edits are applied whenever there is a processor.
    reset();
    root.reset(new Node);
    current = root.get();
    if (processor != nullptr && editSuppression == 0)
        applyLocalEdits(current);
}

void SRTracker::clear() {
    root.reset();
    // From here until beginRun() there is no node to work on, so push, pop and record must not be
    // called.
    current = nullptr;
    detached.clear();
}

void SRTracker::reset() {
    // The entries hold plain node pointers and are dropped before clear() frees the nodes.
    successorEntries.clear();
    clear();
    shapePath.clear();
    editCount = 0;
    editSuppression = 0;
}

} // namespace core
