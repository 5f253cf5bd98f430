/*
 * Compares jni::utf16FromUTF8 with the expected UTF-16 for well-formed, truncated, overlong and
 * out-of-range input, one table row per case.
 */
#include "org_tarnwick_util/JavaString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// utf8 and utf16 are string objects rather than pointers so that a row can contain a NUL; such a
// row must pass its length explicitly.
struct Case {
    const char* what;
    std::string utf8;
    std::u16string utf16;
};

// Java strings are built from UTF-16: 4-byte sequences become surrogate pairs, every maximal
// invalid subsequence one U+FFFD.
TEST(JavaString, UTF8BecomesUTF16) {
    // The number of replacements depends on which prefixes are valid. E2 82 could begin a
    // character, so together they give one U+FFFD; after E0 the byte 80 is not allowed, so E0 80
    // AF gives three. Literals are split after an escape such as \xFF because a following b would
    // be read as another hex digit.
    const Case cases[] = {
        {"ASCII", "plain", u"plain"},
        {"empty", "", u""},
        {"a NUL byte", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"2 and 3 bytes", "\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},
        {"U+1F600 is a surrogate pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
        {"a byte 0xFF",
         "a\xFF"
         "b",
         u"a\uFFFD"
         "b"},
        {"a stray continuation byte", "\x80", u"\uFFFD"},
        {"a truncated sequence, then ASCII",
         "\xE2\x82"
         "x",
         u"\uFFFD"
         "x"},
        {"a truncated sequence at the end", "x\xF0\x9F\x98", u"x\uFFFD"},
        {"overlong 2-byte forms", "\xC0\xAF\xC1\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"an overlong 3-byte form", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"an encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"0xF5", "\xF5\x80", u"\uFFFD\uFFFD"},
        {"a lead byte followed by a lead byte", "\xC3\xC3\xA9", u"\uFFFD\u00E9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jni::utf16FromUTF8(c.utf8), c.utf16) << c.what;
    }
}

} // namespace
