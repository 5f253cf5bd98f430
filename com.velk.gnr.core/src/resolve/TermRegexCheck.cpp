/*
 * Translates a regular expression written for Boost.Regex into an equivalent one in RE2 syntax, or
 * refuses it with a reason. A recursive-descent parser walks the pattern once, from alternatives
 * through sequences and atoms to groups and classes, and appends the translation as it goes. Its
 * methods share the read position, the output and the first refusal; once a refusal is set, the
 * callers unwind and the output is dropped. Literal characters come out as hexadecimal escapes and
 * class shorthands as explicit ranges, so the result does not depend on how the two engines read
 * them.
 */
#include "resolve/TermRegexCheck.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace resolve {

namespace {

// Surrogates are excluded, so where wchar_t has 16 bits a character stored as a surrogate pair is
// refused. A negative wchar_t becomes a huge unsigned value and fails the upper bound.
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

// The argument must have passed isHexDigit. Lower case is tested first because those letters lie
// above the capitals: "f" and "F" both give 15.
unsigned hexValue(wchar_t c) {
    return isDigit(c) ? unsigned(c - L'0') : (c >= L'a' ? unsigned(c - L'a' + 10) : unsigned(c - L'A' + 10));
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

bool isQuantifierStart(wchar_t c) {
    return c == L'*' || c == L'+' || c == L'?' || c == L'{';
}

// The sets Boost.Regex gives the class escapes and POSIX classes in the classic locale, as the
// members of an RE2 class (between the brackets).
constexpr std::string_view DIGIT = "0-9";
constexpr std::string_view WORD = "0-9A-Z_a-z";
constexpr std::string_view SPACE = "\\x{9}-\\x{D} ";
// The negated sets are written out as complements because their text is also pasted between the
// brackets of a larger class, where "[^...]" cannot be nested: "[\D_]" becomes
// "[\x{0}-\x{2F}\x{3A}-\x{10FFFF}\x{5F}]". A change to a positive set needs the matching change
// here.
constexpr std::string_view NOT_DIGIT = "\\x{0}-\\x{2F}\\x{3A}-\\x{10FFFF}";
constexpr std::string_view NOT_WORD = "\\x{0}-\\x{2F}\\x{3A}-\\x{40}\\x{5B}-\\x{5E}\\x{60}\\x{7B}-\\x{10FFFF}";
constexpr std::string_view NOT_SPACE = "\\x{0}-\\x{8}\\x{E}-\\x{1F}\\x{21}-\\x{10FFFF}";

struct PosixClass {
    std::wstring_view name;
    std::string_view members;
};
// The size must equal the number of rows. A spare row would have an empty name and so accept
// "[::]" as a class without members.
constexpr std::array<PosixClass, 13> POSIX_CLASSES = {{
    {L"alnum", "0-9A-Za-z"},
    {L"alpha", "A-Za-z"},
    {L"blank", "\\x{9}\\x{B} "},
    {L"cntrl", "\\x{0}-\\x{1F}\\x{7F}"},
    {L"digit", "0-9"},
    {L"graph", "\\x{21}-\\x{7E}"},
    {L"lower", "a-z"},
    {L"print", "\\x{20}-\\x{7E}"},
    {L"punct", "\\x{21}-\\x{2F}\\x{3A}-\\x{40}\\x{5B}-\\x{60}\\x{7B}-\\x{7E}"},
    {L"space", "\\x{9}-\\x{D} "},
    {L"upper", "A-Z"},
    {L"xdigit", "0-9A-Fa-f"},
    {L"word", "0-9A-Z_a-z"},
}};

// The escape strips a character of any syntactic meaning: "." becomes "\x{2E}". The longest
// result, "\x{10FFFF}", takes ten characters and the terminator, which fits the buffer.
std::string codePoint(std::uint32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "\\x{%X}", static_cast<unsigned>(c));
    return text;
}

// An object serves one run, since position and output are never reset. It holds a view, so the
// pattern's characters must outlive it.
class Checker {
public:
    explicit Checker(std::wstring_view text) : mText(text) {}

