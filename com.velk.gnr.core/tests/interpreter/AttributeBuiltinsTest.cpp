/*
 * Assembles small rule files in memory, loads them and runs single functions on an srb::Processor
 * to pin down how the attribute builtins behave. A test describes bytecode with srbasm, load()
 * turns it into a context plus an initial shape, and runFunction() executes one function and
 * returns a Ran that keeps the processor. The helpers then read the outcome from the operand
 * stack, the error state, the recorded messages or the result shape. The context outlives a single
 * run, so several tests alter it between runs and rely on the order of their checks.
 */
#include "InterpreterTestSupport.h"

#include "builtins/AttributeBuiltins.h"
#include "generate/InitializeFromSRB.h"
#include "gnrtest/BuiltinHandlerSeam.h"
#include "gnrx/SRLError.h"
#include "interpreter/BuiltinHandlers.h"
#include "localedits/SRTracker.h"
#include "srbasm/WorkedExample.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using namespace interptest;
using srbasm::Code;
using srbasm::VT;

namespace {

// Callers pass the bare function name, since the style prefix is added here: "f" with "()D" looks
// up Default$f. The returned Ran owns the processor, so its operand stack, shape stack and tracker
// can still be inspected after the run has ended.
Ran runFunction(const Loaded& l, const std::string& name, const std::string& descriptor, bool trackReads = false,
                bool trackLocations = false, std::int32_t derivationRun = 1) {
    Ran ran{std::make_unique<srb::Processor>(l.context, trackReads, trackLocations), {}};
    const auto* m = l.method("Default$" + name, descriptor);
    EXPECT_NE(m, nullptr) << name << descriptor;
    ran.output = ran.processor->run(l.shape(), m, nullptr, derivationRun);
    return ran;
}

// Looks at the tag on top of the operand stack before reading the float stack, because values of
// different types lie in separate vectors and only the tags tell which one is on top. A missing or
// differently typed result gives -12345.0, which no test expects, so the caller's comparison fails
// instead of reading an empty vector.
double floatResult(const Ran& ran) {
    const srb::Processor& p = *ran;
    EXPECT_EQ(ran->error, 0) << errorText(ran);
    if (p.operandStack.tags.empty() || p.operandStack.tags.back() != srb::OperandStack::FLOAT)
        return -12345.0;
    return p.operandStack.floats.back();
}

// Integer counterpart of floatResult(). Functions that return a bool (descriptor ending in Z) are
// read through it too, as 0 or 1.
std::int32_t intResult(const Ran& ran) {
    const srb::Processor& p = *ran;
    EXPECT_EQ(ran->error, 0) << errorText(ran);
    if (p.operandStack.tags.empty() || p.operandStack.tags.back() != srb::OperandStack::INT)
        return -12345;
    return p.operandStack.ints.back();
}

// The pointer is borrowed from the entry on the run's operand stack. Keep the Ran in a named
// variable if the object is to be read after the current statement; comparing the address alone
// also works with a temporary.
const void* refResult(const Ran& ran) {
    const srb::Processor& p = *ran;
    EXPECT_EQ(ran->error, 0) << errorText(ran);
    if (p.operandStack.tags.empty() || p.operandStack.tags.back() != srb::OperandStack::REFERENCE)
        return nullptr;
    return p.operandStack.references.back().ptr.get();
}

std::wstring stringResult(const Ran& p) {
    const auto* s = static_cast<const std::wstring*>(refResult(p));
    return s != nullptr ? *s : L"<none>";
}

// Collects the texts of errors recorded during the run. These are separate from the run's own
// error: a read-only write adds a message here while the run still succeeds.
std::vector<std::wstring> messages(const Ran& p) {
    std::vector<std::wstring> out;
    for (const auto& e : p->record.srlErrors)
        out.push_back(e->message);
    return out;
}

// The attributes of the run's result shape.
core::AttributeStore::SetPtr topSet(const Ran& p) {
    // Null when the run left no result shape.
    return p->result ? p->result->attrIndexSet : nullptr;
}

// Emits a call of set with the name exactly as given, without a style prefix, which is how shape
// names such as "scope.tx" are reached. Widening char by char is right for ASCII names only. The
// call returns nothing, so the stack is as before and further calls can be chained.
Code& setFloat(Code& c, const char* name, double value) {
    return c.pushString(std::u16string(name, name + std::char_traits<char>::length(name)))
        .pushFloat(value)
        .builtin("set", "(S,D)V");
}

// Array literals need the array builders, which are not this family's: plain stand-ins.
struct ArrayLiterals {
    // Each handler stays installed only as long as this member lives, so a test must hold an
    // ArrayLiterals object across its runs. The integer argument is ignored; the elements alone
    // make up the array.
    gnrtest::ScopedBuiltinHandler<srb::builtinId("_$createArray", "([D,I)FA")> floats{
        [](srb::Processor&, const std::shared_ptr<std::vector<double>>& v, std::int32_t) { return GC::makeArray(*v); }};
    // Bools arrive as a vector of bytes, not as std::vector<bool>.
    gnrtest::ScopedBuiltinHandler<srb::builtinId("_$createArray", "([Z,I)BA")> bools{
        [](srb::Processor&, const std::shared_ptr<std::vector<unsigned char>>& v, std::int32_t) {
            return GC::makeArray(*v);
        }};
    gnrtest::ScopedBuiltinHandler<srb::builtinId("_$createArray", "([S,I)SA")> strings{
        [](srb::Processor&, const std::shared_ptr<std::vector<GC::RuleString>>& v, std::int32_t) {
            return GC::makeArray(*v);
        }};
};

// Converts char by char, so it is only correct for ASCII input.
std::u16string u16(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

} // namespace

// Each function writes its attribute and reads it back within one run, so the value returned has
// passed through the attribute store and a handle. Functions and attributes share names here but
// are unrelated otherwise.
TEST(AttributeBuiltinsTest, SetThenReadBackEachType) {
    const ArrayLiterals literals;
    srbasm::RuleFile rf;
    addLot(rf);
    rf.function("f", {}, {VT::Float})
        .code()
        .setAttr("f", {VT::Float}, [](Code& c) { c.pushFloat(2.5); })
        .readAttr("f", {VT::Float})
        .ret();
    rf.function("b", {}, {VT::Bool})
        .code()
        .setAttr("b", {VT::Bool}, [](Code& c) { c.pushBool(true); })
        .readAttr("b", {VT::Bool})
        .ret();
    rf.function("s", {}, {VT::Str})
        .code()
        .setAttr("s", {VT::Str}, [](Code& c) { c.pushString(u"abc"); })
        .readAttr("s", {VT::Str})
        .ret();
    rf.function("fa", {}, {VT::FloatArr})
        .code()
        .setAttr("fa", {VT::FloatArr},
                 [](Code& c) {
                     c.floatArray({1, 2, 3});
                 })
        .readAttr("fa", {VT::FloatArr})
        .ret();
    rf.function("ba", {}, {VT::BoolArr})
        .code()
        .setAttr("ba", {VT::BoolArr},
                 [](Code& c) {
                     c.boolArray({true, false});
                 })
        .readAttr("ba", {VT::BoolArr})
        .ret();
    rf.function("sa", {}, {VT::StrArr})
        .code()
        .setAttr("sa", {VT::StrArr},
                 [](Code& c) {
                     c.stringArray({u"x", u"y"});
                 })
        .readAttr("sa", {VT::StrArr})
        .ret();
    const Loaded l = load(rf);
    const auto& store = l.context->attributeStore;

    // The descriptors here use Java type names, whereas the signatures given to builtin() use
    // short forms such as S or FA.
    EXPECT_EQ(floatResult(runFunction(l, "f", "()D")), 2.5);
    EXPECT_EQ(intResult(runFunction(l, "b", "()Z")), 1);
    EXPECT_EQ(stringResult(runFunction(l, "s", "()Ljava/lang/String;")), L"abc");
    {
        // The run is kept in a variable because the array pointer taken from it is dereferenced
        // below.
        const auto p = runFunction(l, "fa", "()Lcom/velk/gc/FloatArray;");
        const auto* a = static_cast<const GC::FloatArray*>(refResult(p));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->elements(), (std::vector<double>{1, 2, 3}));
        // The peek shares the stored array.
        EXPECT_EQ(a, store.getFloatArrayValue(store.lookup(topSet(p), L"Default$fa")).get());
    }
    {
        const auto p = runFunction(l, "ba", "()Lcom/velk/gc/BoolArray;");
        const auto* a = static_cast<const GC::BoolArray*>(refResult(p));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->elements().size(), 2u);
    }
    {
        const auto p = runFunction(l, "sa", "()Lcom/velk/gc/StringArray;");
        const auto* a = static_cast<const GC::StringArray*>(refResult(p));
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(a->elements().size(), 2u);
        EXPECT_EQ(*a->elements()[1], L"y");
    }
    // The store belongs to the context, so the type registered for a name is still known after the
    // run that wrote it is gone.
    EXPECT_EQ(store.getType(L"Default$f"), core::AttributeStore::FLOAT);
    EXPECT_EQ(store.getType(L"Default$sa"), core::AttributeStore::STRINGARRAY);
}

