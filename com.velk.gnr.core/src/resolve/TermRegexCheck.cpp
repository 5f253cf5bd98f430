#include "resolve/TermRegexCheck.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace resolve {

namespace {

bool isScalarValue(wchar_t c) {
    const auto value = static_cast<std::uint32_t>(c);
    return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

bool isDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

bool isHexDigit(wchar_t c) {
    return isDigit(c) || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

bool isAsciiLetterOrDigit(wchar_t c) {
    return isDigit(c) || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

// Printable ASCII that is neither letter nor digit (the space included): after a backslash
// it stands for itself. Not "<", ">", "`" and "'", which Boost.Regex reads as word and buffer
// assertions there.
bool isEscapablePunctuation(wchar_t c) {
    return c >= 0x20 && c < 0x7F && !isAsciiLetterOrDigit(c) && c != L'<' && c != L'>' && c != L'`' && c != L'\'';
}

constexpr std::wstring_view CLASS_SHORTHANDS = L"dDwWsS";
constexpr std::wstring_view CONTROL_ESCAPES = L"tnrfvae";
constexpr std::array<std::wstring_view, 13> POSIX_CLASSES = {
    L"alnum", L"alpha", L"blank", L"cntrl", L"digit", L"graph", L"lower",
    L"print", L"punct", L"space", L"upper", L"xdigit", L"word"};

bool isQuantifierStart(wchar_t c) {
    return c == L'*' || c == L'+' || c == L'?' || c == L'{';
}

class Checker {
public:
    explicit Checker(std::wstring_view text) : mText(text) {}

    RegexCheck run() {
        RegexCheck result;
        if (mText.size() > RegexCheck::MAX_LENGTH) {
            result.refused = "an expression longer than " + std::to_string(RegexCheck::MAX_LENGTH) + " characters";
            return result;
        }
        std::size_t start = 0;
        alternation(0, &start, &result.alternatives);
        if (mRefused.empty() && mPos < mText.size())
            refuse("an unbalanced \")\"");
        if (!mRefused.empty()) {
            result.refused = mRefused;
            result.alternatives.clear();
            return result;
        }
        result.alternatives.emplace_back(mText.substr(start));
        return result;
    }

private:
    bool atEnd() const { return mPos >= mText.size(); }
    wchar_t peek(std::size_t ahead = 0) const {
        return mPos + ahead < mText.size() ? mText[mPos + ahead] : L'\0';
    }
    bool failed() const { return !mRefused.empty(); }
    void refuse(const std::string& what) {
        if (mRefused.empty())
            mRefused = what;
    }

    // Alternatives up to the ")" that closes the group (not consumed) or the end. At depth 0 the
    // alternatives before the last one are collected.
    void alternation(std::size_t depth, std::size_t* start, std::vector<std::wstring>* alternatives) {
        while (!failed()) {
            sequence(depth);
            if (failed() || atEnd() || peek() != L'|')
                return;
            if (alternatives != nullptr) {
                alternatives->emplace_back(mText.substr(*start, mPos - *start));
                *start = mPos + 1;
            }
            ++mPos;
        }
    }

    void sequence(std::size_t depth) {
        while (!failed() && !atEnd() && peek() != L'|' && peek() != L')') {
            const bool quantifiable = atom(depth);
            if (failed())
                return;
            if (!atEnd() && isQuantifierStart(peek())) {
                if (!quantifiable) {
                    refuse("a quantifier after an assertion");
                    return;
                }
                quantifier();
            }
        }
    }

    // One atom; false for assertions, which take no quantifier.
    bool atom(std::size_t depth) {
        const wchar_t c = peek();
        switch (c) {
        case L'(':
            group(depth);
            return true;
        case L'[':
            characterClass();
            return true;
        case L'\\':
            return escape();
        case L'.':
            ++mPos;
            return true;
        case L'^':
        case L'$':
            ++mPos;
            return false;
        case L'*':
        case L'+':
        case L'?':
            refuse("a quantifier with nothing to repeat");
            return false;
        case L'{':
        case L'}':
        case L']':
            refuse("an unescaped \"{\", \"}\" or \"]\" outside a quantifier or class");
            return false;
        default:
            literal(c);
            return true;
        }
    }

    void literal(wchar_t c) {
        if (!isScalarValue(c)) {
            refuse("a character that is no Unicode scalar value");
            return;
        }
        ++mPos;
    }

    void group(std::size_t depth) {
        ++mPos; // "("
        if (peek() == L'?') {
            if (peek(1) != L':') {
                refuse("a \"(?\" group other than \"(?:\"");
                return;
            }
            mPos += 2;
        }
        if (depth + 1 > RegexCheck::MAX_DEPTH) {
            refuse("groups nested deeper than " + std::to_string(RegexCheck::MAX_DEPTH));
            return;
        }
        alternation(depth + 1, nullptr, nullptr);
        if (failed())
            return;
        if (atEnd()) {
            refuse("an unbalanced \"(\"");
            return;
        }
        ++mPos; // ")"
    }

    // After the backslash: true for the escapes that stand for characters.
    bool escape() {
        ++mPos;
        if (atEnd()) {
            refuse("a trailing backslash");
            return false;
        }
        const wchar_t c = peek();
        if (c == L'b' || c == L'B') {
            ++mPos;
            return false;
        }
        characterEscape(false);
        return true;
    }

    // After the backslash, outside or inside a class; false when it was a class shorthand.
    bool characterEscape(bool inClass) {
        const wchar_t c = peek();
        if (CLASS_SHORTHANDS.find(c) != std::wstring_view::npos) {
            ++mPos;
            return false;
        }
        if (CONTROL_ESCAPES.find(c) != std::wstring_view::npos || isEscapablePunctuation(c)) {
            ++mPos;
            return true;
        }
        if (c == L'x' && isHexDigit(peek(1)) && isHexDigit(peek(2))) {
            mPos += 3;
            return true;
        }
        refuse(std::string(inClass ? "in a class " : "") + "an escape other than the plain ones (\\" +
               (c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : std::string("...")) +
               ")");
        return false;
    }

    void quantifier() {
        const wchar_t c = peek();
        if (c == L'{') {
            repeatCount();
            if (failed())
                return;
        } else {
            ++mPos;
        }
        if (peek() == L'?')
            ++mPos; // lazy
        if (atEnd())
            return;
        if (peek() == L'+')
            refuse("a possessive quantifier");
        else if (isQuantifierStart(peek()))
            refuse("a quantifier after a quantifier");
    }

    // "{n}", "{n,}" or "{n,m}".
    void repeatCount() {
        ++mPos; // "{"
        unsigned low = 0;
        if (!count(low))
            return;
        unsigned high = low;
        if (peek() == L',') {
            ++mPos;
            if (peek() != L'}' && !count(high))
                return;
        }
        if (peek() != L'}') {
            refuse("a \"{\" that is no repeat count");
            return;
        }
        ++mPos;
        if (high < low)
            refuse("a repeat count whose upper bound is below its lower one");
    }

    bool count(unsigned& value) {
        if (!isDigit(peek())) {
            refuse("a \"{\" that is no repeat count");
            return false;
        }
        value = 0;
        while (isDigit(peek())) {
            value = value * 10 + static_cast<unsigned>(peek() - L'0');
            ++mPos;
            if (value > RegexCheck::MAX_REPEAT) {
                refuse("a repeat count above " + std::to_string(RegexCheck::MAX_REPEAT));
                return false;
            }
        }
        return true;
    }

    void characterClass() {
        ++mPos; // "["
        if (peek() == L'^')
            ++mPos;
        bool first = true;
        while (!failed()) {
            if (atEnd()) {
                refuse("an unterminated class");
                return;
            }
            const wchar_t c = peek();
            if (c == L']' && !first) {
                ++mPos;
                return;
            }
            first = false;
            bool single = true; // a member that may bound a range
            if (c == L'[') {
                posixClass();
                single = false;
            } else if (c == L'\\') {
                ++mPos;
                if (atEnd()) {
                    refuse("an unterminated class");
                    return;
                }
                single = characterEscape(true);
            } else {
                literal(c);
            }
            if (failed())
                return;
            // A range: "-" between two members, the second not "]".
            if (peek() == L'-' && peek(1) != L']' && peek(1) != L'\0') {
                if (!single) {
                    refuse("a range from a class");
                    return;
                }
                ++mPos;
                const wchar_t end = peek();
                if (end == L'[') {
                    refuse("a range to a class");
                    return;
                }
                if (end == L'\\') {
                    ++mPos;
                    if (atEnd() || !characterEscape(true)) {
                        refuse("a range to a class");
                        return;
                    }
                } else {
                    literal(end);
                }
            }
        }
    }

    // "[:name:]" inside a class.
    void posixClass() {
        if (peek(1) != L':') {
            refuse("a \"[\" inside a class that opens no [:name:] class");
            return;
        }
        const std::size_t nameStart = mPos + 2;
        const std::size_t close = mText.find(L":]", nameStart);
        if (close == std::wstring_view::npos) {
            refuse("an unterminated [:name:] class");
            return;
        }
        const std::wstring_view name = mText.substr(nameStart, close - nameStart);
        for (const std::wstring_view known : POSIX_CLASSES) {
            if (name == known) {
                mPos = close + 2;
                return;
            }
        }
        refuse("an unknown [:name:] class");
    }

    std::wstring_view mText;
    std::size_t mPos = 0;
    std::string mRefused;
};

} // namespace

RegexCheck checkTermRegex(std::wstring_view pattern) {
    return Checker(pattern).run();
}

} // namespace resolve
