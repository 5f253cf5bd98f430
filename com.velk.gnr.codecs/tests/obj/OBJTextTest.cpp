/*
 * Covers the two text tasks of OBJ export: making names legal and distinct, and writing numbers.
 * The number tests rest on one rule: a value is first snapped to a decimal step, then written with
 * a fixed count of decimals. FixedCoordinates does this on a wide stream, while FixedFormat fills
 * a sink or a character buffer. Their output is compared with each other and with a classic-locale
 * stream or std::to_chars fed the snapped double, so a disagreement in either the snap or the
 * digits shows up.
 */
#include "common/FixedNumberFormat.h"
#include "obj/OBJNamePreparator.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(OBJNamePreparator, Legalize) {
    struct Case {
        std::wstring name;
        // Selects the fallback for an empty name and the set of characters that get replaced.
        std::uint32_t kind;
        std::wstring expected;
    };
    // Each replaced character gives one underscore, with no merging: in "roof #2" the space and
    // the hash both turn, giving "roof__2". Kinds 0 to 4 keep non-ASCII characters, including the
    // wide spaces U+00A0 and U+3000. Kind 5 follows another rule: the accented letter and the hash
    // are replaced, but the plain space stays.
    const Case cases[] = {
        {L"", 0, L"material"},
        {L"", 1, L"mesh"},
        {L"", 2, L"shape"},
        {L"", 3, L"group"},
        {L"", 4, L"texture"},
        {L"roof #2", 3, L"roof__2"},
        {L"a\"b'c\td", 0, L"a_b_c_d"},
        {L"a\nb\vc\fd\re", 1, L"a_b_c_d_e"},
        {L"R&D", 0, L"R&D"},
        {L"no\u00a0break", 1, L"no\u00a0break"},
        {L"caf\u00e9", 2, L"caf\u00e9"},
        {L"caf\u00e9", 4, L"caf\u00e9"},
        {L"ideo\u3000space", 0, L"ideo\u3000space"},
        {L"caf\u00e9 #1.obj", 5, L"caf_ _1.obj"},
    };
    OBJNamePreparator preparator;
    for (const Case& c : cases) {
        // legalize rewrites its argument in place, so it works on a copy of the case's name.
        std::wstring name = c.name;
        preparator.legalize(name, c.kind);
        EXPECT_EQ(name, c.expected) << "kind " << c.kind;
    }
}

TEST(OBJNamePreparator, WhiteSpaceIsTheAsciiOneUnderAnyCLocale) {
    // Copied into a string at once, because a later setlocale call may overwrite the buffer the
    // returned pointer refers to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr)
        GTEST_SKIP() << "no C.UTF-8 locale";
    // A UTF-8 locale may class U+3000 and U+2003 as white space, so a replacement that asked the C
    // library would turn them into underscores too. Just the ASCII space may change.
    std::wstring name = L"ideo\u3000graphic space\u2003";
    replaceOBJSpecialCharacters(name);
    // The C locale is shared by the whole process, so it is put back before anything else runs.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(name, L"ideo\u3000graphic_space\u2003");
}

TEST(OBJNamePreparator, UniquifiesWithUnderscore) {
    OBJNamePreparator preparator;
    // The namespace carries the names already handed out: the first empty name of kind 3 gets the
    // plain fallback, and the second request for it has to come back different.
    auto ns = preparator.newNamespace();
    EXPECT_EQ(preparator.legalizedAndUniquified(L"", 3, ns), L"group");
    EXPECT_NE(preparator.legalizedAndUniquified(L"", 3, ns), L"group");
}

// The count is the smallest whose step is no coarser than the precision: 0.002 needs three
// decimals, since a step of 0.01 would be too wide.
TEST(OBJNumberFormat, Decimals) {
    EXPECT_EQ(objformat::decimalsForPrecision(1), 0);
    EXPECT_EQ(objformat::decimalsForPrecision(0.1), 1);
    EXPECT_EQ(objformat::decimalsForPrecision(0.001), 3);
    EXPECT_EQ(objformat::decimalsForPrecision(0.002), 3);
    EXPECT_EQ(objformat::decimalsForPrecision(0.00001), 5);
}

