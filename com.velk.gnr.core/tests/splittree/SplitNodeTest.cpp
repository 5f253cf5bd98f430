/*
 * Checks how a length is distributed over a split tree and how the built-ins construct such trees.
 * The distribution tests build a tree, resolve it for a length without a tracker and compare the
 * sizes of the collected leaves, so the results are written into the nodes of the tree passed in.
 * Further tests cover extreme repetition counts, repeated use of one tree, the text dump and the
 * search for nested repeats. The built-in tests cover node types, field defaults and the trees
 * that addSplitNode refuses.
 */
#include "SplitTreeSupport.h"

#include "operations/split/SplitNodeLE2.h"

#include "util/base/RuntimeErrorST.h"

#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <sstream>

namespace {

using namespace splittest;
using GC::ABS;
using GC::FLT;
using GC::RATIO;
using GC::REL;

// Evaluates, gives the top node the length, runs phases 0 to 6 and collects the leaves.
std::vector<double> splitSizes(const NodePtr& root, double length) {
    core::Shape shape;
    FakeContext processor(shape);
    // Without a tracker there are no local edits, so no second tree is made and the leaves are
    // collected from root itself.
    EXPECT_EQ(core::resolveLocallyEditedRepeatSplit(processor, *root, length), nullptr);
    std::vector<GC::SplitLeafInfo> leaves;
    root->collectLeaves(leaves, nullptr);
    return sizesOf(leaves);
}

// Replaces the hexadecimal digits after each "0x" with "#".
std::string maskAddresses(const std::string& text) {
    std::string masked;
    // The loop header does not advance i, since each branch moves it on by a different amount.
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "0x") == 0) {
            masked += "0x#";
            i += 2;
            // The cast matters because isxdigit is undefined for negative char values.
            while (i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])))
                ++i;
        } else {
            masked += text[i++];
        }
    }
    return masked;
}

// The tree is given as a function, so it is built when its case runs and carries no state from
// another distribution.
struct DistributionCase {
    const char* name;
    std::function<NodePtr()> tree;
    double length;
    std::vector<double> expected;
};

