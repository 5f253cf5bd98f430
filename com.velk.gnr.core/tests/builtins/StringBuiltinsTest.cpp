/*
 * Checks the string, conversion and print built-ins by calling their handlers directly on a
 * fixture's processor, with no rule running. Arguments are made by small helpers such as str and
 * floats, and results are compared by value or, where a shared or passed-in object must come back,
 * as the object itself. Printed text and error messages gather in the processor's output record,
 * so within a test the order of the calls decides what the later checks find. The limit test
 * builds its processors with an attribute map that sets the largest array size.
 */
#include "BuiltinTestSupport.h"

#include "constants/SharedValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace builtintest;
using srb::builtinId;
using Texts = std::vector<std::wstring>;

// NaN is unequal even to itself, so results that should be NaN are checked with std::isnan or by
// their text.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(StringBuiltins, BoolAndFloatOfStrings) {
    ProcessorFixture f;
    srb::Processor& p = f.processor();
    constexpr auto toBool = builtinId("bool", "(S)Z");
    // Only these exact texts are false: f, false, and zero with up to six decimals.
    for (const wchar_t* t : {L"f", L"false", L"0", L"0.0", L"0.00", L"0.000", L"0.0000", L"0.00000", L"0.000000"})
        EXPECT_FALSE(call<toBool>(p, str(t))) << narrow(t);
    // Everything else is true, including the empty text, a zero with seven decimals, other
    // capitalisation and a leading blank, so the text is neither trimmed nor parsed as a number.
    for (const wchar_t* t : {L"", L"0.0000000", L"False", L"F", L"no", L" 0", L"t"})
        EXPECT_TRUE(call<toBool>(p, str(t))) << narrow(t);
    // Behaves like a comparison with zero: NaN differs from 0 and is true, while -0.0 equals 0 and
    // is false.
    EXPECT_TRUE(call<builtinId("bool", "(D)Z")>(p, kNaN));
    EXPECT_FALSE(call<builtinId("bool", "(D)Z")>(p, -0.0));

    constexpr auto toFloat = builtinId("_$float", "(S)D");
    EXPECT_EQ(call<toFloat>(p, str(L"1e3")), 1000.0);
    // Blanks and tabs around the number are accepted here, unlike in bool.
    EXPECT_EQ(call<toFloat>(p, str(L" 7\t")), 7.0);
    EXPECT_EQ(call<toFloat>(p, str(L"1,5")), 1.0);
    EXPECT_TRUE(std::isnan(call<toFloat>(p, str(L"-x"))));
    EXPECT_EQ(call<toFloat>(p, str(L"INF")), std::numeric_limits<double>::infinity());
    // A text that is not a number as a whole gives just its leading digits: 12abc gives 12, and
    // 1.5abc gives 1 instead of 1.5. With -5abc the first character is no digit, so the result is
    // NaN.
    EXPECT_EQ(call<toFloat>(p, str(L"12abc")), 12.0);
    EXPECT_EQ(call<toFloat>(p, str(L"1.5abc")), 1.0);
    EXPECT_TRUE(std::isnan(call<toFloat>(p, str(L"-5abc"))));
    EXPECT_TRUE(std::isnan(call<toFloat>(p, str(L""))));
    EXPECT_EQ(call<builtinId("_$float", "(Z)D")>(p, true), 1.0);
    EXPECT_EQ(call<builtinId("_$float", "(Z)D")>(p, false), 0.0);
}

