/*
 * Checks the conversions between UTF-8 and UTF-16 in their three forms: size queries, copies into
 * a caller's buffer, and copies into a new array that the caller frees with delete[].
 */
#include <TervixFileHelperLibEx/Utilities.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace TervixFileHelperLibEx;

namespace {

TEST(Conversions, SizesAndResultCodes) {
    unsigned size = 99;
    // A length of 0 is refused here, and the size is reset from 99 to 0.
    EXPECT_EQ(QueryUTF8Size(u"ab", 0, &size), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(QueryUTF8Size(u"ab", 2, nullptr), E_POINTER);
    // The three characters take 1, 2 and 3 bytes in UTF-8, 6 in all.
    EXPECT_EQ(QueryUTF8Size(u"a\u00E4\u4E2D", 3, &size), 0);
    EXPECT_EQ(size, 6u);
    // 0xFFFFFFFF runs to the NUL and counts it.
    EXPECT_EQ(QueryUTF8Size(u"ab", 0xFFFFFFFFu, &size), 0);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(QueryWideSize("a\xC3\xA4", 0xFFFFFFFFu, &size), 0);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(QueryWideSize(nullptr, 3, &size), ERROR_INVALID_PARAMETER);

    char small[2] = {'?', '?'};
    EXPECT_EQ(W2UTF8(u"abc", 3, small, 2), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(small[0], '?');
    char buffer[8] = {};
    EXPECT_EQ(W2UTF8(u"abc", 3, buffer, 8), 0);
    EXPECT_STREQ(buffer, "abc");
    WCHAR wbuffer[4] = {};
    EXPECT_EQ(UTF82W("\xE4\xB8\xAD", 3, wbuffer, 4), 0);
    EXPECT_EQ(wbuffer[0], u'\u4E2D');
    EXPECT_EQ(UTF82W("ab", 2, wbuffer, 1), ERROR_INSUFFICIENT_BUFFER);
}

TEST(Conversions, AllocatingFormsAndMalformedInput) {
    char* array = nullptr;
    unsigned size = 7;
    // Unlike the size query, this form accepts a length of 0 and returns an empty, terminated
    // array.
    EXPECT_EQ(W2UTF8(u"x", 0, &array, &size), 0);
    EXPECT_EQ(size, 0u);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array[0], 0);
    EXPECT_EQ(array[1], 0);
    delete[] array;

    // A lone surrogate becomes U+FFFD.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(W2UTF8(lone, 0xFFFFFFFFu, &array, &size), 0);
    EXPECT_EQ(size, 6u);
    // The reported size is 1 + 3 + 1 bytes and the NUL; the seventh byte compared is a further
    // terminator. The literal is split because a "b" right after \xBD would be read as another hex
    // digit.
    EXPECT_EQ(std::memcmp(array,
                          "a\xEF\xBF\xBD"
                          "b\0\0",
                          7),
              0);
    delete[] array;

    WCHAR* warray = nullptr;
    EXPECT_EQ(UTF82W("a\xFF", 2, &warray, &size), 0);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(warray[0], u'a');
    EXPECT_EQ(warray[1], 0xFFFD);
    EXPECT_EQ(warray[2], 0);
    delete[] warray;

    EXPECT_EQ(W2UTF8(u"x", 1, &array, nullptr), E_POINTER);
}

} // namespace
