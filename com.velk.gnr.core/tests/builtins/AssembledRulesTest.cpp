// Built-ins called by assembled rules through the real dispatch: the rules print their results.

#include "BuiltinTestSupport.h"

#include "generate/InitializeFromSRB.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace builtintest;
using srbasm::Code;
using srbasm::VT;

// Runs small rules, assembled instruction by instruction, through the interpreter and checks what
// they print, the error they end with and the messages they record. Most tests hand runLot a
// lambda that pushes operands and calls built-ins by name and signature; runLot loads the rule,
// runs it and copies the outcome into a RunResult. The random stream test takes another path:
// initPrint builds an initialisation function and reads the text it leaves in the context.
// Operands have to be pushed in signature order, and each printed value is popped again so that
// the next statement starts with a clean stack.
struct RunResult {
    std::wstring printed;
    std::int32_t error = 0;
    std::wstring errorText;
    std::vector<std::wstring> messages;
};

// Runs the rule Lot whose code `body` writes (followed by a return).
RunResult runLot(const std::function<void(Code&)>& body) {
    srbasm::RuleFile rf;
    Code& code = rf.startRule("Lot").code();
    body(code);
    code.ret();
    const interptest::Loaded l = interptest::load(rf);
    srb::Processor p(l.context, false, false);
    const srb::RunOutput out = p.run(l.shape(), l.method("Default$Lot", "()V"), nullptr, 1);
    // Everything is copied into strings here, so the result stays valid after the processor and
    // the loaded file go out of scope.
    RunResult r{out.record.print, out.error, interptest::errorText(out), {}};
    for (const auto& e : out.record.srlErrors)
        r.messages.push_back(e->message);
    return r;
}

// Pushes the float array of the comma-separated numbers.
Code& pushFloats(Code& c, std::u16string_view numbers) {
    return c.pushString(numbers).pushString(u",").builtin("splitString", "(S,S)SA").builtin("floatArray", "(SA)FA");
}

// The built-in hands back the value it prints, as in (D)D, so the result is popped to keep the
// operand stack balanced. `type` has to be the type of the value on top.
Code& print(Code& c, const char* type) {
    const std::string t = type;
    return c.builtin("print", "(" + t + ")" + t).pop();
}

TEST(AssembledRules, ConcatenationAndConversions) {
    const RunResult r = runLot([](Code& c) {
        print(c.pushFloat(5).pushString(u"m").builtin("_$add", "(D,S)S"), "S");
        print(c.pushString(u"s").pushFloat(0.000001).builtin("_$add", "(S,D)S"), "S");
        // floatArray without arguments gives an empty array, whose text is (0)[].
        print(c.pushString(u"s").builtin("floatArray", "()FA").builtin("_$add", "(S,FA)S"), "S");
        // An empty string still prints its line end, which is the blank line in the expected text.
        print(c.pushString(u""), "S");
        print(c.pushBool(true), "Z");
        print(c.pushFloat(1e15).builtin("str", "(D)S"), "S");
        print(c.pushString(u"1e3").builtin("_$float", "(S)D"), "D");
        // Only the spelling matters here: False with a capital F converts to true.
        print(c.pushString(u"False").builtin("bool", "(S)Z"), "Z");
    });
    EXPECT_EQ(r.error, 0) << narrow(r.errorText);
    EXPECT_EQ(r.printed, L"5m\ns1.0e-06\ns(0)[]\n\ntrue\n1000000000000000.\n1000\ntrue\n");
}

TEST(AssembledRules, ArraysElementWise) {
    const RunResult r = runLot([](Code& c) {
        // Dividing by zero gives inf for each element and raises no error.
        print(pushFloats(c, u"1,2,3").pushFloat(0).builtin("_$dot_div", "(FA,D)FA"), "FA");
        // The remainder keeps the sign of the dividend: -5.5 leaves -1.5, not 0.5.
        print(pushFloats(c, u"5.5,-5.5").pushFloat(2).builtin("_$dot_rem", "(FA,D)FA"), "FA");
        // Negating 0 gives -0, which a subtraction from zero would not.
        print(pushFloats(c, u"0").builtin("_$dot_sub", "(FA)FA"), "FA");
        // The element x is no number; it compares unequal to 1 and does not stop the run.
        print(pushFloats(c, u"1,x").pushFloat(1).builtin("_$dot_eq", "(FA,D)BA"), "BA");
        print(pushFloats(c, u"1,2").builtin("stringArray", "(FA)SA").pushString(u"!").builtin("_$dot_add", "(SA,S)SA"),
              "SA");
        // Halves round to the even neighbour: 2.5 to 2, 3.5 to 4, -2.5 to -2.
        print(pushFloats(c, u"2.5,3.5,-2.5").builtin("rint", "(FA)FA"), "FA");
        print(c.pushString(u"B").pushString(u"a").builtin("_$lt", "(S,S)Z"), "Z");
        // The sums are -2 and 1, so abs gives 2 and 1.
        print(pushFloats(c, u"-1,2").pushFloat(-1).builtin("_$dot_add", "(FA,D)FA").builtin("abs", "(FA)FA"), "FA");
    });
    EXPECT_EQ(r.error, 0) << narrow(r.errorText);
    EXPECT_EQ(r.printed, L"(3)[inf,inf,inf]\n(2)[1.5,-1.5]\n(1)[-0]\n(2)[true,false]\n(2)[1!,2!]\n(3)[2,4,-2]\ntrue\n"
                         L"(2)[2,1]\n");
}

