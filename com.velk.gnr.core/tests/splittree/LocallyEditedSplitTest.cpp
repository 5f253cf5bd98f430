/*
 * Checks how a split with a repeat is laid out when local edits change single repetitions. Each
 * test builds a tree, adds edits, starts the tracker and calls split, which first resolves the
 * tree and then collects leaves from the rewritten tree if there is one, otherwise from the
 * original. Repetitions up to the last edited one are unrolled into parts of their own in front of
 * the repeat group, which fills what is left. The tests also check that the shape stack and the
 * tracker position are restored, after errors as well.
 */
#include "SplitTreeSupport.h"

#include "operations/split/SplitNodeLE2.h"

#include <gtest/gtest.h>

namespace {

using namespace splittest;
using GC::ABS;
using GC::FLT;
using GC::RATIO;

const std::wstring P = L"/shapeTree/localEdits/";

// Operation sequence 0: the attribute "w" of the top shape (1 unless edited).
// Operation sequence 1: 1 plus a uniform draw of the top shape's generator.
void addOperationSequences(FakeContext& processor) {
    // Reads the top shape at the time of the call, so the result depends on which shape is pushed
    // while a size is evaluated.
    processor.opSeqs.push_back([](FakeContext& p) { return p.floatOf(*p.topShape(), L"w", 1.0); });
    // Each call advances the generator, so a size evaluated once too often shows up in the
    // generator's state.
    processor.opSeqs.push_back([](FakeContext& p) { return 1.0 + p.topShape()->random.uniform(); });
}

// The rewritten tree is kept next to the capture because the capture holds plain pointers to
// shapes that nodes of that tree can own.
struct SplitResult {
    std::vector<GC::SplitLeafInfo> leaves;
    std::shared_ptr<core::SSplitNodeLE2> edited;
    GC::LeafCapture capture;
};

// The split operation's part: resolve, then collect (with a capture when there is a tracker).
SplitResult split(FakeContext& processor, GC::SSplitNode& root, double length) {
    SplitResult result;
    result.edited = core::resolveLocallyEditedRepeatSplit(processor, root, length);
    result.capture.processor = &processor;
    result.capture.tracker = processor.tracker();
    result.capture.shape = processor.topShape();
    // A null result means that nothing was rewritten and the sizes were written into the original
    // tree.
    GC::SSplitNode& collected = result.edited ? *result.edited : root;
    collected.collectLeaves(result.leaves, processor.tracker() != nullptr ? &result.capture : nullptr);
    return result;
}

// A repeat of two parts (w and 1) filling the rest of a split.
NodePtr repeatTree() {
    // One repetition has size 2 while w is 1, so a length of 10 holds five. Part p of repetition r
    // has the flat index 2r + p below the repeat node.
    return group(ABS, 0, false, {group(RATIO, 1, true, {computedPart(ABS, 0), part(ABS, 1)})});
}

TEST(LocallyEditedSplitTest, AnEditedRepetitionIsUnrolledBeforeTheGroup) {
    core::Shape shape;
    FakeContext processor(shape);
    addOperationSequences(processor);
    // Repetition 2, part 0: flat index 4 below the repeat node.
    processor.addFloatEdit(P + L"0;(0;0;0;4);w", 3.0);
    core::SRTracker& tracker = processor.withTracker();
    const NodePtr root = repeatTree();
    const SplitResult result = split(processor, *root, 10);

    ASSERT_NE(result.edited, nullptr);
    const auto& top = *result.edited;
    // Repetitions 0 to 2 are unrolled into six parts, and the repeat group follows as the seventh
    // child.
    ASSERT_EQ(top.splitChildren.size(), 7u);
    auto* group = dynamic_cast<core::SSplitNodeLE2*>(top.splitChildren[6].get());
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->repeat);
    EXPECT_TRUE(group->mRewritten);
    // The unrolled parts use 1+1 + 1+1 + 3+1 = 8 of the length 10. The remaining 2 hold one more
    // repetition.
    EXPECT_EQ(group->repetitions, 1);
    EXPECT_EQ(top.unrolledFrom.size(), 6u);
    for (std::uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(top.unrolledFrom.at(i), group);
    EXPECT_EQ(sizesOf(result.leaves), (std::vector<double>{1, 1, 1, 1, 3, 1, 1, 1}));
    EXPECT_EQ(top.countLeafEntries(), 8u); // the local-edit tree counts as it collects
    // The edited part derives from its own shape copy, which carries the edit.
    ASSERT_EQ(result.capture.shapes.size(), 8u);
    EXPECT_EQ(processor.floatOf(*result.capture.shapes[4], L"w", 1.0), 3.0);
    EXPECT_EQ(processor.floatOf(*result.capture.shapes[2], L"w", 1.0), 1.0);
    // The edit went to a copy, so the shape being split still sees the default.
    EXPECT_EQ(processor.floatOf(shape, L"w", 1.0), 1.0);
    // Every part has its tracker node under the one repeat node, by flat index.
    ASSERT_EQ(result.capture.trackerNodes.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(tracker.pathTo(result.capture.trackerNodes[i], nullptr),
                  (std::vector<std::int32_t>{0, 0, 0, static_cast<std::int32_t>(i)}));
    // Resolving and collecting push shapes and enter tracker nodes; both have to be undone in
    // full.
    EXPECT_EQ(processor.stack, (std::vector<core::Shape*>{&shape}));
    EXPECT_EQ(tracker.current, tracker.root.get());
}

TEST(LocallyEditedSplitTest, ARepeatLeftWithoutRepetitionsIsPruned) {
    core::Shape shape;
    FakeContext processor(shape);
    addOperationSequences(processor);
    // Flat index 8 is 2 * 4 + 0, part 0 of repetition 4, so all five repetitions have to be
    // unrolled.
    processor.addFloatEdit(P + L"0;(0;0;0;8);w", 1.0); // the last repetition, same size
    core::SRTracker& tracker = processor.withTracker();
    const NodePtr root = repeatTree();
    const SplitResult result = split(processor, *root, 10);
    ASSERT_NE(result.edited, nullptr);
    // Ten unrolled parts plus the repeat group, which stays in the tree with nothing left to
    // repeat.
    ASSERT_EQ(result.edited->splitChildren.size(), 11u);
    const auto& group = *result.edited->splitChildren[10];
    EXPECT_EQ(group.repetitions, 0);
    EXPECT_EQ(sizesOf(result.leaves), std::vector<double>(10, 1.0));
    // The repeat node keeps the ten unrolled parts and the group's first part; its last is gone.
    ASSERT_NE(group.trackerNode, nullptr);
    EXPECT_EQ(group.trackerNode->children.size(), 11u);
    EXPECT_EQ(tracker.pathTo(result.capture.trackerNodes[9], nullptr), (std::vector<std::int32_t>{0, 0, 0, 9}));
}

TEST(LocallyEditedSplitTest, AnEditBeyondTheRepetitionsIsIgnored) {
    core::Shape shape;
    FakeContext processor(shape);
    addOperationSequences(processor);
    // 14 is 2 * 7 + 0, while a length of 10 holds only repetitions 0 to 4.
    processor.addFloatEdit(P + L"0;(0;0;0;14);w", 3.0); // repetition 7 of 5
    processor.withTracker();
    const NodePtr root = repeatTree();
    const SplitResult result = split(processor, *root, 10);
    // An edit below the split is enough to get a local-edit tree, even if no repetition is
    // unrolled.
    ASSERT_NE(result.edited, nullptr);
    EXPECT_EQ(result.edited->splitChildren.size(), 1u);
    EXPECT_EQ(sizesOf(result.leaves), std::vector<double>(10, 1.0));
}

TEST(LocallyEditedSplitTest, AnEditBelowAPartGivesThePlainSplit) {
    auto makeTree = [] {
        return group(
            ABS, 0, false,
            {computedPart(ABS, 1), part(FLT, 2), group(RATIO, 1, true, {computedPart(ABS, 1), part(ABS, 0.5)})});
    };
    core::Shape plainShape;
    FakeContext plain(plainShape);
    addOperationSequences(plain);
    // This side has a tracker too, but no edits, so the original tree is used and gives the values
    // to compare with.
    plain.withTracker();
    const NodePtr plainRoot = makeTree();
    const SplitResult expected = split(plain, *plainRoot, 20);
    EXPECT_EQ(expected.edited, nullptr);

    core::Shape shape;
    FakeContext processor(shape);
    addOperationSequences(processor);
    // The path reads root, split, first part and a child of that part. A leaf part has no such
    // child, so the edit selects the local-edit tree but is never applied.
    processor.addFloatEdit(P + L"0;(0;0;0;0);w", 3.0); // below the first part's node
    processor.withTracker();
    const NodePtr root = makeTree();
    const SplitResult result = split(processor, *root, 20);
    ASSERT_NE(result.edited, nullptr);
    EXPECT_EQ(result.edited->splitChildren.size(), 3u);

    EXPECT_EQ(sizesOf(result.leaves), sizesOf(expected.leaves));
    ASSERT_EQ(result.leaves.size(), expected.leaves.size());
    for (std::size_t i = 0; i < result.leaves.size(); ++i)
        EXPECT_EQ(result.leaves[i].opSeq, expected.leaves[i].opSeq);
    // Equal states mean that both ways drew equally often from the generator; the next check makes
    // sure that there were draws at all.
    EXPECT_EQ(shape.random.state, plainShape.random.state);
    EXPECT_NE(shape.random.state, core::Shape().random.state);
    EXPECT_TRUE(processor.applied.empty());
}

TEST(LocallyEditedSplitTest, RemainderLeavesGetShapesOfTheirOwn) {
    core::Shape shape;
    FakeContext processor(shape);
    addOperationSequences(processor);
    processor.addFloatEdit(P + L"0;(0;0;0;0;0);w", 3.0); // below the first part: no rewrite
    core::SRTracker& tracker = processor.withTracker();
    const NodePtr root = group(ABS, 0, false, {group(RATIO, 1, true, {part(ABS, 3)})});
    const SplitResult result = split(processor, *root, 10);
    ASSERT_NE(result.edited, nullptr);
    // Three whole repetitions use 9 of the length 10, and the part is cut to 1 in the remainder.
    EXPECT_EQ(sizesOf(result.leaves), (std::vector<double>{3, 3, 3, 1}));
    const auto& group = dynamic_cast<const core::SSplitNodeLE2&>(*result.edited->splitChildren[0]);
    // The group owns one shape, the one for the remainder leaf, and the capture points to that
    // same object.
    ASSERT_EQ(group.leafShapes.size(), 1u);
    ASSERT_EQ(result.capture.shapes.size(), 4u);
    EXPECT_EQ(result.capture.shapes[3], group.leafShapes[0].get());
    EXPECT_EQ(tracker.pathTo(result.capture.trackerNodes[3], nullptr), (std::vector<std::int32_t>{0, 0, 0, 3}));
    EXPECT_EQ(processor.stack, (std::vector<core::Shape*>{&shape}));
}

TEST(LocallyEditedSplitTest, NestedRepeatsWarnAndSplitPlainly) {
    auto makeTree = [] {
        return group(ABS, 0, false, {group(RATIO, 1, true, {part(ABS, 1), group(RATIO, 1, true, {part(ABS, 0.5)})})});
    };
    core::Shape shape;
    FakeContext processor(shape);
    addOperationSequences(processor);
    processor.addFloatEdit(P + L"0;(0;0;0;4);w", 3.0);
    processor.withTracker();
    const NodePtr root = makeTree();
    const SplitResult result = split(processor, *root, 10);
    // Giving up returns null and leaves a warning, so the caller goes on with the original tree.
    EXPECT_EQ(result.edited, nullptr);
    EXPECT_EQ(processor.warnings,
              (std::vector<std::wstring>{
                  L"Nested repeat with potential local edits detected that cannot be handled. Local edits ignored."}));

    core::Shape plainShape;
    // No tracker is started here, so split passes no capture. The sizes are constants, so no
    // operation sequences are needed either.
    FakeContext plain(plainShape);
    const NodePtr plainRoot = makeTree();
    EXPECT_EQ(sizesOf(result.leaves), sizesOf(split(plain, *plainRoot, 10).leaves));
}

TEST(LocallyEditedSplitTest, ATopLevelRepeatIsWrapped) {
    core::Shape shape;
    FakeContext processor(shape);
    addOperationSequences(processor);
    // The wrapper adds no tracker node: the repeat node is [0, 0].
    processor.addFloatEdit(P + L"0;(0;0;1);w", 2.0);
    processor.withTracker();
    const NodePtr root = group(ABS, 0, true, {computedPart(ABS, 0)});
    const SplitResult result = split(processor, *root, 5);
    ASSERT_NE(result.edited, nullptr);
    EXPECT_TRUE(result.edited->mIsWrapper);
    // Repetition 1 has size 2, so repetitions 0 and 1 use 3 of the length 5, and the repeat fills
    // the other 2 with two more.
    EXPECT_EQ(sizesOf(result.leaves), (std::vector<double>{1, 2, 1, 1}));
}

TEST(LocallyEditedSplitTest, FailuresLeaveTheShapeStackAsItWas) {
    core::Shape shape;
    FakeContext processor(shape);
    addOperationSequences(processor);
    // Becomes sequence 2, after the two added above; checkFloat turns its infinity into an
    // exception.
    processor.opSeqs.push_back([](FakeContext&) { return std::numeric_limits<double>::infinity(); });
    // This position is the computed part inside the inner group, so the error occurs below the top
    // node, where shapes and tracker nodes have been entered.
    processor.addFloatEdit(P + L"0;(0;0;0;0);w", 3.0);
    core::SRTracker& tracker = processor.withTracker();
    const NodePtr root = group(ABS, 0, false, {group(ABS, 4, false, {computedPart(ABS, 2)})});
    try {
        core::resolveLocallyEditedRepeatSplit(processor, *root, 10);
        // ADD_FAILURE records the failure without throwing, so it does not end up in the catch
        // block below.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "INF check!");
    }
    EXPECT_EQ(processor.stack, (std::vector<core::Shape*>{&shape}));
    EXPECT_EQ(tracker.current, tracker.root.get());
}

TEST(LocallyEditedSplitTest, EndlessRewritingStopsAfterAThousandPasses) {
    core::Shape shape;
    FakeContext processor(shape);
    addOperationSequences(processor);
    // Parts of size 1 in a length of 1100 give 1100 repetitions, and the wildcard matches each of
    // them, so the rewriting runs into its pass limit before it is done.
    processor.addFloatEdit(P + L"0;(0;0;0;*);w", 1.0); // every repetition is edited
    processor.withTracker();
    const NodePtr root = group(ABS, 0, false, {group(RATIO, 1, true, {computedPart(ABS, 0)})});
    try {
        core::resolveLocallyEditedRepeatSplit(processor, *root, 1100);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "resolving locally edited repeat split failed, too many iterations!");
    }
    EXPECT_EQ(processor.stack, (std::vector<core::Shape*>{&shape}));
}

} // namespace
