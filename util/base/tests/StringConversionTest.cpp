/*
 * Pins the exact results of the string conversions, digit helpers, number parsers, percent
 * encoding and the error class's text. The conversion tests run tables whose rows name the
 * function to call, so that functions which drop malformed input stand beside those which put
 * U+FFFD in its place. The parser tests compare exception texts as well as types, so rewording a
 * message breaks them. Several rows need a 32-bit wchar_t, and the OS conversions are expected to
 * use UTF-8 as the narrow encoding. The tests share no state and can run in any order.
 */
#include "util/base/StringConversion.h"
#include "util/base/PercentEncoding.h"
#include "util/base/RuntimeErrorST.h"

#include <boost/locale/encoding_errors.hpp>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

struct NarrowToWide {
    // Selects the call by its text: every name other than "fromOSNarrow" runs toUTF16FromUTF8.
    const char* function;
    // A std::string, not a pointer, so that a row can carry a zero byte in the middle, as the five
    // bytes of "ab\0cd" do.
    std::string input;
    std::wstring expected;
};

struct WideToNarrow {
    const char* function;
    std::wstring input;
    std::string expected;
};

} // namespace

TEST(StringConversion, NarrowToWide) {
    using util::toUTF16FromUTF8;
    // Literals are split after \xFF because a hex escape swallows every hex digit that follows,
    // and b is one. For C3 41, the first byte announces a two-byte sequence that 41 cannot
    // continue: toUTF16FromUTF8 gives "A", fromOSNarrow gives U+FFFD and then "A".
    const std::vector<NarrowToWide> cases = {
        {"toUTF16FromUTF8", "\xC3\xA9", L"\u00E9"},
        {"toUTF16FromUTF8", "\xC0\x80", L""},                   // overlong zero: both bytes dropped
        {"toUTF16FromUTF8", "\xC3\x41", L"A"},                  // the breaking byte is decoded afresh
        {"toUTF16FromUTF8", "\xF0\x9F\x98\x80", L"\U0001F600"}, // one unit
        {"toUTF16FromUTF8",
         "a\xFF"
         "b",
         L"ab"},
        {"toUTF16FromUTF8", "\xED\xA0\x80", L""}, // encoded surrogate
        {"toUTF16FromUTF8", "\xE2\x82", L""},     // truncated at the end
        {"fromOSNarrow", "", L""},
        {"fromOSNarrow", "\xC3\xA9\xE2\x82\xAC", L"\u00E9\u20AC"},
        {"fromOSNarrow",
         "a\xFF"
         "b",
         L"a\uFFFDb"},
        {"fromOSNarrow", "\xC3\x41", L"\uFFFDA"},
        {"fromOSNarrow", std::string("ab\0cd", 5), L"ab"}, // ends at the first zero
    };
    for (const auto& c : cases) {
        const std::wstring actual =
            std::string(c.function) == "fromOSNarrow" ? util::fromOSNarrow(c.input) : toUTF16FromUTF8(c.input);
        EXPECT_EQ(actual, c.expected) << c.function << " of \"" << c.input << "\"";
    }
}

TEST(StringConversion, ToUTF16FromUTF8StopsOnInvalidInputInModeStop) {
    // The first two inputs give "" and "A" in the default mode. The third shows that a valid start
    // does not save a string with a bad byte after it.
    for (const std::string input : {"\xC0\x80", "\xC3\x41", "x\xFF"}) {
        try {
            util::toUTF16FromUTF8(input, util::ConversionMode::stop);
            // Reached only when nothing was thrown. ADD_FAILURE records the miss and lets the
            // remaining inputs run.
            ADD_FAILURE() << "no error for " << input;
        } catch (const boost::locale::conv::conversion_error& e) {
            EXPECT_STREQ(e.what(), "Conversion failed");
        }
    }
    EXPECT_EQ(util::toUTF16FromUTF8("\xC3\xA9", util::ConversionMode::stop), L"\u00E9");
}

TEST(StringConversion, WideToNarrow) {
    // The pair D83D DE00 is joined into one character: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    // toASCIINarrow keeps the low byte of each unit, so 0x20AC becomes AC.
    const std::vector<WideToNarrow> cases = {
        {"toUTF8FromUTF16", std::wstring(L"a") + wchar_t(0xDC00) + L"b", "ab"},                  // lone low surrogate
        {"toUTF8FromUTF16", std::wstring(L"a") + wchar_t(0xD800) + L"b", "ab"},                  // lone high surrogate
        {"toUTF8FromUTF16", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}, "\xF0\x9F\x98\x80"}, // pair
        {"toUTF8FromUTF16", L"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC"},
        {"toUTF8FromUTF16", std::wstring{L'a', wchar_t(0x110000)}, "a"},
        {"toOSNarrow", std::wstring(L"a") + wchar_t(0xDC00) + L"b",
         "a\xEF\xBF\xBD"
         "b"},
        {"toOSNarrow", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}, "\xF0\x9F\x98\x80"},
        {"toOSNarrow", L"\U0001F600\U0001F600", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"}, // 4 bytes each
        {"toASCIINarrow", L"\u00E9", "\xE9"},
        {"toASCIINarrow", L"\u20AC", "\xAC"},
    };
    for (const auto& c : cases) {
        const std::string f = c.function;
        const std::string actual = f == "toUTF8FromUTF16" ? util::toUTF8FromUTF16(c.input)
                                   : f == "toOSNarrow"    ? util::toOSNarrow(c.input)
                                                          : util::toASCIINarrow(c.input);
        // The row number comes from pointer arithmetic, which works because c refers to the
        // vector's own element; a copy would print nonsense.
        EXPECT_EQ(actual, c.expected) << c.function << " case " << (&c - cases.data());
    }
}

