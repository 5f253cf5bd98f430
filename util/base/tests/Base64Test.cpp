/*
 * Checks the Base64 encoder against OpenSSL, then feeds its output and hand-written tables to a
 * strict and a lenient decoder. The two decoders treat the output vector differently: the strict
 * one replaces its contents, the lenient one appends. The tests therefore often start with bytes
 * already in the vector. Random input comes from fixed seeds, so a failing length can be
 * reproduced.
 */
#include "util/base/Base64.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// EVP_EncodeBlock writes a terminating NUL that its return value does not count, hence the extra
// byte and the later resize. For 10 bytes the buffer holds 4 * 4 + 1 = 17 and the text keeps 16.
std::string openSSLBase64(const std::vector<unsigned char>& bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(), static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(n));
    return text;
}

} // namespace

TEST(Base64Test, PaddingFollowsTheLastGroup) {
    struct Case {
        std::size_t length;
        std::size_t characters;
        const char* ending;
    };
    // Lengths 9, 10 and 11 leave 0, 1 and 2 bytes in the last group. Ten bytes need four groups,
    // so 16 characters, and the single byte in the last group leaves two places for padding.
    for (const Case& c : {Case{0, 0, ""}, Case{9, 12, ""}, Case{10, 16, "=="}, Case{11, 16, "="}}) {
        SCOPED_TRACE(c.length);
        const std::vector<unsigned char> bytes(c.length, 0xFB);
        const std::string text = util::encodeBase64(bytes.data(), bytes.size());
        // This has to stop the test on a mismatch, because the offset below would wrap around if
        // the text were shorter than the ending.
        ASSERT_EQ(text.size(), c.characters);
        const std::string ending(c.ending);
        EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
        // The character before the expected ending must be data, which catches surplus padding.
        // Empty text has no such character.
        if (!text.empty()) {
            EXPECT_NE(text[text.size() - ending.size() - 1], '=');
        }
    }
}

TEST(Base64Test, SeededBuffersMatchOpenSSL) {
    std::mt19937 random(4648);
    std::uniform_int_distribution<int> byte(0, 255);
    for (std::size_t length = 0; length < 200; ++length) {
        std::vector<unsigned char> bytes(length);
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(byte(random));
        ASSERT_EQ(util::encodeBase64(bytes.data(), bytes.size()), openSSLBase64(bytes)) << length;
    }
}

TEST(Base64Test, StrictDecoderReadsWhatTheEncoderWrites) {
    std::mt19937 random(7);
    for (std::size_t length = 0; length < 40; ++length) {
        std::vector<std::uint8_t> bytes(length);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(random());
        // The stale bytes must be gone afterwards, even at length 0 where nothing is decoded.
        std::vector<std::uint8_t> back{1, 2, 3};
        ASSERT_TRUE(util::decodeBase64Strict(util::encodeBase64(bytes.data(), bytes.size()), back)) << length;
        EXPECT_EQ(back, bytes) << length;
    }
}

TEST(Base64Test, StrictDecoderRefusesMalformedText) {
    struct Case {
        const char* text;
        bool valid;
        std::vector<std::uint8_t> bytes;
    };
    // Every refused text expects an empty result, so a failure must also drop the 9 put in
    // beforehand and any groups already decoded, as in "AAAA====". The line feed case shows that
    // white space is refused here.
    const Case cases[] = {
        {"AAAA", true, {0, 0, 0}}, {"AA==", true, {0}}, {"AAA=", true, {0, 0}}, {"", true, {}},
        {"AAA", false, {}},        {"A===", false, {}}, {"=AAA", false, {}},    {"AA=A", false, {}},
        {"AAAA====", false, {}},   {"AA*A", false, {}}, {"AAAA\n", false, {}},  {"AA==AAAA", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out{9};
        EXPECT_EQ(util::decodeBase64Strict(c.text, out), c.valid) << c.text;
        EXPECT_EQ(out, c.bytes) << c.text;
    }
}

TEST(Base64Test, LenientDecoderSkipsWhiteSpaceAndAppends) {
    struct Case {
        const char* text;
        bool valid;
        std::vector<std::uint8_t> bytes; // after the 9 already in the output
    };
    // Padding may be absent, but a lone last character carries only 6 bits and is refused. Bytes
    // completed before an error stay in the output: in "QU*D" the first two characters give 12
    // bits, enough for 'A', before the '*' ends decoding.
    const Case cases[] = {
        {"QUJD", true, {'A', 'B', 'C'}},
        {" QU\nJ\r\tD ", true, {'A', 'B', 'C'}},
        {"QUI=", true, {'A', 'B'}},
        {"QQ==", true, {'A'}},
        {"QQ", true, {'A'}},
        {"QUI", true, {'A', 'B'}},
        {"QQ= =", true, {'A'}},
        {"QUJD=", true, {'A', 'B', 'C'}},
        {"", true, {}},
        {"Q", false, {}},
        {"QUJDR", false, {'A', 'B', 'C'}},
        {"QQ===", false, {'A'}},
        {"QQ=Q", false, {'A'}},
        {"QU*D", false, {'A'}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out{9};
        EXPECT_EQ(util::decodeBase64Lenient(c.text, out), c.valid) << c.text;
        std::vector<std::uint8_t> expected{9};
        expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(out, expected) << c.text;
    }
}

TEST(Base64Test, LenientDecoderReadsWhatTheEncoderWrites) {
    std::mt19937 random(11);
    for (std::size_t length = 0; length < 40; ++length) {
        std::vector<std::uint8_t> bytes(length);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(random());
        // This one starts empty because the decoder appends, and the result is compared with the
        // input alone.
        std::vector<std::uint8_t> back;
        ASSERT_TRUE(util::decodeBase64Lenient(util::encodeBase64(bytes.data(), bytes.size()), back)) << length;
        EXPECT_EQ(back, bytes) << length;
    }
}
