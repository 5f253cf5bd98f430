#include "InterpreterTestSupport.h"

#include "gnrtest/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace interptest;

namespace {

struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::wstring error; // the whole error text; empty for a run that succeeds
};

Loaded loadCases(srbasm::RuleFile& rf, const std::vector<Case>& cases) {
    addLot(rf);
    for (const Case& c : cases)
        rf.rawMethod(std::string("Default$") + c.name, "()V").code().unchecked().raw(c.bytes);
    return load(rf);
}

} // namespace

// The code is decoded once per method, at every byte offset: a branch may land inside another
// instruction's operands, and a fault in code that never runs is never reported.
TEST(DecodedCodeTest, BranchesLandAnywhereAndFaultsWaitUntilReached) {
    const std::wstring bad = L"SPU: malformed code: ";
    const std::vector<Case> cases{
        // iconst_0; goto +4 lands on the operand of bipush, which is pop.
        {"intoOperand", {0x03, 0xA7, 0x00, 0x04, 0x10, 0x57, 0xB1}, L""},
        // The same landing with nothing to pop reports the landing pc.
        {"intoOperandFails",
         {0xA7, 0x00, 0x05, 0xB1, 0x10, 0x57, 0xB1},
         bad + L"pop below the frame's locals in Default$intoOperandFails()V at pc 5"},
        // After the return: a truncated sipush, a slot beyond the method's, a branch outside.
        {"faultsNeverReached", {0xB1, 0x1A, 0xA7, 0x7F, 0x00, 0x11, 0x01}, L""},
        {"truncatedReached",
         {0x03, 0x57, 0x11, 0x01},
         bad + L"instruction truncated by the end of the code in Default$truncatedReached()V at pc 2"},
        {"slotReached",
         {0x03, 0x57, 0x1A, 0xB1},
         bad + L"local slot 0 beyond the method's 0 slots in Default$slotReached()V at pc 2"},
        // A branch not taken never checks its target; taken, it does.
        {"branchNotTaken", {0x04, 0x99, 0x7F, 0x00, 0xB1}, L""},
        {"branchTaken",
         {0x03, 0x99, 0x7F, 0x00, 0xB1},
         bad + L"branch outside the code in Default$branchTaken()V at pc 1"},
        // goto_w backwards to an earlier instruction, then on.
        {"wideBack", {0xA7, 0x00, 0x07, 0x03, 0x57, 0xB1, 0x00, 0xC8, 0xFF, 0xFF, 0xFF, 0xFC}, L""},
    };
    srbasm::RuleFile rf;
    const Loaded l = loadCases(rf, cases);
    gnrtest::ScopedLogRecorder log;
    srb::Processor proc(l.context, false, false);
    for (int round = 0; round < 2; ++round) { // the second round runs the cached decoding
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (round == 0 ? " first" : " again"));
            const srb::RunOutput out =
                proc.run(l.shape(), l.method(std::string("Default$") + c.name, "()V"), nullptr, 1);
            EXPECT_EQ(out.error, c.error.empty() ? 0 : -1);
            EXPECT_EQ(errorText(out), c.error);
            EXPECT_TRUE(proc.operandStack.empty() || !c.error.empty());
        }
    }
}

// A copied method record decodes its own code: editing the copy leaves the original's decoding.
TEST(DecodedCodeTest, ACopiedRecordDecodesItsOwnCode) {
    srb::SRB::MethodRecord original;
    original.code = {0x03, 0x57, 0xB1};
    const srb::MethodCode& first = original.decoded();
    EXPECT_EQ(&original.decoded(), &first);
    srb::SRB::MethodRecord copy = original;
    copy.code = {0x11, 0x01};
    const srb::MethodCode& copied = copy.decoded();
    EXPECT_NE(&copied, &first);
    ASSERT_EQ(copied.insns.size(), 2u);
    EXPECT_EQ(copied.insns[0].handler, srb::Handler::Truncated);
    ASSERT_EQ(first.insns.size(), 3u);
    EXPECT_EQ(first.insns[2].handler, srb::Handler::Return);
}