TEST(SplitDistributionTest, LeafListsMatchTheDistributionRules) {
    // Small enough to be treated as no length at all.
    const double tinyLength = 1e-9;
    // A relative part of 0.25 in a length of 8 gets 2 at depth 1 and at depth 3 alike. The
    // floating repeat compares 10 / 3 = 3.33 with its neighbours and keeps 3 repetitions,
    // stretched to 10 / 3 each. The value 0.9f is slightly below 0.9, so a third part of 0.3 does
    // not fit and the remainder gets what is left after 0.6, whereas the double 0.9 holds three
    // whole parts.
    const std::vector<DistributionCase> cases = {
        {"absolute and floating",
         [] {
             // The floating part's own 3 does not limit it: it takes 10 - 2 = 8.
             return group(ABS, 0, false, {part(ABS, 2), part(FLT, 3)});
         },
         10,
         {2, 8}},
        {"overfull absolute parts are cut",
         [] {
             // The first part gets its 6, and the second is cut to the 4 that remain.
             return group(ABS, 0, false, {part(ABS, 6), part(ABS, 6)});
         },
         10,
         {6, 4}},
        {"relative at depth 1", [] { return group(ABS, 0, false, {part(REL, 0.25)}); }, 8, {2}},
        {"relative at depth 3",
         [] { return group(ABS, 0, false, {group(RATIO, 1, false, {group(RATIO, 1, false, {part(REL, 0.25)})})}); },
         8,
         {2}},
        {"ratios share the rest",
         [] {
             // The absolute part leaves 6, which the ratios 1 and 3 divide into 1.5 and 4.5.
             return group(ABS, 0, false, {part(ABS, 4), part(RATIO, 1), part(RATIO, 3)});
         },
         10,
         {4, 1.5, 4.5}},
        {"floating repeat keeps the count closest to its size",
         [] { return group(ABS, 0, true, {part(FLT, 3)}); },
         10,
         {10.0 / 3, 10.0 / 3, 10.0 / 3}},
        {"absolute repeat ends with a remainder", [] { return group(ABS, 0, true, {part(ABS, 3)}); }, 10, {3, 3, 3, 1}},
        {"a tiny part yields no leaf",
         [] {
             // The tiny part is dropped from the list, not reported with size 0.
             return group(ABS, 0, false, {part(ABS, 1e-9), part(ABS, 5)});
         },
         10,
         {5}},
        {"a tiny floating part yields no leaf",
         [] {
             return group(ABS, 0, false, {part(FLT, 1e-9), part(ABS, 5)});
         },
         10,
         {5}},
        {"a tie in repeat balancing favours the first group",
         [] {
             // Each group gets 4.5, which is 1.5 repetitions of 3. Two in both would not fit into
             // 9, so one group gets two and the other one.
             return group(ABS, 0, false,
                          {group(RATIO, 1, true, {part(FLT, 3)}), group(RATIO, 1, true, {part(FLT, 3)})});
         },
         9,
         {3, 3, 3}},
        {"a top length below eps leaves every leaf at 0",
         [] {
             // Here it is the whole length that is tiny, and the leaves stay in the list with size
             // 0.
             return group(ABS, 0, false, {part(ABS, 2), part(FLT, 3)});
         },
         tinyLength,
         {0, 0}},
        {"single-precision length leaves a remainder",
         [] { return group(ABS, 0, true, {part(ABS, 0.3)}); },
         static_cast<double>(0.9f),
         {0.3, 0.3, static_cast<double>(0.9f) - 0.6}},
        {"double length divides exactly", [] { return group(ABS, 0, true, {part(ABS, 0.3)}); }, 0.9, {0.3, 0.3, 0.3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NodePtr tree = c.tree();
        const std::vector<double> sizes = splitSizes(tree, c.length);
        ASSERT_EQ(sizes.size(), c.expected.size());
        EXPECT_EQ(tree->countLeafEntries(), sizes.size()); // counted without collecting
        // EXPECT_EQ compares doubles exactly, so an expected value such as 10.0 / 3 has to be
        // written with arithmetic that rounds like the distribution.
        for (std::size_t i = 0; i < sizes.size(); ++i)
            EXPECT_EQ(sizes[i], c.expected[i]) << "leaf " << i;
    }
}

TEST(SplitDistributionTest, UnboundedRepetitionCountsBecomeTheMostNegativeInt) {
    // Parts all below eps give an infinite quotient, a tiny part one beyond the int range.
    for (const double size : {1e-9, 1e-7}) {
        SCOPED_TRACE(size);
        const NodePtr root = group(ABS, 0, true, {part(ABS, size)});
        const std::vector<double> sizes = splitSizes(root, 1000);
        // A negative count stands for no whole repetition, so the group contributes nothing but
        // its remainder.
        EXPECT_EQ(root->repetitions, std::numeric_limits<std::int32_t>::min());
        // No repetition; the remainder holds one copy of the part.
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_EQ(root->countLeafEntries(), 1u);
        // The part of 1e-9 counts as zero, while 1e-7 is large enough to keep its size.
        EXPECT_EQ(sizes[0], size < 1e-8 ? 0.0 : size);
    }
}

TEST(SplitDistributionTest, ATreeDistributedAgainEqualsAFreshOne) {
    auto make = [] {
        return group(ABS, 0, false,
                     {part(ABS, 2), group(RATIO, 1, true, {part(ABS, 1.5), part(FLT, 1)}), part(RATIO, 1)});
    };
    const NodePtr reused = make();
    const std::vector<double> first = splitSizes(reused, 10);
    // The nodes still hold the sizes, counts and remainders for length 10, so the second
    // distribution has to replace them.
    const std::vector<double> again = splitSizes(reused, 7);
    const std::vector<double> fresh = splitSizes(make(), 7);
    EXPECT_EQ(again, fresh);
    // Makes sure that the two lengths give different results; otherwise the comparison above would
    // prove little.
    EXPECT_NE(first, fresh);
}

TEST(SplitDistributionTest, TheFirstOfTwoEquallyGoodRepeatsGetsTheExtraRepetition) {
    const NodePtr first = group(RATIO, 1, true, {part(FLT, 3)});
    const NodePtr second = group(RATIO, 1, true, {part(FLT, 3)});
    // The leaves all have the same size, so their operation sequences are the only way to tell
    // which group they come from.
    GC::addOpSeq(first->splitChildren[0], 1);
    GC::addOpSeq(second->splitChildren[0], 2);
    const NodePtr root = group(ABS, 0, false, {first, second});
    core::Shape shape;
    FakeContext processor(shape);
    core::resolveLocallyEditedRepeatSplit(processor, *root, 9);
    std::vector<GC::SplitLeafInfo> leaves;
    root->collectLeaves(leaves, nullptr);
    std::vector<std::int32_t> opSeqs;
    for (const auto& leaf : leaves)
        opSeqs.push_back(leaf.opSeq);
    EXPECT_EQ(opSeqs, (std::vector<std::int32_t>{1, 1, 2}));
    EXPECT_EQ(first->repetitions, 2);
    EXPECT_EQ(second->repetitions, 1);
}

TEST(SplitDistributionTest, SizesPassTheFloatCheck) {
    const NodePtr root = group(ABS, 0, false, {computedPart(ABS, 0)});
    core::Shape shape;
    FakeContext processor(shape);
    processor.opSeqs.push_back([](FakeContext&) { return std::nan(""); });
    // EXPECT_THROW looks only at the type, so the inner block checks the message and throws the
    // exception on.
    EXPECT_THROW(
        {
            try {
                core::resolveLocallyEditedRepeatSplit(processor, *root, 10);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "NaN check!");
                throw;
            }
        },
        std::runtime_error);
}

TEST(SplitDistributionTest, DumpWritesTheSubtree) {
    const NodePtr root = group(ABS, 0, false, {part(ABS, 2), part(FLT, 3)});
    // Called for its effect on the nodes; the dump shows the sizes and spaces this writes.
    splitSizes(root, 10);
    std::ostringstream out;
    root->dump(out, 1);
    // Addresses change from run to run, so they are masked before the text is compared.
    const std::string masked = maskAddresses(out.str());
    // The children are indented by three more spaces than the root. The floating leaf shows its
    // own size 3 as mValue and the 8 it received as mSpace.
    EXPECT_EQ(masked, " SSplitNode at 0x#,  constraint = 0, repeat = 0, repetitions = 1, opSeq = -1, mValue = 10, "
                      "mSpace = 10, mUsedSpace = 2, mFloatingSpace = 8, mSizeSet = 1, mRemainderLeaves(0)\n"
                      "    SNLeaf at 0x#,  constraint = 0, repeat = 0, repetitions = 1, opSeq = -1, mValue = 2, "
                      "mSpace = 2, mUsedSpace = 2, mFloatingSpace = 0, mSizeSet = 1, mRemainderLeaves(0)\n"
                      "    SNLeaf at 0x#,  constraint = 2, repeat = 0, repetitions = 1, opSeq = -1, mValue = 3, "
                      "mSpace = 8, mUsedSpace = 0, mFloatingSpace = 8, mSizeSet = 0, mRemainderLeaves(0)\n");
}

TEST(SplitDistributionTest, NestedRepeatsAreFound) {
    EXPECT_FALSE(group(ABS, 0, false, {group(RATIO, 1, true, {part(ABS, 1)})})->hasNestedRepeat(false));
    EXPECT_TRUE(group(ABS, 0, true, {group(RATIO, 1, true, {part(ABS, 1)})})->hasNestedRepeat(false));
    // A plain group between the two repeats does not hide the nesting, and the inner repeat counts
    // even without children.
    EXPECT_TRUE(group(ABS, 0, false, {group(RATIO, 1, true, {group(RATIO, 1, false, {group(ABS, 1, true, {})})})})
                    ->hasNestedRepeat(false));
    // A leaf with the flag inside a repeat counts; the start node opens a repeat for its children.
    const NodePtr flagged = part(ABS, 1);
    // Set directly, because creating a leaf drops the flag.
    flagged->repeat = true;
    EXPECT_TRUE(group(ABS, 0, true, {flagged})->hasNestedRepeat(false));
    // The argument says whether the node already lies inside a repeat. A leaf without the flag is
    // not nested even then, while the flagged one below is.
    EXPECT_TRUE(part(ABS, 1)->hasNestedRepeat(true) == false);
    EXPECT_TRUE(flagged->hasNestedRepeat(true));
}

// --- built-ins -------------------------------------------------------------------------------

TEST(SplitNodeBuiltinsTest, ConstructorsFillTheFields) {
    // 519 with last int 0: a leaf that drops the repeat flag.
    auto leaf = GC::createSplitNode(ABS, GC::SplitValue::constant(2.5), true, 0);
    ASSERT_NE(dynamic_cast<GC::SNLeaf*>(leaf.get()), nullptr);
    EXPECT_FALSE(leaf->repeat);
    // -1 means that no operation sequence computes the value, so the constant is used.
    EXPECT_EQ(leaf->valueOpSeq, -1);
    EXPECT_EQ(leaf->value, 2.5);
    EXPECT_EQ(leaf->value2OpSeq, -1);
    EXPECT_EQ(leaf->opSeq, -1);
    EXPECT_EQ(static_cast<GC::SSplitNode&>(*leaf).repetitions, 1);

    // Last int 1: a group keeping the flag; a computed size and a second value.
    auto grp = GC::createSplitNode(FLT, GC::SplitValue::fromOpSeq(4), GC::SplitValue::constant(0.5), true, 1);
    EXPECT_EQ(dynamic_cast<GC::SNLeaf*>(grp.get()), nullptr);
    ASSERT_NE(dynamic_cast<GC::SSplitNode*>(grp.get()), nullptr);
    EXPECT_TRUE(grp->repeat);
    EXPECT_EQ(grp->constraint, FLT);
    EXPECT_EQ(grp->valueOpSeq, 4);
    // A computed size leaves the constant at 0 until the sequence has been evaluated.
    EXPECT_EQ(grp->value, 0.0);
    EXPECT_EQ(grp->value2, 0.5);
    EXPECT_EQ(grp->value2OpSeq, -1);

    // A Comp case keeps value2OpSeq -1 whatever the last int.
    for (const std::int32_t last : {0, 1, 7}) {
        auto c = GC::createSplitCase(12, GC::SplitValue::fromOpSeq(3), true, last);
        EXPECT_EQ(dynamic_cast<GC::SplitNodeParent*>(c.get()), nullptr);
        EXPECT_EQ(c->constraint, 12);
        EXPECT_EQ(c->valueOpSeq, 3);
        EXPECT_EQ(c->value2OpSeq, -1);
        EXPECT_TRUE(c->repeat);
    }

    // 529 with 7: a case-list root.
    auto root = GC::createSplitRoot(7);
    ASSERT_NE(dynamic_cast<GC::SplitNodeParent*>(root.get()), nullptr);
    EXPECT_EQ(dynamic_cast<GC::SSplitNode*>(root.get()), nullptr);
    EXPECT_EQ(root->constraint, -1);
    // Differs from a node with a constant size, which has -1 here.
    EXPECT_EQ(root->valueOpSeq, 0);
    EXPECT_EQ(root->value, 0.0);

    GC::addOpSeq(leaf, 9);
    EXPECT_EQ(leaf->opSeq, 9);
}

TEST(SplitNodeBuiltinsTest, AddSplitNodeLinksAndRejectsMalformedTrees) {
    auto root = GC::createSplitRoot(0);
    auto caseNode = GC::createSplitCase(1, GC::SplitValue::constant(1), false, 0);
    GC::addSplitNode(root, caseNode);
    // The child refers to its parent without owning it, while the parent shares ownership of the
    // child, so the link back does not keep a tree alive.
    EXPECT_EQ(caseNode->parent, root.get());
    EXPECT_EQ(static_cast<GC::SplitNodeParent&>(*root).children.size(), 1u);

    auto grp = GC::createSplitNode(ABS, GC::SplitValue::constant(1), false, 1);
    auto leaf = GC::createSplitNode(ABS, GC::SplitValue::constant(1), false, 0);
    GC::addSplitNode(grp, leaf);
    // Split groups keep their children in splitChildren, a case-list root in children.
    EXPECT_EQ(static_cast<GC::SSplitNode&>(*grp).splitChildren.at(0), leaf);

    // Expects the specific error type and the built-in's name in the message. Another exception
    // type is not caught here and fails the test.
    auto expectError = [](auto&& call, const char* text) {
        try {
            call();
            ADD_FAILURE() << "no error for: " << text;
        } catch (const util::RuntimeErrorST& e) {
            EXPECT_NE(std::string(e.what()).find("_$addSplitNode"), std::string::npos) << e.what();
        }
    };
    expectError([&] { GC::addSplitNode(caseNode, leaf); }, "a parent without children");
    expectError([&] { GC::addSplitNode(grp, GC::createSplitCase(1, GC::SplitValue::constant(1), false, 0)); },
                "a case node in a split group");
    // This and the next call would close a cycle, in which shared ownership never ends and a walk
    // over the children would not return.
    expectError([&] { GC::addSplitNode(grp, grp); }, "a node added to itself");
    expectError([&] { GC::addSplitNode(leaf, grp); }, "an ancestor added below");
    expectError([&] { GC::addSplitNode(nullptr, leaf); }, "a null parent");
    // The rejected calls left no trace: the group still has the one leaf added at the start.
    EXPECT_EQ(static_cast<GC::SSplitNode&>(*grp).splitChildren.size(), 1u);
    EXPECT_THROW(GC::addOpSeq(nullptr, 1), util::RuntimeErrorST);
}

} // namespace
