// The split built-ins through the real dispatch: assembled rules split the 10 x 10 lot and the
// children's sequences report what they see.

#include "BuiltinTestSupport.h"
#include "SplitBuiltinsSupport.h"

#include "gnrtest/BuiltinHandlerSeam.h"
#include "localedits/SRTracker.h"
#include "support/ThreadedExecutor.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace builtintest;
using srbasm::Code;
using srbasm::Method;
using srbasm::VT;

// The three sizes add up to the lot's 10, so both overloads must give the same children. Each case
// runs without and with a tracker, because tracking must not change what the children see.
TEST(SplitBuiltinsTest, BothOverloadsSplitTheLotAlongX) {
    struct Case {
        const char* name;
        std::function<void(Code&, const Method&)> lot;
    };
    const std::vector<Case> cases = {
        {"split(x) { 2 | 3 | 5 }",
         [](Code& c, const Method& seq) {
             // The selector call is an argument of splitTree, so the axis is on the stack before
             // the tree, in the order the signature names them.
             splitTree(c.selector("SplitAxis", "x"), {2, 3, 5}, seq).builtin("split", "(SplitAxis,SN)V");
         }},
        {"split(x, noAdjust) { 2 | 3 | 5 }",
         [](Code& c, const Method& seq) {
             // The adjust selector goes between axis and tree, again following the signature.
             splitTree(c.selector("SplitAxis", "x").selector("AdjustSelector", "noAdjust"), {2, 3, 5}, seq)
                 .builtin("split", "(SplitAxis,AdjustSelector,SN)V");
         }},
    };
    for (const bool tracker : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (tracker ? ", tracked" : ""));
            const SplitRun r = runLot(c.lot, tracker);
            ASSERT_EQ(r.error, 0) << narrow(r.errorText);
            EXPECT_TRUE(r.messages.empty());
            EXPECT_EQ(r.reports.at(L"sx"), (std::vector<double>{2, 3, 5}));
            // Each child starts where the one before it ends: 0, then 0 + 2 = 2, then 2 + 3 = 5.
            EXPECT_EQ(r.reports.at(L"tx"), (std::vector<double>{0, 2, 5}));
            EXPECT_EQ(r.reports.at(L"index"), (std::vector<double>{0, 1, 2}));
            EXPECT_EQ(r.reports.at(L"total"), (std::vector<double>{3, 3, 3}));
            // Without a tracker the flag stays false. With one it is true only if the tracker's
            // current node is its root again after the run, so a split that leaves the tracker
            // inside a child fails here.
            EXPECT_EQ(r.trackerRestored, tracker);
        }
    }
}

// Leaves count from 0, so leaf 1 is the one of size 0.0005. It is dropped with a warning and the
// run goes on: two children report, and the second starts at 2 because the dropped leaf takes no
// room.
TEST(SplitBuiltinsTest, WarningsCarryTheMethodAndTheBuiltin) {
    const SplitRun r = runLot([](Code& c, const Method& seq) {
        splitTree(c.selector("SplitAxis", "x"), {2, 0.0005, 5}, seq).builtin("split", "(SplitAxis,SN)V");
    });
    ASSERT_EQ(r.error, 0) << narrow(r.errorText);
    EXPECT_EQ(r.messages,
              (std::vector<std::wstring>{
                  L"[Method: 'Default$Lot'] split(): SplitXYZ: leaf 1 has size 0.000500, too small, ignored"}));
    EXPECT_EQ(r.reports.at(L"sx"), (std::vector<double>{2, 5}));
    EXPECT_EQ(r.reports.at(L"tx"), (std::vector<double>{0, 2}));
}