// The running form fuses a float constant with the arithmetic after it and a float compare with
// the branch after it; without the operands the fast path needs, each pair faults as its two
// instructions do, at the pc of the one that fails. A branch may land on the second of a pair.
TEST(DecodedCodeTest, FusedPairsFaultAndLandAsTheirParts) {
    const std::wstring bad = L"SPU: malformed code: ";
    const std::vector<Case> cases{
        // dconst_1; dadd over an empty stack: the add fails.
        {"constAddAlone",
         {0x0F, 0x63, 0xB1},
         bad + L"pop below the frame's locals in Default$constAddAlone()V at pc 1"},
        // iconst_0; dconst_1; dmul: the multiply finds an integer.
        {"constMulOverInt",
         {0x03, 0x0F, 0x6B, 0xB1},
         bad + L"pop of the wrong kind: expected a float, found an integer in Default$constMulOverInt()V at pc 2"},
        // dconst_1; dcmpg; ifge: one float for the compare.
        {"compareOneFloat",
         {0x0F, 0x98, 0x9C, 0x00, 0x04, 0xB1, 0xB1},
         bad + L"pop below the frame's locals in Default$compareOneFloat()V at pc 1"},
        // iconst_0; iconst_1; dcmpl; ifeq: integers for the compare.
        {"compareOverInts",
         {0x03, 0x04, 0x97, 0x99, 0x00, 0x04, 0xB1, 0xB1},
         bad + L"pop of the wrong kind: expected a float, found an integer in Default$compareOverInts()V at pc 2"},
        // 0 == 0 takes ifeq to a target outside the code: the branch reports its own pc.
        {"compareBranchOutside",
         {0x0E, 0x0E, 0x97, 0x99, 0x7F, 0x00, 0xB1},
         bad + L"branch outside the code in Default$compareBranchOutside()V at pc 3"},
        // 0 < 1: iflt is taken past the pop that would fail.
        {"compareBranchTaken", {0x0E, 0x0F, 0x98, 0x9B, 0x00, 0x04, 0x57, 0xB1}, L""},
        // 1 < 0 is false: the pop of the empty stack runs.
        {"compareBranchNotTaken",
         {0x0F, 0x0E, 0x98, 0x9B, 0x00, 0x04, 0x57, 0xB1},
         bad + L"pop below the frame's locals in Default$compareBranchNotTaken()V at pc 6"},
        // goto lands on the dadd of the pair dconst_1; dadd: 0 + 0, then d2i and pop.
        {"landOnPartner", {0x0E, 0x0E, 0xA7, 0x00, 0x04, 0x0F, 0x63, 0x8E, 0x57, 0xB1}, L""},
    };
    srbasm::RuleFile rf;
    const Loaded l = loadCases(rf, cases);
    // The pairs are fused in the form the processor runs.
    const auto runningHandler = [&](const char* name, std::size_t pc) {
        return l.method(std::string("Default$") + name, "()V")->decoded(l.srb.get()).insns.at(pc).handler;
    };
    EXPECT_EQ(runningHandler("constAddAlone", 0), srb::Handler::FloatConstAdd);
    EXPECT_EQ(runningHandler("constMulOverInt", 1), srb::Handler::FloatConstMul);
    EXPECT_EQ(runningHandler("compareOverInts", 2), srb::Handler::FloatCompareBranch);
    EXPECT_EQ(runningHandler("compareBranchOutside", 2), srb::Handler::DCmpL); // its target is outside
    EXPECT_EQ(runningHandler("landOnPartner", 6), srb::Handler::DAdd);
    gnrtest::ScopedLogRecorder log;
    srb::Processor proc(l.context, false, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const srb::RunOutput out = proc.run(l.shape(), l.method(std::string("Default$") + c.name, "()V"), nullptr, 1);
        EXPECT_EQ(out.error, c.error.empty() ? 0 : -1);
        EXPECT_EQ(errorText(out), c.error);
        EXPECT_TRUE(proc.operandStack.empty() || !c.error.empty());
    }
}