TEST(StringBuiltins, Conversions) {
    ProcessorFixture f;
    srb::Processor& p = f.processor();
    // The array forms apply the rules of the single-value bool to each element.
    EXPECT_EQ(call<builtinId("boolArray", "(FA)BA")>(p, floats({0, kNaN, -0.0}))->elements(),
              (std::vector<unsigned char>{0, 1, 0}));
    EXPECT_EQ(call<builtinId("boolArray", "(SA)BA")>(p, strings({L"f", L"x"}, 1))->elements(),
              (std::vector<unsigned char>{0, 1}));
    EXPECT_EQ(call<builtinId("floatArray", "(BA)FA")>(p, bools({1, 0}))->elements(), (std::vector<double>{1, 0}));
    // The last argument is the number of rows, so four texts make a 2 x 2 array. An unreadable
    // element becomes NaN and does not stop the conversion.
    const auto parsed = call<builtinId("floatArray", "(SA)FA")>(p, strings({L"1", L"x", L"2.5", L"3"}, 2));
    EXPECT_EQ(parsed->getRows(), 2u);
    // Elements run row by row, and each is right-aligned to six characters.
    EXPECT_EQ(*parsed->toString(), L"(2x2)\n     1   nan\n   2.5     3");
    const auto named = call<builtinId("stringArray", "(FA)SA")>(p, floats({1, 0.5, -0.0, 1e16}, 2));
    EXPECT_EQ(texts(named), (Texts{L"1", L"0.5", L"-0", L"1.0e16"}));
    EXPECT_EQ(named->getRows(), 2u);
    EXPECT_EQ(call<builtinId("stringArray", "(BA)SA")>(p, bools({1}))->elements()[0],
              constants::sharedStringValues().trueText);

    // Identities return the argument; empty constructors and empty conversions the shared arrays.
    const auto fa = floats({1});
    const auto ba = bools({1});
    const auto sa = strings({L"s"});
    const auto s = str(L"s");
    EXPECT_EQ(call<builtinId("floatArray", "(FA)FA")>(p, fa), fa);
    EXPECT_EQ(call<builtinId("boolArray", "(BA)BA")>(p, ba), ba);
    EXPECT_EQ(call<builtinId("stringArray", "(SA)SA")>(p, sa), sa);
    EXPECT_EQ(call<builtinId("str", "(S)S")>(p, s), s);
    EXPECT_EQ(call<builtinId("sel", "(S)S")>(p, s), s);
    EXPECT_EQ(call<builtinId("floatArray", "()FA")>(p), GC::emptyFloatArray());
    EXPECT_EQ(call<builtinId("boolArray", "()BA")>(p), GC::emptyBoolArray());
    EXPECT_EQ(call<builtinId("stringArray", "()SA")>(p), GC::emptyStringArray());
    EXPECT_EQ(call<builtinId("boolArray", "(FA)BA")>(p, GC::emptyFloatArray())->getRows(), 0u);

    // 1e15 is still written out, with a trailing point, while 1e16 and 0.00001 switch to an
    // exponent. The sign of a negative zero is kept.
    constexpr auto strOfFloat = builtinId("str", "(D)S");
    EXPECT_EQ(*call<strOfFloat>(p, 5.0), L"5");
    EXPECT_EQ(*call<strOfFloat>(p, -0.0), L"-0");
    EXPECT_EQ(*call<strOfFloat>(p, 0.1), L"0.1");
    EXPECT_EQ(*call<strOfFloat>(p, 1e16), L"1.0e16");
    EXPECT_EQ(*call<strOfFloat>(p, 0.00001), L"1.0e-05");
    EXPECT_EQ(*call<strOfFloat>(p, 1e15), L"1000000000000000.");
    EXPECT_EQ(*call<strOfFloat>(p, kNaN), L"nan");
    EXPECT_EQ(call<builtinId("str", "(Z)S")>(p, false), constants::sharedStringValues().falseText);
    EXPECT_EQ(call<builtinId("str", "(FA)S")>(p, fa), fa->toString());
    EXPECT_EQ(*call<builtinId("str", "(SA)S")>(p, sa), L"(1)[s]");
    EXPECT_EQ(*call<builtinId("str", "(BA)S")>(p, ba), L"(1)[true]");
}

