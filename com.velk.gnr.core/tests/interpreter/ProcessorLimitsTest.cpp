/*
 * Checks how runs end at their limits: the call depth, placeholder and invalid method records,
 * built-ins without a handler, and a failing initializer. A failed run keeps its frames and shape,
 * which lets the tests inspect the processor and its dump before reset() clears them. Recorded log
 * lines are matched by prefix, since a dump can follow the message.
 */
#include "InterpreterTestSupport.h"

#include "generate/InitializeFromSRB.h"
#include "gnrtest/BuiltinHandlerSeam.h"
#include "gnrtest/LogRecorder.h"
#include "gnrx/SRLError.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

using namespace interptest;
using srbasm::VT;

namespace {

// Cuts each wide character to a char, which is enough for the ASCII text of a failure message.
std::string narrow(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

// Looks only at lines logged as errors and accepts a line as soon as it starts with the prefix.
bool logged(const gnrtest::LogRecorder& log, const std::wstring& prefix) {
    for (const std::wstring& line : log.lines(gnr::LOG_ERROR)) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

} // namespace

TEST(ProcessorLimitsTest, RecursionStopsAtTheFrameLimit) {
    srbasm::RuleFile rf;
    addLot(rf);
    auto& r = rf.function("r", {}, {VT::Void});
    // The method calls itself before it can return, so the depth grows until the limit stops it.
    r.code().call(r).ret();
    const Loaded l = load(rf);
    gnrtest::ScopedLogRecorder log;
    {
        srb::Processor p(l.context, false, false);
        const srb::RunOutput out = p.run(l.shape(), l.method("Default$r", "()V"), nullptr, 1);
        EXPECT_EQ(out.error, -1);
        EXPECT_EQ(errorText(out), L"SPU: max function call depth of 1024 reached! Aborting.");
        // The call that would have made frame 1025 is refused before its frame is added.
        EXPECT_EQ(p.frameStack.size(), 1024u);
        EXPECT_TRUE(logged(log, L"Processor::run() failed, exception caught: 'SPU: max function call depth of 1024"));
        const std::wstring dump = dumpText(p, out);
        // The newest frame is listed first, with index 1023. Its pc is 3 because the call starts
        // at 0 and is three bytes long, an opcode and a two-byte index, and the pc has already
        // moved past it.
        const std::wstring top = L"\tframeStack:                  (1024 entries):\n\t\t[1023: " +
                                 std::to_wstring(rf.entryIndex(r)) + L" [ Default$r()V ] pc = 3 ]\n";
        EXPECT_NE(dump.find(top), std::wstring::npos) << narrow(dump.substr(0, 600));
        EXPECT_NE(dump.find(L"\t\t[0: "), std::wstring::npos);
        // Leftover frames are reported by reset(), not by the failing run, so the line must be
        // absent here and present after the call below.
        EXPECT_FALSE(logged(log, L"SPU frame stack not empty after run, check SRLErrors!"));
        p.reset();
        EXPECT_TRUE(logged(log, L"SPU frame stack not empty after run, check SRLErrors!"));
        EXPECT_TRUE(p.frameStack.empty());
        EXPECT_EQ(p.out().error, 0);
    }

    // Covers a small limit and zero, where not even the first frame is allowed.
    for (const std::int32_t limit : {10, 0}) {
        const MapPtr map = buildMap([&](gnr::AttributeMapBuilder& b) { b.setInt(L"/srlenv/maxFuncCallDepth", limit); });
        const Loaded limited = load(rf, map.get());
        srb::Processor p(limited.context, false, false);
        EXPECT_EQ(p.maxFuncCallDepth, static_cast<std::uint64_t>(limit));
        const srb::RunOutput failed = p.run(limited.shape(), limited.method("Default$r", "()V"), nullptr, 1);
        EXPECT_EQ(errorText(failed),
                  L"SPU: max function call depth of " + std::to_wstring(limit) + L" reached! Aborting.");
        EXPECT_EQ(p.frameStack.size(), static_cast<std::size_t>(limit));
        // Reuses the processor without reset(). With limit 10 the failed run left ten frames, so
        // this run can succeed only if they no longer count.
        const srb::RunOutput next = p.run(limited.shape(), limited.method("Default$Lot", "()V"), nullptr, 1);
        EXPECT_EQ(next.error, limit == 0 ? -1 : 0); // with 0 every run fails at its first frame
    }
}

TEST(ProcessorLimitsTest, NegativeDepthSettingSetsNoPracticalLimit) {
    srbasm::RuleFile rf;
    addLot(rf);
    const MapPtr map = buildMap([](gnr::AttributeMapBuilder& b) { b.setInt(L"/srlenv/maxFuncCallDepth", -1); });
    const Loaded l = load(rf, map.get());
    srb::Processor p(l.context, false, false);
    // The signed -1 converted to an unsigned 64-bit number is 2^64 - 1, the largest value the
    // field can hold.
    EXPECT_EQ(p.maxFuncCallDepth, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(p.run(l.shape(), l.method("Default$Lot", "()V"), nullptr, 1).error, 0);
}

TEST(ProcessorLimitsTest, PlaceholderAndInvalidRecords) {
    srbasm::RuleFile rf;
    addLot(rf);
    const Loaded l = load(rf);
    srb::Processor p(l.context, false, false);

    srb::SRB::MethodRecord placeholder; // unknown by default
    // Opcode zero would end a run with an error, so error 0 below shows that the placeholder's
    // code was not executed.
    placeholder.code = {0x00};
    const srb::RunOutput unknown = p.run(l.shape(), &placeholder, nullptr, 1);
    EXPECT_TRUE(unknown.unknownRule);
    EXPECT_EQ(unknown.error, 0);
    EXPECT_EQ(unknown.result, nullptr);
    EXPECT_TRUE(p.shapeStack.empty());
    EXPECT_TRUE(p.frameStack.empty());

    gnrtest::ScopedLogRecorder log;
    srb::SRB::MethodRecord invalid;
    invalid.unknown = false;
    invalid.valid = false;
    // A single return would succeed; the run is refused because of the valid flag alone.
    invalid.code = {0xB1};
    const srb::RunOutput invalidRun = p.run(l.shape(), &invalid, nullptr, 1);
    EXPECT_FALSE(invalidRun.unknownRule);
    EXPECT_EQ(invalidRun.error, -1);
    EXPECT_EQ(errorText(invalidRun), L"SPU: invalid method, aborting operation.");
    // A null method gets the same error as an invalid record and is not dereferenced.
    EXPECT_EQ(errorText(p.run(l.shape(), nullptr, nullptr, 1)), L"SPU: invalid method, aborting operation.");
}

TEST(ProcessorLimitsTest, BuiltinsNotYetBuiltEndTheRunAndTheImportPathIsKnown) {
    // envelope(D,D,D)V without its handler stands for a built-in not yet built.
    const gnrtest::ScopedBuiltinRemoval unbuilt(srb::builtinId("envelope", "(D,D,D)V"));
    srbasm::RuleFile rf;
    // The first folder of this path, "proj", is what getCurrentImportPath() gives while a method
    // of the import is on the frame stack.
    rf.import("imp", "/proj/rules/facades.srl");
    addLot(rf);
    auto& roof = rf.importedRule("imp", "Roof");
    roof.code().pushFloat(1).pushFloat(1).pushFloat(1).builtin("envelope", "(D,D,D)V").ret();
    const Loaded l = load(rf);
    gnrtest::ScopedLogRecorder log;
    srb::Processor p(l.context, false, false);
    // With no frame there is no importing file, so the path is empty.
    EXPECT_EQ(*p.getCurrentImportPath(), L"");
    const srb::RunOutput out = p.run(l.shape(), l.method("Default$imp$Roof", "()V"), nullptr, 1);
    EXPECT_EQ(out.error, -1);
    EXPECT_EQ(errorText(out), L"Built-in envelope(DDD)V (id 58) is not yet built.");
    EXPECT_EQ(p.builtinOperation, 58u);
    // The arguments were taken before the missing handler was noticed.
    ASSERT_EQ(out.record.srlErrors.size(), 1u);
    EXPECT_EQ(out.record.srlErrors[0]->message,
              L"[Method: 'Default$imp$Roof'] envelope(): built-in 58 (DDD)V is not yet built, aborting operation.");
    EXPECT_EQ(*p.getCurrentImportPath(), L"proj"); // the failed run's frames stay until reset
    // The whole dump is compared, so a change to its layout has to be repeated here. The pc of 6
    // is the end of the built-in call: three one-byte pushes followed by a three-byte invoke. The
    // operand stack is empty because the call had already taken its arguments.
    const std::wstring expected = L"Processor:\n"
                                  L"\terror :                      -1\n"
                                  L"\tunknownRule:                 0\n"
                                  L"\thasIntraOcclusionQuery:      0\n"
                                  L"\toccluderShapes:              0\n"
                                  L"\tframeStack:                  (1 entries):\n"
                                  L"\t\t[0: " +
                                  std::to_wstring(rf.entryIndex(roof)) +
                                  L" [ Default$imp$Roof()V ] pc = 6 ]\n"
                                  L"\toperandStack:      OperandStack (0 entries):\n"
                                  L"\tshapeStack:        1\n"
                                  L"\tderivationContext: @\n"
                                  L"\tpredecessorShape:  @\n"
                                  L"\terror:             Built-in envelope(DDD)V (id 58) is not yet built.\n"
                                  L"\tbuiltinOperation:  envelope\n";
    EXPECT_EQ(dumpText(p, out), expected);
    p.reset();
    // The path came from the frame, so it goes away with it.
    EXPECT_EQ(*p.getCurrentImportPath(), L"");
}

TEST(ProcessorLimitsTest, InitializationRunsInitAndFailsTheContext) {
    const gnrtest::ScopedBuiltinRemoval unbuilt(srb::builtinId("envelope", "(D,D,D)V"));
    // A rule file without initializer code is the control case: initialization succeeds and leaves
    // neither print output nor errors.
    srbasm::RuleFile good;
    addLot(good);
    const Loaded ok = load(good);
    core::initializeFromSRB(*ok.context, false);
    EXPECT_TRUE(ok.context->initPrintOutput.empty());
    EXPECT_TRUE(ok.context->initErrors.empty());

    srbasm::RuleFile rf;
    addLot(rf);
    // The initializer hits the built-in without a handler, which must surface as an exception from
    // initializeFromSRB.
    rf.init().code().pushFloat(2).pushFloat(2).pushFloat(2).builtin("envelope", "(D,D,D)V").ret();
    const Loaded l = load(rf);
    gnrtest::ScopedLogRecorder log;
    try {
        core::initializeFromSRB(*l.context, false);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "DerivationContext::initializeFromSRB() : initializing DC failed.");
    }
    // The exception carries only the short message; the processor dump goes to the log after it.
    EXPECT_TRUE(logged(log, L"DerivationContext::initializeFromSRB() : initializing DC failed.\nProcessor:\n"));
}

TEST(ProcessorLimitsTest, InitializerCalls) {
    srbasm::RuleFile rf;
    addLot(rf);
    auto& f = rf.function("f", {}, {VT::Float});
    f.code().pushFloat(1).ret();
    auto& g = rf.function("g", {}, {VT::Void});
    g.code().ret();
    auto& c = rf.init().code();
    auto skip = c.label();
    // The table switch sits between the calls because its length varies with padding and table
    // size. A scan that did not step over it correctly would miss g or read operands as calls. f
    // is called twice but appears once in the set.
    c.call(f).pop().pushInt(3).tableSwitch(0, {skip}, skip).bind(skip).call(g).call(f).pop().ret();
    const Loaded l = load(rf);
    srb::SRB::MethodSet calls;
    // Seeds the set with an entry that must be gone afterwards, which shows that the old content
    // is replaced.
    calls.insert(nullptr);
    l.srb->collectInitCalls(calls);
    EXPECT_EQ(calls, (srb::SRB::MethodSet{l.method("Default$f", "()D"), l.method("Default$g", "()V")}));

    // An empty file has no initializer, and the result of the previous call must still be cleared.
    srb::SRB none;
    none.collectInitCalls(calls);
    EXPECT_TRUE(calls.empty());
}
