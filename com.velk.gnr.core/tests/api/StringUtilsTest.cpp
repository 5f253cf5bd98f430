/*
 * Checks the string conversions and percent encoding against one shared contract for
 * caller-supplied buffers. A template helper runs a conversion at three capacities and compares
 * the returned pointer, reported size, status and text, while the tests supply the input and the
 * full expected result. Null input is tested separately because there the functions differ in what
 * they do to the size.
 */
#include "gnr/StringUtils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Runs one conversion at capacities 0, length and length + 1 into buffers of exactly that size.
template <typename Result, typename Convert>
void checkBufferProtocol(const std::basic_string<Result>& expected, Convert convert) {
    // Counted in elements of `Result`, not bytes, so a wchar_t result is measured in wide
    // characters.
    const size_t length = expected.size();
    // For "ab" the capacities are 0, 2 and 3. Capacity 2 yields "a" and a truncated status,
    // capacity 3 yields "ab" and OK, and the reported size is 3 each time.
    for (const size_t capacity : {size_t(0), length, length + 1}) {
        std::unique_ptr<Result[]> buffer(capacity != 0 ? new Result[capacity] : nullptr);
        size_t size = capacity;
        gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
        EXPECT_EQ(convert(buffer.get(), &size, &status), buffer.get());
        EXPECT_EQ(size, length + 1);
        EXPECT_EQ(status, capacity < length + 1 ? gnr::STATUS_STRING_TRUNCATED : gnr::STATUS_OK) << capacity;
        if (capacity != 0) {
            EXPECT_EQ(std::basic_string<Result>(buffer.get()), expected.substr(0, capacity - 1)) << capacity;
        }
    }
}

} // namespace

TEST(StringUtils, ConversionsFollowTheBufferProtocol) {
    // The expected text is two bytes for one character. At capacity 2 just the first byte remains,
    // so truncation may split a UTF-8 sequence.
    checkBufferProtocol<char>("\xC3\xA9", [](char* r, size_t* s, gnr::Status* st) {
        return gnr::StringUtils::toUTF8FromUTF16(L"\u00E9", r, s, st); // size 3 at capacity 0
    });
    checkBufferProtocol<wchar_t>(L"ab", [](wchar_t* r, size_t* s, gnr::Status* st) {
        // The literal is split because a `b` directly after `\xFF` would be read as another hex
        // digit.
        return gnr::StringUtils::toUTF16FromUTF8("a\xFF"
                                                 "b",
                                                 r, s, st); // the invalid byte is dropped
    });
    // The same invalid byte is replaced by U+FFFD here instead of being dropped.
    checkBufferProtocol<wchar_t>(L"a\uFFFDb", [](wchar_t* r, size_t* s, gnr::Status* st) {
        return gnr::StringUtils::toUTF16FromOSNarrow("a\xFF"
                                                     "b",
                                                     r, s, st);
    });
    checkBufferProtocol<char>("a\xEF\xBF\xBD"
                              "b\xF0\x9F\x98\x80",
                              [](char* r, size_t* s, gnr::Status* st) {
                                  // The lone surrogate is appended as a number because a universal
                                  // character name may not denote a surrogate. It must come out as
                                  // the three bytes of U+FFFD.
                                  const std::wstring text = std::wstring(L"a") + wchar_t(0xDFFF) + L"b\U0001F600";
                                  return gnr::StringUtils::toOSNarrowFromUTF16(text.c_str(), r, s, st);
                              });
    checkBufferProtocol<wchar_t>(L"\U0001F600", [](wchar_t* r, size_t* s, gnr::Status* st) {
        return gnr::StringUtils::toUTF16FromUTF8("\xF0\x9F\x98\x80", r, s, st); // one wchar_t
    });
    checkBufferProtocol<char>("a%20b%5B0%5D%C3%A9", [](char* r, size_t* s, gnr::Status* st) {
        // Brackets are escaped as well as the space, and each UTF-8 byte gets its own escape, so
        // one accented letter becomes %C3%A9.
        return gnr::StringUtils::percentEncode("a b[0]\xC3\xA9", r, s, st);
    });
}

TEST(StringUtils, NullSourceIsAnError) {
    char buffer[4] = "abc";
    size_t size = sizeof(buffer);
    gnr::Status status = gnr::STATUS_OK;
    EXPECT_EQ(gnr::StringUtils::toOSNarrowFromUTF16(nullptr, buffer, &size, &status), buffer);
    EXPECT_EQ(status, gnr::STATUS_UNSPECIFIED_ERROR);
    // This conversion resets the size to 0 on a null source but must leave the buffer's contents
    // alone.
    EXPECT_EQ(size, 0u);
    EXPECT_STREQ(buffer, "abc");

    size = sizeof(buffer);
    gnr::StringUtils::percentEncode(nullptr, buffer, &size, &status);
    EXPECT_EQ(status, gnr::STATUS_UNSPECIFIED_ERROR);
    EXPECT_EQ(size, sizeof(buffer)); // the other conversions leave the size as it was
}
