/*
 * Pins down how numbers, strings, asset paths and names are written as USDA text. Numbers are
 * checked against fixed text and by parsing them back to the same bits, strings and asset paths
 * against the exact quoted form, and names against a table of accepted and refused spellings.
 * Input that has no valid text form must throw.
 */
#include "usdl/TextFormat.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace usdl::text;

// from_chars ignores the locale and stops at the first character it cannot use, so the end pointer
// is checked too: "1.5x" would parse as 1.5 but fail the second expectation.
template <class T> T readBack(const std::string& text) {
    T value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_EQ(result.ec, std::errc()) << text;
    EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
    return value;
}

// Bits are compared because == holds for 0 and -0, and a lost sign would go unseen.
template <class T> bool sameBits(T a, T b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

TEST(UsdTextNumbers, ShortestTextReadsBackExactly) {
    EXPECT_EQ(formatFloat(0.1f), "0.1");
    EXPECT_EQ(formatDouble(0.1), "0.1");
    EXPECT_EQ(formatFloat(1e-30f), "1e-30");
    // 16777217 is 2^24 + 1, the first whole number a float cannot hold. It comes out as 16777216
    // if a double is narrowed on the way.
    EXPECT_EQ(formatDouble(16777217.0), "16777217");
    EXPECT_EQ(formatFloat(16777216.0f), "16777216");
    EXPECT_EQ(formatDouble(-0.0), "-0");
    EXPECT_EQ(formatFloat(-0.0f), "-0");
    EXPECT_EQ(formatDouble(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(formatFloat(-std::numeric_limits<float>::infinity()), "-inf");
    EXPECT_EQ(formatDouble(std::numeric_limits<double>::quiet_NaN()), "nan");
    // The sign of a NaN is dropped, unlike the sign of zero and of infinity.
    EXPECT_EQ(formatDouble(-std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(formatFloat(std::numeric_limits<float>::quiet_NaN()), "nan");

    // The extremes are included: 5e-324 is the smallest subnormal double, and max and min bound
    // the normal range. The float list does the same with 3.4028235e38 and 1e-45.
    const std::vector<double> doubles{0.1,
                                      1.0 / 3.0,
                                      1e300,
                                      5e-324,
                                      -2.5,
                                      123456789.125,
                                      16777217.0,
                                      std::numeric_limits<double>::max(),
                                      std::numeric_limits<double>::min()};
    for (const double d : doubles)
        EXPECT_TRUE(sameBits(readBack<double>(formatDouble(d)), d)) << formatDouble(d);
    const std::vector<float> floats{0.1f, 1e-30f, 1.0f / 3.0f, 3.4028235e38f, 1e-45f, -7.25f, 0.3f};
    for (const float f : floats) {
        const std::string text = formatFloat(f);
        EXPECT_TRUE(sameBits(readBack<float>(text), f)) << text;
        // A float must be formatted as a float. Widened first, 0.1f would print as
        // 0.10000000149011612, which is longer than needed.
        EXPECT_LE(text.size(), formatDouble(static_cast<double>(f)).size()) << text; // float fields as float
    }
}

TEST(UsdTextStrings, QuotedAndEscaped) {
    struct Case {
        std::string value;
        std::string text;
    };
    // A newline in the value selects triple quotes and is written as it is, while quotes and
    // backslashes are escaped in both forms. A tab has a short escape, another control character
    // gets \x and two digits, and UTF-8 bytes pass through.
    const std::vector<Case> cases{
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"tab\there", "\"tab\\there\""},
        {"bell\x07", "\"bell\\x07\""},
        {"caf\xc3\xa9 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xf0\x9f\x98\x80\""},
        {"two\nlines", "\"\"\"two\nlines\"\"\""},
        {"a \"quote\"\nand \\", "\"\"\"a \\\"quote\\\"\nand \\\\\"\"\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quoteString(c.value), c.text) << c.value;
    // The count of 10 takes in the zero byte and the text behind it; from the bare literal the
    // string would be just "nul".
    EXPECT_THROW(quoteString(std::string("nul\0inside", 10)), std::invalid_argument);
}

TEST(UsdTextStrings, AssetPaths) {
    EXPECT_EQ(quoteAssetPath("textures/a.png"), "@textures/a.png@");
    EXPECT_EQ(quoteAssetPath(""), "@@");
    // A single @ in the path would end the short form, so the delimiter becomes three of them.
    // Inside that form a run of one or two needs no escape, but a run of three does, as in
    // "x@@@y".
    EXPECT_EQ(quoteAssetPath("a@b.png"), "@@@a@b.png@@@");
    EXPECT_EQ(quoteAssetPath("a@@b"), "@@@a@@b@@@");
    EXPECT_EQ(quoteAssetPath("x@@@y"), "@@@x\\@@@y@@@");
    // Four @ close this text: the first belongs to the path and the other three are the delimiter.
    EXPECT_EQ(quoteAssetPath("end@"), "@@@end@@@@");
    EXPECT_THROW(quoteAssetPath(std::string("a\0b", 3)), std::invalid_argument);
    EXPECT_THROW(quoteAssetPath("a\nb"), std::invalid_argument);
}

TEST(UsdTextNames, IdentifiersAndPropertyNames) {
    struct Case {
        std::string name;
        bool identifier;
        bool property;
    };
    // A property name is one or more identifiers joined by single colons. ":a", "a:" and "a::b"
    // each have an empty part, and "a:9" has a part that starts with a digit. Letters outside
    // ASCII are refused in both columns.
    const std::vector<Case> cases{
        {"mesh", true, true},
        {"_9", true, true},
        {"Tower_2", true, true},
        {"9lives", false, false},
        {"", false, false},
        {"a-b", false, false},
        {"a b", false, false},
        {"caf\xc3\xa9", false, false},
        {"primvars:uv0", false, true},
        {"primvars:uv0:indices", false, true},
        {"xformOp:transform", false, true},
        {":a", false, false},
        {"a:", false, false},
        {"a::b", false, false},
        {"a:9", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isIdentifier(c.name), c.identifier) << c.name;
        EXPECT_EQ(isPropertyName(c.name), c.property) << c.name;
    }
}

} // namespace
