/*
 * Drives the built-in dispatch of srb::Processor and checks what a handler receives, what is left
 * on the operand stack and what gets recorded. Most tests install a handler through a scoped
 * object, assemble and load a small rule file, set floatCheck and run one method; the others fill
 * the operand stack by hand and call the dispatch directly. The installed lambdas have no
 * captures, so they report through namespace-level variables that must be set or cleared before
 * the run. Valid ids are 0 to 682, and builtinOperation equals 683 while no built-in is active.
 */
#include "InterpreterTestSupport.h"

#include "gnrtest/BuiltinHandlerSeam.h"
#include "gnrtest/LogRecorder.h"
#include "gnrx/SRLError.h"
#include "interpreter/BuiltinHandlers.h"
#include "rulefile/SelectorValue.h"
#include "shape/SplitNode.h"
#include "srbasm/WorkedExample.h"
#include "values/GCArray.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace interptest;
using srb::builtinId;
using srbasm::VT;

namespace {

// NaN compares unequal to itself, so the tests look for it with std::isnan, while infinities can
// go through EXPECT_EQ.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// Widens one byte at a time, which gives the right characters only for ASCII input such as the
// built-in names and descriptors.
std::wstring text(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// Keeps the order in which the records were added, so a test can compare the sequence as well as
// the texts. In these tests level 0 marks an abort and level 1 a warning.
std::vector<std::wstring> records(const srb::RunOutput& run, std::int32_t level) {
    std::vector<std::wstring> out;
    for (const auto& e : run.record.srlErrors) {
        if (e->level == level)
            out.push_back(e->message);
    }
    return out;
}

// What the test handlers saw.
struct Seen {
    int calls = 0;
    std::vector<double> floats;
    std::vector<std::int32_t> ints;
    GC::FloatArrayPtr array;
};
// One shared instance, because the handlers cannot capture locals. Whoever starts a run replaces
// it with a fresh Seen first; otherwise values from an earlier run would be taken for new ones.
Seen seen;

// A rule "Default$f" that pushes its arguments and calls one built-in, for each floatCheck.
struct OneCall {
    srbasm::RuleFile rf;
    Loaded l;
    // Builds and loads the rule once, so the same call can be run under several policies. The
    // Processor is made from l.context, which is why the tests declare it after this object and so
    // destroy it first.
    OneCall(std::string_view name, std::string_view sig, const std::function<void(srbasm::Code&)>& pushArgs) {
        addLot(rf);
        auto& f = rf.function("f", {}, {VT::Void});
        auto& c = f.code();
        pushArgs(c);
        c.builtin(name, sig);
        // The last character of the descriptor is the result code. "(D,D)D" leaves a float that
        // the void method has to drop before returning, while "(S,D)V" leaves nothing to pop.
        if (sig.back() != 'V')
            c.pop();
        c.ret();
        l = load(rf);
    }
    // The policy has to be on the processor before the run starts: 0 passes non-finite values
    // through, 1 aborts on the first one, 2 replaces them with 0 and warns.
    void run(srb::Processor& p, std::int32_t floatCheck) {
        p.floatCheck = floatCheck;
        seen = Seen{};
        out = p.run(l.shape(), l.method("Default$f", "()V"), nullptr, 1);
    }
    srb::RunOutput out;
};

} // namespace

// --- The float policy on the arguments of checked built-ins -------------------------------------

TEST(BuiltinDispatchTest, ReplaceModeWarnsPerArgumentLastFirstAndPassesZeros) {
    // The id is a template argument worked out from name and descriptor at compile time, so the
    // overload is fixed here and has to match the one the assembled code calls.
    gnrtest::ScopedBuiltinHandler<builtinId("atan2", "(D,D)D")> h([](srb::Processor&, double y, double x) {
        seen.floats = {y, x};
        return 1.0;
    });
    OneCall call("atan2", "(D,D)D", [](srbasm::Code& c) { c.pushFloat(NaN).pushFloat(NaN); });
    srb::Processor p(call.l.context, false, false);
    call.run(p, 2);
    ASSERT_EQ(call.out.error, 0) << errorText(call.out);
    EXPECT_EQ(seen.floats, (std::vector<double>{0.0, 0.0}));
    // Arguments come off the top of the stack, so parameter 2 is checked before parameter 1 and
    // its warning is recorded first. The handler still receives them in declaration order.
    EXPECT_EQ(records(call.out, 1), (std::vector<std::wstring>{
                                        L"[Method: 'Default$f'] atan2(): parameter 2 is NaN, replacing it with 0.",
                                        L"[Method: 'Default$f'] atan2(): parameter 1 is NaN, replacing it with 0.",
                                    }));
}

TEST(BuiltinDispatchTest, AbortModeRecordsAndEndsTheRunLeavingUntakenArguments) {
    gnrtest::ScopedLogRecorder log;
    gnrtest::ScopedBuiltinHandler<builtinId("atan2", "(D,D)D")> h([](srb::Processor&, double, double) {
        ++seen.calls;
        return 1.0;
    });
    struct Case {
        double first, second;
        std::wstring record, error;
    };
    // Because checking runs from the last argument back, {1.0, NaN} stops at parameter 2 with 1.0
    // still on the stack, while {INF, 1.0} accepts parameter 2 and fails at parameter 1 with both
    // taken. Negative infinity is reported as plain INF.
    const Case cases[] = {
        {1.0, NaN, L"[Method: 'Default$f'] atan2(): parameter 2 is NaN, aborting operation.", L"NaN check!"},
        {INF, 1.0, L"[Method: 'Default$f'] atan2(): parameter 1 is INF, aborting operation.", L"INF check!"},
        {-INF, 1.0, L"[Method: 'Default$f'] atan2(): parameter 1 is INF, aborting operation.", L"INF check!"},
    };
    for (const Case& c : cases) {
        OneCall call("atan2", "(D,D)D", [&](srbasm::Code& code) { code.pushFloat(c.first).pushFloat(c.second); });
        srb::Processor p(call.l.context, false, false);
        call.run(p, 1);
        // The abort shows up twice with different texts: the run ends with -1 and the short check
        // message, and the level 0 record names the method, the built-in and the parameter.
        EXPECT_EQ(call.out.error, -1);
        EXPECT_EQ(errorText(call.out), c.error);
        ASSERT_EQ(call.out.record.srlErrors.size(), 1u);
        EXPECT_EQ(call.out.record.srlErrors[0]->level, 0);
        EXPECT_EQ(call.out.record.srlErrors[0]->message, c.record);
        EXPECT_EQ(seen.calls, 0);
        // An abort skips the step that sets the id back to 683, so the processor still tells which
        // built-in failed.
        EXPECT_EQ(p.builtinOperation, static_cast<std::uint32_t>(builtinId("atan2", "(D,D)D")));
        // A NaN second argument was taken; the first is still there and nothing was pushed.
        const std::size_t left = std::isnan(c.second) ? 1u : 0u;
        EXPECT_EQ(p.operandStack.size(), left);
        if (left == 1) {
            EXPECT_EQ(p.operandStack.floats.back(), 1.0);
        }
    }
}

TEST(BuiltinDispatchTest, PolicyZeroAndUncheckedBuiltinsPassNonFiniteValues) {
    gnrtest::ScopedBuiltinHandler<builtinId("atan2", "(D,D)D")> atan2([](srb::Processor&, double y, double x) {
        seen.floats = {y, x};
        return y;
    });
    gnrtest::ScopedBuiltinHandler<builtinId("isnan", "(D)Z")> isnan([](srb::Processor&, double v) {
        seen.floats = {v};
        return true;
    });
    gnrtest::ScopedBuiltinHandler<builtinId("set", "(S,D)V")> set(
        [](srb::Processor&, const GC::RuleString&, double v) { seen.floats = {v}; });
    {
        OneCall call("atan2", "(D,D)D", [](srbasm::Code& c) { c.pushFloat(NaN).pushFloat(INF); });
        srb::Processor p(call.l.context, false, false);
        // Policy 0 switches the check off even for atan2, which the tests above show to be a
        // checked built-in.
        call.run(p, 0);
        EXPECT_EQ(call.out.error, 0);
        EXPECT_TRUE(std::isnan(seen.floats.at(0)));
        EXPECT_EQ(seen.floats.at(1), INF);
        EXPECT_TRUE(call.out.record.srlErrors.empty());
    }
    {
        OneCall call("isnan", "(D)Z", [](srbasm::Code& c) { c.pushFloat(NaN); });
        srb::Processor p(call.l.context, false, false);
        // Policy 1 would end the run if this built-in were checked, so error 0 together with a NaN
        // in the handler shows that its argument is exempt.
        call.run(p, 1);
        EXPECT_EQ(call.out.error, 0) << errorText(call.out);
        EXPECT_TRUE(std::isnan(seen.floats.at(0)));
        EXPECT_TRUE(call.out.record.srlErrors.empty());
    }
    {
        OneCall call("set", "(S,D)V", [](srbasm::Code& c) { c.pushString(u"a").pushFloat(-INF); });
        srb::Processor p(call.l.context, false, false);
        call.run(p, 1);
        EXPECT_EQ(call.out.error, 0) << errorText(call.out);
        EXPECT_EQ(seen.floats.at(0), -INF);
    }
    {
        // Carried out by the dispatch itself: the value comes back unchanged.
        srbasm::RuleFile rf;
        addLot(rf);
        auto& f = rf.function("f", {}, {VT::Float});
        f.code().pushFloat(NaN).builtin("_$float", "(D)D").ret();
        const Loaded l = load(rf);
        srb::Processor p(l.context, false, false);
        p.floatCheck = 1;
        const srb::RunOutput out = p.run(l.shape(), l.method("Default$f", "()D"), nullptr, 1);
        EXPECT_EQ(out.error, 0) << errorText(out);
        EXPECT_TRUE(out.record.srlErrors.empty());
        // The method's return value stays on the operand stack after the run, so the result is
        // read from there and not from the RunOutput.
        ASSERT_EQ(p.operandStack.floats.size(), 1u);
        EXPECT_TRUE(std::isnan(p.operandStack.floats.back()));
    }
}

TEST(BuiltinDispatchTest, PositionsCountSelectorsAndSelectorsArriveAsNumbers) {
    gnrtest::ScopedBuiltinHandler<builtinId("alignScopeToGeometry", "(UpAxisSelector,D,D)V")> h(
        [](srb::Processor&, srb::sel::Selector<"UpAxisSelector"> axis, double a, double b) {
            seen.ints = {axis.value()};
            seen.floats = {a, b};
        });
    OneCall call("alignScopeToGeometry", "(UpAxisSelector,D,D)V",
                 [](srbasm::Code& c) { c.selector("UpAxisSelector", "zUp").pushFloat(2).pushFloat(NaN); });
    srb::Processor p(call.l.context, false, false);
    // The selector takes position 1 and the finite 2.0 position 2, so the NaN is reported as
    // parameter 3 although it is only the second float.
    call.run(p, 2);
    ASSERT_EQ(call.out.error, 0) << errorText(call.out);
    EXPECT_EQ(records(call.out, 1),
              (std::vector<std::wstring>{
                  L"[Method: 'Default$f'] alignScopeToGeometry(): parameter 3 is NaN, replacing it with 0.",
              }));
    EXPECT_EQ(seen.floats, (std::vector<double>{2.0, 0.0}));
    ASSERT_EQ(seen.ints.size(), 1u);
    EXPECT_EQ(seen.ints[0], 1); // zUp is the second enumerant of UpAxisSelector
}

TEST(BuiltinDispatchTest, CheckedFloatArraysAreCleanedCopiesOrTheSameObject) {
    gnrtest::ScopedBuiltinHandler<builtinId("abs", "(FA)FA")> h([](srb::Processor&, const GC::FloatArrayPtr& a) {
        seen.array = a;
        return a;
    });
    srbasm::RuleFile rf;
    addLot(rf);
    auto& f = rf.function("f", {{"a", {VT::FloatArr}}}, {VT::Void});
    f.code().load(f.param(0)).builtin("abs", "(FA)FA").pop().ret();
    const Loaded l = load(rf);
    // Runs the method once under the given policy and returns the warnings. The handler keeps its
    // argument in seen.array, which lets the caller compare object identity afterwards.
    const auto run = [&](const GC::FloatArrayPtr& arg, std::int32_t policy) {
        srb::Processor p(l.context, false, false);
        p.floatCheck = policy;
        seen = Seen{};
        // Arguments of the start method travel in the pendingArgs of the shape, not on the operand
        // stack.
        l.shape()->pendingArgs.pushReference(srb::Ref(srb::RefKind::FloatArray, arg));
        srb::RunOutput out = p.run(l.shape(), l.method("Default$f", "(Lcom/velk/gc/FloatArray;)V"), nullptr, 1);
        // The shape belongs to the loaded file and is used again by the next call, so the argument
        // must not stay behind in it.
        l.shape()->pendingArgs.clear();
        EXPECT_EQ(out.error, 0) << errorText(out);
        return records(out, 1);
    };
    // Two bad elements give two warnings with the same text, one per element rather than one per
    // array. The last argument is the row count, which the cleaned copy has to keep.
    const auto dirty = GC::makeArray<double>({1, NaN, 2, NaN, 3, 4}, 2);
    EXPECT_EQ(run(dirty, 2), (std::vector<std::wstring>{
                                 L"[Method: 'Default$f'] abs(): array parameter 1 contains NaN, replacing it with 0.",
                                 L"[Method: 'Default$f'] abs(): array parameter 1 contains NaN, replacing it with 0.",
                             }));
    // Comparing the pointers checks identity. A copy is needed because the array is shared:
    // writing zeros into it would change it for its other holders too.
    ASSERT_NE(seen.array, dirty);
    EXPECT_EQ(seen.array->elements(), (std::vector<double>{1, 0, 2, 0, 3, 4}));
    EXPECT_EQ(seen.array->getRows(), 2u);
    EXPECT_TRUE(std::isnan(dirty->elements()[1])); // the value on the stack is unchanged

    const auto clean = GC::makeArray<double>({1, 2});
    EXPECT_TRUE(run(clean, 2).empty());
    // With nothing to replace, no copy is made and the handler gets the very object that was
    // passed. Policy 0 below does the same even for an array with NaNs.
    EXPECT_EQ(seen.array, clean);
    EXPECT_TRUE(run(dirty, 0).empty());
    EXPECT_EQ(seen.array, dirty);
}

TEST(BuiltinDispatchTest, ArgumentsOfTheWrongKindEndTheRunNamingThePosition) {
    gnrtest::ScopedLogRecorder log;
    gnrtest::ScopedBuiltinHandler<builtinId("abs", "(FA)FA")> h(
        [](srb::Processor&, const GC::FloatArrayPtr& a) { return a; });
    // Three different mismatches: a reference of another kind, a value that is not a reference,
    // and a null reference. They must all end in the same message.
    const std::function<void(srbasm::Code&)> wrong[] = {
        [](srbasm::Code& c) { c.pushString(u"x"); },
        [](srbasm::Code& c) { c.pushInt(3); },
        [](srbasm::Code& c) { c.pushNull(); },
    };
    for (const auto& push : wrong) {
        srbasm::RuleFile rf;
        addLot(rf);
        auto& f = rf.function("f", {}, {VT::Void});
        // Called before the push, since the value that follows does not fit the descriptor of abs.
        f.code().unchecked();
        push(f.code());
        f.code().builtin("abs", "(FA)FA").pop().ret();
        const Loaded l = load(rf);
        srb::Processor p(l.context, false, false);
        srb::RunOutput out = p.run(l.shape(), l.method("Default$f", "()V"), nullptr, 1);
        EXPECT_EQ(out.error, -1);
        // The message spells the descriptor with full class names, not in the short "(FA)FA" form
        // used to look up the id. Id 1 is this overload; id 0 is also named abs.
        EXPECT_NE(errorText(out).find(L"argument 1 of built-in abs(Lcom/velk/gc/FloatArray;)Lcom/velk/gc/FloatArray; "
                                      L"(id 1) is not a float array"),
                  std::wstring::npos)
            << errorText(out);
    }
}

TEST(BuiltinDispatchTest, InlineBoolAndNames) {
    // The result is normalised to 0 or 1: 5 and -1 both become 1, and 0 stays 0.
    for (const std::int32_t v : {5, 0, -1}) {
        srbasm::RuleFile rf;
        addLot(rf);
        auto& f = rf.function("f", {}, {VT::Bool});
        f.code().unchecked().pushInt(v).builtin("bool", "(Z)Z").ret();
        const Loaded l = load(rf);
        srb::Processor p(l.context, false, false);
        srb::RunOutput out = p.run(l.shape(), l.method("Default$f", "()Z"), nullptr, 1);
        ASSERT_EQ(out.error, 0) << errorText(out);
        ASSERT_EQ(p.operandStack.ints.size(), 1u);
        EXPECT_EQ(p.operandStack.ints.back(), v != 0 ? 1 : 0);
    }
    // 0 and 682 are the two ends of the table. The first id past it gives an empty name instead of
    // an error.
    EXPECT_EQ(srb::Processor::getBuiltinName(0), L"abs");
    EXPECT_EQ(srb::Processor::getBuiltinName(682), L"_$setStyleSelector");
    EXPECT_EQ(srb::Processor::getBuiltinName(683), L"");
}

TEST(BuiltinDispatchTest, IdsBeyondTheTableDoNothing) {
    // No context is needed, as no rule code runs here.
    srb::Processor p(nullptr, false, false);
    p.operandStack.pushFloat(1);
    // The first id past the end, one far beyond it and a negative one. The single float stays on
    // the stack each time, so nothing is popped or pushed, and the idle id 683 is kept.
    for (const std::int32_t id : {683, 5000, -1}) {
        p.callBuiltin(id);
        EXPECT_EQ(p.operandStack.size(), 1u);
        EXPECT_EQ(p.builtinOperation, 683u);
    }
}

// --- Records name the innermost built-in and its call ---------------------------------------------

namespace {
std::int32_t gSequence = -1;
}

TEST(BuiltinDispatchTest, NestedBuiltinsRestoreTheOuterNameAndRecordsCarryThePc) {
    // extrude runs an operation sequence that calls rint, then adds a warning itself.
    gnrtest::ScopedBuiltinHandler<builtinId("extrude", "(D)V")> outer([](srb::Processor& p, double) {
        // Re-enters the interpreter while extrude is still active. The dispatch of rint sets its
        // own id and must put that of extrude back, or the warning added next would be attributed
        // to rint.
        p.runOperationSequence(gSequence);
        p.addSRLWarning(L"after");
    });
    gnrtest::ScopedBuiltinHandler<builtinId("rint", "(D)D")> inner([](srb::Processor& p, double v) {
        p.addSRLWarning(L"inner");
        return v;
    });
    srbasm::RuleFile rf;
    addLot(rf);
    auto& f = rf.function("f", {}, {VT::Void});
    auto& seq = rf.opSeq(f, {VT::Float});
    seq.code().pushFloat(2.5).builtin("rint", "(D)D").ret();
    // pc 0: dconst_1, 1: invokestatic (3 bytes), 4: the next instruction
    f.code().pushFloat(1).builtin("extrude", "(D)V").ret();
    const Loaded l = load(rf);
    // Has to be set before the run, because the extrude handler reads it to find the sequence.
    gSequence = rf.entryIndex(seq);
    srb::Processor p(l.context, false, false);
    srb::RunOutput out = p.run(l.shape(), l.method("Default$f", "()V"), nullptr, 1);
    ASSERT_EQ(out.error, 0) << errorText(out);
    p.frameStack.clear();
    ASSERT_EQ(out.record.srlErrors.size(), 2u);
    // The inner record names the method of the operation sequence, not the rule that called
    // extrude, so the method prefix follows the current frame just as the name follows the current
    // built-in.
    EXPECT_EQ(out.record.srlErrors[0]->message, L"[Method: 'Default$_$r_f$0'] rint(): inner");
    EXPECT_EQ(out.record.srlErrors[1]->message, L"[Method: 'Default$f'] extrude(): after");
    // The recorded pc is the one after the call: the instruction starts at 1 and takes 3 bytes,
    // which gives 4.
    EXPECT_EQ(out.record.srlErrors[1]->pc, 4);
    EXPECT_EQ(out.record.srlErrors[1]->methodId, l.method("Default$f", "()V")->methodIndex);
    EXPECT_EQ(p.builtinOperation, 683u);

    // Outside any built-in: the method prefix only.
    srb::Processor q(l.context, false, false);
    // A frame pushed by hand is enough to give the record its method prefix without running any
    // code.
    q.pushFrame(l.method("Default$f", "()V"));
    q.addSRLError(L"plain");
    EXPECT_EQ(q.out().record.srlErrors.at(0)->message, L"[Method: 'Default$f'] plain");
    EXPECT_EQ(q.out().record.srlErrors.at(0)->level, 0);
    q.frameStack.clear();
}

// --- Every id: the dispatch takes exactly the descriptor's arguments ------------------------------

namespace {

using srb::ValueCode;

// Makes a result of the type the dispatch expects for each result code. The if constexpr chain is
// needed because the branches return different types, and the final assertion stops the build if a
// built-in with an unlisted result kind is added. A selector is returned as a number, like an int.
template <ValueCode C> typename srb::ValueTraits<C>::Held sampleResult() {
    if constexpr (C == ValueCode::Float)
        return 1.5;
    else if constexpr (C == ValueCode::Bool)
        return true;
    else if constexpr (C == ValueCode::Int || C == ValueCode::Selector)
        return 7;
    else if constexpr (C == ValueCode::String)
        return std::make_shared<const std::wstring>(L"r");
    else if constexpr (C == ValueCode::FloatArray)
        return GC::emptyFloatArray();
    else if constexpr (C == ValueCode::BoolArray)
        return GC::emptyBoolArray();
    else if constexpr (C == ValueCode::StringArray)
        return GC::emptyStringArray();
    else if constexpr (C == ValueCode::SplitNode)
        return std::make_shared<GC::SplitNode>();
    else
        static_assert(C == ValueCode::Void, "no built-in returns a plain vector");
}

int gGenericCalls = 0;

template <srb::BuiltinId Id, class = std::make_index_sequence<srb::BuiltinSignature<Id>::arity>> struct Generic;
// Unpacks the argument positions so that the handler gets one parameter per descriptor argument.
// Parameter and result types come from the same traits that describe the built-in, so the
// signature follows the table without a list kept by hand.
template <srb::BuiltinId Id, std::size_t... K> struct Generic<Id, std::index_sequence<K...>> {
    using Sig = srb::BuiltinSignature<Id>;
    static typename Sig::Result handler(srb::Processor&, typename srb::ArgTraits<Id, K>::Param...) {
        ++gGenericCalls;
        if constexpr (Sig::result != ValueCode::Void)
            return sampleResult<Sig::result>();
    }
};

template <std::size_t... I>
std::array<srb::BuiltinSlot, srb::kBuiltinCount> genericHandlers(std::index_sequence<I...>) {
    return {reinterpret_cast<srb::BuiltinSlot>(&Generic<static_cast<srb::BuiltinId>(I)>::handler)...};
}

// Pushes one valid value of the given kind. The reference kind has to agree with the object it
// wraps, since the dispatch checks kinds when it takes arguments; floatValue lets the caller slip
// a NaN into floats and float arrays.
void pushSample(srb::OperandStack& s, ValueCode c, double floatValue) {
    using srb::Ref;
    using srb::RefKind;
    switch (c) {
    case ValueCode::Float:
        s.pushFloat(floatValue);
        break;
    case ValueCode::Bool:
    case ValueCode::Int:
        s.pushInt(1);
        break;
    case ValueCode::Selector:
        s.pushReference(Ref(RefKind::Selector, srb::SelectorValue::make(0, L"x")));
        break;
    case ValueCode::String:
        s.pushReference(Ref(RefKind::String, std::make_shared<const std::wstring>(L"s")));
        break;
    case ValueCode::FloatArray:
        // One element and not an empty array, so that a NaN has a place where the float check can
        // find it.
        s.pushReference(Ref(RefKind::FloatArray, GC::makeArray<double>({floatValue})));
        break;
    case ValueCode::BoolArray:
        s.pushReference(Ref(RefKind::BoolArray, GC::makeArray<unsigned char>({1})));
        break;
    case ValueCode::StringArray:
        s.pushReference(Ref(RefKind::StringArray, GC::emptyStringArray()));
        break;
    case ValueCode::SplitNode:
        s.pushReference(Ref(RefKind::SplitNode, std::make_shared<GC::SplitNodeParent>()));
        break;
    case ValueCode::FloatVector:
        s.pushReference(Ref(RefKind::FloatVector, std::make_shared<std::vector<double>>()));
        break;
    case ValueCode::BoolVector:
        s.pushReference(Ref(RefKind::ByteVector, std::make_shared<std::vector<unsigned char>>()));
        break;
    case ValueCode::IntVector:
        s.pushReference(Ref(RefKind::IntVector, std::make_shared<std::vector<std::int32_t>>()));
        break;
    case ValueCode::StringVector:
        s.pushReference(Ref(RefKind::StringVector, std::make_shared<std::vector<GC::RuleString>>()));
        break;
    case ValueCode::FloatArrayVector:
    case ValueCode::BoolArrayVector:
    case ValueCode::StringArrayVector: {
        // The three array vectors share one reference kind and differ only in elementKind, which
        // therefore has to be set before the push.
        auto v = std::make_shared<srb::RefVector>();
        v->elementKind = c == ValueCode::FloatArrayVector  ? RefKind::FloatArray
                         : c == ValueCode::BoolArrayVector ? RefKind::BoolArray
                                                           : RefKind::StringArray;
        s.pushReference(Ref(RefKind::ArrayVector, std::move(v)));
        break;
    }
    case ValueCode::Void:
        break;
    }
}

// Gives the stack tag a result must carry. Bool and int share one tag, and the remaining kinds are
// references. That includes Selector, although its handler returns a number, so the dispatch has
// to wrap it.
std::int32_t tagOf(ValueCode c) {
    switch (c) {
    case ValueCode::Float:
        return srb::OperandStack::FLOAT;
    case ValueCode::Bool:
    case ValueCode::Int:
        return srb::OperandStack::INT;
    default:
        return srb::OperandStack::REFERENCE;
    }
}

} // namespace

// Goes through the whole table with handlers derived from the descriptors. An argument too many or
// too few shows up as a wrong stack size, and a result stored under the wrong kind as a wrong tag.
TEST(BuiltinDispatchTest, EveryIdTakesItsDescriptorsArgumentsAndPushesItsResult) {
    namespace bd = srb::builtin_detail;
    const auto generic = genericHandlers(std::make_index_sequence<srb::kBuiltinCount>{});
    srb::Processor p(nullptr, false, false);
    for (srb::BuiltinId id = 0; id < srb::kBuiltinCount; ++id) {
        SCOPED_TRACE(id);
        const srb::BuiltinEntry& b = srb::BuiltinTable[static_cast<std::size_t>(id)];
        const std::size_t n = bd::argCount(b.descriptor);
        const ValueCode result = bd::resultCode(b.descriptor);
        bool hasFloat = false;
        const auto pushArgs = [&](double floatValue) {
            p.operandStack.clear();
            p.operandStack.pushInt(99); // below the arguments: must stay
            for (std::size_t k = 0; k < n; ++k) {
                const ValueCode c = bd::argCode(b.descriptor, k);
                // Set as a side effect of pushing, so hasFloat is meaningful only after the first
                // call of pushArgs. Vectors of floats do not count.
                hasFloat = hasFloat || c == ValueCode::Float || c == ValueCode::FloatArray;
                pushSample(p.operandStack, c, floatValue);
            }
        };

        // With a handler: the arguments go, one result of the right kind comes.
        {
            const srb::BuiltinSlot previous = srb::exchangeBuiltinSlot(id, generic[static_cast<std::size_t>(id)]);
            pushArgs(1.0);
            gGenericCalls = 0;
            p.floatCheck = 2;
            p.out().record.srlErrors.clear();
            p.callBuiltin(id);
            // Put back before the assertions, because a failing ASSERT returns from the test at
            // once and would leave the generic handler in the slot for later tests.
            srb::exchangeBuiltinSlot(id, previous);
            // One entry for the 99 at the bottom plus one for a result: "(D,D)D" starts with three
            // entries and ends with two, "(D)V" starts with two and ends with one.
            const std::size_t expected = 1 + (result == ValueCode::Void ? 0 : 1);
            ASSERT_EQ(p.operandStack.size(), expected);
            EXPECT_EQ(p.operandStack.tags.front(), srb::OperandStack::INT);
            if (result != ValueCode::Void) {
                EXPECT_EQ(p.operandStack.tags.back(), tagOf(result));
            }
            // Inline built-ins are carried out by the dispatch itself, so a handler placed in
            // their slot is not called.
            EXPECT_EQ(gGenericCalls, srb::isInlineBuiltin(id) ? 0 : 1);
            EXPECT_EQ(p.builtinOperation, 683u);
            EXPECT_TRUE(p.out().record.srlErrors.empty());

            // NaN floats: only built-ins whose name is checked report them (policy 1 aborts).
            if (hasFloat && !srb::isInlineBuiltin(id)) {
                pushArgs(NaN);
                p.floatCheck = 1;
                p.out().record.srlErrors.clear();
                const srb::BuiltinSlot again = srb::exchangeBuiltinSlot(id, generic[static_cast<std::size_t>(id)]);
                bool failed = false;
                try {
                    p.callBuiltin(id);
                } catch (const std::runtime_error& e) {
                    // Only the text of the policy abort counts, so another runtime error is not
                    // mistaken for a float check.
                    failed = std::string(e.what()) == "NaN check!";
                }
                srb::exchangeBuiltinSlot(id, again);
                EXPECT_EQ(failed, b.floatCheck);
                // After an abort the id of the failed built-in is still set. Resetting it by hand
                // lets the next id start from the idle state.
                p.builtinOperation = 683;
            }
        }

        // Without one: the arguments are taken, then the id fails loudly.
        if (!srb::isInlineBuiltin(id)) {
            gnrtest::ScopedBuiltinRemoval removed(id);
            pushArgs(1.0);
            p.floatCheck = 2;
            p.out().record.srlErrors.clear();
            try {
                p.callBuiltin(id);
                // Records the failure without throwing, so the catch below is not entered and the
                // loop goes on.
                ADD_FAILURE() << "no failure";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), "Built-in " + std::string(b.name) + std::string(b.descriptor) +
                                                     " (id " + std::to_string(id) + ") is not yet built.");
            }
            // The arguments are taken before the handler is looked for, so only the 99 is left
            // even though nothing was called.
            EXPECT_EQ(p.operandStack.size(), 1u);
            ASSERT_EQ(p.out().record.srlErrors.size(), 1u);
            // The record starts with the built-in's name because no frame was pushed, so there is
            // no method to put in front. Its text also differs from that of the exception.
            EXPECT_EQ(p.out().record.srlErrors[0]->message,
                      text(std::string(b.name)) + L"(): built-in " + std::to_wstring(id) + L" " +
                          text(std::string(b.descriptor)) + L" is not yet built, aborting operation.");
            EXPECT_EQ(p.builtinOperation, static_cast<std::uint32_t>(id));
            p.builtinOperation = 683;
        }
    }
}