// Feeds hand-made handles to the peek builtins. Handle 0 means not found and yields a default per
// type: false, NaN, an empty string or an empty array. Negative handles address keyed elements,
// counted from -1 for element 0, so -3 stands for element 2.
TEST(AttributeBuiltinsTest, PeeksOfSpecialHandles) {
    srbasm::RuleFile rf;
    addLot(rf);
    struct Case {
        const char* name;
        double handle;
        const char* peek;
        const char* sig;
        VT ret;
    };
    // This table generates the functions and is also searched by name for the failing cases below,
    // so the names must be unique and match those used there.
    const std::vector<Case> cases{
        {"boolZero", 0, "_$peekBool", "(D)Z", VT::Bool},
        {"floatZero", 0, "_$peekFloat", "(D)D", VT::Float},
        {"floatNaN", std::numeric_limits<double>::quiet_NaN(), "_$peekFloat", "(D)D", VT::Float},
        {"strZero", 0, "_$peekStr", "(D)S", VT::Str},
        {"baZero", 0, "_$peekBoolArray", "(D)BA", VT::BoolArr},
        {"faZero", 0, "_$peekFloatArray", "(D)FA", VT::FloatArr},
        {"saZero", 0, "_$peekStrArray", "(D)SA", VT::StrArr},
        {"baKeyed", -1, "_$peekBoolArray", "(D)BA", VT::BoolArr},
        {"faKeyed", -1, "_$peekFloatArray", "(D)FA", VT::FloatArr},
        {"saKeyed", -1, "_$peekStrArray", "(D)SA", VT::StrArr},
        {"floatBeyond", 1e12, "_$peekFloat", "(D)D", VT::Float},
        {"floatElementBeyond", -3, "_$peekFloat", "(D)D", VT::Float},
    };
    // A handle travels on the operand stack as a double, hence pushFloat for each of them.
    for (const Case& c : cases)
        rf.function(c.name, {}, {c.ret}).code().pushFloat(c.handle).builtin(c.peek, c.sig).ret();
    const Loaded l = load(rf);

    EXPECT_EQ(intResult(runFunction(l, "boolZero", "()Z")), 0);
    EXPECT_TRUE(std::isnan(floatResult(runFunction(l, "floatZero", "()D"))));
    EXPECT_TRUE(std::isnan(floatResult(runFunction(l, "floatNaN", "()D")))); // NaN is handle 0
    EXPECT_EQ(stringResult(runFunction(l, "strZero", "()Ljava/lang/String;")), L"");
    // Addresses are compared, not contents: handle 0 must give the one shared empty array, so an
    // equal but newly made array would fail.
    EXPECT_EQ(refResult(runFunction(l, "baZero", "()Lcom/velk/gc/BoolArray;")), GC::emptyBoolArray().get());
    EXPECT_EQ(refResult(runFunction(l, "faZero", "()Lcom/velk/gc/FloatArray;")), GC::emptyFloatArray().get());
    EXPECT_EQ(refResult(runFunction(l, "saZero", "()Lcom/velk/gc/StringArray;")), GC::emptyStringArray().get());

    // Array peeks refuse negative handles outright, whereas the float peek accepts one and then
    // fails on the element index, as no keyed elements are loaded here. The handle 1e12 does not
    // fit into 32 bits and ends up as an index beyond the stored values.
    const std::vector<std::pair<std::string, std::wstring>> failing{
        {"baKeyed", L"map handles not supported for peeking bool arrays!"},
        {"faKeyed", L"map handles not supported for peeking float arrays!"},
        {"saKeyed", L"map handles not supported for peeking string arrays!"},
        {"floatBeyond", L"attribute value index out of range"},
        {"floatElementBeyond", L"keyed attribute element 2 out of range (0 elements)"},
    };
    for (const auto& [name, text] : failing) {
        // The result is dereferenced without an end check, so each name in the failing list must
        // also occur in cases.
        const Case& c = *std::find_if(cases.begin(), cases.end(), [&](const Case& k) { return k.name == name; });
        std::string descriptor = "()";
        // The last branch takes any remaining type as a string array. That holds for the cases
        // listed; a failing bool or string case would need a branch of its own.
        descriptor += c.ret == VT::Float      ? "D"
                      : c.ret == VT::BoolArr  ? "Lcom/velk/gc/BoolArray;"
                      : c.ret == VT::FloatArr ? "Lcom/velk/gc/FloatArray;"
                                              : "Lcom/velk/gc/StringArray;";
        const auto p = runFunction(l, name, descriptor);
        EXPECT_EQ(p->error, -1) << name;
        EXPECT_EQ(errorText(p), text) << name;
    }
}