TEST(StringBuiltins, PrintAppendsTextAndLineFeed) {
    ProcessorFixture f;
    srb::Processor& p = f.processor();
    const auto empty = str(L"");
    EXPECT_EQ(call<builtinId("print", "(S)S")>(p, empty), empty);
    // Even an empty text adds its line feed.
    EXPECT_EQ(p.out().record.print, L"\n");
    EXPECT_TRUE(call<builtinId("print", "(Z)Z")>(p, true));
    EXPECT_EQ(call<builtinId("print", "(D)D")>(p, 2.5), 2.5);
    EXPECT_TRUE(std::isnan(call<builtinId("print", "(D)D")>(p, kNaN)));
    const auto fa = floats({1, 2});
    EXPECT_EQ(call<builtinId("print", "(FA)FA")>(p, fa), fa);
    call<builtinId("print", "(BA)BA")>(p, GC::emptyBoolArray());
    call<builtinId("print", "(SA)SA")>(p, strings({L"a"}));
    // The record keeps the output of all seven calls in order, starting with the bare line feed of
    // the empty text.
    EXPECT_EQ(p.out().record.print, L"\ntrue\n2.5\nnan\n(2)[1,2]\n(0)[]\n(1)[a]\n");
}

// GoogleTest makes a new fixture object for each test, so the message list starts out empty.
class SplitString : public testing::Test {
protected:
    Texts split(const std::wstring& input, const std::wstring& separator) {
        return texts(call<srb::builtinId("splitString", "(S,S)SA")>(f.processor(), str(input), str(separator)));
    }
    ProcessorFixture f;
};

TEST_F(SplitString, Literal) {
    EXPECT_EQ(split(L"a.b", L"."), (Texts{L"a", L"b"}));
    // Empty pieces are kept, both between neighbouring separators and after a trailing one.
    EXPECT_EQ(split(L"a;;b;", L";"), (Texts{L"a", L"", L"b", L""}));
    // The four dashes are two separators with an empty piece between them.
    EXPECT_EQ(split(L"a--b----c", L"--"), (Texts{L"a", L"b", L"", L"c"}));
    EXPECT_EQ(split(L"abc", L"x"), (Texts{L"abc"}));
    EXPECT_EQ(split(L"a,b", L"$,"), (Texts{L"a", L"b"})); // one character, no metacharacter
    // An empty separator cuts before, between and after the characters, so three characters give
    // five pieces. A lone $ is an empty pattern and gives the same.
    EXPECT_EQ(split(L"abc", L""), (Texts{L"", L"a", L"b", L"c", L""}));
    EXPECT_EQ(split(L"abc", L"$"), (Texts{L"", L"a", L"b", L"c", L""}));
    EXPECT_TRUE(f.messages().empty());
}

// A leading $ makes the rest of the separator a regular expression.
TEST_F(SplitString, Patterns) {
    // The pattern matches each of the three characters, which leaves four empty pieces; the plain
    // separator "." only cuts at the dot.
    EXPECT_EQ(split(L"a.b", L"$."), (Texts{L"", L"", L"", L""}));
    // There is no x to find, so the pattern matches the empty text at all four positions, like an
    // empty separator.
    EXPECT_EQ(split(L"abc", L"$x*"), (Texts{L"", L"a", L"b", L"c", L""}));
    EXPECT_EQ(split(L"a1b22c", L"$[0-9]+"), (Texts{L"a", L"b", L"c"}));
    EXPECT_EQ(split(L"A b", L"$\\s"), (Texts{L"A", L"b"}));
    EXPECT_TRUE(f.messages().empty());

    // The empty input is answered before the pattern is compiled.
    const auto none = call<srb::builtinId("splitString", "(S,S)SA")>(f.processor(), str(L""), str(L"$["));
    EXPECT_EQ(none, GC::emptyStringArray());
    EXPECT_TRUE(f.messages().empty());

    // The same pattern with a non-empty input is compiled and fails: the caller gets an empty
    // array and one recorded error, with no exception.
    const auto failed = call<srb::builtinId("splitString", "(S,S)SA")>(f.processor(), str(L"a,b"), str(L"$["));
    EXPECT_EQ(failed->size(), 0u);
    ASSERT_EQ(f.messages().size(), 1u); // the regular-expression library's own text
    EXPECT_EQ(f.processor().out().record.srlErrors[0]->level, 0);
}

