/*
 * Tests the base64 encoder, the set of name characters and the strict integer parser. Encoder
 * results are held against fixed vectors and against the base64 command, which coreutilsBase64
 * runs on a temporary file, so the tests need a shell, that command and a writable /tmp. The
 * parser test walks a table that pairs each text with a value or a kind of exception.
 */
#include "common/TextHelpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string encode(const std::string& text) {
    return common::base64Encode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// The coreutils encoder's text of the bytes (no line wrapping).
std::string coreutilsBase64(const std::vector<std::uint8_t>& bytes) {
    // A writable array, because mkstemp replaces the six X characters in place; afterwards it
    // holds the real path used by the command and by the removal.
    char name[] = "/tmp/gnr_base64_XXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    // By default the tool breaks lines after 76 characters, which 58 bytes already exceed with
    // their 80 characters, and the comparison would fail on the line break.
    FILE* pipe = popen((std::string("base64 -w0 < ") + name).c_str(), "r");
    std::string out;
    char buffer[4096];
    std::size_t n = 0;
    while (pipe != nullptr && (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        out.append(buffer, n);
    // A pipe that could not be opened skips the reading loop and counts as -1 here, so it fails
    // the test without pclose being called on null.
    EXPECT_EQ(pipe != nullptr ? pclose(pipe) : -1, 0);
    std::remove(name);
    return out;
}

} // namespace

TEST(TextHelpersTest, Base64MatchesTheRFCVectors) {
    const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                           {"f", "Zg=="},
                                                           {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},
                                                           {"foob", "Zm9vYg=="},
                                                           {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"}};
    for (const auto& [input, expected] : vectors)
        EXPECT_EQ(encode(input), expected) << input;
    // The order matters as well as the content: a character's position is the six-bit value it
    // stands for.
    EXPECT_EQ(common::base64Chars, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
}

TEST(TextHelpersTest, Base64OfFloatsAndRandomBuffersMatchesCoreutils) {
    // Twelve bytes make four full groups of three, hence 16 characters without padding. The first
    // four bytes alone make one group and one left-over byte, hence 8 characters ending in two
    // padding signs.
    const float three[] = {1.5f, -2.0f, 1e-3f};
    const std::string twelve = common::base64Encode(reinterpret_cast<const std::uint8_t*>(three), sizeof(three));
    EXPECT_EQ(twelve.size(), 16u);
    EXPECT_EQ(twelve.find('='), std::string::npos);
    const std::string four = common::base64Encode(reinterpret_cast<const std::uint8_t*>(three), 4);
    ASSERT_EQ(four.size(), 8u);
    EXPECT_EQ(four.substr(6), "==");

    // The fixed seed gives the same buffers on every run, so a failure can be repeated.
    std::mt19937 random(96);
    // The sizes cover every remainder of a division by three: 58 leaves one byte, 59 two and 60
    // none. 4097 bytes encode to 5464 characters, more than the helper's 4096-byte buffer, so its
    // reading loop has to join pieces.
    for (const std::size_t size : {1, 2, 3, 58, 59, 60, 1000, 4097}) {
        std::vector<std::uint8_t> bytes(size);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(random());
        EXPECT_EQ(common::base64Encode(bytes.data(), bytes.size()), coreutilsBase64(bytes)) << size;
    }
}

TEST(TextHelpersTest, NameCharactersHoldLettersDigitsAndThreeMarks) {
    const std::wstring& set = common::getNameCharacters();
    // 52 letters, 10 digits and 3 marks.
    EXPECT_EQ(set.size(), 65u);
    EXPECT_EQ(set, common::getLetters() + L"0123456789_- ");
    EXPECT_EQ(common::getLetters(), L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Both calls must return the same object, not equal copies.
    EXPECT_EQ(&set, &common::getNameCharacters());
    for (const wchar_t c : std::wstring(L"aZ7_- "))
        EXPECT_NE(set.find(c), std::wstring::npos) << static_cast<int>(c);
    for (const wchar_t c : std::wstring(L"./\\\t\u00e9\u00c4"))
        EXPECT_EQ(set.find(c), std::wstring::npos) << static_cast<int>(c);
}

TEST(TextHelpersTest, ToInt32ReadsWholeDecimalTexts) {
    // Both range outcomes are std::out_of_range and differ only in the message.
    enum class Outcome { VALUE, INVALID, OUT_OF_RANGE_64, OUT_OF_RANGE_32 };
    struct Case {
        const wchar_t* text;
        Outcome outcome;
        std::int32_t value;
    };
    // Text left over after a number gives 0 without an exception, as in "42a", while text without
    // a number throws invalid_argument, as "abc" does. Leading blanks are accepted, trailing ones
    // are not.
    const Case cases[] = {
        {L"42", Outcome::VALUE, 42},
        {L"   42", Outcome::VALUE, 42},
        {L"+42", Outcome::VALUE, 42},
        {L"42 ", Outcome::VALUE, 0},
        {L"42a", Outcome::VALUE, 0},
        {L"2147483647", Outcome::VALUE, 2147483647},
        {L"-2147483648", Outcome::VALUE, -2147483647 - 1},
        {L"2147483648", Outcome::OUT_OF_RANGE_32, 0},
        {L"-2147483649", Outcome::OUT_OF_RANGE_32, 0},
        {L"", Outcome::INVALID, 0},
        {L"abc", Outcome::INVALID, 0},
        {L"99999999999999999999", Outcome::OUT_OF_RANGE_64, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text \"" << std::string(c.text, c.text + std::wcslen(c.text)) << "\"");
        switch (c.outcome) {
        case Outcome::VALUE:
            EXPECT_EQ(common::toInt32(c.text), c.value);
            break;
        case Outcome::INVALID:
            EXPECT_THROW(common::toInt32(c.text), std::invalid_argument);
            break;
        case Outcome::OUT_OF_RANGE_64:
            // EXPECT_THROW would not show the message, so the exception is caught by hand. This
            // text overflows even 64 bits and must not carry the 32-bit message; 2147483648 fits
            // 64 bits and must carry it.
            try {
                common::toInt32(c.text);
                ADD_FAILURE() << "no error";
            } catch (const std::out_of_range& e) {
                EXPECT_STRNE(e.what(), "string value out of range for int32");
            }
            break;
        case Outcome::OUT_OF_RANGE_32:
            try {
                common::toInt32(c.text);
                ADD_FAILURE() << "no error";
            } catch (const std::out_of_range& e) {
                EXPECT_STREQ(e.what(), "string value out of range for int32");
            }
            break;
        }
    }
}