// Conversion cuts toward zero, so 2.9 gives 2 and -2.9 gives -2, and values out of range go to the
// nearest limit. A plain C++ cast would not do, since its behaviour is undefined for NaN and for
// values that do not fit.
TEST(AttributeBuiltinsTest, HandleConversionSaturatesAndTakesNaNAsZero) {
    struct Case {
        double in;
        std::int32_t out;
    };
    const std::vector<Case> cases{{0, 0},
                                  {2.9, 2},
                                  {-2.9, -2},
                                  {std::numeric_limits<double>::quiet_NaN(), 0},
                                  {1e300, std::numeric_limits<std::int32_t>::max()},
                                  {-1e300, std::numeric_limits<std::int32_t>::min()},
                                  {std::numeric_limits<double>::infinity(), std::numeric_limits<std::int32_t>::max()},
                                  {-2147483648.0, std::numeric_limits<std::int32_t>::min()}};
    for (const Case& c : cases)
        EXPECT_EQ(srb::handleFromDouble(c.in), c.out) << c.in;
}

// Whether a name lookup yields a keyed map depends on the instruction after it: a local load there
// marks keyed use. The key therefore has to be stored in a local first and loaded between the two
// lookups, and pushing it as a constant does not count.
TEST(AttributeBuiltinsTest, KeyedReadNeedsTheLocalLoadBeforeTheKeyedLookup) {
    srbasm::RuleFile rf;
    addLot(rf);
    {
        Code& c = rf.function("keyed", {}, {VT::Float}).code();
        const srbasm::Local key = c.local("key", {VT::Float});
        c.pushFloat(2.0).store(key).readKeyedAttr("height", {VT::Float}, key).ret();
    }
    {
        Code& c = rf.function("keyedStr", {}, {VT::Str}).code();
        const srbasm::Local key = c.local("key", {VT::Str});
        c.pushString(u"north").store(key).readKeyedAttr("label", {VT::Str}, key).ret();
    }
    {
        // The key type selects the key table. The same attribute "height" is looked up by number
        // in the first function and by bool in this one.
        Code& c = rf.function("keyedBool", {}, {VT::Float}).code();
        const srbasm::Local key = c.local("key", {VT::Bool});
        c.pushBool(true).store(key).readKeyedAttr("height", {VT::Float}, key).ret();
    }
    // The same calls without the load between them: a plain lookup, which finds nothing.
    rf.function("unkeyed", {}, {VT::Float})
        .code()
        .pushString(u"Default$height")
        .builtin("_$getHandle", "(S)D")
        .pushFloat(2.0)
        .builtin("_$getHandle", "(D,D)D")
        .builtin("_$peekFloat", "(D)D")
        .ret();
    const Loaded l = load(rf);
    auto& keyed = l.context->keyedAttributes;
    // Names map to a map id, the key tables of that id map a key to an element index, and the
    // index points into the elements of the value type. For the key 2.0 on height: id 1, index 1,
    // floatElements[1] = 42.0.
    keyed.names = {{L"Default$height", 1}, {L"Default$label", 2}};
    keyed.floatKeys[1] = {{1.0, 0}, {2.0, 1}};
    keyed.floatElements = {10.0, 42.0};
    keyed.stringKeys[2] = {{L"north", 0}};
    keyed.stringElements = {L"N"};
    keyed.boolKeys[1] = {{1, 0}};

    EXPECT_EQ(floatResult(runFunction(l, "keyed", "()D")), 42.0);
    EXPECT_EQ(stringResult(runFunction(l, "keyedStr", "()Ljava/lang/String;")), L"N");
    // The key true is stored as 1, which leads to element 0 and so to 10.0.
    EXPECT_EQ(floatResult(runFunction(l, "keyedBool", "()D")), 10.0);
    EXPECT_TRUE(std::isnan(floatResult(runFunction(l, "unkeyed", "()D"))));
}