TEST(OBJNumberFormat, FixedCoordinatesSnapAndRestore) {
    struct Case {
        double precision;
        double value;
        const wchar_t* text;
    };
    // Ties go to the even step: 2.5 becomes 2 but 3.5 becomes 4, and -0.0015, which is -1.5 steps
    // of 0.001, becomes -0.002.
    const Case cases[] = {
        {1, 2.5, L"2"},
        {1, 3.5, L"4"},
        {1, 0.4, L"0"},
        {1, -0.6, L"-1"},
        {1, -1.6, L"-2"},
        {0.001, -0.0004, L"0.000"},
        {0.001, 1, L"1.000"},
        {0.002, 0.0123456, L"0.012"},
        {0.001, -0.0015, L"-0.002"},
        {0.0001, 12345.67891, L"12345.6789"},
        // Within half a step of 0 a value rounds to positive zero (ties to even); beyond it, to a step.
        {1, 0.5, L"0"},
        {1, -0.5, L"0"},
        {1, static_cast<double>(-0.99999994f), L"-1"},
        {0.001, 0.0009, L"0.001"},
        {0.001, -0.0009, L"-0.001"},
        {0.00001, -0.000004, L"0.00000"},
    };
    for (const Case& c : cases) {
        std::wostringstream out;
        out.imbue(std::locale::classic());
        {
            // The inner block ends the life of fixed before the last number is streamed. Its
            // destructor has to restore the stream's format, which is why 0.1234567 then comes out
            // with the default six significant digits.
            objformat::FixedCoordinates fixed(out, c.precision);
            // Streaming the snapped value relies on the fixed notation and decimals that fixed has
            // set on the stream; put must produce the same text on its own.
            out << fixed.snap(c.value) << L'|';
            fixed.put(c.value);
        }
        out << L' ' << 0.1234567;
        EXPECT_EQ(out.str(), std::wstring(c.text) + L"|" + c.text + L" 0.123457") << c.precision << " " << c.value;
    }
}

// Collects what the number writers write, as the OBJ encoder's text writer would take it.
struct TextSink {
    std::wstring text;
    void writeAscii(const char* begin, const char* end) {
        // A plain cast widens correctly because the writers pass ASCII alone.
        for (; begin != end; ++begin)
            text += static_cast<wchar_t>(*begin);
    }
    void write(const std::wstring& more) { text += more; }
};

// The classic stream in fixed notation with the decimals of the precision.
std::wstring streamed(double value, double precision) {
    std::wostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios_base::fixed, std::ios_base::floatfield);
    out.precision(objformat::decimalsForPrecision(precision));
    out << value;
    return out.str();
}

TEST(OBJNumberFormat, FixedFormatWritesTheSnappedValueAsTheStreamDoes) {
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double INF = std::numeric_limits<double>::infinity();
    struct Case {
        double precision;
        double value;
        const wchar_t* text; // null: whatever the stream writes for the snapped value
    };
    // Negative zero and tiny negative values must snap to positive zero, or a minus sign would be
    // printed. The precision 0.5 has one decimal and the snap works in steps of 0.1, not 0.5: 0.25
    // is 2.5 steps, goes to the even 2 and prints 0.2, while 0.35 is 3.5 steps and prints 0.4.
    const Case cases[] = {
        {0.001, -0.0, L"0.000"},
        {0.001, 1e-300, L"0.000"},
        {0.001, -1e-300, L"0.000"},
        {0.00001, 4.9406564584124654e-324, L"0.00000"},
        // The snap's product is not exact beyond 2^53 steps; the text shows the double it gives.
        {0.001, 1e22, L"10000000000000002097152.000"},
        {0.001, -1e22, L"-10000000000000002097152.000"},
        {0.00001, 1e300, nullptr},
        {1, -1.7976931348623157e308, nullptr},
        {0.0001, 12345.678949999, L"12345.6789"},
        // Ties go to even in the snap; the fixed text then never rounds again.
        {1, 0.5, L"0"},
        {1, 1.5, L"2"},
        {1, 2.5, L"2"},
        {1, -2.5, L"-2"},
        {0.5, 0.25, L"0.2"},
        {0.5, 0.35, L"0.4"},
        {0.001, 0.0004999, L"0.000"},
        {0.001, -0.0005001, L"-0.001"},
        {0.002, 123.4567, L"123.457"},
        // Not-a-number and the infinities go out as the C library's to_chars spells them.
        {0.001, NaN, L"nan"},
        {0.001, -NaN, L"-nan"},
        {0.001, INF, L"inf"},
        {0.001, -INF, L"-inf"},
    };
    for (const Case& c : cases) {
        const objformat::FixedFormat format(c.precision);
        TextSink sink;
        format.put(sink, c.value);
        const std::wstring expected =
            c.text != nullptr ? std::wstring(c.text) : streamed(format.snap(c.value), c.precision);
        EXPECT_EQ(sink.text, expected) << c.precision << " " << c.value;
        // Just finite values are held against the stream; the spelling of the others is fixed by
        // the table alone.
        if (std::isfinite(c.value)) {
            EXPECT_EQ(sink.text, streamed(format.snap(c.value), c.precision)) << c.precision << " " << c.value;
        }

        // The stream-bound writer gives the same text.
        std::wostringstream out;
        out.imbue(std::locale::classic());
        {
            objformat::FixedCoordinates fixed(out, c.precision);
            fixed.put(c.value);
        }
        EXPECT_EQ(out.str(), sink.text) << c.precision << " " << c.value;
    }
}