// Unlike a leaf that is too small, a bad tree is an error of the whole run, raised before a
// child's sequence has reported anything.
TEST(SplitBuiltinsTest, ATreeThatIsNoSplitGroupEndsTheRun) {
    struct Case {
        const char* name;
        std::function<void(Code&, const Method&)> lot;
        const wchar_t* error;
    };
    const std::vector<Case> cases = {
        {"null tree",
         [](Code& c, const Method&) { c.selector("SplitAxis", "x").pushNull().builtin("split", "(SplitAxis,SN)V"); },
         L"split: the split tree is null"},
        {"a case root",
         [](Code& c, const Method& seq) {
             c.selector("SplitAxis", "y").splitRoot().splitCase("Comp", "top", 0.0, false, seq);
             c.builtin("split", "(SplitAxis,SN)V");
         },
         L"split: the root of the split tree is no split group"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SplitRun r = runLot(c.lot);
        EXPECT_NE(r.error, 0);
        // Only a part of the error text is compared, so the text around it may change.
        EXPECT_NE(r.errorText.find(c.error), std::wstring::npos) << narrow(r.errorText);
        EXPECT_TRUE(r.reports.empty());
    }
}

TEST(SplitBuiltinsTest, BothIdsAreBuilt) {
    const std::vector<srb::BuiltinId> built = srb::builtBuiltinIds();
    for (const srb::BuiltinId id :
         {srb::builtinId("split", "(SplitAxis,SN)V"), srb::builtinId("split", "(SplitAxis,AdjustSelector,SN)V")})
        EXPECT_NE(std::find(built.begin(), built.end(), id), built.end()) << id;
}

// --- nesting without end, on a thread with the worker's stack ---

void runOnWorkerStack(const std::function<void()>& work) {
    // The pthread interface is used because std::thread has no way to set the stack size.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, util::ThreadedExecutor::kWorkerStackBytes);
    pthread_t thread;
    // The new thread owns this heap copy of the work and deletes it through the unique_ptr.
    auto* fn = new std::function<void()>(work);
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void* arg) -> void* {
                      std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(arg));
                      (*f)();
                      return nullptr;
                  },
                  fn),
              0);
    pthread_attr_destroy(&attr);
    // The join makes it valid for the caller to read what the work wrote through its references.
    pthread_join(thread, nullptr);
}

// Filled by the sqrt handler on the worker thread and read by the test only after the join.
std::vector<std::uintptr_t> gStackMarks;

// The sequence splits its scope into one leaf that runs the same sequence, so only the
// interpreter's depth limit can end the run. The stack of a worker thread has to be large enough
// to reach that limit.
TEST(SplitBuiltinsTest, ASplitInsideItsOwnLeafStopsAtTheFrameLimit) {
    // sqrt marks the native stack depth of each nesting.
    gnrtest::ScopedBuiltinHandler<srb::builtinId("sqrt", "(D)D")> mark([](srb::Processor&, double v) {
        // The address of a local variable stands for the current stack depth; volatile keeps the
        // variable in memory.
        volatile char here = 0;
        gStackMarks.push_back(reinterpret_cast<std::uintptr_t>(&here));
        return v;
    });
    gStackMarks.clear();
    srbasm::RuleFile rf;
    Method& start = rf.startRule("Lot");
    Method& seq = rf.opSeq(start);
    // Start rule and sequence share this body. The result of sqrt is popped, so the marking call
    // leaves nothing behind for the split.
    auto splitAgain = [&seq](Code& c) {
        c.pushFloat(1).builtin("sqrt", "(D)D").pop();
        c.selector("SplitAxis", "x");
        c.selector("Scale", "ABS")
            .pushFloat(0)
            .pushBool(false)
            .pushInt(1)
            .builtin("_$createSplitNode", "(Scale,D,Z,I)SN");
        c.splitPart("RATIO", 1, false, &seq);
        c.builtin("split", "(SplitAxis,SN)V").ret();
    };
    splitAgain(seq.code());
    splitAgain(start.code());
    const interptest::Loaded l = interptest::load(rf);
    std::int32_t error = 0;
    std::wstring text;
    // The processor lives and dies on the worker thread; only the error code and its text are
    // carried out.
    runOnWorkerStack([&] {
        srb::Processor p(l.context, false, true);
        const srb::RunOutput out = p.run(l.shape(), l.method("Default$Lot", "()V"), nullptr, 1);
        error = out.error;
        text = interptest::errorText(out);
    });
    EXPECT_NE(error, 0);
    EXPECT_EQ(text, L"SPU: max function call depth of 1024 reached! Aborting.");
    // One mark per call, the start rule's being mark 0. Marks 1 to 1023 belong to the sequence and
    // enclose 1022 equal nestings, hence size - 2 as the divisor below. The stack grows downwards,
    // so the later mark is subtracted from the earlier one.
    ASSERT_EQ(gStackMarks.size(), 1024u);
    // The native stack one split nesting takes (interpreter/README.md), in the test's XML record.
    RecordProperty("stackBytesPerSplitNesting",
                   std::to_string((gStackMarks[1] - gStackMarks.back()) / (gStackMarks.size() - 2)));
}

} // namespace
