/*
 * Compares the text made from doubles with one table of expected texts, first as the process
 * stands and then with a decimal comma locale in force. Both passes read the same kCases, so a new
 * row is checked under both. A separate test covers appending and the shared string form.
 */
#include "BuiltinTestSupport.h"

#include "values/FloatText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using builtintest::narrow;

struct TextCase {
    double value;
    const wchar_t* text;
};

// The text need not be the shortest one: 99.99 gives 99.98999999999999. Large values change to
// exponent form between 1e15 and 1.0e16, small ones between 0.000015 and 1.0e-05.
const TextCase kCases[] = {
    {0.0, L"0"},
    {-0.0, L"-0"},
    {std::numeric_limits<double>::quiet_NaN(), L"nan"},
    {std::numeric_limits<double>::infinity(), L"inf"},
    {-std::numeric_limits<double>::infinity(), L"-inf"},
    {1.0, L"1"},
    {-2.5, L"-2.5"},
    {0.1, L"0.1"},
    {0.3333333333333333, L"0.3333333333333333"},
    {1.0 / 3.0, L"0.3333333333333333"},
    {99.99, L"99.98999999999999"},
    {99.98999999999999, L"99.98999999999999"},
    {1234.5678, L"1234.5678"},
    {12345678.9, L"12345678.9"},
    {1e15, L"1000000000000000."},
    {1.0e16, L"1.0e16"},
    {2.5e16, L"2.5e16"},
    {1.0e-05, L"1.0e-05"},
    {0.000015, L"0.000015"},
    {2.0e-06, L"2.0e-06"},
    {1.0e100, L"1.0e100"},
    {0.30000000000000004, L"0.3000000000000001"},
    {5.0, L"5"},
    {0.5, L"0.5"},
    {123.456, L"123.456"},
    {0.0001, L"0.0001"},
    {1.5e16, L"1.5e16"},
    {-1.0e-06, L"-1.0e-06"},
    {1e-300, L"1.0e-300"},
};

TEST(FloatText, TableOfTexts) {
    for (const TextCase& c : kCases)
        EXPECT_EQ(GC::floatToString(c.value), c.text) << c.value;
}

TEST(FloatText, AppendsToTheTextAndDropsTheTrailingPointZero) {
    std::wstring text = L"a";
    GC::appendFloatText(text, 2.0);
    EXPECT_EQ(text, L"a2");
    GC::appendFloatText(text, 0.25);
    EXPECT_EQ(text, L"a20.25");
    // The shared form is a new string every time.
    const auto a = GC::floatToSharedString(1.5);
    const auto b = GC::floatToSharedString(1.5);
    EXPECT_EQ(*a, L"1.5");
    // Compares the two pointers, not the characters.
    EXPECT_NE(a, b);
}

TEST(FloatText, ADecimalCommaLocaleChangesNothing) {
    // Stays in scope to the end, so the append is checked under it too.
    builtintest::DecimalCommaLocale comma;
    for (const TextCase& c : kCases)
        EXPECT_EQ(GC::floatToString(c.value), c.text) << narrow(c.text);
    std::wstring text = L"a";
    GC::appendFloatText(text, 2.0);
    EXPECT_EQ(text, L"a2");
}

} // namespace