    RegexCheck run() {
        RegexCheck result;
        if (mText.size() > RegexCheck::MAX_LENGTH) {
            result.refused = "an expression longer than " + std::to_string(RegexCheck::MAX_LENGTH) + " characters";
            return result;
        }
        alternation(0);
        // At the top level, parsing stops before the end only at a ")" that no group has opened.
        if (mRefused.empty() && mPos < mText.size())
            refuse("an unbalanced \")\"");
        if (!mRefused.empty()) {
            result.refused = mRefused;
            return result;
        }
        // Reached only without a refusal, so a result carries either a translation or a reason,
        // never a partial translation.
        result.linear = std::move(mOut);
        result.lineAnchors = mLineAnchors;
        return result;
    }

private:
    bool atEnd() const { return mPos >= mText.size(); }
    // Past the end it yields a NUL, which equals no syntax character, so lookahead needs no bounds
    // checks. Whether the text has really ended is for atEnd() to say.
    wchar_t peek(std::size_t ahead = 0) const { return mPos + ahead < mText.size() ? mText[mPos + ahead] : L'\0'; }
    bool failed() const { return !mRefused.empty(); }
    // The first reason wins, as it is closest to the cause. In "[a-\q]" the escape is refused
    // first, and the later "a range to a class" from characterClass is ignored.
    void refuse(const std::string& what) {
        if (mRefused.empty())
            mRefused = what;
    }

    // Alternatives up to the ")" that closes the group (not consumed) or the end.
    void alternation(std::size_t depth) {
        while (!failed()) {
            // A sequence may consume nothing, so empty alternatives as in "a||b" or "(a|)" pass
            // through unchanged.
            sequence(depth);
            if (failed() || atEnd() || peek() != L'|')
                return;
            ++mPos;
            mOut += '|';
        }
    }

    void sequence(std::size_t depth) {
        while (!failed() && !atEnd() && peek() != L'|' && peek() != L')') {
            // An atom writes one self-contained unit, such as "\x{61}", "[...]" or "(?:...)", so
            // the quantifier text appended right after it applies to the whole atom.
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
            mOut += '.';
            return true;
        case L'^':
        case L'$':
            ++mPos;
            mOut += static_cast<char>(c);
            // The anchors are copied as they are; the flag tells the caller that the result
            // depends on where lines begin and end.
            mLineAnchors = true;
            return false;
        // A quantifier behind an atom is consumed in sequence(), so one arrives here only at the
        // start of an alternative, as in "*a", "(+a)" or "a|?".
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
            if (literal(c))
                mOut += codePoint(static_cast<std::uint32_t>(c));
            return true;
        }
    }

    // Checks and steps over one character but writes nothing: atom() and characterClass() each
    // place it in their own output.
    bool literal(wchar_t c) {
        if (!isScalarValue(c)) {
            refuse("a character that is no Unicode scalar value");
            return false;
        }
        ++mPos;
        return true;
    }

    void group(std::size_t depth) {
        ++mPos; // "("
        if (peek() == L'?') {
            // This turns away lookaheads, named groups and inline options alike, for instance
            // "(?=a)" and "(?i)".
            if (peek(1) != L':') {
                refuse("a \"(?\" group other than \"(?:\"");
                return;
            }
            mPos += 2;
        }
        // Groups are what makes the parser call itself, so this limit also bounds the call stack.
        // An outermost group counts as depth 1.
        if (depth + 1 > RegexCheck::MAX_DEPTH) {
            refuse("groups nested deeper than " + std::to_string(RegexCheck::MAX_DEPTH));
            return;
        }
        mOut += "(?:"; // a whole-key match needs no captures
        alternation(depth + 1);
        if (failed())
            return;
        // Without a refusal, alternation() returns at a ")" or at the end of the text, so the end
        // here means the group was never closed.
        if (atEnd()) {
            refuse("an unbalanced \"(\"");
            return;
        }
        ++mPos; // ")"
        mOut += ')';
    }

    // After the backslash: true for the escapes that stand for characters or classes.
    bool escape() {
        ++mPos;
        if (atEnd()) {
            refuse("a trailing backslash");
            return false;
        }
        const wchar_t c = peek();
        // Word boundaries are handled here and not in characterEscape, so that inside a class "\b"
        // falls to the refusal there.
        if (c == L'b' || c == L'B') {
            ++mPos;
            mOut += c == L'b' ? "\\b" : "\\B";
            return false;
        }
        std::string members;
        std::uint32_t character = 0;
        // A false result means either a shorthand or a refusal, hence the second test. "\d"
        // becomes "[0-9]" and "\." becomes "\x{2E}".
        if (characterEscape(false, members, character))
            mOut += codePoint(character);
        else if (!failed())
            mOut += "[" + members + "]";
        return true;
    }

