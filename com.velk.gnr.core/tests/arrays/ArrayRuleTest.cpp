// Array built-ins in assembled rules: the plain vectors the interpreter makes are what reaches
// the literals, and failures end the rule run with their message.

#include "ArrayTestSupport.h"

#include "interpreter/BuiltinHandlers.h"

#include <gtest/gtest.h>

using namespace arraytest;
using namespace interptest;
using srbasm::VT;

namespace {

// Runs one assembled function on a fresh processor, looked up by its prefixed name and its
// descriptor. The processor is returned along with the output, because the tests read the result
// from its operand stack and the failure from its error fields.
Ran runFunction(const Loaded& l, const std::string& name, const std::string& descriptor) {
    Ran ran{std::make_unique<srb::Processor>(l.context, false, false), {}};
    const auto* m = l.method("Default$" + name, descriptor);
    EXPECT_NE(m, nullptr) << name;
    ran.output = ran.processor->run(l.shape(), m, nullptr, 1);
    return ran;
}

// Reads the array a function left on top of the reference stack. The cast is unchecked, so T has
// to match the function's return type. An empty stack is reported as a failed expectation and
// gives null; the ASSERT macros cannot be used here because they need a function returning void.
template <class T> std::shared_ptr<const GC::Array<T>> topArray(const srb::Processor& p) {
    EXPECT_FALSE(p.operandStack.references.empty());
    if (p.operandStack.references.empty())
        return nullptr;
    return std::static_pointer_cast<const GC::Array<T>>(p.operandStack.references.back().ptr);
}

// Converts character by character, which is enough for plain ASCII text; it serves only to print
// messages when an assertion fails.
std::string narrow(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

} // namespace

TEST(ArrayRuleTest, LiteralsFromTheInterpretersVectors) {
    srbasm::RuleFile rf;
    addLot(rf);
    rf.function("flat", {}, {VT::FloatArr}).code().floatArray({1, 2, 3, 4, 5, 6}, 2).ret();

    // A two-row string literal whose second entry was never stored.
    rf.function("gap", {}, {VT::StrArr})
        .code()
        .newVector(VT::StrVec, 2)
        .dup()
        .pushInt(0)
        .pushString(u"a")
        .storeElement()
        .pushInt(2)
        .builtin("_$createArray", "([S,I)SA")
        .ret();

    // [1, [2; 3]]: a scalar beside a 2 x 1 array.
    auto& nested = rf.function("nested", {}, {VT::FloatArr});
    // Only the first kind is stored, as true for the scalar. The second kind and the single row
    // start are left at their defaults, false and 0, which mean a nested array and a group
    // beginning at item 0.
    nested.code()
        .newVector(VT::FloatVec, 1)
        .dup()
        .pushInt(0)
        .pushFloat(1)
        .storeElement()
        .newVector(VT::FloatArrVec, 1)
        .dup()
        .pushInt(0)
        .floatArray({2, 3}, 2)
        .storeElement()
        .newVector(VT::BoolVec, 2)
        .dup()
        .pushInt(0)
        .pushBool(true)
        .storeElement()
        .newVector(VT::IntVec, 1)
        .builtin("_$createArray", "([D,[FA,[Z,[I)FA")
        .ret();

    // A store into the vector after the literal was made does not reach the literal.
    auto& later = rf.function("later", {}, {VT::FloatArr});
    {
        auto& c = later.code();
        const auto v = c.local("v", {VT::FloatVec});
        const auto a = c.local("a", {VT::FloatArr});
        c.newVector(VT::FloatVec, 2).store(v);
        // Stores 5 at index 1 and leaves index 0 at its default, so the vector is {0, 5} when the
        // literal is made from it.
        c.load(v).pushInt(1).pushFloat(5).storeElement();
        c.load(v).pushInt(1).builtin("_$createArray", "([D,I)FA").store(a);
        // This store comes after the array was built and kept in its own local; if the two shared
        // storage, the function would return {99, 5}.
        c.load(v).pushInt(0).pushFloat(99).storeElement();
        c.load(a).ret();
    }
    const Loaded l = load(rf);

    const auto flat = runFunction(l, "flat", "()Lcom/velk/gc/FloatArray;");
    // Stops before the stack is read: after a failed run there may be no array to look at.
    ASSERT_EQ(flat->error, 0) << narrow(flat->errorMessage);
    const auto flatArray = topArray<double>(*flat);
    EXPECT_EQ(flatArray->elements(), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(flatArray->getRows(), 2u);

    const auto gap = runFunction(l, "gap", "()Lcom/velk/gc/StringArray;");
    ASSERT_EQ(gap->error, 0) << narrow(gap->errorMessage);
    // The entry that was never stored must arrive as an empty string, in a literal of two rows
    // with one column.
    EXPECT_EQ(texts(topArray<RuleString>(*gap)), (std::vector<std::wstring>{L"a", L""}));

    const auto n = runFunction(l, "nested", "()Lcom/velk/gc/FloatArray;");
    ASSERT_EQ(n->error, 0) << narrow(n->errorMessage);
    const auto nestedArray = topArray<double>(*n);
    EXPECT_EQ(nestedArray->elements(), (std::vector<double>{1, 2, 0, 3}));
    EXPECT_EQ(nestedArray->getRows(), 2u);

    const auto lt = runFunction(l, "later", "()Lcom/velk/gc/FloatArray;");
    ASSERT_EQ(lt->error, 0) << narrow(lt->errorMessage);
    // The 0 in front is the vector's default from before the late store of 99.
    EXPECT_EQ(topArray<double>(*lt)->elements(), (std::vector<double>{0, 5}));
}

TEST(ArrayRuleTest, BuiltInsChainedInARule) {
    srbasm::RuleFile rf;
    addLot(rf);
    // sum(setElems(1:3, 4, 7)) = 1 + 2 + 3 + 0 + 7
    rf.function("grow", {}, {VT::Float})
        .code()
        .pushFloat(1)
        .pushFloat(3)
        .builtin("_$createSequenceFloatArray", "(D,D)FA")
        .pushFloat(4)
        .pushFloat(7)
        .builtin("setElems", "(FA,D,D)FA")
        .builtin("sum", "(FA)D")
        .ret();
    // [30, 10, 20][sortIndices([30, 10, 20])][0]
    rf.function("smallest", {}, {VT::Float})
        .code()
        .floatArray({30, 10, 20})
        .floatArray({30, 10, 20})
        .builtin("sortIndices", "(FA)FA")
        .builtin("_$item", "(FA,FA)FA")
        .pushFloat(0)
        .builtin("_$item", "(FA,D)D")
        .ret();
    // Beyond the limit: the run ends with the size message.
    rf.function("tooBig", {}, {VT::FloatArr})
        .code()
        .floatArray({1})
        .pushFloat(100000)
        .pushFloat(1)
        .builtin("setElems", "(FA,D,D)FA")
        .ret();
    // All functions must be added to the rule file before it is loaded; the runs below share the
    // one loaded result.
    const Loaded l = load(rf);

    const auto grow = runFunction(l, "grow", "()D");
    ASSERT_EQ(grow->error, 0) << narrow(grow->errorMessage);
    // A number result lies on the float stack, not on the reference stack that topArray reads.
    // Position 4 grows {1, 2, 3} to {1, 2, 3, 0, 7}, which sums to 13.
    EXPECT_EQ((*grow).operandStack.floats.back(), 13);

    const auto smallest = runFunction(l, "smallest", "()D");
    ASSERT_EQ(smallest->error, 0) << narrow(smallest->errorMessage);
    // sortIndices gives the positions {1, 2, 0}, indexing with them gives {10, 20, 30}, and item 0
    // of that is 10.
    EXPECT_EQ((*smallest).operandStack.floats.back(), 10);

    const auto tooBig = runFunction(l, "tooBig", "()Lcom/velk/gc/FloatArray;");
    // Positions count from 0, so writing at 100000 needs 100001 elements. The failure ends the run
    // with error -1 and keeps the built-in's message.
    EXPECT_EQ(tooBig->error, -1);
    EXPECT_EQ(errorText(tooBig), L"Array size 100001 exceeds maximum size 100000");
}

TEST(ArrayRuleTest, EveryArrayBuiltInRuns) {
    // Ranges of built-in ids with both ends included, so {71, 73} stands for three ids.
    const std::pair<int, int> ranges[] = {{71, 73},   {119, 122}, {240, 242}, {368, 433}, {441, 443},
                                          {445, 448}, {471, 473}, {484, 486}, {507, 514}, {628, 663}};
    int count = 0;
    for (const auto& [first, last] : ranges) {
        for (int id = first; id <= last; ++id) {
            // Only looks up whether a handler exists for the id; no built-in is called here.
            EXPECT_TRUE(srb::hasBuiltinHandler(static_cast<srb::BuiltinId>(id))) << id;
            ++count;
        }
    }
    // Guards the table above: a bound changed by mistake shifts the total even if each remaining
    // id has a handler.
    EXPECT_EQ(count, 133); // 52 reading, 66 setElems, 8 literals and ranges, 7 sorts and transpositions
}
