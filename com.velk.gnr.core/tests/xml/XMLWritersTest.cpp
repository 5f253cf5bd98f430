/*
 * Checks the exact text the XML writers produce for floats, escaped strings, attributes, elements,
 * arrays, pointers and type names. Functions that return their text are compared directly, while
 * those that write to a stream go through one helper that hands them a fresh stream and returns
 * what they left in it. The tests share no state, so they can run in any order. The expected
 * attributes and elements begin with a newline and a tab, so a changed indent fails just as a
 * changed value does.
 */
#include "xml/XMLWriters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Takes a callable so that one helper serves the different overloads; the generic lambdas receive
// the string stream by reference.
template <typename Write> std::string written(Write write) {
    std::ostringstream out;
    write(out);
    return out.str();
}

} // namespace

// The rows fix the form: plain notation from 0.001 up to below 100000, an exponent outside that
// range, and at least one fraction digit. The exponent has at least two digits and no plus sign,
// so 100000 becomes 1.0e05. Negative zero loses its sign.
TEST(XMLWriters, FloatTextForm) {
    struct Case {
        double value;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {1.0, "1.0"},
        {2.5, "2.5"},
        {0.1, "0.1"},
        {100000.0, "1.0e05"},
        {0.00025, "2.5e-04"},
        {-2.5, "-2.5"},
        {0.0, "0.0"},
        {-0.0, "0.0"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {0.01, "0.01"},
        {0.001, "0.001"}, // the lower bound of fixed notation
        // 99999.99999 is held as 99999.99998999999661...: 16 fraction digits, rounded.
        {99999.99999, "99999.9999899999966146"},
        {1e-300, "1.0e-300"},
        // 4.9406564584124654418e-324 scaled by 10^324 in two steps lands on 4.94065645841246592...:
        // the smallest subnormal keeps its exponent instead of overflowing the scale.
        {std::numeric_limits<double>::denorm_min(), "4.940656458412466e-324"},
        // 1.797693134862315744...: the fraction times 10^16 is 7976931348623157 in double, and
        // adding 0.5 rounds to the even neighbour 7976931348623158.
        {std::numeric_limits<double>::max(), "1.7976931348623158e308"},
    };
    // The value is added to the message because a failed comparison alone shows only the two
    // texts, not the double they came from.
    for (const auto& c : cases)
        EXPECT_EQ(util::floatToXMLText(c.value), c.expected) << c.value;
}

// The five characters with predefined XML entities are replaced and the backslash is left alone.
// An ampersand brought in by a replacement must not be escaped again: a quote gives &quot; and not
// &amp;quot;.
TEST(XMLWriters, EscapeXML) {
    EXPECT_EQ(util::escapeXML(L"a&b\"c'd<e>f\\g"), L"a&amp;b&quot;c&apos;d&lt;e&gt;f\\g");
    EXPECT_EQ(util::escapeXML(L""), L"");
    EXPECT_EQ(util::escapeXML(L"plain/key.jpg"), L"plain/key.jpg");
}

// The type of the value argument picks the overload, and with it the type attribute, hence the
// explicit integer casts.
TEST(XMLWriters, SingleValues) {
    EXPECT_EQ(written([](auto& o) { util::xmlWriteAttribute(o, L"a", true); }),
              "\n\t<attribute key=\"a\" value=\"true\" type=\"bool\"/>");
    EXPECT_EQ(written([](auto& o) { util::xmlWriteAttribute(o, L"n", std::int32_t(-42)); }),
              "\n\t<attribute key=\"n\" value=\"-42\" type=\"int\"/>");
    // This overload takes no key and writes the fixed key "handle". The number does not fit in 32
    // bits, so a narrowing on the way would show.
    EXPECT_EQ(written([](auto& o) { util::xmlWriteAttribute(o, std::int64_t(-9000000000)); }),
              "\n\t<attribute key=\"handle\" value=\"-9000000000\" type=\"int64\"/>");
    // The float uses the same form as the conversion tested above: 0.00025 becomes 2.5e-04.
    EXPECT_EQ(written([](auto& o) { util::xmlWriteAttribute(o, L"f", 0.00025); }),
              "\n\t<attribute key=\"f\" value=\"2.5e-04\" type=\"float\"/>");
    // Keys are escaped as well as values, so no key makes the document malformed.
    EXPECT_EQ(written([](auto& o) { util::xmlWriteAttribute(o, L"k<", L"v<\u00E9"); }),
              "\n\t<attribute key=\"k&lt;\" value=\"v&lt;\xC3\xA9\" type=\"str\"/>");
    // The element name is passed as narrow text and becomes the tag; the content is escaped, so
    // A&B.jpg is written with &amp;.
    EXPECT_EQ(written([](auto& o) { util::xmlWriteElement(o, "Name", L"A&B.jpg"); }), "\n\t<Name>A&amp;B.jpg</Name>");
}

// Arrays arrive as a pointer and a count. The values become item children, so there is no value
// attribute as there is for single values.
TEST(XMLWriters, Arrays) {
    const bool bools[] = {true, false};
    const std::int32_t ints[] = {1, -2};
    const std::int64_t ids[] = {7, 8};
    const double doubles[] = {1.0, 0.1};
    const wchar_t* texts[] = {L"x", L"<y>"};
    EXPECT_EQ(written([&](auto& o) { util::xmlWriteAttribute(o, L"b", bools, 2); }),
              "\n\t<attribute key=\"b\" type=\"bool_array\"><item>true</item><item>false</item></attribute>");
    // The count alone decides how many items are written: with 0 the two ints behind the pointer
    // are ignored, and the element still gets its opening and closing tags.
    EXPECT_EQ(written([&](auto& o) { util::xmlWriteAttribute(o, L"i", ints, 0); }),
              "\n\t<attribute key=\"i\" type=\"int_array\"></attribute>");
    EXPECT_EQ(written([&](auto& o) { util::xmlWriteAttribute(o, L"i", ints, 2); }),
              "\n\t<attribute key=\"i\" type=\"int_array\"><item>1</item><item>-2</item></attribute>");
    // Like the single 64-bit value, this form takes no key; its fixed key is "persistentIds".
    EXPECT_EQ(written([&](auto& o) { util::xmlWriteAttribute(o, ids, 2); }),
              "\n\t<attribute key=\"persistentIds\" type=\"int64_array\"><item>7</item><item>8</item></attribute>");
    EXPECT_EQ(written([&](auto& o) { util::xmlWriteAttribute(o, L"d", doubles, 2); }),
              "\n\t<attribute key=\"d\" type=\"float_array\"><item>1.0</item><item>0.1</item></attribute>");
    // Strings are escaped item by item, so the angle brackets in the second text cannot be taken
    // for markup.
    EXPECT_EQ(written([&](auto& o) { util::xmlWriteAttribute(o, L"s", texts, 2); }),
              "\n\t<attribute key=\"s\" type=\"str_array\"><item>x</item><item>&lt;y&gt;</item></attribute>");
}

// The eight-digit address shows the padding with zeros to sixteen digits, and its letters show the
// upper case. Null is written as sixteen zeros in the same form. The made-up address is only
// printed here.
TEST(XMLWriters, PointerIsSixteenUpperCaseHexDigits) {
    EXPECT_EQ(written([](auto& o) { util::xmlWritePointer(o, "Ptr", reinterpret_cast<const void*>(0xABCDEF12)); }),
              "\n\t<Ptr>0x00000000ABCDEF12</Ptr>");
    EXPECT_EQ(written([](auto& o) { util::xmlWritePointer(o, "Ptr", nullptr); }), "\n\t<Ptr>0x0000000000000000</Ptr>");
}

// Numbers without a name give "?", both outside the named range (-1 and 9) and inside it (4 and
// 5).
TEST(XMLWriters, AnnotationTypeNames) {
    const std::vector<std::pair<int, const char*>> cases = {
        {0, "void"},       {1, "bool"},        {2, "float"},     {3, "str"}, {4, "?"},  {5, "?"},
        {6, "bool_array"}, {7, "float_array"}, {8, "str_array"}, {9, "?"},   {-1, "?"},
    };
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
    // addresses.
    for (const auto& [type, name] : cases)
        EXPECT_STREQ(util::annotationTypeName(static_cast<gnr::AnnotationArgumentType>(type)), name) << type;
}