TEST_F(SplitString, UnitsOutsideTheBMP) {
    // An empty separator gives UTF-16 units: the surrogates of U+1F600 are two pieces.
    EXPECT_EQ(split(L"a\U0001F600", L""), (Texts{L"", L"a", L"\xD83D", L"\xDE00", L""}));
    // A pattern runs on code points: "." takes the whole character.
    EXPECT_EQ(split(L"\U0001F600", L"$."), (Texts{L"", L""}));
}

// A limit of 0 or below counts as 0, as the message shows for -5, so even the single piece "a" is
// too many. The four separators cover one character, none, several characters and a pattern.
TEST(SplitStringLimit, ReportsTheSizeAndGoesOn) {
    for (const std::int32_t limit : {0, -5}) {
        // The fixture gets only a raw pointer, so the map is declared first and outlives it.
        const interptest::MapPtr map =
            interptest::buildMap([&](gnr::AttributeMapBuilder& b) { b.setInt(L"/srlenv/maxArraySize", limit); });
        ProcessorFixture f(map.get());
        srb::Processor& p = f.processor();
        for (const wchar_t* sep : {L",", L"", L"--", L"$[,]"}) {
            // Cleared so that exactly one message can be expected from each call.
            p.out().record.srlErrors.clear();
            call<builtinId("splitString", "(S,S)SA")>(p, str(L"a"), str(sep));
            ASSERT_EQ(f.messages().size(), 1u) << narrow(sep);
            const std::wstring text = f.messages()[0];
            EXPECT_NE(text.find(L"exceeds maximum size 0"), std::wstring::npos) << narrow(text);
        }
    }
    const interptest::MapPtr map =
        interptest::buildMap([](gnr::AttributeMapBuilder& b) { b.setInt(L"/srlenv/maxArraySize", 2); });
    ProcessorFixture f(map.get());
    srb::Processor& p = f.processor();
    // Counted first: nothing made.
    EXPECT_EQ(call<builtinId("splitString", "(S,S)SA")>(p, str(L"a,b,c"), str(L","))->size(), 0u);
    // Two characters and the two empty ends make four pieces, the size the second message names.
    EXPECT_EQ(call<builtinId("splitString", "(S,S)SA")>(p, str(L"ab"), str(L""))->size(), 0u);
    // Counted while splitting: the pieces made so far.
    EXPECT_EQ(texts(call<builtinId("splitString", "(S,S)SA")>(p, str(L"a--b--c--d"), str(L"--"))),
              (Texts{L"a", L"b", L"c"}));
    EXPECT_EQ(texts(call<builtinId("splitString", "(S,S)SA")>(p, str(L"a1b2c"), str(L"$[0-9]"))),
              (Texts{L"a", L"b", L"c"}));
    const auto m = f.messages();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_NE(m[0].find(L"Array size 3 exceeds maximum size 2"), std::wstring::npos);
    EXPECT_NE(m[1].find(L"Array size 4 exceeds maximum size 2"), std::wstring::npos);
    EXPECT_NE(m[2].find(L"Array size 3 exceeds maximum size 2"), std::wstring::npos);
    EXPECT_NE(m[3].find(L"Array size 3 exceeds maximum size 2"), std::wstring::npos);
    // At the limit: no error.
    EXPECT_EQ(call<builtinId("splitString", "(S,S)SA")>(p, str(L"a,b"), str(L","))->size(), 2u);
    EXPECT_EQ(f.messages().size(), 4u);
}

