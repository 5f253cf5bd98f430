// Reading text assets: byte-order marks, strict UTF-8, UTF-16 units and the normalisation.
#include "decoders/TextStream.h"

#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

namespace {

// Checks how a byte stream becomes normalised wide text. A byte-order mark selects UTF-8 or one of
// the two UTF-16 orders, and without a mark the bytes are read as UTF-8. Line ends become line
// feeds, while control characters such as U+0000 and characters outside the BMP become question
// marks. Ill-formed UTF-8 is an error that names its byte offset, whereas stray UTF-16 surrogates
// are only replaced. The later tests separate the true end of a stream from a failing one.
std::string bytes(std::initializer_list<int> values) {
    std::string result;
    for (const int v : values)
        result += static_cast<char>(v);
    return result;
}

std::wstring read(const std::string& input) {
    std::istringstream stream(input);
    return *core::readTextStream(stream);
}

struct TextCase {
    const char* name;
    std::string input;
    std::wstring text;
};

TEST(TextStream, DecodesAndNormalises) {
    // Two neighbouring surrogates yield one question mark and a leftover one yields its own, so
    // three D800 units give two. A low surrogate before A must not swallow the A. CR CR LF gives
    // two line feeds, one for the lone CR and one for the pair.
    const std::vector<TextCase> cases = {
        {"empty", "", L""},
        {"UTF-8 mark alone", bytes({0xEF, 0xBB, 0xBF}), L""},
        {"UTF-16LE mark alone", bytes({0xFF, 0xFE}), L""},
        {"UTF-16LE odd byte ignored", bytes({0xFF, 0xFE, 0x41}), L""},
        {"UTF-16LE zero unit", bytes({0xFF, 0xFE, 0x00, 0x00}), L"?"},
        {"UTF-16BE with CR LF", bytes({0xFE, 0xFF, 0x00, 0x41, 0x00, 0x0D, 0x00, 0x0A, 0x00, 0x42}), L"A\nB"},
        {"UTF-16LE text", bytes({0xFF, 0xFE, 0xE9, 0x00, 0x62, 0x00, 0x0D, 0x00}), L"\u00E9b\n"},
        {"UTF-8 with mark", bytes({0xEF, 0xBB, 0xBF, 0xC3, 0xA9}), L"\u00E9"},
        {"CR LF and lone CR", "a\r\nb\rc", L"a\nb\nc"},
        {"CR CR LF", "\r\r\n", L"\n\n"},
        {"final CR", "a\r", L"a\n"},
        {"tab and line feed pass", "\t\n", L"\t\n"},
        {"controls", bytes({0x00, 0x08, 0x0B, 0x0C, 0x0E, 0x1F, 0x7F}), L"???????"},
        {"U+0085 and a noncharacter pass", bytes({0xC2, 0x85, 0xEF, 0xBF, 0xBE}), L"\u0085\uFFFE"},
        {"outside the BMP", bytes({0xF0, 0x9F, 0x98, 0x80}), L"?"},
        {"outside the BMP twice", bytes({0xF0, 0x9F, 0x98, 0x80, 0xF0, 0x9F, 0x98, 0x80}), L"??"},
        {"largest code point", bytes({0xF4, 0x8F, 0xBF, 0xBF, 0x41}), L"?A"},
        {"three high surrogates", bytes({0xFF, 0xFE, 0x00, 0xD8, 0x00, 0xD8, 0x00, 0xD8}), L"??"},
        {"low surrogate then A", bytes({0xFF, 0xFE, 0x00, 0xDC, 0x41, 0x00}), L"?A"},
        {"surrogate pair in UTF-16BE", bytes({0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00, 0x00, 0x62}), L"?b"},
        {"UTF-16 without mark is UTF-8", bytes({0x61, 0x00, 0x62, 0x00}), L"a?b?"},
        {"U+0000 in UTF-8", std::string(1, '\0') + "a", L"?a"},
    };
    for (const TextCase& c : cases) {
        const std::wstring text = read(c.input);
        EXPECT_EQ(text, c.text) << c.name << ": " << util::toUTF8FromUTF16(text);
        // Applies to each case whatever its expected text: no surrogate may reach the result, nor,
        // where wchar_t has 32 bits, a unit above U+FFFF.
        for (const wchar_t unit : text)
            EXPECT_TRUE(unit < 0xD800 || (unit > 0xDFFF && unit <= 0xFFFF)) << c.name;
    }
}

// The offset is that of the sequence's first byte, not of the byte that breaks it: 61 C3 41 breaks
// at 2, but 1 is named. The mark counts as well, so the same bytes behind EF BB BF give 4.
TEST(TextStream, IllFormedUTF8NamesWhereTheSequenceStarts) {
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {bytes({0xC3, 0x41}), 0},                   // truncated by an ASCII byte
        {bytes({0xED, 0xA0, 0x80}), 0},             // encoded surrogate
        {bytes({0xF4, 0x90, 0x80, 0x80}), 0},       // above U+10FFFF
        {bytes({0x61, 0x62, 0xE2}), 2},             // truncated by the end
        {bytes({0x80}), 0},                         // stray continuation
        {bytes({0xC0, 0x80}), 0},                   // overlong U+0000
        {bytes({0xE0, 0x80, 0xAF}), 0},             // overlong "/"
        {bytes({0xF0, 0x80, 0x80, 0xAF}), 0},       // overlong "/"
        {bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), 0}, // five-byte form
        {bytes({0x61, 0xC3, 0x41}), 1},
        {bytes({0xEF, 0xBB, 0xBF, 0x61, 0xC3, 0x41}), 4}, // counted with the mark
        {bytes({0xC3, 0xA9, 0xE2, 0x82}), 2},
    };
    for (const auto& [input, offset] : cases) {
        try {
            read(input);
            ADD_FAILURE() << "no error at " << offset;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Ill-formed UTF-8 at byte offset " + std::to_string(offset));
        }
    }
}