TEST(AttributeBuiltinsTest, KeyedUseTestStopsAtTheCodeEnd) {
    // A lookup whose following load is the last instruction: the test must not read beyond.
    srbasm::RuleFile rf;
    addLot(rf);
    // The body ends on a load and has no return, hence unchecked().
    rf.function("tail", {}, {VT::Float})
        .code()
        .unchecked()
        .pushString(u"Default$height")
        .builtin("_$getHandle", "(S)D")
        .raw({0x27}); // dload_1, then the end
    const Loaded l = load(rf);
    // The name has to be known as a keyed one here, or the lookup would have no reason to examine
    // the instruction that follows.
    l.context->keyedAttributes.names = {{L"Default$height", 1}};
    const auto p = runFunction(l, "tail", "()D");
    // The run fails on the missing return, not inside the lookup.
    EXPECT_EQ(p->error, -1);
    // A position of 0 means the text starts with this prefix; what follows it is left open.
    EXPECT_EQ(errorText(p).find(L"SPU: malformed code"), 0u) << errorText(p);
}

// Checks under which names getHandle finds the unprefixed attributes given with the initial shape.
// Dropping the style prefix works with 1.19: Default$height finds height. Dropping the part before
// the dot as well works only with 1.1 and only when a style prefix is present: x$a.b finds b,
// while a.b and b. find nothing.
TEST(AttributeBuiltinsTest, NameAlternatives) {
    const MapPtr attributes = buildMap([](gnr::AttributeMapBuilder& b) {
        b.setFloat(L"height", 5.0);
        b.setFloat(L"b", 7.0);
    });
    struct Case {
        const char* compiler;
        const char* name;
        double expected; // NaN: not found
    };
    // NaN is also what the float peek returns for handle 0. As NaN never equals itself, the check
    // below has to branch on isnan().
    const double none = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases{
        {"1.19", "Default$height", 5.0}, {"1.1", "x$a.b", 7.0}, {"1.1", "a.b", none},
        {"1.19", "x$a.b", none},         {"1.1", "b.", none},   {"1.19", "height", 5.0},
    };
    for (const Case& c : cases) {
        srbasm::RuleFile rf;
        // The version is set on the rule file, so each case builds and loads a file of its own.
        rf.versions(std::string(c.compiler));
        addLot(rf);
        // Declared, so that the initial shape's "height" and "b" (their style-free names) are taken.
        rf.attr("height", {VT::Float}).code().pushFloat(0).ret();
        rf.attr("b", {VT::Float}).code().pushFloat(0).ret();
        rf.function("get", {}, {VT::Float})
            .code()
            .pushString(u16(c.name))
            .builtin("_$getHandle", "(S)D")
            .builtin("_$peekFloat", "(D)D")
            .ret();
        const Loaded l = load(rf, attributes.get());
        const double got = floatResult(runFunction(l, "get", "()D"));
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(got)) << c.compiler << " " << c.name;
        else
            EXPECT_EQ(got, c.expected) << c.compiler << " " << c.name;
    }
}

