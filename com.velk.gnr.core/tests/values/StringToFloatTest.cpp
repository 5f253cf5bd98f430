// The rule language's text-to-number conversion.
#include "values/StringToFloat.h"

#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <locale>
#include <string>
#include <vector>

namespace {

// A NaN in the expected column means the text holds no number the conversion accepts, or is itself
// a NaN text.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

struct Case {
    std::wstring text;
    double value;
};

void expectValue(const std::wstring& text, double expected) {
    const double value = GC::stringToFloat(text);
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(value)) << util::toUTF8FromUTF16(text) << " gave " << value;
    else
        EXPECT_EQ(value, expected) << util::toUTF8FromUTF16(text);
}

// The rows show two stages. A text that is wholly a number, white space around it included, gives
// its full value; otherwise only leading spaces and plain digits count. So "3.5" with spaces gives
// 3.5, but "3.5kg" stops at the point and gives 3. The second stage takes neither a sign nor a
// tab, hence NaN for "-4x" and "\t12abc".
TEST(StringToFloat, WholeTextsAndTheirLeadingDigits) {
    const std::vector<Case> cases = {
        // the whole text is a number
        {L"1", 1.0},
        {L"2e3", 2000.0},
        {L"1e3", 1000.0},
        {L"-2.5", -2.5},
        {L"+.5", 0.5},
        {L"5.", 5.0},
        {L"1E-2", 0.01},
        {L" 7\t", 7.0},
        {L" 7 ", 7.0},
        {L" 3.5 ", 3.5},
        {L"\n\v\f\r3.5 \r\n", 3.5},
        {L"INF", INF},
        {L"-Infinity", -INF},
        {L"inf", INF},
        {L"0.1", 0.1},
        {L"12.5", 12.5},
        // an exponent without digits ends the number; the leading digits remain
        {L"1e", 1.0},
        // only the leading spaces and digits
        {L"12abc", 12.0},
        {L"3.5kg", 3.0},
        {L"1.5abc", 1.0},
        {L"1,5", 1.0},
        {L"  42x", 42.0},
        {L"7 8", 7.0},
        // none
        {L"x", NaN},
        {L"-4x", NaN},
        {L"-5abc", NaN},
        {L"-x", NaN},
        {L"", NaN},
        {L"   ", NaN},
        {L"\t12abc", NaN},
        {L".", NaN},
        {L"e5", NaN},
        {L"abc", NaN},
        {L"\u00A012", NaN},
        {L"\u0663", NaN},
        {L"1\u00A0", 1.0},
    };
    for (const Case& c : cases)
        expectValue(c.text, c.value);
}

// isnan accepts any payload, so the result for a text without a number is checked bit by bit: sign
// clear, exponent all ones, only the top fraction bit set. memcpy reads those bits without
// breaking the aliasing rules.
TEST(StringToFloat, NaNIsQuietAndParsedNaNIsNaN) {
    const double none = GC::stringToFloat(L"none");
    std::uint64_t bits = 0;
    std::memcpy(&bits, &none, sizeof bits);
    EXPECT_EQ(bits, 0x7FF8000000000000ull);
    EXPECT_TRUE(std::isnan(GC::stringToFloat(L"NaN")));
    EXPECT_TRUE(std::isnan(GC::stringToFloat(L" nan ")));
}

// Setting the global locale returns the previous one, which is kept for the end.
TEST(StringToFloat, ADecimalCommaLocaleChangesNothing) {
    const std::locale saved = std::locale::global(std::locale::classic());
    const char* cLocale = std::setlocale(LC_ALL, "de_DE.UTF-8");
    // setlocale returns null and changes nothing when the locale is not installed. The std::locale
    // constructor would throw in that case, so it runs only after setlocale has succeeded.
    if (cLocale != nullptr) // present on this machine: also the C library's locale
        std::locale::global(std::locale("de_DE.UTF-8"));
    EXPECT_EQ(GC::stringToFloat(L"2.5"), 2.5);
    // With a decimal comma honoured this would be 2.5; the comma must instead end the digits,
    // leaving 2.
    EXPECT_EQ(GC::stringToFloat(L"2,5"), 2.0);
    // The C locale is reset first because restoring a named C++ locale sets the C library's locale
    // too, and must have the last word.
    std::setlocale(LC_ALL, "C");
    std::locale::global(saved);
}

} // namespace
