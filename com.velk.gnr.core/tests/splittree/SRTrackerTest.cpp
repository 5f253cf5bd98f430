/*
 * Checks the tracker, a tree of nodes with a current position that follows an execution. Pushing
 * adds a child and enters it, popping goes back up, and a node's path is the list of child indices
 * from the root down to it. That path, together with the shape path, decides which local edits
 * apply, so several tests check that indices survive detaching, copying and unrolling. Tests
 * without edits pass no processor; the others let the fake processor create the tracker.
 */
#include "SplitTreeSupport.h"

#include <gtest/gtest.h>

namespace {

using core::SRTracker;
using splittest::FakeContext;
using Path = std::vector<std::int32_t>;

const std::wstring P = L"/shapeTree/localEdits/";

std::shared_ptr<const std::wstring> name(const wchar_t* text) {
    return std::make_shared<const std::wstring>(text);
}

TEST(SRTrackerTest, SuccessorsAreRenumberedWithoutGaps) {
    // The first argument makes the tracker keep records. These tests apply no edits, so the
    // processor can be null.
    SRTracker tracker(true, nullptr);
    tracker.push(SRTracker::STEP);
    SRTracker::Node* operation = tracker.current;
    // The first number is the entry, the second its rule index. The entries become 5, 0, unset, 7,
    // 7; the three usable ones are numbered 0, 1, 2. The two entries with rule 7 still get a
    // number each.
    tracker.setIndex(0, 5);
    tracker.setIndex(1, 0); // rule index 0: skipped
    tracker.setIndex(3, 7); // entry 2 never set: skipped
    tracker.setIndex(4, 7);
    tracker.assignSuccessorIndices();
    // The new numbers also go to the node that was current when the entries were set.
    EXPECT_EQ(operation->successorIndices, (std::vector<std::uint64_t>{0, 1, 2}));
    ASSERT_EQ(tracker.successorEntries.size(), 3u);
    EXPECT_EQ(tracker.successorEntries[2].index, 2u);
    EXPECT_EQ(tracker.successorEntries[2].ruleIndex, 7);
}

TEST(SRTrackerTest, TheShapeTreeEntryForARuleWithoutSuccessors) {
    SRTracker tracker(true, nullptr);
    tracker.record(name(L"height"), false);
    ASSERT_EQ(tracker.current, tracker.root.get());
    ASSERT_EQ(tracker.root->records.size(), 1u);
    // A rule index of -1 is numbered like a real one, in contrast to 0, which is skipped.
    tracker.successorEntries.push_back(SRTracker::SuccessorEntry{0, -1, tracker.current});
    tracker.assignSuccessorIndices();
    EXPECT_EQ(tracker.root->successorIndices, (std::vector<std::uint64_t>{0}));
}

TEST(SRTrackerTest, RecordsAfterAChildGoToARecordNodeThatPopPassesThrough) {
    SRTracker tracker(true, nullptr);
    tracker.push(SRTracker::STEP);
    SRTracker::Node* a = tracker.current;
    tracker.push(SRTracker::STEP);
    tracker.pop();
    ASSERT_EQ(tracker.current, a);
    // Node a already has a child, so the record goes to a new RECORD node after it, which keeps
    // its place relative to that child.
    tracker.record(name(L"x"), true);
    ASSERT_EQ(a->children.size(), 2u);
    SRTracker::Node* recordNode = a->children[1];
    EXPECT_EQ(recordNode->kind, SRTracker::RECORD);
    EXPECT_EQ(tracker.current, recordNode);
    ASSERT_EQ(recordNode->records.size(), 1u);
    EXPECT_TRUE(recordNode->records[0].isWrite);
    // A single pop leaves both the RECORD node and a, so code that pushed a does not have to know
    // that a record node was added.
    tracker.pop();
    EXPECT_EQ(tracker.current, tracker.root.get());
    // Without keepData nothing is kept.
    SRTracker plain(false, nullptr);
    plain.record(name(L"x"), false);
    EXPECT_TRUE(plain.root->records.empty());
}

TEST(SRTrackerTest, ScopesAndBranches) {
    SRTracker tracker(false, nullptr);
    tracker.push(SRTracker::SCOPE);
    tracker.push(SRTracker::STEP);
    tracker.push(SRTracker::STEP);
    // Leaves the two open steps and the scope itself in one call.
    tracker.popScope();
    EXPECT_EQ(tracker.current, tracker.root.get());

    // A taken branch: pop and push kind 3 again.
    SRTracker branches(false, nullptr);
    branches.push(SRTracker::BRANCH);
    branches.pop();
    branches.push(SRTracker::BRANCH);
    branches.push(SRTracker::STEP);
    // The root gives 0, the second branch 1 and the step in it 0. The branch that was left keeps
    // index 0.
    EXPECT_EQ(branches.pathTo(branches.current, nullptr), (Path{0, 1, 0}));
    EXPECT_EQ(branches.root->children[1]->kind, SRTracker::BRANCH);

    // Popping past the root stays at the root.
    branches.pop();
    branches.pop();
    branches.pop();
    EXPECT_EQ(branches.current, branches.root.get());
}

TEST(SRTrackerTest, PathsAndIllegalChildren) {
    SRTracker tracker(false, nullptr);
    // The root counts as index 0, so a full path is not empty even for the root.
    EXPECT_EQ(tracker.pathTo(tracker.root.get(), nullptr), (Path{0}));
    tracker.push(SRTracker::STEP);
    tracker.pop();
    tracker.push(SRTracker::STEP);
    SRTracker::Node* second = tracker.current;
    EXPECT_EQ(tracker.pathTo(second, nullptr), (Path{0, 1}));
    // With an ancestor given, the path starts below it and its own index is left out: {1} in place
    // of {0, 1}.
    EXPECT_EQ(tracker.pathTo(second, tracker.root.get()), (Path{1}));
    // Moved by hand, because detachLastChild works on the children of the current node.
    tracker.current = tracker.root.get();
    tracker.detachLastChild();
    try {
        // The node still leads up to the root but is no longer among its children, so its index
        // cannot be found. The error keeps a stale node from yielding a path that could match
        // somebody else's edits.
        tracker.pathTo(second, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "illegal child!");
    }
}

TEST(SRTrackerTest, UnrollingARepeatCopiesTheRepetition) {
    SRTracker tracker(true, nullptr);
    tracker.push(SRTracker::REPEAT);
    SRTracker::Node* repeat = tracker.current;
    tracker.push(SRTracker::STEP);
    tracker.record(name(L"w"), false);
    tracker.push(SRTracker::STEP);
    SRTracker::Node* leaf = tracker.current;
    leaf->successorIndices.push_back(4);

    // Copies the repetition that contains the leaf, appends it to the repeat node and makes the
    // copy of the leaf current. The original leaf can be passed again, as the second call does.
    tracker.unrollRepeat(leaf, false);
    tracker.unrollRepeat(leaf, false);
    ASSERT_EQ(repeat->children.size(), 3u);
    // The path reads root, repeat node, third repetition and the leaf in it.
    EXPECT_EQ(tracker.pathTo(tracker.current, nullptr), (Path{0, 0, 2, 0}));
    EXPECT_EQ(tracker.current->parent, repeat->children[2]);
    EXPECT_EQ(repeat->children[2]->parent, repeat);
    // Records and marks are copied, successor indices are not.
    EXPECT_EQ(repeat->children[2]->records.size(), 1u);
    EXPECT_EQ(repeat->children[2]->closed, 1u);
    EXPECT_TRUE(tracker.current->successorIndices.empty());

    // The root has no repeat node above it, and null is rejected with the same error.
    for (SRTracker::Node* node : {tracker.root.get(), static_cast<SRTracker::Node*>(nullptr)}) {
        try {
            tracker.unrollRepeat(node, false);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "SRTracker: illegal node structure for repeat unrolling!");
        }
    }
}