// Shape names given to set change the shape itself and never become attributes. Names that cannot
// be written leave the value alone and add a message, but the run carries on.
TEST(AttributeBuiltinsTest, WritableAndReadOnlyShapeNames) {
    srbasm::RuleFile rf;
    addLot(rf);
    {
        Code& c = rf.function("scope", {}, {VT::Float}).code();
        // The setter takes the name with a dot, the getter builtin spells it with a dollar sign.
        setFloat(c, "scope.tx", 1e-10).builtin("scope$tx", "()D").ret();
    }
    {
        Code& c = rf.function("seed", {}, {VT::Float}).code();
        setFloat(c, "seedian", -1).builtin("seedian", "()D").ret();
    }
    {
        Code& c = rf.function("comp", {}, {VT::Float}).code();
        setFloat(c, "comp.index", 3).builtin("comp$index", "()D").ret();
    }
    {
        Code& c = rf.function("pivot", {}, {VT::Float}).code();
        setFloat(c, "pivot.oy", 30).builtin("pivot$oy", "()D").ret();
    }
    rf.function("trim", {}, {VT::Bool})
        .code()
        .pushString(u"trim.vertical")
        .pushBool(false)
        .builtin("set", "(S,Z)V")
        .builtin("trim$vertical", "()Z")
        .ret();
    rf.function("materialBool", {}, {VT::Void})
        .code()
        .pushString(u"material.shininess")
        .pushBool(true)
        .builtin("set", "(S,Z)V")
        .ret();
    rf.function("readOnlyString", {}, {VT::Str})
        .code()
        .pushString(u"comp.sel")
        .pushString(u"x")
        .builtin("set", "(S,S)V")
        .builtin("comp$sel", "()S")
        .ret();
    const Loaded l = load(rf);
    const auto& store = l.context->attributeStore;

    // The value is held in single precision. 1e-10 has no exact float form, so the expected value
    // must be rounded the same way or the comparison would fail.
    EXPECT_EQ(floatResult(runFunction(l, "scope", "()D")), static_cast<double>(static_cast<float>(1e-10)));
    {
        const auto p = runFunction(l, "seed", "()D");
        // The -1 that was written is not kept: the getter returns 106920, and the generator's seed
        // and state both hold that number.
        EXPECT_EQ(floatResult(p), 106920.0);
        EXPECT_EQ(p->result->random.seed, 106920u);
        EXPECT_EQ(p->result->random.state, 106920u);
    }
    {
        const auto p = runFunction(l, "comp", "()D");
        // The run succeeds and the getter still reports -1, not the 3 that was written; the
        // refusal shows up only as a message. The text prints the number with six decimals.
        EXPECT_EQ(floatResult(p), -1.0);
        EXPECT_EQ(messages(p), std::vector<std::wstring>{
                                   L"[Method: 'Default$comp'] set(): Can not set float attribute comp.index to "
                                   L"3.000000 (read-only)"});
        EXPECT_EQ(p->record.srlErrors[0]->level, 1);
    }
    EXPECT_EQ(floatResult(runFunction(l, "pivot", "()D")), 30.0);
    {
        const auto p = runFunction(l, "trim", "()Z");
        EXPECT_EQ(intResult(p), 0);
    }
    {
        const auto p = runFunction(l, "materialBool", "()V");
        // This text comes from errorText(), not from the recorded messages, in contrast to the
        // read-only names.
        EXPECT_EQ(errorText(p), L"setting material attribute 'material.shininess' not implemented yet.");
    }
    {
        const auto p = runFunction(l, "readOnlyString", "()Ljava/lang/String;");
        // The getter after the refused write still returns the empty string of an unset selector.
        EXPECT_EQ(stringResult(p), L"");
        EXPECT_EQ(messages(p),
                  std::vector<std::wstring>{L"[Method: 'Default$readOnlyString'] set(): Can not set string attribute "
                                            L"comp.sel to 'x' (read-only)"});
    }
    // None of the shape names reached the attribute store.
    for (const wchar_t* name : {L"scope.tx", L"seedian", L"comp.index", L"trim.vertical", L"comp.sel", L"pivot.oy"})
        EXPECT_EQ(store.getType(name), core::AttributeStore::NONE) << name;
}

