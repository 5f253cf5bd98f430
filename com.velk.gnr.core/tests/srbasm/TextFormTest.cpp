/*
 * Tests the textual notation by holding it against the builder: the same program is written both
 * ways and the built bytes must be identical. Equal bytes also mean equal pool numbering and
 * method order, so the order of declarations and instructions in the texts matters. The last test
 * checks that mistakes are reported by parseText with a line number where one is known, or by the
 * build with a method and code offset.
 */
#include "SrbasmFixtures.h"

#include "srbasm/TextForm.h"

#include <gtest/gtest.h>

#include <string>

namespace srbasm::test {
namespace {

// The methods stand in the order in which the built file lists them. seq0, seq1, Roof and Wall are
// used before their own blocks, so names must resolve forwards as well as backwards.
const char* kWorkedExample = R"(
.class rules/Lot
.style Default
.version 1.19 2019.0

.attr height D
  @@Range min:f=0 max:f=20
  @$Order :f=1
  push 10.0
  return
.end

.function count D n:D
  local i D
  push 0.0
  store i
top:
  load i
  load n
  unlessfloat < end        # dcmpg; ifge
  load i
  call print (D)D
  pop
  load i
  push 1.0
  add
  store i
  goto top
end:
  load i
  return
.end

.rule Lot start
  push 10.0
  call extrude (D)V
  sel CompSelector f
  splitroot
  case Comp top 0.0 repeat seq0
  case Comp side 0.0 repeat seq1
  call comp (CompSelector,SN)V
  return
.end

.seq seq0 of Lot
  succ Roof
  endsucc
  return
.end

.seq seq1 of Lot
  succ Wall
  endsucc
  return
.end

.rule Roof
  return
.end

.rule Wall
  return
.end
)";

TEST(SrbasmTextForm, WorkedExampleGivesTheSameBytesAsTheBuilder) {
    EXPECT_EQ(assembleText(kWorkedExample), workedExample()->build());
}

TEST(SrbasmTextForm, InstructionsMapToTheBuilderCalls) {
    const char* text = R"(
.import imp /proj/rules/imp.srl
.field cache FA
.rule R h:D s:S
  @$Group :s="a b" :f=2
  local n I
  push 5i
  push 7i
  ifint >= skip
  push "x\"\u00e9"
  sel-from-string AreaSelector
  pop
skip:
  getstatic cache
  ifnonnull done
  vector D 1
  dup
  push 0i
  load h
  store-elem
  push 1i
  call _$createArray ([D,I)FA
  putstatic cache
done:
  push 2i
  switch 0 a b default a
a:
b:
  attr-read height D
  pop
  succ R
    push 1.0
    push null
  endsucc
  raw b1
.end
)";
    auto text_ = parseText(text);
    // The text has no .class, .style or .version line, so its defaults must match those of a
    // default-constructed RuleFile.
    RuleFile expected;
    expected.import("imp", "/proj/rules/imp.srl");
    auto& cache = expected.staticField("cache", {VT::FloatArr});
    auto& r = expected.rule("R", {{"h", {VT::Float}}, {"s", {VT::Str}}});
    r.group({"a b"}, 2);
    {
        Code& c = r.code();
        // Nothing loads or stores n, but declaring it still belongs to the comparison, because
        // locals are recorded in the built file.
        c.local("n", {VT::Int});
        Label skip = c.label(), done = c.label(), a = c.label(), b = c.label();
        c.pushInt(5).pushInt(7).jumpIfInt(Cmp::Ge, skip);
        c.pushString(u"x\"\u00e9").selectorFromString("AreaSelector").pop();
        c.bind(skip).getStatic(cache).jumpIfNonNull(done);
        // storeElement consumes the vector reference, the index and the value; the dup leaves a
        // second reference for _$createArray.
        c.newVector(VT::FloatVec, 1).dup().pushInt(0).load(r.param(0)).storeElement();
        c.pushInt(1).builtin("_$createArray", "([D,I)FA").putStatic(cache);
        c.bind(done).pushInt(2).tableSwitch(0, {a, b}, a);
        c.bind(a).bind(b).readAttr("height", {VT::Float}).pop();
        c.successor(r, [](Code& s) { s.pushFloat(1).pushNull(); });
        // 0xB1 is the opcode of return, so the method ends here without a call of ret().
        c.raw({0xB1});
    }
    EXPECT_EQ(text_->build(), expected.build());
}

TEST(SrbasmTextForm, MalformedTextNamesTheLine) {
    struct Case {
        std::string text, message;
    };
    // Each message needs to be only a part of the exception text. Lines count from 1, and an
    // unclosed succ is reported at the line that opened it, not at the .end where it is noticed.
    const std::vector<Case> cases = {
        {".rule A\n  push 1.0\n", "missing .end"},
        {".rule A\n  frobnicate\n.end\n", "line 2: unknown instruction frobnicate"},
        {".rule A\n  push \"open\n.end\n", "line 2: unterminated string"},
        {".seq s of Nobody\n.end\n", "line 1: no method named Nobody"},
        {".rule A\n  succ A\n.end\n", "line 2: succ without endsucc"},
        {".rule A\n  load x\n.end\n", "line 2: no local named x"},
        {".rule A x:Q?\n.end\n", "line 1: bad type Q?"},
        {"push 1.0\n", "line 1: unexpected push outside a method"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parseText(c.text);
            // ADD_FAILURE does not leave the function, so the remaining cases still run.
            ADD_FAILURE() << "parsed";
        } catch (const AsmError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // Mistakes in the code itself are found by build(), as for the builder.
    try {
        // push 1.0 takes one byte, so the return is at offset 1, where the number is still on the
        // stack.
        assembleText(".rule A\n  push 1.0\n  return\n.end\n");
        ADD_FAILURE() << "built";
    } catch (const AsmError& e) {
        EXPECT_NE(std::string(e.what()).find("method Default$A()V at offset 1"), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace srbasm::test