// Hands out three bytes, then fails.
class FailingBuffer final : public std::streambuf {
public:
    // The get area covers the three bytes, so underflow() is not called until they are used up.
    FailingBuffer() { setg(mBytes, mBytes, mBytes + 3); }

protected:
    // The read functions of std::istream catch this exception and set badbit; they pass it on only
    // if the stream's exception mask contains badbit.
    int_type underflow() override { throw std::runtime_error("device gone"); }

private:
    char mBytes[3] = {'a', 'b', 'c'};
};

// The three bytes read before the failure must not be returned as if the text ended there.
TEST(TextStream, AStreamThatFailsBeforeItsEndIsAnError) {
    FailingBuffer buffer;
    std::istream stream(&buffer);
    try {
        core::readTextStream(stream);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Error while reading text stream.");
    }

    // A fresh buffer, since the first one has been read empty. With badbit in the mask the stream
    // passes "device gone" on, and the reader has to replace it with its own message.
    FailingBuffer throwing;
    std::istream strict(&throwing);
    strict.exceptions(std::ios::badbit);
    try {
        core::readTextStream(strict);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Error while reading text stream.");
    }
}

// A read that runs into the end sets failbit along with eofbit, which throws here. The reader must
// take this as the normal end and keep the text.
TEST(TextStream, AStreamThatThrowsAtItsEndIsReadWhole) {
    std::istringstream stream("abc");
    stream.exceptions(std::ios::failbit);
    EXPECT_EQ(*core::readTextStream(stream), L"abc");
}

TEST(TextStream, ReadsFromTheCurrentPositionToTheEnd) {
    std::string large(200000, 'x');
    large += "\r\nend";
    std::istringstream stream("skip" + large);
    stream.seekg(4);
    const std::wstring text = *core::readTextStream(stream);
    // CR LF shrinks to one character, so the tail adds 4 and not 5, and the four skipped
    // characters are not counted.
    EXPECT_EQ(text.size(), 200000u + 4u);
    EXPECT_EQ(text.substr(text.size() - 4), L"\nend");
}

} // namespace