// The getters read the run's shape, the initial shape or the context. The test changes those
// between runs and runs the same functions again, so the order of the checks matters.
TEST(AttributeBuiltinsTest, Getters) {
    srbasm::RuleFile rf;
    rf.import("imp", "lib/imp.cga");
    addLot(rf);
    rf.importedRule("imp", "Roof").code().ret();
    rf.function("sel", {}, {VT::Str}).code().builtin("comp$sel", "()S").ret();
    rf.function("uidAfterPush", {}, {VT::Float}).code().builtin("_$push", "()V").builtin("uid", "()D").ret();
    rf.function("start", {}, {VT::Str}).code().builtin("initialShape$startRule", "()S").ret();
    rf.function("symbol", {}, {VT::Str}).code().builtin("initialShape$symbol", "()S").ret();
    rf.function("name", {}, {VT::Str}).code().builtin("initialShape$name", "()S").ret();
    rf.function("originX", {}, {VT::Float}).code().builtin("initialShape$origin$px", "()D").ret();
    rf.function("split", {}, {VT::Float}).code().builtin("split$total", "()D").ret();
    const Loaded l = load(rf);

    EXPECT_EQ(stringResult(runFunction(l, "sel", "()Ljava/lang/String;")), L"");
    // Runs start from this shape, so the next one sees the new selector: 19 reads as
    // "object.front", while the untouched one gave an empty string.
    l.shape()->compSelector = 19;
    EXPECT_EQ(stringResult(runFunction(l, "sel", "()Ljava/lang/String;")), L"object.front");

    l.shape()->id = 77;
    {
        const auto p = runFunction(l, "uidAfterPush", "()D");
        // uid still gives the 77 of the shape the run started with, although the shape on top is
        // now the pushed copy.
        EXPECT_EQ(floatResult(p), 77.0);
        EXPECT_EQ((*p).shapeStack.size(), 1u); // the pushed copy is the result, the run's entry below it
        EXPECT_EQ(p->shapesLeft, 1u);
        EXPECT_EQ(p->result->id, 0); // the pushed copy has an id of its own
    }

    EXPECT_EQ(stringResult(runFunction(l, "start", "()Ljava/lang/String;")), L"Lot");
    // The start rule is derived from the rule index each time it is asked for. The name loses its
    // style prefix and the remaining dollar sign becomes a dot, so Default$imp$Roof is shown as
    // imp.Roof.
    l.context->initialShape->ruleIndex = rf.entryIndex(*rf.find("Default$imp$Roof", "()V"));
    EXPECT_EQ(stringResult(runFunction(l, "start", "()Ljava/lang/String;")), L"imp.Roof");
    EXPECT_EQ(stringResult(runFunction(l, "symbol", "()Ljava/lang/String;")), L"imp.Roof");
    // Index 0 stands for no rule and gives an empty name.
    l.context->initialShape->ruleIndex = 0;
    EXPECT_EQ(stringResult(runFunction(l, "start", "()Ljava/lang/String;")), L"");

    EXPECT_EQ(stringResult(runFunction(l, "name", "()Ljava/lang/String;")), L"shape");
    l.context->worldOrigin = {1.25, 2, 3};
    EXPECT_EQ(floatResult(runFunction(l, "originX", "()D")), 1.25);
    l.shape()->splitTotal = 4;
    EXPECT_EQ(floatResult(runFunction(l, "split", "()D")), 4.0);
    EXPECT_EQ(srb::ruleDisplayName(L"Default$imp$Roof"), L"imp.Roof");
    // A name without a style prefix comes back unchanged.
    EXPECT_EQ(srb::ruleDisplayName(L"Roof"), L"Roof");
}

// Covers both ways of recording reads: per attribute while attributes are being initialised, and
// as one set per run during derivation.
TEST(AttributeBuiltinsTest, LazyInitialisationRecordsDependencies) {
    srbasm::RuleFile rf;
    addLot(rf);
    // a reads b, initialising it on the first, failed read; b reads nothing.
    srbasm::Method& a = rf.attr("a", {VT::Float});
    srbasm::Method& b = rf.attr("b", {VT::Float});
    // The first read finds nothing and is popped, then b is computed by calling its method and
    // stored, and the second read gets 4. With 1 added, a becomes 5.
    a.code()
        .readAttr("b", {VT::Float})
        .pop()
        .setAttr("b", {VT::Float}, [&](Code& c) { c.call(b); })
        .readAttr("b", {VT::Float})
        .pushFloat(1)
        .add()
        .ret();
    b.code().pushFloat(4).ret();
    rf.function("readA", {}, {VT::Float}).code().readAttr("a", {VT::Float}).ret();
    const Loaded l = load(rf);
    // The flag turns on recording into readAttributes; with false that map stays empty, as the
    // worked example below shows.
    core::initializeFromSRB(*l.context, true);

    const auto& store = l.context->attributeStore;
    // Index 0 means unknown, hence the checks that both are nonzero before they serve as keys. The
    // lookup reports the index of a name even with a null attribute set.
    std::uint32_t ia = 0, ib = 0;
    store.lookup(nullptr, L"Default$a", &ia);
    store.lookup(nullptr, L"Default$b", &ib);
    ASSERT_NE(ia, 0u);
    ASSERT_NE(ib, 0u);
    const auto& deps = l.context->readAttributes;
    ASSERT_EQ(deps.size(), 2u);
    // An attribute that reads nothing still has an entry, an empty one.
    EXPECT_TRUE(deps.at(static_cast<std::int32_t>(ib)).empty());
    const auto& ofA = deps.at(static_cast<std::int32_t>(ia));
    ASSERT_FALSE(ofA.empty());
    // The body of a reads b twice, so only the values are checked and not how many there are.
    for (const std::int32_t i : ofA)
        EXPECT_EQ(i, static_cast<std::int32_t>(ib));
    EXPECT_EQ(store.getFloatValue(store.lookup(l.shape()->attrIndexSet, L"Default$a")), 5.0);

    // In a derivation run reads go to the read set.
    const auto p = runFunction(l, "readA", "()D", true);
    EXPECT_EQ(floatResult(p), 5.0);
    // Only a is in the set. It already has its value, so its body does not run again and b is not
    // read.
    EXPECT_EQ(p->readAttributes, (std::set<std::int32_t>{static_cast<std::int32_t>(ia)}));
    // The bookkeeping used for initialisation must stay untouched in a derivation run.
    EXPECT_TRUE((*p).attributeAccess->frames.empty());
    EXPECT_TRUE((*p).attributeAccess->dependencies.empty());
}

