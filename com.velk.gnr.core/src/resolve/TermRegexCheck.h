#pragma once

// The check a "$" term's regular expression passes before it is compiled, and its form for the
// linear-time matcher. Boost.Regex 1.74 reads uninitialised memory or loops in its parser on some
// constructs (a possessive quantifier followed by a comment group or, in free-spacing mode, by a
// comment and another quantifier), and its backtracking matcher takes time exponential in the
// expression, so only a plain subset of the Perl syntax is accepted:
//   literals (Unicode scalar values), ".", "^", "$", "|", groups "(...)" and "(?:...)";
//   the escapes \d \D \w \W \s \S \b \B \t \n \r \f \a \e \xHH and a backslash before a
//   printable ASCII character that is neither a letter, a digit nor one of < > ` ';
//   classes "[...]" and "[^...]" of such characters, ranges and the POSIX classes [:name:];
//   the quantifiers * + ? {n} {n,} {n,m} (counts up to MAX_REPEAT), each optionally lazy.
// Everything else is refused: possessive quantifiers, "(?" groups other than "(?:" (comments,
// options, look-around, named and atomic groups, conditionals, recursion), backreferences and
// the other escapes (\v among them, which Boost.Regex reads as a class of vertical space that
// also holds U+10085 and the like), a "{", "}" or "]" that is not part of a quantifier or class,
// a quantifier after a quantifier or an assertion, nesting deeper than MAX_DEPTH and expressions
// longer than MAX_LENGTH characters.
//
// An accepted expression is written for RE2 with the meaning Boost.Regex gives it (default Perl
// syntax, the classic locale): "." matches every character; \d, \w, \s, their negations and the
// POSIX classes become the explicit sets Boost.Regex uses (ASCII; \s and [:space:] hold
// U+0009-U+000D and the space, [:blank:] the tab, U+000B and the space); \b and \B are ASCII
// word boundaries in both. "^" and "$" mean the start and end of the key in both as long as the
// key holds no line separator (Boost.Regex's are multi-line), which the matcher checks.

#include <cstddef>
#include <string>
#include <string_view>

namespace resolve {

struct RegexCheck {
    static constexpr std::size_t MAX_LENGTH = 1024;
    static constexpr std::size_t MAX_DEPTH = 16;
    static constexpr unsigned MAX_REPEAT = 1000;

    // Empty when the expression is accepted; else what was refused.
    std::string refused;
    // The expression in RE2's syntax (UTF-8), for a whole-key match.
    std::string linear;
    // Whether it holds "^" or "$" outside a class.
    bool lineAnchors = false;
};

RegexCheck checkTermRegex(std::wstring_view pattern);

// Boost.Regex's line separators (\n, \r, \f, and every character whose low 16 bits are
// U+0085, U+2028 or U+2029), at which its "^" and "$" also match.
bool isBoostLineSeparator(wchar_t c);

} // namespace resolve