TEST(BuiltinDispatchTest, BuiltIdsListTheInlineAndRegisteredOnes) {
    const auto ids = srb::builtBuiltinIds();
    for (const srb::BuiltinId id : {23, 616, 502, 503, 529})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    for (srb::BuiltinId id = 515; id <= 528; ++id)
        EXPECT_TRUE(srb::hasBuiltinHandler(id)) << id;
    // Ids just outside both ends of the table must answer false.
    EXPECT_FALSE(srb::hasBuiltinHandler(683));
    EXPECT_FALSE(srb::hasBuiltinHandler(-1));
}

// --- The worked example end to end -----------------------------------------------------------------

namespace {
double gExtruded = 0;
std::int32_t gCompSelector = -1;
std::vector<std::tuple<std::int32_t, bool, std::int32_t>> gCases;
} // namespace

TEST(BuiltinDispatchTest, WorkedExampleRunsWithTestExtrudeAndComp) {
    gnrtest::ScopedBuiltinHandler<builtinId("extrude", "(D)V")> extrude(
        [](srb::Processor&, double height) { gExtruded = height; });
    gnrtest::ScopedBuiltinHandler<builtinId("comp", "(CompSelector,SN)V")> comp(
        [](srb::Processor& p, srb::sel::Selector<"CompSelector"> selector, const std::shared_ptr<GC::SplitNode>& root) {
            gCompSelector = selector.value();
            // The cast to a reference throws std::bad_cast if the root is not a parent node, so a
            // wrong tree ends the run instead of being read as one without cases.
            const auto& cases = dynamic_cast<const GC::SplitNodeParent&>(*root).children;
            for (const auto& c : cases) {
                gCases.emplace_back(c->constraint, c->repeat, c->opSeq);
                // A fresh copy of the current shape for each case, so what one sequence does to
                // its shape does not reach the next.
                core::Shape child(*p.topShape());
                p.nestedCall(&child, c->opSeq);
            }
        });
    const auto rf = srbasm::workedExample();
    const Loaded l = load(*rf);
    srb::Processor p(l.context, false, false);
    srb::RunOutput out = p.run(l.shape(), l.method("Default$Lot", "()V"), nullptr, 1);
    ASSERT_EQ(out.error, 0) << errorText(out);
    EXPECT_EQ(gExtruded, 10.0);
    EXPECT_EQ(gCompSelector, 3);
    EXPECT_EQ(gCases, (std::vector<std::tuple<std::int32_t, bool, std::int32_t>>{{5, true, 22}, {11, true, 25}}));
    ASSERT_EQ(out.successors.size(), 2u);
    EXPECT_EQ(out.successors[0]->ruleIndex, 28);
    EXPECT_EQ(out.successors[1]->ruleIndex, 31);
    for (const auto& s : out.successors)
        EXPECT_TRUE(s->pendingArgs.empty());
    EXPECT_TRUE(out.record.srlErrors.empty());
}