// The digit path for values of fewer than 2^40 steps against to_chars of the snapped double, over
// every decimal count it takes, magnitudes up to its bound and the values around half steps.
TEST(OBJNumberFormat, FixedFormatDigitsMatchToCharsOfTheSnappedValue) {
    // A fixed seed repeats the same values on each run with the same standard library.
    std::mt19937_64 random(66);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-12, 12);
    for (int decimals = 0; decimals <= 10; ++decimals) {
        const objformat::FixedFormat format(std::pow(10.0, -decimals));
        ASSERT_EQ(format.decimals(), decimals);
        // 2^40 steps expressed as a value: with two decimals it is 10995116277.76. The list holds
        // the bound itself, its negative and the double just below it, so both sides of the switch
        // are tried.
        const double bound = 1099511627776.0 * std::pow(10.0, -decimals);
        std::vector<double> values = {0.0, -0.0, bound, -bound, std::nextafter(bound, 0.0), 1.0, -1.0};
        // Magnitudes reach 1e12, while the bound falls to about 110 at ten decimals, so the random
        // values also exercise the path for larger numbers.
        for (int i = 0; i < 20000; ++i) {
            const double v = unit(random) * std::pow(10.0, exponent(random));
            values.push_back(v);
            // Near a half step, where the snap decides.
            const double half = (std::floor(v * std::pow(10.0, decimals)) + 0.5) * std::pow(10.0, -decimals);
            // For v = 1.234 and two decimals, half is 1.235, or 123.5 steps. Its neighbour towards
            // zero is the closest double on the inner side, where the snap may decide differently.
            values.push_back(half);
            values.push_back(std::nextafter(half, 0.0));
        }
        for (const double v : values) {
            // The longest text here is a sign, 13 digits, a point and ten decimals, 25 characters
            // in all, so the buffer always suffices.
            char fast[64];
            char* end = format.format(v, fast, fast + sizeof fast);
            ASSERT_NE(end, nullptr);
            char slow[400];
            const auto result =
                std::to_chars(slow, slow + sizeof slow, format.snap(v), std::chars_format::fixed, decimals);
            ASSERT_EQ(std::string(fast, end), std::string(slow, result.ptr)) << decimals << " " << v;
        }
    }
}

TEST(OBJNumberFormat, UnsignedIntegersAsTheStreamWritesThem) {
    // The values probe the ends of digit extraction: 0 must still give one digit, 10 must keep its
    // trailing zero, 4294967296 no longer fits 32 bits, and the maximum has the full 20 digits.
    for (const std::uint64_t value : {std::uint64_t(0), std::uint64_t(1), std::uint64_t(10), std::uint64_t(4294967296),
                                      std::numeric_limits<std::uint64_t>::max()}) {
        TextSink sink;
        objformat::putUnsigned(sink, value);
        std::wostringstream out;
        out.imbue(std::locale::classic());
        out << value;
        EXPECT_EQ(sink.text, out.str());
    }
}

} // namespace