    // After the backslash, outside or inside a class: true for a single character (in
    // `character`), false for a class shorthand (its members in `members`) or a refusal.
    bool characterEscape(bool inClass, std::string& members, std::uint32_t& character) {
        const wchar_t c = peek();
        switch (c) {
        case L'd':
            members = DIGIT;
            break;
        case L'D':
            members = NOT_DIGIT;
            break;
        case L'w':
            members = WORD;
            break;
        case L'W':
            members = NOT_WORD;
            break;
        case L's':
            members = SPACE;
            break;
        case L'S':
            members = NOT_SPACE;
            break;
        case L't':
            character = 0x09;
            break;
        case L'n':
            character = 0x0A;
            break;
        case L'r':
            character = 0x0D;
            break;
        case L'f':
            character = 0x0C;
            break;
        case L'a':
            character = 0x07;
            break;
        case L'e':
            character = 0x1B;
            break;
        case L'x':
            // Exactly two digits are taken: "\x41" gives 4 * 16 + 1 = 65, and a further digit is
            // an ordinary character. "\x{41}" fails this test, falls through and is refused, as
            // "x" is a letter.
            if (isHexDigit(peek(1)) && isHexDigit(peek(2))) {
                character = hexValue(peek(1)) * 16 + hexValue(peek(2));
                mPos += 3;
                return true;
            }
            [[fallthrough]];
        default:
            if (isEscapablePunctuation(c)) {
                character = static_cast<std::uint32_t>(c);
                break;
            }
            // Characters outside printable ASCII show as "..." in the reason, which keeps the
            // message plain ASCII.
            refuse(std::string(inClass ? "in a class " : "") + "an escape other than the plain ones (\\" +
                   (c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : std::string("...")) + ")");
            return false;
        }
        ++mPos;
        // An empty `members` stands for a single character, so callers must pass in an empty
        // string.
        return members.empty();
    }

    void quantifier() {
        const wchar_t c = peek();
        if (c == L'{') {
            repeatCount();
            if (failed())
                return;
        } else {
            ++mPos;
            mOut += static_cast<char>(c);
        }
        if (peek() == L'?') {
            ++mPos; // lazy: the same keys match whole
            mOut += '?';
        }
        if (atEnd())
            return;
        // A possessive quantifier changes what matches, as "a*+a" can match nothing, and RE2 has
        // no counterpart. This test must precede the general one, which would also catch the "+".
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
        // With "{n}" both bounds are equal, so the order check below passes without a special
        // case.
        unsigned high = low;
        bool open = false;
        bool comma = false;
        if (peek() == L',') {
            comma = true;
            ++mPos;
            if (peek() == L'}')
                open = true;
            else if (!count(high))
                return;
        }
        if (peek() != L'}') {
            refuse("a \"{\" that is no repeat count");
            return;
        }
        ++mPos;
        if (!open && high < low) {
            refuse("a repeat count whose upper bound is below its lower one");
            return;
        }
        // The text is rebuilt from the numbers, so leading zeros vanish: "{007}" becomes "{7}",
        // while "{2,}" and "{2,5}" keep their form.
        mOut += "{" + std::to_string(low) + (comma ? "," : "") + (comma && !open ? std::to_string(high) : "") + "}";
    }

    bool count(unsigned& value) {
        // At least one digit is required, which also refuses "{,5}" and a bare "{".
        if (!isDigit(peek())) {
            refuse("a \"{\" that is no repeat count");
            return false;
        }
        value = 0;
        while (isDigit(peek())) {
            value = value * 10 + static_cast<unsigned>(peek() - L'0');
            ++mPos;
            // Testing after each digit ends a long run of digits as soon as it passes the limit,
            // before the value could grow until it wraps around.
            if (value > RegexCheck::MAX_REPEAT) {
                refuse("a repeat count above " + std::to_string(RegexCheck::MAX_REPEAT));
                return false;
            }
        }
        return true;
    }