TEST(AssembledRules, DimensionErrorEndsTheRun) {
    const RunResult r = runLot([](Code& c) {
        pushFloats(c, u"1,2,3");
        pushFloats(c, u"1,2");
        print(c.builtin("_$dot_add", "(FA,FA)FA"), "FA");
    });
    EXPECT_NE(r.error, 0);
    EXPECT_EQ(r.errorText, L"Array dimensions do not match: (1x3) vs. (1x2)");
    // The addition fails before print is reached, so nothing is printed.
    EXPECT_EQ(r.printed, L"");
}

TEST(AssembledRules, WarningsCarryTheMethodAndBuiltin) {
    const RunResult r = runLot([](Code& c) {
        print(c.pushFloat(-4).builtin("sqrt", "(D)D"), "D");
        // The angle comes in degrees, 135 for (1, -1), and records no message; the two messages
        // expected below belong to sqrt and splitString.
        print(c.pushFloat(1).pushFloat(-1).builtin("atan2", "(D,D)D"), "D");
        print(c.pushString(u"a,b").pushString(u"$[").builtin("splitString", "(S,S)SA"), "SA");
    });
    EXPECT_EQ(r.error, 0) << narrow(r.errorText);
    EXPECT_EQ(r.printed, L"nan\n135\n(0)[]\n");
    ASSERT_EQ(r.messages.size(), 2u);
    EXPECT_EQ(r.messages[0],
              L"[Method: 'Default$Lot'] sqrt(): Invalid argument: -4.000000. Returning NaN. Argument must "
              L"not be negative.");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the text open.
    EXPECT_EQ(r.messages[1].rfind(L"[Method: 'Default$Lot'] splitString(): ", 0), 0u) << narrow(r.messages[1]);
}

TEST(AssembledRules, StringsOutsideTheBMP) {
    const RunResult r = runLot([](Code& c) {
        // The emoji takes two UTF-16 units, so the length is 1 + 2 + 1 = 4.
        print(c.pushString(u"a\U0001F600b").builtin("len", "(S)D"), "D");
        print(c.pushString(u"a\U0001F600b").pushFloat(1).pushFloat(3).builtin("substring", "(S,D,D)S"), "S");
        // The cut at 2 falls between the two halves of the emoji. Each substring holds one half,
        // and joining them has to give the original string back.
        c.pushString(u"a\U0001F600b").pushFloat(0).pushFloat(2).builtin("substring", "(S,D,D)S");
        c.pushString(u"a\U0001F600b").pushFloat(2).pushFloat(4).builtin("substring", "(S,D,D)S");
        c.builtin("_$add", "(S,S)S").pushString(u"a\U0001F600b").builtin("_$eq", "(S,S)Z");
        print(c, "Z");
    });
    EXPECT_EQ(r.error, 0) << narrow(r.errorText);
    EXPECT_EQ(r.printed, L"4\n\U0001F600\ntrue\n");
}

// The attribute initialisation draws from a stream per function that _$init calls.
std::wstring initPrint(bool callOtherFirst) {
    srbasm::RuleFile rf;
    interptest::addLot(rf);
    auto& other = rf.function("other", {}, {VT::Void});
    // Two draws, so that `other` would shift the value drawn later if the streams were shared.
    print(print(other.code().builtin("rand", "()D"), "D").builtin("rand", "()D"), "D").ret();
    auto& inner = rf.function("inner", {}, {VT::Void});
    print(inner.code().builtin("rand", "()D"), "D").ret();
    auto& drawn = rf.function("drawn", {}, {VT::Void});
    drawn.code().call(inner).ret(); // inner is not called by _$init: it draws from drawn's stream
    Code& init = rf.init().code();
    if (callOtherFirst)
        init.call(other);
    init.call(drawn).ret();
    const interptest::Loaded l = interptest::load(rf);
    // No start rule is run here: the initialisation alone executes the code, and its prints are
    // collected in the context.
    core::initializeFromSRB(*l.context, false);
    return l.context->initPrintOutput;
}

TEST(AssembledRules, RandomStreamsPerInitialisingFunction) {
    const std::wstring alone = initPrint(false);
    const std::wstring after = initPrint(true);
    ASSERT_FALSE(alone.empty());
    // The search starts before the final line end, so it finds the one that closes the line
    // before: in "a\nb\nc\n" it starts at 4, finds 3 and leaves "c\n".
    const std::wstring lastLine = after.substr(after.rfind(L'\n', after.size() - 2) + 1);
    EXPECT_EQ(lastLine, alone);
    EXPECT_NE(after.substr(0, alone.size()), alone); // other's stream is another one
    // Two lines from `other` and one from `inner`.
    EXPECT_EQ(std::count(after.begin(), after.end(), L'\n'), 3);
}

} // namespace
