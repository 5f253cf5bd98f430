/*
 * Runs single methods and inspects what they leave on the operand stack, in the run cache and in
 * the successor list. The stack keeps one tag for each entry and the values in a separate vector
 * for each kind, so the checks read the tag first and then the back of the matching vector.
 * Methods are either assembled normally or given as raw bytes when a particular encoding matters.
 * Frames, argument moves and string constants are also tested for which values they share and
 * which they copy.
 */
#include "InterpreterTestSupport.h"

#include "gnrtest/LogRecorder.h"
#include "gnrx/SRLError.h"
#include "localedits/SRTracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace interptest;
using srbasm::VT;

namespace {

// Runs the method on the context's shape and returns the processor with the run's output.
Ran runMethod(const Loaded& l, const std::string& name, const std::string& descriptor,
              srb::ProcRunCache* cache = nullptr, core::Shape* shape = nullptr) {
    // A new processor for each run, returned with the output, so that the operand stack the method
    // left behind can still be read.
    Ran ran{std::make_unique<srb::Processor>(l.context, false, false), {}};
    const auto* m = l.method(name, descriptor);
    EXPECT_NE(m, nullptr) << name << descriptor;
    // A null shape means the context's own; a null cache makes the run use the processor's own.
    ran.output = ran.processor->run(shape != nullptr ? shape : l.shape(), m, cache, 1);
    return ran;
}

// The default tag -1 stands for an empty stack and differs from the tags 0, 1 and 2 that entries
// carry.
struct Result {
    std::int32_t tag = -1;
    double value = 0;
};

// The last tag names the kind of the top entry, and the top entry of a kind is at the back of that
// kind's vector. A reference gives the value 0, so callers check its tag.
Result topOf(const srb::Processor& p) {
    if (p.operandStack.empty())
        return {};
    const std::int32_t tag = p.operandStack.tags.back();
    if (tag == srb::OperandStack::INT)
        return {tag, static_cast<double>(p.operandStack.ints.back())};
    if (tag == srb::OperandStack::FLOAT)
        return {tag, p.operandStack.floats.back()};
    return {tag, 0};
}

} // namespace

// A string constant is pushed as the processor's own copy (no reference count shared with other
// threads' processors), made once and made again for another rule file, also when the file is
// swapped without a bind.
TEST(ProcessorInstructionTest, StringConstantsArePushedAsTheProcessorsOwnCopies) {
    srbasm::RuleFile a;
    srbasm::RuleFile b;
    addLot(a).function("text", {}, {VT::Str}).code().pushString(u"hello").ret();
    addLot(b).function("text", {}, {VT::Str}).code().pushString(u"world").ret();
    const Loaded la = load(a);
    const Loaded lb = load(b);
    srb::Processor p(la.context, false, false);
    const auto pushed = [&p](const Loaded& l) {
        const srb::RunOutput out = p.run(l.shape(), l.method("Default$text", "()Ljava/lang/String;"), nullptr, 1);
        EXPECT_FALSE(out.failed());
        // One reference, although the previous run left its string here: a run starts with an
        // empty operand stack.
        EXPECT_EQ(p.operandStack.references.size(), 1u);
        EXPECT_EQ(p.operandStack.references.back().kind, srb::RefKind::String);
        return p.operandStack.references.back().ptr;
    };
    const auto text = [](const std::shared_ptr<void>& s) { return *static_cast<const std::wstring*>(s.get()); };
    const auto* entry = la.srb->entry(la.entryIndexOf(srb::SRB::KIND_STRING, L"hello"));
    ASSERT_NE(entry, nullptr);

    // Holding this pointer keeps the string alive, so the address comparison below cannot succeed
    // by a new string landing at the same address.
    const std::shared_ptr<void> first = pushed(la);
    EXPECT_EQ(text(first), L"hello");
    // The same text as in the pool but another object.
    EXPECT_NE(first.get(), entry->string()->get());
    EXPECT_EQ(pushed(la).get(), first.get());
    p.srb = lb.srb.get(); // another file under the same pool index, no bind
    EXPECT_EQ(text(pushed(lb)), L"world");
    p.bind(la.context, false, false);
    EXPECT_EQ(text(pushed(la)), L"hello");
    p.bind(lb.context, false, false);
    EXPECT_EQ(text(pushed(lb)), L"world");
}