TEST(SRTrackerTest, SubtreesAreCollectedAndCopiedBreadthFirst) {
    SRTracker tracker(false, nullptr);
    tracker.push(SRTracker::STEP);
    tracker.push(SRTracker::SET);
    // After two pops the root is current again, so the BRANCH becomes a sibling of the STEP and
    // not of the SET.
    tracker.pop();
    tracker.pop();
    tracker.push(SRTracker::BRANCH);
    // A null slot in the child list is left out when nodes are collected, but copied, so that
    // later siblings keep their indices.
    tracker.root->children.push_back(nullptr);
    std::vector<SRTracker::Node*> nodes;
    core::collectTrackerNodes(tracker.root.get(), nodes);
    // Level by level: the root, then STEP and BRANCH, then the SET below STEP.
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[1]->kind, SRTracker::STEP);
    EXPECT_EQ(nodes[2]->kind, SRTracker::BRANCH);
    EXPECT_EQ(nodes[3]->kind, SRTracker::SET);

    const SRTracker::NodeOwner copy = core::copyTrackerSubtree(*tracker.root);
    EXPECT_EQ(copy->parent, nullptr);
    ASSERT_EQ(copy->children.size(), 3u);
    EXPECT_EQ(copy->children[2], nullptr);
    // Parents in the copy point to nodes of the copy, not to the originals.
    EXPECT_EQ(copy->children[0]->children[0]->parent, copy->children[0]);
    EXPECT_EQ(copy->children[0]->children[0]->kind, SRTracker::SET);
}