TEST(AttributeBuiltinsTest, WorkedExampleInitialisation) {
    const auto rf = srbasm::workedExample();
    {
        // Each block loads the rule file afresh, because initialisation writes into the attributes
        // of the loaded shape.
        const Loaded l = load(*rf);
        core::initializeFromSRB(*l.context, false);
        const auto& store = l.context->attributeStore;
        EXPECT_EQ(store.getFloatValue(store.lookup(l.shape()->attrIndexSet, L"Default$height")), 10.0);
        EXPECT_TRUE(l.context->readAttributes.empty());
    }
    {
        const MapPtr given = buildMap([](gnr::AttributeMapBuilder& b) { b.setFloat(L"height", 3.0); });
        const Loaded l = load(*rf, given.get());
        core::initializeFromSRB(*l.context, false);
        const auto& store = l.context->attributeStore;
        // A value supplied as plain height satisfies the attribute, so its own initial value is
        // not stored and the prefixed name never gets a type.
        EXPECT_EQ(store.getType(L"Default$height"), core::AttributeStore::NONE);
        EXPECT_EQ(store.getFloatValue(store.lookup(l.shape()->attrIndexSet, L"height")), 3.0);
    }
}

TEST(AttributeBuiltinsTest, PushPopAndNilWithoutTracker) {
    srbasm::RuleFile rf;
    addLot(rf);
    {
        Code& c = rf.function("pushPop", {}, {VT::Float}).code();
        c.builtin("_$push", "()V");
        // Order matters here: the write hits the pushed copy, the pop returns to the run's shape,
        // and the read after the NIL sees that shape's untouched 0.
        setFloat(c, "scope.tx", 5).builtin("_$pop", "()V").nil().builtin("scope$tx", "()D").ret();
    }
    rf.function("popAlone", {}, {VT::Void}).code().builtin("_$pop", "()V").ret();
    const Loaded l = load(rf);
    // Taken before the run, as the starting point for checking that the generator has moved on.
    const std::uint32_t seedBefore = l.shape()->random.state;
    {
        const auto p = runFunction(l, "pushPop", "()D");
        EXPECT_EQ(floatResult(p), 0.0); // the change was made on the pushed copy
        EXPECT_EQ((*p).shapeStack.size(), 1u);
        // The NIL emits one successor, with rule index 0.
        ASSERT_EQ(p->successors.size(), 1u);
        EXPECT_EQ(p->successors[0]->ruleIndex, 0);
        // The push advanced the run shape's generator, the NIL once more.
        EXPECT_NE((*p).topShape()->random.state, seedBefore);
    }
    // The run's own entry on the shape stack must not be popped, so a pop without a matching push
    // ends the run with an error.
    EXPECT_EQ(errorText(runFunction(l, "popAlone", "()V")), L"SPU: _$pop without a pushed shape, aborting.");
}

TEST(AttributeBuiltinsTest, PushPopAndNilWithTracker) {
    srbasm::RuleFile rf;
    addLot(rf);
    rf.function("nested", {}, {VT::Void}).code().builtin("_$push", "()V").nil().builtin("_$pop", "()V").nil().ret();
    const Loaded l = load(rf);
    // Driven without run(): finishing a run drops the NIL entries from the tracker.
    srb::Processor p(l.context, false, true);
    // Works on a copy, so the loaded shape keeps its state.
    core::Shape shape(*l.shape());
    // These steps take the place of run(): shape and frame are set up and the tracker is started
    // before execute() begins.
    p.pushShape(&shape);
    p.pushFrame(l.method("Default$nested", "()V"));
    p.tracker()->beginRun();
    p.execute();
    core::SRTracker* t = p.tracker();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->root->children.size(), 1u);
    // The push opened a scope node under the root, and the pop closed it and made the root current
    // again. The first NIL therefore belongs to the scope and the second to the root.
    const core::SRTracker::Node* scope = t->root->children[0];
    EXPECT_EQ(scope->kind, core::SRTracker::SCOPE);
    EXPECT_EQ(scope->closed, 1u);
    EXPECT_EQ(t->current, t->root.get());
    ASSERT_EQ(t->successorEntries.size(), 2u);
    EXPECT_EQ(t->successorEntries[0].node, scope);
    EXPECT_EQ(t->successorEntries[0].ruleIndex, 0);
    EXPECT_EQ(t->successorEntries[1].node, t->root.get());
    EXPECT_EQ(t->successorEntries[1].ruleIndex, 0);
    EXPECT_EQ(p.out().successors.size(), 2u);
}

