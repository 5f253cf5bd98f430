#include "InterpreterTestSupport.h"

#include "gnrtest/LogRecorder.h"

#include <gtest/gtest.h>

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
        {"intoOperandFails", {0xA7, 0x00, 0x05, 0xB1, 0x10, 0x57, 0xB1},
         bad + L"pop below the frame's locals in Default$intoOperandFails()V at pc 5"},
        // After the return: a truncated sipush, a slot beyond the method's, a branch outside.
        {"faultsNeverReached", {0xB1, 0x1A, 0xA7, 0x7F, 0x00, 0x11, 0x01}, L""},
        {"truncatedReached", {0x03, 0x57, 0x11, 0x01},
         bad + L"instruction truncated by the end of the code in Default$truncatedReached()V at pc 2"},
        {"slotReached", {0x03, 0x57, 0x1A, 0xB1},
         bad + L"local slot 0 beyond the method's 0 slots in Default$slotReached()V at pc 2"},
        // A branch not taken never checks its target; taken, it does.
        {"branchNotTaken", {0x04, 0x99, 0x7F, 0x00, 0xB1}, L""},
        {"branchTaken", {0x03, 0x99, 0x7F, 0x00, 0xB1},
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
            const srb::RunOutput out = proc.run(l.shape(), l.method(std::string("Default$") + c.name, "()V"), nullptr, 1);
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