// --- Re-entry from a handler is bounded on a thread with the documented stack -----------------------

namespace {

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer makes stack frames much larger, so the same nesting depth needs more room: 32
// MiB here against 4 MiB in a normal build.
constexpr std::size_t kProcessorStack = 32u << 20;
#else
// Spread over the 1024 levels reached in the re-entry test, 4 MiB leaves about 4096 bytes of
// native stack per level.
constexpr std::size_t kProcessorStack = 4u << 20;
#endif

// Uses pthreads directly because std::thread offers no way to choose the stack size. The call
// returns only after the work is done, so the work may capture locals by reference.
void runOnProcessorStack(const std::function<void()>& work) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kProcessorStack);
    pthread_t thread;
    // The thread entry takes a single void pointer, so the function is copied to the heap and its
    // address passed along.
    auto* fn = new std::function<void()>(work);
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void* arg) -> void* {
                      // The new thread takes ownership here and frees the copy when it is done.
                      std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(arg));
                      (*f)();
                      return nullptr;
                  },
                  fn),
              0);
    pthread_attr_destroy(&attr);
    // Waits for the thread, which keeps the captured locals alive long enough and makes its writes
    // visible to the caller.
    pthread_join(thread, nullptr);
}

std::int32_t gRecursion = -1;
int gDepth = 0;

} // namespace