TEST(SRTrackerTest, LocalEditsApplyWhenANodeIsEntered) {
    core::Shape shape;
    FakeContext processor(shape);
    // The tracker path {0, 0} is the first child of the root, so starting the tracker does not
    // apply this edit yet.
    processor.addFloatEdit(P + L"0;(0;0);h", 3.0);
    SRTracker& tracker = processor.withTracker();
    EXPECT_TRUE(tracker.hasEditsBelow());
    EXPECT_EQ(tracker.repeatIndicesWithEdits(4), (std::set<std::int32_t>{0}));

    // Suppressed: entering the node applies nothing.
    tracker.editSuppression = 1;
    tracker.push(SRTracker::STEP);
    EXPECT_EQ(tracker.editCount, 0);
    EXPECT_TRUE(processor.applied.empty());
    tracker.pop();
    // Without this the next push would create child 1, whose path {0, 1} does not match the key.
    tracker.detachChildren();

    tracker.editSuppression = 0;
    tracker.push(SRTracker::STEP);
    EXPECT_EQ(tracker.editCount, 1);
    EXPECT_FALSE(tracker.applyingEdits);
    EXPECT_EQ(processor.floatOf(shape, L"h", 0.0), 3.0);
    // The edit lies on the current node itself, and nothing is deeper.
    EXPECT_FALSE(tracker.hasEditsBelow());

    // Attribute initialisation runs apply nothing.
    tracker.pop();
    processor.derivationRunning = false;
    tracker.detachChildren();
    tracker.push(SRTracker::STEP);
    // The node has the matching path again, but the count stays where it was.
    EXPECT_EQ(tracker.editCount, 1);
}

TEST(SRTrackerTest, TheShapePathComesFromTheRunShape) {
    core::Shape top;
    core::Shape first;
    core::Shape second;
    top.children = {&first, &second};
    first.parent = &top;
    second.parent = &top;
    core::Shape grandChild;
    grandChild.parent = &second;
    second.children = {&grandChild};
    // Filled with other numbers to show that getTreePath replaces the content and does not append
    // to it.
    std::vector<std::int32_t> path{9, 9};
    core::Shape::getTreePath(&grandChild, path);
    // The top shape gives 0, second is child 1 of it, and the grandchild is child 0 of second.
    EXPECT_EQ(path, (Path{0, 1, 0}));
    core::Shape::getTreePath(nullptr, path);
    EXPECT_TRUE(path.empty());
    core::Shape orphan;
    orphan.parent = &top; // not among the children: their count
    core::Shape::getTreePath(&orphan, path);
    EXPECT_EQ(path, (Path{0, 2}));

    FakeContext processor(grandChild);
    SRTracker& tracker = processor.withTracker();
    EXPECT_EQ(tracker.getShapePath(), (Path{0, 1, 0}));
    tracker.reset();
    EXPECT_TRUE(tracker.shapePath.empty());
    // After a reset there is no root, so the node tree must not be used until a new one exists.
    EXPECT_EQ(tracker.root, nullptr);
}

} // namespace
