/*
 * Runs readModifiedUtf8 over a table of byte sequences and compares either the decoded text or the
 * exact failure message. The helper puts the length prefix in front of each sequence, so the table
 * holds only the text bytes.
 */
#include "rulefile/ConstantPool.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace srb {
namespace {

// The prefix is two bytes, high byte first, so an input may have at most 65535 bytes.
std::string read(const std::vector<std::uint8_t>& text) {
    std::string bytes;
    bytes.push_back(static_cast<char>(text.size() >> 8));
    bytes.push_back(static_cast<char>(text.size() & 0xFF));
    bytes.append(text.begin(), text.end());
    std::istringstream in(bytes);
    return readModifiedUtf8(in);
}

struct Utf8Case {
    std::vector<std::uint8_t> input;
    std::string expected; // when `error` is empty
    std::string error;    // the failure message
};

TEST(ModifiedUtf8, DecodesKeepsAndFails) {
    // In the pair, ED A0 BD is D83D and ED B8 80 is DE00, which combine to U+1F600, four bytes in
    // UTF-8. The reported position varies: a bad lead byte gives its own offset, while a two-byte
    // character starting at 1 with a bad second byte gives 3, the offset after it.
    const std::vector<Utf8Case> cases = {
        {{'a', 'b'}, "ab", ""},
        {{}, "", ""},
        {{0xC3, 0xA9}, "\xC3\xA9", ""},                                 // kept as read
        {{0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}, "\xF0\x9F\x98\x80", ""}, // a surrogate pair
        {{0xC0, 0x80}, std::string("\xC0\x80", 2), ""},                 // the zero stays two bytes
        {{0xED, 0xA0, 0xBD, 0x41}, "A", ""},                            // lone high surrogate dropped
        {{0xED, 0xB8, 0x80}, "", ""},                                   // lone low surrogate dropped
        {{0x80}, "", "malformed input around byte 0"},
        {{0xC3}, "", "malformed input: partial character at end"},
        {{0x41, 0xC3, 0x41}, "", "malformed input around byte 3"},
        {{0x41, 0xF0, 0x80, 0x80}, "", "malformed input around byte 1"},
        {{0xE2, 0x82}, "", "malformed input: partial character at end"},
        {{0xE2, 0x41, 0x82}, "", "malformed input around byte 2"},
    };
    for (const Utf8Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        if (c.error.empty()) {
            EXPECT_EQ(read(c.input), c.expected);
        } else {
            try {
                read(c.input);
                // ADD_FAILURE records the failure without throwing, so the catch below doesn't
                // swallow it.
                ADD_FAILURE() << "no failure";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), c.error);
            }
        }
    }
}

} // namespace
} // namespace srb