// Follows one run that reads h, writes h, writes a shape name and writes an array attribute, and
// checks the tree of nodes the tracker builds. Each tracked set opens a SET node with a STEP below
// it, and what comes next is attached to that STEP, so consecutive sets nest instead of standing
// side by side.
TEST(AttributeBuiltinsTest, SetOpensTrackerNodesAndRecordsTheWrite) {
    const ArrayLiterals literals;
    srbasm::RuleFile rf;
    addLot(rf);
    rf.attr("h", {VT::Float}).code().pushFloat(1).ret();
    {
        Code& c = rf.function("sets", {}, {VT::Void}).code();
        c.readAttr("h", {VT::Float}).pop();
        c.setAttr("h", {VT::Float}, [](Code& k) { k.pushFloat(2); });
        c.pushString(u"trim.vertical").pushBool(false).builtin("set", "(S,Z)V");
        c.setAttr("fa", {VT::FloatArr}, [](Code& k) { k.floatArray({1}); }).ret();
    }
    const Loaded l = load(rf);
    // Location tracking is on and read tracking off; the read of h is still recorded in the tree.
    const auto p = runFunction(l, "sets", "()V", false, true);
    ASSERT_EQ(p->error, 0) << errorText(p);
    const core::SRTracker::Node* root = (*p).tracker()->root.get();
    // root: the read; SET (write of h) -> STEP -> SET (trim) -> STEP; the array set opens nothing.
    ASSERT_EQ(root->records.size(), 1u);
    EXPECT_FALSE(root->records[0].isWrite);
    EXPECT_EQ(*root->records[0].name, L"Default$h");
    ASSERT_EQ(root->children.size(), 1u);
    const core::SRTracker::Node* set = root->children[0];
    EXPECT_EQ(set->kind, core::SRTracker::SET);
    ASSERT_EQ(set->records.size(), 1u);
    // The write is recorded on the SET node itself, not on the STEP below it.
    EXPECT_TRUE(set->records[0].isWrite);
    ASSERT_EQ(set->children.size(), 1u);
    const core::SRTracker::Node* step = set->children[0];
    EXPECT_EQ(step->kind, core::SRTracker::STEP);
    ASSERT_EQ(step->children.size(), 1u);
    const core::SRTracker::Node* trimSet = step->children[0];
    EXPECT_EQ(trimSet->kind, core::SRTracker::SET);
    // Setting trim.vertical opens nodes but leaves no record, as it changes the shape and not an
    // attribute.
    EXPECT_TRUE(trimSet->records.empty());
    ASSERT_EQ(trimSet->children.size(), 1u);
    EXPECT_EQ(trimSet->children[0]->kind, core::SRTracker::STEP);
    EXPECT_TRUE(trimSet->children[0]->children.empty());
}

// Slots live in the context and persist from one run to the next, so the later checks build on
// what setGet left behind.
TEST(AttributeBuiltinsTest, StyleSelectorSlots) {
    srbasm::RuleFile rf;
    addLot(rf);
    rf.function("setGet", {}, {VT::Int})
        .code()
        .pushInt(1)
        .pushInt(7)
        .builtin("_$setStyleSelector", "(I,I)V")
        .pushInt(1)
        .builtin("_$getStyleSelector", "(I)I")
        .ret();
    rf.function("negative", {}, {VT::Void}).code().pushInt(-1).pushInt(7).builtin("_$setStyleSelector", "(I,I)V").ret();
    rf.function("huge", {}, {VT::Void})
        .code()
        .pushInt(2147483647)
        .pushInt(7)
        .builtin("_$setStyleSelector", "(I,I)V")
        .ret();
    rf.function("beyond", {}, {VT::Int}).code().pushInt(5).builtin("_$getStyleSelector", "(I)I").ret();
    const Loaded l = load(rf);

    l.context->styleSelectors.assign({1, 2, 3, 4, 5});
    EXPECT_EQ(intResult(runFunction(l, "setGet", "()I")), 7);
    // Setting slot 1 makes it the last one: 1, 2, 3, 4, 5 becomes 1, 7. Slot 0 is kept, everything
    // above the slot set is dropped.
    EXPECT_EQ(l.context->styleSelectors.snapshot(), (std::vector<std::int32_t>{1, 7}));

    EXPECT_EQ(errorText(runFunction(l, "negative", "()V")), L"_$setStyleSelector: negative slot -1, aborting.");
    // The size needed is slot + 1, reported as 2147483648 and so not wrapped around at 32 bits.
    EXPECT_EQ(errorText(runFunction(l, "huge", "()V")), L"Array size 2147483648 exceeds maximum size 100000");
    // Two slots are left at this point, so slot 5 does not exist. Reading does not grow the list.
    EXPECT_EQ(errorText(runFunction(l, "beyond", "()I")), L"_$getStyleSelector: no style selector slot 5, aborting.");
    // None of the three failed calls changed the slots.
    EXPECT_EQ(l.context->styleSelectors.snapshot(), (std::vector<std::int32_t>{1, 7}));
}

// Several processors use the slots of one context at the same time. All threads write the same
// value to the same slot, so a get after a set must return 9 however the threads interleave.
TEST(StyleSelectorConcurrencyTest, ProcessorsOfOneContextShareTheSlots) {
    srbasm::RuleFile rf;
    addLot(rf);
    rf.function("setGet", {}, {VT::Int})
        .code()
        .pushInt(3)
        .pushInt(9)
        .builtin("_$setStyleSelector", "(I,I)V")
        .pushInt(3)
        .builtin("_$getStyleSelector", "(I)I")
        .ret();
    const Loaded l = load(rf);
    const auto* method = l.method("Default$setGet", "()I");
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            // Each thread has a processor of its own, since the operand stack is per processor;
            // only the loaded data and the counter are shared.
            srb::Processor p(l.context, false, false);
            for (int i = 0; i < 50; ++i) {
                const srb::RunOutput out = p.run(l.shape(), method, nullptr, 1);
                // Threads only count successes, and the assertions wait until they have finished.
                if (out.error == 0 && p.operandStack.ints.back() == 9)
                    ++good;
            }
        });
    }
    // The lambdas capture locals by reference, so the threads must end before the counter is read
    // and before the test returns.
    for (auto& t : threads)
        t.join();
    // Four threads with 50 runs each make 200.
    EXPECT_EQ(good.load(), 200);
    // Setting slot 3 of an empty list fills slots 0 to 2 with zeros.
    EXPECT_EQ(l.context->styleSelectors.snapshot(), (std::vector<std::int32_t>{0, 0, 0, 9}));
}