TEST(BuiltinDispatchTest, HandlerReEntryStopsAtTheNativeNestingBound) {
    gnrtest::ScopedLogRecorder log;
    gnrtest::ScopedBuiltinHandler<builtinId("extrude", "(D)V")> h([](srb::Processor& p, double) {
        ++gDepth;
        // The sequence calls extrude again, so this recursion has no end of its own. Each round
        // adds native stack frames as well as interpreter frames.
        p.runOperationSequence(gRecursion);
    });
    srbasm::RuleFile rf;
    addLot(rf);
    auto& f = rf.function("f", {}, {VT::Void});
    auto& seq = rf.opSeq(f, {VT::Float});
    seq.code().pushFloat(1).builtin("extrude", "(D)V").pushFloat(0).ret();
    f.code().pushFloat(1).builtin("extrude", "(D)V").ret();
    // The configured call depth is set to -1, yet the run must still stop at 1024, so that bound
    // does not come from this setting.
    const MapPtr map = buildMap([](gnr::AttributeMapBuilder& b) { b.setInt(L"/srlenv/maxFuncCallDepth", -1); });
    const Loaded l = load(rf, map.get());
    gRecursion = rf.entryIndex(seq);
    gDepth = 0;
    std::wstring error;
    runOnProcessorStack([&] {
        srb::Processor p(l.context, false, false);
        srb::RunOutput out = p.run(l.shape(), l.method("Default$f", "()V"), nullptr, 1);
        // The text is copied out because the processor and its output live only on the other
        // thread.
        error = errorText(out);
    });
    EXPECT_EQ(error, L"SPU: max function call depth of 1024 reached! Aborting.");
    // The call from f makes the count 1 and each nested sequence adds one, so 1024 means one
    // direct call and 1023 nested ones before the run is refused.
    EXPECT_EQ(gDepth, 1024);
}