TEST(StringConversion, Digits) {
    EXPECT_EQ(util::byteToHex(0x0A), "0A");
    EXPECT_EQ(util::byteToHex(0xFF), "FF");
    EXPECT_EQ(util::hexDigitsUpper(), "0123456789ABCDEF");
    EXPECT_EQ(util::decimalDigits(), L"0123456789");
    EXPECT_TRUE(util::emptyWideString().empty());
    // Compares addresses: repeated calls must return the same object, not just equal text.
    EXPECT_EQ(&util::decimalDigits(), &util::decimalDigits());
}

TEST(StringConversion, Stoull) {
    EXPECT_EQ(util::stoull(L"12"), 12u);
    // Text after the number turns the whole result into 0, whereas text without any leading digit
    // throws. stoi differs: it reads "12x" as 12.
    EXPECT_EQ(util::stoull(L"12x"), 0u);
    EXPECT_EQ(util::stoull(L"ff", 16), 255u);
    // 2^64 - 1, the largest value that fits; the twenty nines below go past it.
    EXPECT_EQ(util::stoull(L"18446744073709551615"), 18446744073709551615ull);
    try {
        util::stoull(L"x");
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid stoull argument");
    }
    try {
        util::stoull(L"99999999999999999999");
        ADD_FAILURE();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "stoull argument out of range");
    }
}

TEST(StringConversion, StoullRefusesBasesOutsideZeroAndTwoToThirtySix) {
    // "10" is a plain number in the accepted bases, so the exception can only come from the base.
    for (const int base : {1, -1, 37, 64, -16}) {
        try {
            util::stoull(L"10", base);
            ADD_FAILURE() << base;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "invalid stoull base") << base;
        }
    }
    // Base 0 takes the base from the prefix, so 0x1f is 1 * 16 + 15 = 31. In base 36 the letter z
    // is the last digit, 10 + 25 = 35.
    EXPECT_EQ(util::stoull(L"0x1f", 0), 31u);
    EXPECT_EQ(util::stoull(L"10", 2), 2u);
    EXPECT_EQ(util::stoull(L"z", 36), 35u);
}

TEST(StringConversion, StoiFollowsStdStoiWithItsOwnTexts) {
    const std::vector<std::pair<std::wstring, int>> values = {{L"12", 12},
                                                              {L"  -7", -7},
                                                              {L"+3", 3},
                                                              {L"12x", 12},
                                                              {L"007", 7},
                                                              {L"2147483647", 2147483647},
                                                              {L"-2147483648", -2147483647 - 1}};
    for (const auto& [text, value] : values)
        EXPECT_EQ(util::stoi(text), value) << util::toUTF8FromUTF16(text);
    // A sign needs a digit after it, and U+0663, a digit of another script, does not count as one.
    for (const std::wstring text : {L"", L"x", L"-", L" +", L"\u0663"}) {
        try {
            util::stoi(text);
            ADD_FAILURE() << util::toUTF8FromUTF16(text);
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "invalid stoi argument");
        }
    }
    // One past each int limit, then a value that still fits 64 bits, then one that does not: the
    // range must be that of int, whatever type does the parsing.
    for (const std::wstring text : {L"2147483648", L"-2147483649", L"99999999999", L"99999999999999999999999"}) {
        try {
            util::stoi(text);
            ADD_FAILURE() << util::toUTF8FromUTF16(text);
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "stoi argument out of range");
        }
    }
}

TEST(StringConversion, PercentEncode) {
    EXPECT_EQ(util::percentEncode("a b"), "a%20b");
    // A percent sign is encoded like other characters outside the kept set, so encoding twice
    // changes the text: "a%20b" would become "a%2520b".
    EXPECT_EQ(util::percentEncode("a%b"), "a%25b");
    EXPECT_EQ(util::percentEncode("a/b?c=d"), "a/b?c=d");
    EXPECT_EQ(util::percentEncode("a[0]"), "a%5B0%5D");
    EXPECT_EQ(util::percentEncode("\xC3\xA9"), "%C3%A9");
    EXPECT_EQ(util::percentEncode("AZaz09-._~:/?#@!$&'()*+,;="), "AZaz09-._~:/?#@!$&'()*+,;=");
}

TEST(RuntimeErrorST, WideMessageIsKeptInTheSystemCodePage) {
    // The lone surrogate shows which conversion builds the message: it comes out as EF BF BD, as
    // from toOSNarrow, and is not dropped.
    const util::RuntimeErrorST error(std::wstring(L"caf\u00E9 ") + wchar_t(0xD800));
    EXPECT_STREQ(error.what(), "caf\xC3\xA9 \xEF\xBF\xBD");
    const util::RuntimeErrorST copy = error;
    EXPECT_STREQ(copy.what(), error.what());
    EXPECT_EQ(copy.stackTrace(), "<Stacktrace not available>");
}