// Fused pairs compute what their two instructions do: float constants from the pool and from
// dconst in arithmetic, and every float compare with NaN, as C++ does; so do a float local fused
// with a constant operation and two float locals fused with a compare and branch, also where a
// branch lands inside them.
TEST(DecodedCodeTest, FusedPairsGiveTheResultsOfTheirParts) {
    using srbasm::Cmp;
    using srbasm::VT;
    srbasm::RuleFile rf;
    addLot(rf);
    {
        auto& f = rf.function("arith", {{"x", {VT::Float}}}, {VT::Float});
        auto& c = f.code();
        c.load(f.param(0)).pushFloat(0.9999999).mul().pushFloat(0.5).add().pushFloat(0.25).sub();
        c.pushFloat(3).div().pushFloat(1).add().pushFloat(0).sub().ret();
    }
    const std::vector<std::pair<const char*, Cmp>> compares{{"eq", Cmp::Eq}, {"ne", Cmp::Ne}, {"lt", Cmp::Lt},
                                                            {"ge", Cmp::Ge}, {"gt", Cmp::Gt}, {"le", Cmp::Le}};
    for (const auto& [name, cmp] : compares) {
        auto& f = rf.function(name, {{"x", {VT::Float}}}, {VT::Float});
        auto& c = f.code();
        auto yes = c.label();
        c.load(f.param(0)).pushFloat(0.5).jumpIfFloat(cmp, yes).pushFloat(0).ret();
        c.bind(yes).pushFloat(1).ret();
        auto& g = rf.function(std::string(name) + "Locals", {{"x", {VT::Float}}, {"y", {VT::Float}}}, {VT::Float});
        auto& d = g.code();
        auto taken = d.label();
        d.load(g.param(0)).load(g.param(1)).jumpIfFloat(cmp, taken).pushFloat(0).ret();
        d.bind(taken).pushFloat(1).ret();
    }
    {
        // A dconst operand rather than a pool constant.
        auto& f = rf.function("gtOne", {{"x", {VT::Float}}}, {VT::Float});
        auto& c = f.code();
        auto yes = c.label();
        c.load(f.param(0)).pushFloat(1).jumpIfFloat(Cmp::Gt, yes).pushFloat(0).ret();
        c.bind(yes).pushFloat(1).ret();
    }
    {
        // Each local with each constant operation, chained.
        auto& f = rf.function("localArith", {{"x", {VT::Float}}}, {VT::Float});
        auto& c = f.code();
        c.load(f.param(0)).pushFloat(0.9999999).mul().load(f.param(0)).pushFloat(0.5).add().add();
        c.load(f.param(0)).pushFloat(0.25).sub().add().load(f.param(0)).pushFloat(3).div().add().ret();
    }
    {
        // 5 * 3 when x < y (the branch lands on the constant after the local), else x * 3.
        auto& f = rf.function("landOnConstant", {{"x", {VT::Float}}, {"y", {VT::Float}}}, {VT::Float});
        auto& c = f.code();
        auto onConstant = c.label();
        c.pushFloat(5).load(f.param(0)).load(f.param(1)).jumpIfFloat(Cmp::Lt, onConstant);
        c.pop().load(f.param(0));
        c.bind(onConstant).pushFloat(3).mul().ret();
    }
    const Loaded l = load(rf);
    const auto runningHandler = [&](const std::string& name, const char* descriptor, std::size_t pc) {
        return l.method("Default$" + name, descriptor)->decoded(l.srb.get()).insns.at(pc).handler;
    };
    EXPECT_EQ(runningHandler("arith", "(D)D", 0), srb::Handler::LocalConstMul);
    EXPECT_EQ(runningHandler("localArith", "(D)D", 0), srb::Handler::LocalConstMul);
    EXPECT_EQ(runningHandler("ltLocals", "(DD)D", 0), srb::Handler::LocalsCompareBranch);
    EXPECT_EQ(runningHandler("lt", "(D)D", 0), srb::Handler::LocalConstCompareBranch);
    EXPECT_EQ(runningHandler("gtOne", "(D)D", 0), srb::Handler::LocalConstCompareBranch);
    srb::Processor proc(l.context, false, false);
    core::Shape shape(*l.shape());
    const auto call = [&](const char* name, double x) {
        shape.pendingArgs.clear();
        shape.pendingArgs.pushFloat(x);
        const srb::RunOutput out = proc.run(&shape, l.method(std::string("Default$") + name, "(D)D"), nullptr, 1);
        EXPECT_EQ(out.error, 0) << name;
        return proc.operandStack.floats.empty() ? -99.0 : proc.operandStack.floats.back();
    };
    const auto call2 = [&](const std::string& name, double x, double y) {
        shape.pendingArgs.clear();
        shape.pendingArgs.pushFloat(x);
        shape.pendingArgs.pushFloat(y);
        const srb::RunOutput out = proc.run(&shape, l.method("Default$" + name, "(DD)D"), nullptr, 1);
        EXPECT_EQ(out.error, 0) << name;
        return proc.operandStack.floats.size() != 1 ? -99.0 : proc.operandStack.floats.back();
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double x : {-2.0, 0.5, 3.0, nan}) {
        SCOPED_TRACE(x);
        const double expected = ((x * 0.9999999 + 0.5) - 0.25) / 3 + 1 - 0;
        const double got = call("arith", x);
        if (std::isnan(x))
            EXPECT_TRUE(std::isnan(got));
        else
            EXPECT_EQ(got, expected);
        EXPECT_EQ(call("eq", x), x == 0.5 ? 1 : 0);
        EXPECT_EQ(call("ne", x), x != 0.5 ? 1 : 0);
        EXPECT_EQ(call("lt", x), x < 0.5 ? 1 : 0);
        EXPECT_EQ(call("ge", x), x >= 0.5 ? 1 : 0);
        EXPECT_EQ(call("gt", x), x > 0.5 ? 1 : 0);
        EXPECT_EQ(call("le", x), x <= 0.5 ? 1 : 0);
        EXPECT_EQ(call("gtOne", x), x > 1 ? 1 : 0);
        const double local = x * 0.9999999 + (x + 0.5) + (x - 0.25) + x / 3;
        if (std::isnan(x))
            EXPECT_TRUE(std::isnan(call("localArith", x)));
        else
            EXPECT_EQ(call("localArith", x), local);
        for (const double y : {0.5, nan}) {
            SCOPED_TRACE(y);
            EXPECT_EQ(call2("eqLocals", x, y), x == y ? 1 : 0);
            EXPECT_EQ(call2("neLocals", x, y), x != y ? 1 : 0);
            EXPECT_EQ(call2("ltLocals", x, y), x < y ? 1 : 0);
            EXPECT_EQ(call2("geLocals", x, y), x >= y ? 1 : 0);
            EXPECT_EQ(call2("gtLocals", x, y), x > y ? 1 : 0);
            EXPECT_EQ(call2("leLocals", x, y), x <= y ? 1 : 0);
            const double landed = call2("landOnConstant", x, y);
            if (x < y)
                EXPECT_EQ(landed, 15.0);
            else if (std::isnan(x))
                EXPECT_TRUE(std::isnan(landed));
            else
                EXPECT_EQ(landed, x * 3);
        }
    }
}
