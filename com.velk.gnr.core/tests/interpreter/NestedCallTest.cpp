/*
 * Exercises calls made on a processor from outside its instruction loop, the tracker that follows
 * branches and successors, and a method whose parameters have no local slots. The first test needs
 * a frame that is still in place after run() returns, so it makes the run fail inside a built-in
 * whose handler was removed. Nested calls can then take their arguments from that frame.
 */
#include "InterpreterTestSupport.h"

#include "gnrtest/BuiltinHandlerSeam.h"
#include "gnrtest/LogRecorder.h"
#include "localedits/SRTracker.h"

#include <gtest/gtest.h>

using namespace interptest;
using srbasm::Cmp;
using srbasm::VT;

// The nested call protocol runs a function on a shape with the current frame's arguments, also
// when that frame has locals beyond its arguments.
TEST(NestedCallTest, RunsOnTheFrameArguments) {
    // envelope(D,D,D)V without its handler: a built-in that stops the run.
    const gnrtest::ScopedBuiltinRemoval unbuilt(srb::builtinId("envelope", "(D,D,D)V"));
    srbasm::RuleFile rf;
    addLot(rf);
    auto& twice = rf.function("twice", {{"h", {VT::Float}}, {"s", {VT::Str}}}, {VT::Float});
    twice.code().load(twice.param(0)).pushFloat(2).mul().ret();
    // twice and seq take the same parameters as outer, so the arguments of outer's frame fit their
    // signatures.
    auto& seq = rf.function("seq", {{"h", {VT::Float}}, {"s", {VT::Str}}}, {VT::Float});
    seq.code().load(seq.param(0)).pushFloat(1).add().ret();
    auto& outer = rf.function("outer", {{"h", {VT::Float}}, {"s", {VT::Str}}}, {VT::Void});
    {
        auto& c = outer.code();
        const auto x = c.local("x", {VT::Float});
        const auto n = c.local("n", {VT::Int});
        // Distinct values for the extra locals: had the nested call taken 100 instead of the
        // argument 21, twice would give 200 and not 42.
        c.pushFloat(100).store(x).pushInt(9).store(n);
        c.pushFloat(1).pushFloat(1).pushFloat(1).builtin("envelope", "(D,D,D)V").ret(); // stops with the frame in place
    }
    const Loaded l = load(rf);
    gnrtest::ScopedLogRecorder log;
    srb::Processor p(l.context, false, false);
    l.shape()->pendingArgs.pushFloat(21);
    l.shape()->pendingArgs.pushReference(srb::RefKind::String, std::make_shared<std::wstring>(L"s"));
    const srb::RunOutput out = p.run(l.shape(), l.method("Default$outer", "(DLjava/lang/String;)V"), nullptr, 1);
    // Cleared before the shape is copied below, so the copy carries no arguments and the nested
    // call can get them only from the frame.
    l.shape()->pendingArgs.clear();
    ASSERT_EQ(p.frameStack.size(), 1u);
    ASSERT_EQ(out.error, -1);
    const std::size_t before = p.operandStack.size();

    core::Shape other(*l.shape());
    p.nestedCall(&other, rf.entryIndex(twice));
    EXPECT_EQ(p.operandStack.popFloat(), 42.0); // the argument, not the local 100
    // The pop above took the result, so an equal size shows that the copied arguments and the
    // nested frame's locals are gone.
    EXPECT_EQ(p.operandStack.size(), before);
    // The other shape was on the stack only during the call.
    EXPECT_EQ(p.shapeStack.size(), 1u);

    // Returns the float directly instead of leaving it on the operand stack: 21 + 1 = 22.
    EXPECT_EQ(p.runOperationSequence(rf.entryIndex(seq)), 22.0);
    EXPECT_EQ(p.operandStack.size(), before);
    EXPECT_THROW(p.runOperationSequence(0), std::runtime_error);
}

TEST(NestedCallTest, TrackerHooks) {
    srbasm::RuleFile rf;
    addLot(rf);
    auto& a = rf.rule("A");
    a.code().ret();
    auto& f = rf.function("f", {}, {VT::Void});
    {
        auto& c = f.code();
        auto skip = c.label(), end = c.label();
        // The target is the very next instruction, so both outcomes continue at the same place and
        // only the tracker can tell them apart.
        c.pushInt(1).jumpIf(skip);           // taken
        c.bind(skip).pushInt(0).jumpIf(end); // not taken
        c.successor(a);
        c.bind(end).ret();
    }
    const Loaded l = load(rf);
    // The last argument turns the tracker on; without it tracker() is null, as the end of the test
    // shows.
    srb::Processor p(l.context, false, true);
    ASSERT_NE(p.tracker(), nullptr);
    const srb::RunOutput out = p.run(l.shape(), l.method("Default$f", "()V"), nullptr, 1);
    ASSERT_EQ(out.error, 0) << std::string(out.errorMessage.begin(), out.errorMessage.end());
    const core::SRTracker& t = *p.tracker();
    ASSERT_NE(t.root, nullptr);
    // Taken: a branch node, closed, then a new branch node beside it; not taken: one below that.
    ASSERT_EQ(t.root->children.size(), 2u);
    EXPECT_EQ(t.root->children[0]->kind, core::SRTracker::BRANCH);
    EXPECT_EQ(t.root->children[0]->closed, 1u);
    const core::SRTracker::Node* second = t.root->children[1];
    ASSERT_EQ(second->children.size(), 1u);
    EXPECT_EQ(t.current, second->children[0]);
    ASSERT_EQ(t.successorEntries.size(), 1u);
    // The entry records the rule's pool index together with the branch node that was current when
    // the successor was made.
    EXPECT_EQ(t.successorEntries[0].ruleIndex, rf.entryIndex(a));
    EXPECT_EQ(t.successorEntries[0].node, second->children[0]);
    EXPECT_EQ(t.current->closed, 1u);

    srb::Processor none(l.context, false, false);
    EXPECT_EQ(none.tracker(), nullptr);
}

TEST(NestedCallTest, ParametersWithoutLocalTable) {
    srbasm::RuleFile rf;
    addLot(rf);
    auto& f = rf.function("f", {{"h", {VT::Float}}}, {VT::Float});
    // Without the table the method has no slots, so even its declared parameter cannot be loaded.
    // The first instruction fails, hence pc 0.
    f.withoutLocalTable().code().load(f.param(0)).ret();
    const Loaded l = load(rf);
    gnrtest::ScopedLogRecorder log;
    srb::Processor p(l.context, false, false);
    const srb::RunOutput out = p.run(l.shape(), l.method("Default$f", "(D)D"), nullptr, 1);
    EXPECT_EQ(out.error, -1);
    EXPECT_EQ(errorText(out),
              L"SPU: malformed code: local slot 0 beyond the method's 0 slots in Default$f(D)D at pc 0");
}