TEST(BuiltinDispatchTest, AThrowingHandlerKeepsItsIdAndReleasesWhatTheDispatchHeld) {
    // The return type is written out because a body that only throws would be deduced as void and
    // would not fit the handler.
    gnrtest::ScopedBuiltinHandler<builtinId("abs", "(FA)FA")> h(
        [](srb::Processor&, const GC::FloatArrayPtr&) -> GC::FloatArrayPtr { throw std::runtime_error("boom"); });
    srb::Processor p(nullptr, false, false);
    auto array = GC::makeArray<double>({1, 2});
    p.operandStack.pushFloat(5);
    p.operandStack.pushReference(srb::Ref(srb::RefKind::FloatArray, array));
    EXPECT_THROW(p.callBuiltin(builtinId("abs", "(FA)FA")), std::runtime_error);
    EXPECT_EQ(p.builtinOperation, static_cast<std::uint32_t>(builtinId("abs", "(FA)FA")));
    // Only the local pointer is left. The stack entry and whatever the dispatch held during the
    // call must have been released while the exception passed through.
    EXPECT_EQ(array.use_count(), 1);
    ASSERT_EQ(p.operandStack.size(), 1u); // the entry below its argument
    // A reset brings the id back to idle, which the exception had prevented.
    p.reset();
    EXPECT_EQ(p.builtinOperation, 683u);
}