    // One member that may bound a range: true with `character` set; false for a class or a
    // refusal (the members then in `members`).
    bool classMember(std::string& members, std::uint32_t& character) {
        const wchar_t c = peek();
        // An unescaped "[" inside a class is accepted only as the start of a named class; as a
        // plain character it has to be written "\[".
        if (c == L'[') {
            posixClass(members);
            return false;
        }
        if (c == L'\\') {
            ++mPos;
            if (atEnd()) {
                refuse("an unterminated class");
                return false;
            }
            return characterEscape(true, members, character);
        }
        if (!literal(c))
            return false;
        character = static_cast<std::uint32_t>(c);
        return true;
    }

    void characterClass() {
        ++mPos; // "["
        // Collected separately and added to the output once the closing bracket is found.
        std::string out = "[";
        if (peek() == L'^') {
            ++mPos;
            out += '^';
        }
        // A "]" directly after "[" or "[^" is a member and does not close the class: "[]a]"
        // contains "]" and "a".
        bool first = true;
        while (!failed()) {
            if (atEnd()) {
                refuse("an unterminated class");
                return;
            }
            if (peek() == L']' && !first) {
                ++mPos;
                mOut += out + "]";
                return;
            }
            first = false;
            std::string members;
            std::uint32_t low = 0;
            const bool single = classMember(members, low);
            if (failed())
                return;
            // A range: "-" between two members, the second not "]".
            if (peek() == L'-' && peek(1) != L']' && peek(1) != L'\0') {
                if (!single) {
                    refuse("a range from a class");
                    return;
                }
                ++mPos;
                std::string notSingle;
                std::uint32_t high = 0;
                // The "[" is tested before classMember so that a named class is refused as a range
                // end without being parsed. A shorthand such as "\d" is caught by the false
                // result.
                if (peek() == L'[' || !classMember(notSingle, high)) {
                    refuse("a range to a class");
                    return;
                }
                if (high < low) {
                    refuse("a range whose end is below its start");
                    return;
                }
                // "[a-f]" is written as "[\x{61}-\x{66}]". A "-" just before the closing bracket
                // fails the range test above and is read as an ordinary member in the next round.
                out += codePoint(low) + "-" + codePoint(high);
            } else {
                out += single ? codePoint(low) : members;
            }
        }
    }

    // "[:name:]" inside a class.
    void posixClass(std::string& members) {
        // The forms "[=a=]" and "[.a.]" end here as well.
        if (peek(1) != L':') {
            refuse("a \"[\" inside a class that opens no [:name:] class");
            return;
        }
        const std::size_t nameStart = mPos + 2;
        // The search does not stop at a "]", so a badly closed name may swallow later text; it
        // then matches no known name and is refused.
        const std::size_t close = mText.find(L":]", nameStart);
        if (close == std::wstring_view::npos) {
            refuse("an unterminated [:name:] class");
            return;
        }
        const std::wstring_view name = mText.substr(nameStart, close - nameStart);
        for (const PosixClass& known : POSIX_CLASSES) {
            if (name == known.name) {
                // Continues behind ":]". In "[[:digit:]_]" the inner bracket is at 1, the name
                // starts at 3, the close is found at 8 and reading goes on at 10.
                mPos = close + 2;
                members = known.members;
                return;
            }
        }
        // Names must match exactly, so negated ones such as "[:^alpha:]" and capitalised ones are
        // refused too.
        refuse("an unknown [:name:] class");
    }

    std::wstring_view mText;
    std::size_t mPos = 0;
    std::string mRefused;
    std::string mOut;
    bool mLineAnchors = false;
};

} // namespace

// The pattern is read only during the call, and the result owns its strings, so a view of a
// temporary is enough.
RegexCheck checkTermRegex(std::wstring_view pattern) {
    return Checker(pattern).run();
}

bool isBoostLineSeparator(wchar_t c) {
    // The last three separators are compared by their low 16 bits alone, so with a 32-bit wchar_t
    // the character U+12028 counts like U+2028; the first three are compared in full.
    const auto low = static_cast<std::uint16_t>(c);
    return c == L'\n' || c == L'\r' || c == L'\f' || low == 0x85 || low == 0x2028 || low == 0x2029;
}

} // namespace resolve