TEST(StringBuiltins, LengthCountFindSubstring) {
    ProcessorFixture f;
    srb::Processor& p = f.processor();
    constexpr auto count = builtinId("count", "(S,S)D");
    constexpr auto find = builtinId("find", "(S,S,D)D");
    constexpr auto cut = builtinId("substring", "(S,D,D)S");
    // Matches do not overlap: aaaa holds aa twice, at 0 and 2, and find below gives 2 for the
    // second one.
    EXPECT_EQ(call<count>(p, str(L"aaaa"), str(L"aa")), 2.0);
    EXPECT_EQ(call<count>(p, str(L"aaaa"), str(L"")), 0.0);
    EXPECT_EQ(call<count>(p, str(L""), str(L"a")), 0.0);
    EXPECT_EQ(call<find>(p, str(L"aaaa"), str(L"aa"), 1.0), 2.0);
    // The number n picks the match, counted from 0 and rounded: 0.5 becomes 1 and finds the match
    // at 4. A negative n or one past the last match gives -1.
    for (const auto& [n, at] : {std::pair{0.0, 1.0}, {1.0, 4.0}, {0.5, 4.0}, {2.0, -1.0}, {-1.0, -1.0}})
        EXPECT_EQ(call<find>(p, str(L"abcabc"), str(L"bc"), n), at) << n;
    EXPECT_EQ(call<find>(p, str(L"abc"), str(L""), 0.0), -1.0);

    const auto hello = str(L"hello");
    // The start is included and the end is not, so 1 to 3 takes the characters 1 and 2.
    EXPECT_EQ(*call<cut>(p, hello, 1.0, 3.0), L"el");
    EXPECT_EQ(*call<cut>(p, hello, -2.0, 2.0), L"he");
    // A start behind the end gives the shared empty text; the two are not swapped.
    EXPECT_EQ(call<cut>(p, hello, 3.0, 1.0), constants::sharedStringValues().empty);
    // Both positions are rounded, halves upwards: 1.5 and 3.5 become 2 and 4.
    EXPECT_EQ(*call<cut>(p, hello, 1.5, 3.5), L"ll");
    EXPECT_EQ(*call<cut>(p, hello, 2.0, 10.0), L"llo");
    // Out of the 32-bit range: saturated; NaN counts as 0.
    EXPECT_EQ(*call<cut>(p, hello, -1e300, 1e300), L"hello");
    EXPECT_EQ(*call<cut>(p, hello, kNaN, 2.0), L"he");

    EXPECT_EQ(call<builtinId("len", "(S)D")>(p, str(L"")), 0.0);
    EXPECT_EQ(call<builtinId("nRows", "(FA)D")>(p, floats({1, 2, 3, 4}, 2)), 2.0);
    EXPECT_EQ(call<builtinId("nRows", "(BA)D")>(p, GC::emptyBoolArray()), 0.0);
    EXPECT_EQ(call<builtinId("nRows", "(SA)D")>(p, strings({L"a"})), 1.0);
}

TEST(StringBuiltins, UTF16UnitsOutsideTheBMP) {
    ProcessorFixture f;
    srb::Processor& p = f.processor();
    const auto s = str(L"a\U0001F600b");
    // The character outside the BMP counts as two units, so the length is 4 and b is found at 3.
    EXPECT_EQ(call<builtinId("len", "(S)D")>(p, s), 4.0);
    EXPECT_EQ(*call<builtinId("substring", "(S,D,D)S")>(p, s, 1.0, 3.0), L"\U0001F600");
    // The cut at 2 falls between the two surrogates. Each half survives alone, and joining the
    // halves must give a text equal to the original.
    const auto left = call<builtinId("substring", "(S,D,D)S")>(p, s, 0.0, 2.0);
    const auto right = call<builtinId("substring", "(S,D,D)S")>(p, s, 2.0, 4.0);
    EXPECT_EQ(*left, L"a\xD83D");
    EXPECT_EQ(*call<builtinId("_$add", "(S,S)S")>(p, left, right), *s);
    EXPECT_EQ(call<builtinId("find", "(S,S,D)D")>(p, s, str(L"b"), 0.0), 3.0);
    EXPECT_EQ(call<builtinId("count", "(S,S)D")>(p, s, str(L"\U0001F600")), 1.0);
    // The order is that of UTF-16 units: the first surrogate, D83D, is below FFFF, although the
    // code point 1F600 is above it.
    EXPECT_TRUE(call<builtinId("_$lt", "(S,S)Z")>(p, str(L"\U0001F600"), str(L"\xFFFF")));
}

} // namespace