TEST(BuiltinDispatchTest, ArgumentPopsApplyThePolicy) {
    srbasm::RuleFile rf;
    addLot(rf);
    rf.function("f", {}, {VT::Void}).code().ret();
    const Loaded l = load(rf);
    srb::Processor p(l.context, false, false);
    // Supplies the method prefix for the records. No built-in is active, so no name follows it.
    p.pushFrame(l.method("Default$f", "()V"));
    p.floatCheck = 2;
    p.operandStack.pushFloat(-INF);
    // The position is only used for the message; it is given by the caller and not derived from
    // the stack, which holds a single value here.
    EXPECT_EQ(p.popFloatArgument(4), 0.0);
    const auto array = GC::makeArray<double>({INF, 1});
    p.operandStack.pushReference(srb::Ref(srb::RefKind::FloatArray, array));
    const GC::FloatArrayPtr cleaned = p.popFloatArrayArgument(2);
    EXPECT_EQ(cleaned->elements(), (std::vector<double>{0, 1}));
    EXPECT_EQ(records(p.out(), 1), (std::vector<std::wstring>{
                                       L"[Method: 'Default$f'] parameter 4 is INF, replacing it with 0.",
                                       L"[Method: 'Default$f'] array parameter 2 contains INF, replacing it with 0.",
                                   }));
    // Without a position the message says that the value occurred and names no parameter.
    EXPECT_EQ(p.checkFloat(NaN), 0.0);
    EXPECT_EQ(p.out().record.srlErrors.back()->message, L"[Method: 'Default$f'] NaN occurred, replacing it with 0.");
    EXPECT_EQ(p.checkFloat(INF, -1, true), 0.0); // no position wins over the array flag
    EXPECT_EQ(p.out().record.srlErrors.back()->message, L"[Method: 'Default$f'] INF occurred, replacing it with 0.");
    p.floatCheck = 1;
    EXPECT_THROW(p.checkFloat(NaN, -1, false), std::runtime_error);
    // Earlier warnings are still in the record, so the newest entry is read from the back.
    EXPECT_EQ(p.out().record.srlErrors.back()->message, L"[Method: 'Default$f'] NaN occurred, aborting operation.");
    EXPECT_EQ(p.out().record.srlErrors.back()->level, 0);
    p.frameStack.clear();
}
