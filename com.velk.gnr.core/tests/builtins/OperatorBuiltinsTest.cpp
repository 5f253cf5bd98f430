/*
 * Exercises the operator built-ins on strings, floats, bools and arrays through the processor:
 * joining, element-wise arithmetic, logic and comparison, and the comparison of whole arrays. Some
 * tests go below the dispatch and call GC functions or the rule argument formatter directly. Array
 * operands carry rows and columns besides their elements, and the tests check that results keep
 * the shape and that unlike shapes end in an exception whose text names both. Expected texts also
 * show what equality can't, such as the sign of zero.
 */
#include "BuiltinTestSupport.h"

#include "values/ElementWise.h"
#include "values/OperandStack.h"
#include "values/RuleText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using namespace builtintest;
using srb::builtinId;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Runs f and gives back the text of its std::runtime_error, or "no error" when it returns
// normally, so a missing exception shows up as an ordinary text mismatch. Other exception types
// pass through to the test framework.
std::string dimensionError(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

TEST(Concatenation, OperandTexts) {
    ProcessorFixture f;
    srb::Processor& p = f.processor();
    // Whole numbers are joined without a decimal point, while 0.000001 below switches to an
    // exponent and comes out as 1.0e-06.
    EXPECT_EQ(*call<builtinId("_$add", "(D,S)S")>(p, 5.0, str(L"m")), L"5m");
    EXPECT_EQ(*call<builtinId("_$add", "(D,S)S")>(p, 2.5, str(L"m")), L"2.5m");
    EXPECT_EQ(*call<builtinId("_$add", "(D,S)S")>(p, 0.000001, str(L"m")), L"1.0e-06m");
    EXPECT_EQ(*call<builtinId("_$add", "(S,D)S")>(p, str(L"a"), 2.0), L"a2");
    EXPECT_EQ(*call<builtinId("_$add", "(Z,S)S")>(p, true, str(L"!")), L"true!");
    EXPECT_EQ(*call<builtinId("_$add", "(S,Z)S")>(p, str(L"is "), false), L"is false");
    EXPECT_EQ(*call<builtinId("_$add", "(S,S)S")>(p, str(L"ab"), str(L"cd")), L"abcd");
    EXPECT_EQ(*call<builtinId("_$add", "(S,FA)S")>(p, str(L"s"), GC::emptyFloatArray()), L"s(0)[]");
    EXPECT_EQ(*call<builtinId("_$add", "(FA,S)S")>(p, floats({1, 2.5, -3}), str(L"!")), L"(3)[1,2.5,-3]!");
    EXPECT_EQ(*call<builtinId("_$add", "(BA,S)S")>(p, bools({1}), str(L"")), L"(1)[true]");
    EXPECT_EQ(*call<builtinId("_$add", "(SA,S)S")>(p, strings({L"x"}), str(L"y")), L"(1)[x]y");
    EXPECT_EQ(*call<builtinId("_$add", "(S,BA)S")>(p, str(L"b"), bools({0})), L"b(1)[false]");
    EXPECT_EQ(*call<builtinId("_$add", "(S,SA)S")>(p, str(L"s"), strings({L"a", L"b"})), L"s(2)[a,b]");

    // A long bool array ends with the marker; the shared texts stay as they were.
    const auto many = call<builtinId("_$add", "(S,BA)S")>(p, str(L"s"), bools(std::vector<unsigned char>(20000, 1)));
    EXPECT_EQ(many->substr(many->size() - 2), L")]");
    // Only the leading digits of the number in the marker are matched, so the exact cut-off point
    // is left open.
    EXPECT_NE(many->find(L",...(18"), std::wstring::npos);
    EXPECT_EQ(*GC::boolText(true), L"true");
    // The same array is turned into text again after a join; a join that appended to a text held
    // by the array would give (1)[1]tail here.
    const auto array = floats({1});
    call<builtinId("_$add", "(FA,S)S")>(p, array, str(L"tail"));
    EXPECT_EQ(*array->toString(), L"(1)[1]");
}

TEST(Concatenation, ElementWiseStringForms) {
    ProcessorFixture f;
    srb::Processor& p = f.processor();
    const auto s = strings({L"a", L"b"});
    // A scalar operand is paired with each element, and operand order decides which text comes
    // first.
    EXPECT_EQ(texts(call<builtinId("_$dot_add", "(SA,Z)SA")>(p, s, true)),
              (std::vector<std::wstring>{L"atrue", L"btrue"}));
    EXPECT_EQ(texts(call<builtinId("_$dot_add", "(Z,SA)SA")>(p, false, s)),
              (std::vector<std::wstring>{L"falsea", L"falseb"}));
    EXPECT_EQ(texts(call<builtinId("_$dot_add", "(SA,BA)SA")>(p, s, bools({1, 0}))),
              (std::vector<std::wstring>{L"atrue", L"bfalse"}));
    EXPECT_EQ(texts(call<builtinId("_$dot_add", "(BA,SA)SA")>(p, bools({1, 0}), s)),
              (std::vector<std::wstring>{L"truea", L"falseb"}));
    EXPECT_EQ(texts(call<builtinId("_$dot_add", "(S,BA)SA")>(p, str(L"t"), bools({1}))),
              (std::vector<std::wstring>{L"ttrue"}));
    EXPECT_EQ(texts(call<builtinId("_$dot_add", "(BA,S)SA")>(p, bools({0}), str(L"t"))),
              (std::vector<std::wstring>{L"falset"}));
    EXPECT_EQ(texts(call<builtinId("_$dot_add", "(SA,D)SA")>(p, s, 1.5)),
              (std::vector<std::wstring>{L"a1.5", L"b1.5"}));
    // The sign of a negative zero survives into the text.
    EXPECT_EQ(texts(call<builtinId("_$dot_add", "(D,SA)SA")>(p, -0.0, s)), (std::vector<std::wstring>{L"-0a", L"-0b"}));
    EXPECT_EQ(texts(call<builtinId("_$dot_add", "(SA,FA)SA")>(p, s, floats({1, 2}))),
              (std::vector<std::wstring>{L"a1", L"b2"}));
    EXPECT_EQ(texts(call<builtinId("_$dot_add", "(FA,SA)SA")>(p, floats({1, 2}), s)),
              (std::vector<std::wstring>{L"1a", L"2b"}));
    EXPECT_EQ(texts(call<builtinId("_$dot_add", "(S,FA)SA")>(p, str(L"x"), floats({3}))),
              (std::vector<std::wstring>{L"x3"}));
    EXPECT_EQ(texts(call<builtinId("_$dot_add", "(FA,S)SA")>(p, floats({3}), str(L"x"))),
              (std::vector<std::wstring>{L"3x"}));
    EXPECT_EQ(texts(call<builtinId("_$dot_add", "(SA,S)SA")>(p, s, str(L"!"))),
              (std::vector<std::wstring>{L"a!", L"b!"}));
    EXPECT_EQ(texts(call<builtinId("_$dot_add", "(S,SA)SA")>(p, str(L"!"), s)),
              (std::vector<std::wstring>{L"!a", L"!b"}));
    EXPECT_EQ(texts(call<builtinId("_$dot_add", "(SA,SA)SA")>(p, s, strings({L"c", L"d"}))),
              (std::vector<std::wstring>{L"ac", L"bd"}));

    // The scalar doesn't turn an empty array into a one-element one: no elements and no rows come
    // out.
    const auto empty = call<builtinId("_$dot_add", "(S,SA)SA")>(p, str(L"s"), GC::emptyStringArray());
    EXPECT_EQ(empty->size(), 0u);
    EXPECT_EQ(empty->getRows(), 0u);
    // Four strings in two rows make a 2x2 array, and the result has to keep that layout.
    const auto table = call<builtinId("_$dot_add", "(SA,S)SA")>(p, strings({L"a", L"b", L"c", L"d"}, 2), str(L"!"));
    EXPECT_EQ(table->getRows(), 2u);

    // Both operands hold four elements, but 2x2 against 1x4 is still refused: the shape has to
    // match, not just the count.
    EXPECT_EQ(
        dimensionError([&] {
            call<builtinId("_$dot_add", "(SA,BA)SA")>(p, strings({L"a", L"b", L"c", L"d"}, 2), bools({1, 1, 1, 1}));
        }),
        "Array dimensions do not match: (2x2) vs. (1x4)");
}

TEST(Concatenation, FormatRuleArguments) {
    srb::OperandStack args;
    args.pushFloat(1.5);
    // Pushed as an int, yet printed as true: bools travel on the operand stack as ints.
    args.pushInt(1);
    args.pushReference(srb::RefKind::String, std::make_shared<std::wstring>(L"abc"));
    EXPECT_EQ(core::formatRuleArguments(args, {-1, -1, -1}), L"(1.5, true, abc)");
    EXPECT_EQ(core::formatRuleArguments(srb::OperandStack{}, {}), L"()");

    srb::OperandStack arrays;
    arrays.pushReference(srb::Ref(srb::RefKind::FloatArray, floats({1, 2})));
    arrays.pushReference(srb::RefKind::String, std::make_shared<std::wstring>(L"s"));
    arrays.pushInt(0);
    // Kind 1 for the first parameter gives [] although the array holds two elements; its contents
    // aren't printed.
    EXPECT_EQ(core::formatRuleArguments(arrays, {1, -1, -1}), L"([], s, false)");
    // A string argument past the parameter kinds.
    EXPECT_EQ(core::formatRuleArguments(arrays, {1}), L"([], <?>, false)");
}

TEST(ElementWise, FloatArithmetic) {
    ProcessorFixture f;
    srb::Processor& p = f.processor();
    // Division by zero follows IEEE rules and doesn't throw: 1/0 is infinity and 0/0 is NaN.
    const auto inf = call<builtinId("_$dot_div", "(FA,D)FA")>(p, floats({1, 2, 3}), 0.0);
    for (const double v : inf->elements())
        EXPECT_EQ(v, std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(call<builtinId("_$dot_div", "(D,FA)FA")>(p, 0.0, floats({0}))->elements()[0]));
    // The remainder takes the sign of the dividend: -5.5 = -2 * 2 - 1.5.
    EXPECT_EQ(call<builtinId("_$dot_rem", "(FA,D)FA")>(p, floats({5.5, -5.5}), 2.0)->elements(),
              (std::vector<double>{1.5, -1.5}));
    // Negation has to flip the sign bit; computing 0 - 0 would give +0. The text is compared
    // because -0.0 == 0.0 holds.
    const auto negated = call<builtinId("_$dot_sub", "(FA)FA")>(p, floats({0}));
    EXPECT_EQ(*negated->toString(), L"(1)[-0]");
    // Subtraction shows a swapped operand order: 10 - 1 = 9, against 1 - 10 = -9 in the next
    // check.
    EXPECT_EQ(call<builtinId("_$dot_sub", "(D,FA)FA")>(p, 10.0, floats({1, 2}))->elements(),
              (std::vector<double>{9, 8}));
    EXPECT_EQ(call<builtinId("_$dot_sub", "(FA,D)FA")>(p, floats({1, 2}), 10.0)->elements(),
              (std::vector<double>{-9, -8}));
    EXPECT_EQ(call<builtinId("_$dot_add", "(FA,FA)FA")>(p, floats({1, 2}), floats({10, 20}))->elements(),
              (std::vector<double>{11, 22}));
    EXPECT_EQ(call<builtinId("_$dot_mul", "(D,FA)FA")>(p, 3.0, floats({1, 2}))->elements(),
              (std::vector<double>{3, 6}));
    EXPECT_EQ(call<builtinId("_$dot_rem", "(D,FA)FA")>(p, 7.0, floats({4}))->elements(), (std::vector<double>{3}));

    const auto table =
        call<builtinId("_$dot_mul", "(FA,FA)FA")>(p, floats({1, 2, 3, 4, 5, 6}, 2), floats({1, 1, 1, 1, 1, 1}, 2));
    EXPECT_EQ(table->getRows(), 2u);
    EXPECT_EQ(table->getColumns(), 3u);
    EXPECT_EQ(call<builtinId("_$dot_add", "(D,FA)FA")>(p, 1.0, GC::emptyFloatArray())->size(), 0u);
    const auto bothEmpty = call<builtinId("_$dot_add", "(FA,FA)FA")>(p, GC::emptyFloatArray(), GC::emptyFloatArray());
    EXPECT_EQ(bothEmpty->getRows(), 0u);

    EXPECT_EQ(
        dimensionError([&] {
            call<builtinId("_$dot_add", "(FA,FA)FA")>(p, floats({1, 2, 3, 4, 5, 6}, 2), floats({1, 2, 3, 4, 5, 6}, 3));
        }),
        "Array dimensions do not match: (2x3) vs. (3x2)");
    // An empty array is 0x0 and isn't stretched to fit the other side, unlike a scalar.
    EXPECT_EQ(dimensionError([&] {
                  call<builtinId("_$dot_sub", "(FA,FA)FA")>(p, GC::emptyFloatArray(), floats({1, 2, 3}));
              }),
              "Array dimensions do not match: (0x0) vs. (1x3)");
}

TEST(ElementWise, LogicAndComparisons) {
    ProcessorFixture f;
    srb::Processor& p = f.processor();
    using Bytes = std::vector<unsigned char>;
    EXPECT_EQ(call<builtinId("_$dot_not", "(BA)BA")>(p, bools({1, 0}))->elements(), (Bytes{0, 1}));
    EXPECT_EQ(call<builtinId("_$dot_and", "(BA,BA)BA")>(p, bools({1, 1, 0}), bools({1, 0, 0}))->elements(),
              (Bytes{1, 0, 0}));
    // false for or, and true for and in the next check, are neutral, so the array's values come
    // back unchanged.
    EXPECT_EQ(call<builtinId("_$dot_or", "(Z,BA)BA")>(p, false, bools({1, 0}))->elements(), (Bytes{1, 0}));
    EXPECT_EQ(call<builtinId("_$dot_and", "(BA,Z)BA")>(p, bools({1, 0}), true)->elements(), (Bytes{1, 0}));

    const auto withNaN = floats({kNaN, 1});
    // NaN equals nothing, itself included, so eq is 0 and neq is 1 for each element, even where
    // both sides are NaN.
    EXPECT_EQ(call<builtinId("_$dot_eq", "(FA,D)BA")>(p, withNaN, kNaN)->elements(), (Bytes{0, 0}));
    EXPECT_EQ(call<builtinId("_$dot_neq", "(FA,D)BA")>(p, withNaN, kNaN)->elements(), (Bytes{1, 1}));
    EXPECT_EQ(call<builtinId("_$dot_eq", "(FA,D)BA")>(p, withNaN, 1.0)->elements(), (Bytes{0, 1}));
    EXPECT_EQ(call<builtinId("_$dot_eq", "(D,FA)BA")>(p, 0.0, floats({-0.0}))->elements(), (Bytes{1}));
    EXPECT_EQ(call<builtinId("_$dot_lt", "(D,FA)BA")>(p, 2.0, floats({1, 2, 3}))->elements(), (Bytes{0, 0, 1}));
    EXPECT_EQ(call<builtinId("_$dot_leq", "(FA,D)BA")>(p, floats({1, 2, 3}), 2.0)->elements(), (Bytes{1, 1, 0}));
    EXPECT_EQ(call<builtinId("_$dot_gt", "(FA,FA)BA")>(p, floats({1, 5}), floats({2, 4}))->elements(), (Bytes{0, 1}));
    // Here an element that is NaN makes geq false, whereas geq on whole arrays holding NaN is true
    // in the StringsAndArrays test.
    EXPECT_EQ(call<builtinId("_$dot_geq", "(FA,D)BA")>(p, floats({kNaN, 2}), 2.0)->elements(), (Bytes{0, 1}));

    const auto words = strings({L"B", L"a", L"ab"});
    // Strings are ordered by character code, not alphabetically: B (0x42) comes before a (0x61),
    // and ab after its prefix a.
    EXPECT_EQ(call<builtinId("_$dot_lt", "(SA,S)BA")>(p, words, str(L"a"))->elements(), (Bytes{1, 0, 0}));
    EXPECT_EQ(call<builtinId("_$dot_gt", "(S,SA)BA")>(p, str(L"abc"), words)->elements(), (Bytes{1, 1, 1}));
    EXPECT_EQ(call<builtinId("_$dot_eq", "(SA,SA)BA")>(p, words, strings({L"B", L"b", L"ab"}))->elements(),
              (Bytes{1, 0, 1}));
    // Comparing bools with a constant flips them here: neq true and eq false both act as not.
    EXPECT_EQ(call<builtinId("_$dot_neq", "(BA,Z)BA")>(p, bools({1, 0}), true)->elements(), (Bytes{0, 1}));
    EXPECT_EQ(call<builtinId("_$dot_eq", "(Z,BA)BA")>(p, false, bools({1, 0}))->elements(), (Bytes{0, 1}));
    EXPECT_EQ(dimensionError([&] {
                  call<builtinId("_$dot_eq", "(BA,BA)BA")>(p, bools({1}), bools({1, 1}));
              }),
              "Array dimensions do not match: (1x1) vs. (1x2)");
}

TEST(ElementWise, ElementFunctions) {
    const auto a = floats({-1.5, 2.5, -0.0, kNaN, -std::numeric_limits<double>::infinity(), 3.5}, 2);
    // More than one row switches the text to one line per row with right-aligned columns. The 0
    // without a sign shows that abs clears the sign of -0.0.
    EXPECT_EQ(*GC::absElements(*a)->toString(), L"(2x3)\n   1.5   2.5     0\n   nan   inf   3.5");
    EXPECT_EQ(GC::ceilElements(*floats({-1.5, 1.2}))->elements(), (std::vector<double>{-1, 2}));
    EXPECT_EQ(GC::floorElements(*floats({-1.5, 1.2}))->elements(), (std::vector<double>{-2, 1}));
    EXPECT_EQ(GC::rintElements(*floats({2.5, 3.5, -2.5}))->elements(), (std::vector<double>{2, 4, -2}));
    EXPECT_EQ(GC::isnanElements(*a)->elements(), (std::vector<unsigned char>{0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(GC::isinfElements(*a)->elements(), (std::vector<unsigned char>{0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(GC::isnanElements(*a)->getRows(), 2u);
    EXPECT_EQ(GC::isNullElements(*strings({L"\xE000", L"", L"\xE000x"}))->elements(),
              (std::vector<unsigned char>{1, 0, 0}));
    const auto named = GC::boolsToStrings(*bools({1, 0, 1}));
    EXPECT_EQ(named->elements()[0], GC::boolText(true)); // the shared strings
    EXPECT_EQ(named->elements()[1], GC::boolText(false));
    EXPECT_EQ(*GC::makeArray(GC::floatsToStrings(*floats({1, 0.5})))->toString(), L"(2)[1,0.5]");
}

TEST(Comparison, StringsAndArrays) {
    ProcessorFixture f;
    srb::Processor& p = f.processor();
    EXPECT_TRUE(call<builtinId("_$lt", "(S,S)Z")>(p, str(L"B"), str(L"a")));
    EXPECT_TRUE(call<builtinId("_$lt", "(S,S)Z")>(p, str(L"ab"), str(L"abc")));
    EXPECT_FALSE(call<builtinId("_$lt", "(S,S)Z")>(p, str(L"abc"), str(L"ab")));
    EXPECT_TRUE(call<builtinId("_$geq", "(S,S)Z")>(p, str(L"abc"), str(L"ab")));
    EXPECT_TRUE(call<builtinId("_$leq", "(S,S)Z")>(p, str(L"x"), str(L"x")));
    EXPECT_FALSE(call<builtinId("_$gt", "(S,S)Z")>(p, str(L"x"), str(L"x")));
    EXPECT_TRUE(call<builtinId("_$eq", "(S,S)Z")>(p, str(L"x"), str(L"x")));
    EXPECT_TRUE(call<builtinId("_$neq", "(S,S)Z")>(p, str(L"x"), str(L"y")));
    // UTF-16 order: a character above U+FFFF (surrogates D83D DE00) before U+FFFF.
    EXPECT_TRUE(call<builtinId("_$lt", "(S,S)Z")>(p, str(L"\U0001F600"), str(L"\xFFFF")));

    constexpr auto lt = builtinId("_$lt", "(FA,FA)Z");
    EXPECT_TRUE(call<lt>(p, floats({1, 2, 3}), floats({1, 2, 4})));
    // When the shared elements are equal, the shorter array is less.
    EXPECT_TRUE(call<lt>(p, floats({1, 2}), floats({1, 2, 0})));
    EXPECT_FALSE(call<lt>(p, floats({1, 2, 3}), floats({1, 2})));
    const auto row = floats({1, 2, 3});
    const auto square = floats({1, 2, 3, 4}, 2);
    // By flat element order 1,2,3 would come before 1,2,3,4, yet the result is the reverse, so the
    // layout (1x3 against 2x2) takes part in the ordering.
    EXPECT_FALSE(call<lt>(p, row, square));
    EXPECT_TRUE(call<lt>(p, square, row));
    EXPECT_TRUE(call<lt>(p, GC::emptyFloatArray(), floats({0})));
    EXPECT_FALSE(call<lt>(p, GC::emptyFloatArray(), GC::emptyFloatArray()));
    EXPECT_TRUE(call<builtinId("_$eq", "(FA,FA)Z")>(p, GC::emptyFloatArray(), GC::emptyFloatArray()));

    const auto nan = floats({kNaN});
    // One pass compares the array with itself, the other with a second array: sharing the object
    // must not short-cut eq to true. With NaN inside, gt and geq are true, matching the negation
    // of leq and lt rather than the IEEE result.
    for (const auto& other : {nan, floats({kNaN})}) {
        EXPECT_FALSE(call<builtinId("_$eq", "(FA,FA)Z")>(p, nan, other));
        EXPECT_TRUE(call<builtinId("_$neq", "(FA,FA)Z")>(p, nan, other));
        EXPECT_FALSE(call<builtinId("_$lt", "(FA,FA)Z")>(p, nan, other));
        EXPECT_FALSE(call<builtinId("_$leq", "(FA,FA)Z")>(p, nan, other));
        EXPECT_TRUE(call<builtinId("_$gt", "(FA,FA)Z")>(p, nan, other));
        EXPECT_TRUE(call<builtinId("_$geq", "(FA,FA)Z")>(p, nan, other));
    }
    // Equal elements aren't enough: 1x4 and 2x2 differ in shape.
    EXPECT_FALSE(call<builtinId("_$eq", "(FA,FA)Z")>(p, floats({1, 2, 3, 4}), square));
    EXPECT_TRUE(call<builtinId("_$eq", "(FA,FA)Z")>(p, floats({0.0}), floats({-0.0})));
    EXPECT_TRUE(call<builtinId("_$eq", "(BA,BA)Z")>(p, bools({1, 0}), bools({1, 0})));
    EXPECT_TRUE(call<builtinId("_$neq", "(BA,BA)Z")>(p, bools({1, 0}), bools({1, 0, 0})));
    EXPECT_TRUE(call<builtinId("_$lt", "(SA,SA)Z")>(p, strings({L"a", L"B"}), strings({L"a", L"a"})));
    EXPECT_TRUE(call<builtinId("_$eq", "(SA,SA)Z")>(p, strings({L"a"}), strings({L"a"})));
    // The first differing element decides before length does, so the shorter array is greater
    // here.
    EXPECT_TRUE(call<builtinId("_$gt", "(SA,SA)Z")>(p, strings({L"b"}), strings({L"a", L"z"})));
}

TEST(RuleText, CutAndJoinedTextIsEqual) {
    // The middle character takes two UTF-16 units, so three characters give four units: a, D83D,
    // DE00, b.
    const std::u16string units = GC::toUTF16Units(L"a\U0001F600b");
    ASSERT_EQ(units.size(), 4u);
    // Cutting after two units splits the surrogate pair between the two strings.
    const auto left = GC::makeSharedString(units.data(), units.data() + 2);
    const auto right = GC::makeSharedString(units.data() + 2, units.data() + 4);
    EXPECT_EQ(left->size(), 2u); // "a" and a lone high surrogate
    // Joining has to fuse the two halves back into one character. Where wchar_t has 32 bits, plain
    // appending would leave two lone surrogates and a text unequal to the original.
    EXPECT_EQ(*GC::concatenate(*left, *right), L"a\U0001F600b");
    EXPECT_EQ(GC::utf16Length(L"a\U0001F600b"), 4u);
}

} // namespace
