#pragma once

// What the OBJ and MTL decoders share: the stream's bytes read once, a cursor over them that
// extracts tokens and lines as a narrow stream would (formatted extraction, getline, ignore up to
// a line feed), the logical-line reader with backslash continuation, one number parser and one
// conversion of material names.

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>

namespace obj {

// The rest of the stream, read in chunks of at most 1 MiB.
std::string readStreamBytes(std::istream& stream);

// The six white-space characters of the classic locale.
constexpr bool isClassicSpace(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A read position in a text. "Good" ends as a stream's state does: when a read reaches the end
// of the text without finding what ends it (white space after a token, a line feed after a line).
class TextCursor {
public:
    explicit TextCursor(std::string_view text) noexcept : mText(text) {}

    bool good() const noexcept { return !mEnd; }

    // Skips white space, line ends included, then takes bytes up to the next white space; empty
    // at the end of the text.
    std::string_view token() noexcept;
    // The bytes up to the next line feed, which is consumed and not returned.
    std::string_view restOfLine() noexcept;
    // Discards everything up to and including the next line feed.
    void skipLine() noexcept;
    // After a token: discards the rest of its line unless the token ended right at the line feed
    // (or at the end of the text), so that the next line stays whole.
    void skipRestOfTokenLine() noexcept;
    // The rest of the line trimmed at both ends; while it ends in a backslash, the backslash goes,
    // the next physical line is appended and the result is trimmed at the right. The view stays
    // valid until the next call.
    std::string_view logicalLine();

private:
    std::string_view mText;
    std::size_t mPos = 0;
    bool mEnd = false;
    std::string mJoined; // a logical line made of several physical ones
};

// Parses `count` numbers from a logical line split at runs of blanks and tabs: "illegal format"
// (std::runtime_error) when the line is empty or holds fewer tokens; a token that does not convert
// throws std::system_error with the conversion's error code. Tokens after the first `count` are
// ignored.
void parseNumbers(std::string_view line, std::size_t count, double* out);
// One number from the start of the text (what follows it is ignored); std::system_error with the
// error code when there is none or it is out of range.
double parseNumber(std::string_view text);

// Material names as both decoders read them: UTF-8 where the bytes form valid sequences, every
// other byte widened alone (0xE9 gives U+00E9).
std::wstring widenName(std::string_view bytes);

} // namespace obj