TEST(ProcessorInstructionTest, TableOfInstructions) {
    using B = std::vector<std::uint8_t>;
    srbasm::RuleFile rf;
    addLot(rf);
    struct RawCase {
        const char* name;
        B bytes;
        std::int32_t expected;
    };
    // Branch offsets count from the branch opcode: in icmpltTaken the jump at pc 2 with offset 5
    // lands at pc 7, which pushes 0. The NaN cases divide 0 by 0 and compare with 1; dcmpl then
    // gives -1 and dcmpg gives 1. gotoForward skips the early return, computes 5 & 5, then pushes
    // and pops a null before returning 5.
    const std::vector<RawCase> raw{
        {"bipushZeroExtends", {0x10, 0xC8, 0xAC}, 200},
        {"sipushZeroExtends", {0x11, 0xFF, 0xFF, 0xAC}, 65535},
        // if_icmplt with 3 below and 5 on top: 5 < 3 is false, no branch (1).
        {"icmpltNotTaken", {0x06, 0x08, 0xA1, 0x00, 0x05, 0x04, 0xAC, 0x03, 0xAC}, 1},
        // 5 below, 3 on top: 3 < 5, branch (0).
        {"icmpltTaken", {0x08, 0x06, 0xA1, 0x00, 0x05, 0x04, 0xAC, 0x03, 0xAC}, 0},
        {"dcmplNaN", {0x0E, 0x0E, 0x6F, 0x0F, 0x97, 0xAC}, -1},
        {"dcmpgNaN", {0x0E, 0x0E, 0x6F, 0x0F, 0x98, 0xAC}, 1},
        {"dcmplLess", {0x0E, 0x0F, 0x97, 0xAC}, -1},
        {"dcmplEqual", {0x0F, 0x0F, 0x97, 0xAC}, 0},
        // goto over a return with an unsigned offset; pop and dup by tag.
        {"gotoForward", {0xA7, 0x00, 0x05, 0x03, 0xAC, 0x08, 0x59, 0x7E, 0x01, 0x57, 0xAC}, 5},
    };
    for (const auto& c : raw)
        rf.rawMethod(std::string("Default$") + c.name, "()I").code().unchecked().raw(c.bytes);

    struct D2I {
        const char* name;
        double in;
        std::int32_t expected;
    };
    // Fractions are cut toward zero. NaN and 3e9, which is above the largest int 2147483647, both
    // give the smallest int, the same result as the exact input -2147483648.
    const std::vector<D2I> d2i{
        {"d2iNeg", -2.7, -2},
        {"d2iPos", 2.7, 2},
        {"d2iNaN", std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<std::int32_t>::min()},
        {"d2iBig", 3e9, std::numeric_limits<std::int32_t>::min()},
        {"d2iMin", -2147483648.0, std::numeric_limits<std::int32_t>::min()}};
    for (const auto& c : d2i)
        rf.function(c.name, {}, {VT::Int}).code().pushFloat(c.in).toInt().ret();
    rf.function("negZero", {}, {VT::Float}).code().pushFloat(0).neg().ret();
    // 100000 does not fit the two-byte operand of sipush, whose maximum here is 65535, so it has
    // to come from the constant pool.
    rf.function("ldcInt", {}, {VT::Int}).code().pushInt(100000).ret();
    rf.function("ldcString", {}, {VT::Str}).code().pushString(u"hello").ret();
    auto& sw = rf.function("sw", {{"i", {VT::Int}}}, {VT::Int});
    {
        auto& c = sw.code();
        auto l1 = c.label(), l2 = c.label(), dflt = c.label();
        // The table starts at 1, so 1 selects l1, 2 selects l2 and everything else the default.
        c.load(sw.param(0)).tableSwitch(1, {l1, l2}, dflt);
        c.bind(l1).pushInt(10).ret();
        c.bind(l2).pushInt(20).ret();
        c.bind(dflt).pushInt(99).ret();
    }
    const Loaded l = load(rf);

    for (const auto& c : raw) {
        const auto p = runMethod(l, std::string("Default$") + c.name, "()I");
        EXPECT_EQ(p->error, 0) << c.name << " " << std::string(p->errorMessage.begin(), p->errorMessage.end());
        const Result r = topOf(*p);
        EXPECT_EQ(r.tag, srb::OperandStack::INT) << c.name;
        EXPECT_EQ(r.value, c.expected) << c.name;
        // A successful run leaves no frame, unlike a failed one.
        EXPECT_TRUE((*p).frameStack.empty()) << c.name;
    }
    for (const auto& c : d2i) {
        const auto p = runMethod(l, std::string("Default$") + c.name, "()I");
        EXPECT_EQ(topOf(*p).value, c.expected) << c.name;
    }
    const auto neg = runMethod(l, "Default$negZero", "()D");
    EXPECT_EQ(topOf(*neg).value, 0.0);
    // Negative and positive zero compare equal, so only the sign bit shows that the value was
    // negated and not subtracted from zero.
    EXPECT_TRUE(std::signbit(topOf(*neg).value));
    EXPECT_EQ(topOf(*runMethod(l, "Default$ldcInt", "()I")).value, 100000);

    // Kept in a variable because ref below points into this processor's operand stack.
    const auto str = runMethod(l, "Default$ldcString", "()Ljava/lang/String;");
    ASSERT_EQ(topOf(*str).tag, srb::OperandStack::REFERENCE);
    const srb::Ref& ref = (*str).operandStack.references.back();
    EXPECT_EQ(ref.kind, srb::RefKind::String);
    const auto* entry = l.srb->entry(l.entryIndexOf(srb::SRB::KIND_STRING, L"hello"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(*static_cast<const std::wstring*>(ref.ptr.get()), **entry->string());

    // Covers both table entries and the values just outside the table, 3 above and 0 below.
    for (const auto& [i, expected] : std::vector<std::pair<int, int>>{{1, 10}, {2, 20}, {3, 99}, {0, 99}}) {
        // Arguments stay on the shape after a run, so the previous one has to be removed first or
        // they would pile up.
        l.shape()->pendingArgs.clear();
        l.shape()->pendingArgs.pushInt(i);
        const auto p = runMethod(l, "Default$sw", "(I)I");
        EXPECT_EQ(topOf(*p).value, expected) << i;
        EXPECT_EQ(l.shape()->pendingArgs.size(), 1u); // the shape keeps its arguments
    }
    l.shape()->pendingArgs.clear();
}

TEST(ProcessorInstructionTest, StaticsLiveInTheRunCache) {
    srbasm::RuleFile rf;
    addLot(rf);
    auto& field = rf.staticField("memo", {VT::Str});
    rf.function("get", {}, {VT::Str}).code().getStatic(field).ret();
    rf.function("put", {}, {VT::Void}).code().pushString(u"stored").putStatic(field).ret();
    const Loaded l = load(rf);
    EXPECT_EQ(l.srb->entry(rf.fieldIndex(field)), nullptr); // a field reference has no resolved entry
    // No code in this rule file uses this built-in, and asking for its index is an error.
    EXPECT_THROW(rf.builtinIndex("extrude", "(D)V"), srbasm::AsmError);
    // True for exactly one reference that holds nothing, which is how a static reads before
    // anything is stored in it.
    const auto isNull = [](const srb::Processor& p) {
        return p.operandStack.references.size() == 1 && !p.operandStack.references.back();
    };

    srb::Processor p(l.context, false, false);
    srb::RunOutput out = p.run(l.shape(), l.method("Default$get", "()Ljava/lang/String;"), nullptr, 1);
    EXPECT_TRUE(isNull(p)) << std::string(out.errorMessage.begin(), out.errorMessage.end()); // never stored
    out = p.run(l.shape(), l.method("Default$put", "()V"), nullptr, 1);
    ASSERT_EQ(out.error, 0);
    // The same processor still has the value in its own run cache, although the store happened in
    // an earlier run.
    p.run(l.shape(), l.method("Default$get", "()Ljava/lang/String;"), nullptr, 1);
    ASSERT_EQ(p.operandStack.references.size(), 1u);
    EXPECT_EQ(*static_cast<const std::wstring*>(p.operandStack.references.back().ptr.get()), L"stored");

    // A lent cache: what one run stores, a later run lent the same cache reads; the processor's
    // own cache is back after each lent run.
    srb::ProcRunCache worker;
    srb::Processor q(l.context, false, false);
    q.run(l.shape(), l.method("Default$put", "()V"), &worker, 1);
    // The store above went into the lent cache, so q's own cache has no value.
    q.run(l.shape(), l.method("Default$get", "()Ljava/lang/String;"), nullptr, 1);
    EXPECT_TRUE(isNull(q));
    EXPECT_EQ(worker.statics.size(), 1u);
    srb::Processor other(l.context, false, false);
    other.run(l.shape(), l.method("Default$get", "()Ljava/lang/String;"), &worker, 1);
    ASSERT_EQ(other.operandStack.references.size(), 1u);
    EXPECT_EQ(*static_cast<const std::wstring*>(other.operandStack.references.back().ptr.get()), L"stored");
}

TEST(CallFrameTest, SlotMapAndReturns) {
    srb::SRB::MethodRecord m;
    m.unknown = false;
    m.argCount = 2;
    m.localSlotCount = 4;
    // The kinds are the tags float, reference and int. A float takes two slots, so three values
    // fill the four slots.
    m.localKinds = {1, 2, 0};
    srb::OperandStack s;
    // Entries under the arguments make the slot indexes differ from zero-based ones: the argument
    // 1.5 is the second float on the stack, so slot 0 maps to index 1.
    s.pushFloat(9.0); // caller's own entries
    s.pushInt(4);
    s.pushFloat(1.5); // arguments
    s.pushReference(srb::RefKind::String, std::make_shared<std::wstring>(L"a"));
    srb::CallFrame f(s, m);
    // Slot 0 the float, slot 1 its upper half, slot 2 the reference, slot 3 the int.
    EXPECT_EQ(
        (std::vector<std::int64_t>{f.slotIndex(0), f.slotIndex(1), f.slotIndex(2), f.slotIndex(3), f.slotIndex(4)}),
        (std::vector<std::int64_t>{1, -1, 0, 1, -1}));
    // Two caller entries, two arguments and one local that is not an argument make five; the
    // frame's working entries start above them.
    EXPECT_EQ(f.base, 5);
    // The int local was added by the frame and starts at zero.
    EXPECT_EQ(s.ints, (std::vector<std::int32_t>{4, 0}));

    // duplicateArguments copies the arguments (the first entries of the local area).
    s.duplicateArguments(f);
    EXPECT_EQ(s.tags, (std::vector<std::int32_t>{1, 0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(s.floats.back(), 1.5);
    // The copied reference shares its object with the original.
    EXPECT_EQ(s.references.back().ptr, s.references.front().ptr);
    // Removes the two copies so that the return below starts from the frame's base.
    s.drop(2);

    s.pushFloat(7.0);
    // Takes off the arguments and locals and keeps the one value above base, so 7 ends up directly
    // on the caller's 9 and 4.
    f.returnFrom();
    EXPECT_EQ(s.tags, (std::vector<std::int32_t>{1, 0, 1}));
    EXPECT_EQ(s.floats, (std::vector<double>{9.0, 7.0}));
    EXPECT_TRUE(s.references.empty());

    s.pushFloat(1.5);
    s.pushReference(srb::RefKind::String, std::make_shared<std::wstring>(L"b"));
    srb::CallFrame g(s, m);
    g.returnFrom(); // nothing above base: nothing pushed
    EXPECT_EQ(s.tags, (std::vector<std::int32_t>{1, 0, 1}));

    // Edge cases of the stack operations.
    srb::OperandStack target;
    target.pushInt(1);
    // Moving no entries still empties the target: the move replaces its content instead of adding
    // to it.
    s.moveTopEntries(target, 0);
    EXPECT_TRUE(target.empty());
    EXPECT_EQ(s.size(), 3u);
    s.moveTopEntries(target, 3);
    EXPECT_TRUE(s.empty());
    // The moved entries keep their order.
    EXPECT_EQ(target.tags, (std::vector<std::int32_t>{1, 0, 1}));
    std::wostringstream out;
    s.dump(out);
    EXPECT_EQ(out.str(), L"OperandStack (0 entries):\n");
    std::wostringstream two;
    target.dump(two);
    // The dump lists the top entry first, so 7, which was pushed last, comes before 4 and 9.
    EXPECT_EQ(two.str(), L"OperandStack (3 entries):\n\tD\t7\n\tI\t4\n\tD\t9\n");

    // Wrong kinds and missing arguments are refused, not read.
    srb::OperandStack wrong;
    wrong.pushInt(1);
    wrong.pushInt(2);
    // Enough entries, but two ints where the method needs a float and a reference.
    EXPECT_THROW(srb::CallFrame(wrong, m), srb::BadCode);
    srb::OperandStack few;
    EXPECT_THROW(srb::CallFrame(few, m), srb::BadCode);
    EXPECT_THROW(few.popFloat(), srb::BadCode);
    few.pushInt(3);
    EXPECT_THROW(few.popReference(), srb::BadCode);
}

TEST(ProcessorSuccessorTest, MovesArgumentsIntoTheNewShape) {
    srbasm::RuleFile rf;
    addLot(rf);
    auto& a = rf.rule("A", {{"h", {VT::Float}}, {"s", {VT::Str}}});
    a.code().ret();
    rf.function("make", {}, {VT::Float})
        .code()
        .pushFloat(7)
        .successor(a, [](srbasm::Code& c) { c.pushFloat(1.5).pushString(u"s"); })
        .ret();
    const Loaded l = load(rf);

    // Both shapes must be made before the run. Building the expected child advances the copy's
    // generator in the same way as the successor call advances the parent's, so the two can be
    // compared afterwards.
    core::Shape parentCopy(*l.shape());
    core::Shape expectedChild(parentCopy, true);
    const auto p = runMethod(l, "Default$make", "()D");
    ASSERT_EQ(p->error, 0) << std::string(p->errorMessage.begin(), p->errorMessage.end());
    ASSERT_EQ(p->successors.size(), 1u);
    const core::Shape& child = *p->successors[0];
    EXPECT_EQ(child.ruleIndex, rf.entryIndex(a));
    const srb::OperandStack arguments = child.pendingArgs.entries();
    EXPECT_EQ(arguments.tags, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(arguments.floats, (std::vector<double>{1.5}));
    EXPECT_EQ(*static_cast<const std::wstring*>(arguments.references[0].ptr.get()), L"s");
    // The 7 pushed before the successor call is the value the method returns.
    EXPECT_EQ((*p).operandStack.tags, (std::vector<std::int32_t>{1})); // entries below M untouched
    EXPECT_EQ((*p).operandStack.floats.back(), 7.0);
    // The parent's generator stepped once and the child was seeded from it.
    EXPECT_EQ((*p).topShape()->random.next(), parentCopy.random.next());
    EXPECT_EQ(p->successors[0]->random.next(), expectedChild.random.next());

    // A shape without geometry makes nothing; the stack is as before M.
    core::Shape empty;
    // Without geometry the successor call must still take its arguments off the stack; otherwise 7
    // would not be the returned value.
    empty.setGeometry(util::GeometryPtr());
    const auto none = runMethod(l, "Default$make", "()D", nullptr, &empty);
    EXPECT_EQ(none->error, 0);
    EXPECT_TRUE(none->successors.empty());
    EXPECT_EQ((*none).operandStack.tags, (std::vector<std::int32_t>{1}));
    EXPECT_EQ((*none).operandStack.floats.back(), 7.0);
}

TEST(ProcessorSuccessorTest, SelectorFromString) {
    srbasm::RuleFile rf;
    addLot(rf);
    rf.function("sel", {}, {VT::Selector, "AreaSelector"})
        .code()
        .pushString(u"object.front")
        .selectorFromString("AreaSelector")
        .ret();
    rf.function("bad", {}, {VT::Selector, "AreaSelector"})
        .code()
        .pushString(u"object.nowhere")
        .selectorFromString("AreaSelector")
        .ret();
    const Loaded l = load(rf);
    const auto p = runMethod(l, "Default$sel", "()Lcom/velk/gc/AreaSelector;");
    ASSERT_EQ(p->error, 0) << std::string(p->errorMessage.begin(), p->errorMessage.end());
    const srb::Ref& r = (*p).operandStack.references.back();
    // The kind has to be confirmed before the cast below, because the reference holds an untyped
    // pointer.
    ASSERT_EQ(r.kind, srb::RefKind::Selector);
    const auto* v = static_cast<const srb::SelectorValue*>(r.ptr.get());
    EXPECT_EQ(v->value(), 8);
    // The rule text writes the name with a dot; the value holds it with a dollar sign.
    EXPECT_EQ(v->name(), L"object$front");

    gnrtest::ScopedLogRecorder log;
    const auto bad = runMethod(l, "Default$bad", "()Lcom/velk/gc/AreaSelector;");
    EXPECT_EQ(bad->error, -1);
    // An unknown selector name ends the run with an error that quotes the name as written and the
    // selector type.
    EXPECT_EQ(errorText(bad), L"'object.nowhere' is not a valid selector for AreaSelector. Aborting processor.");
}
