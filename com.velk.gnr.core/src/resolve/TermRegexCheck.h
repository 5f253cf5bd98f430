#pragma once

// The check a "$" term's regular expression passes before Boost.Regex compiles it. Boost.Regex
// 1.74 reads uninitialised memory or loops in its parser on some constructs (a possessive
// quantifier followed by a comment group or, in free-spacing mode, by a comment and another
// quantifier), so only a plain subset of the Perl syntax reaches it:
//   literals (Unicode scalar values), ".", "^", "$", "|", groups "(...)" and "(?:...)";
//   the escapes \d \D \w \W \s \S \b \B \t \n \r \f \v \a \e \xHH and a backslash before a
//   printable ASCII character that is neither a letter, a digit nor one of < > ` ';
//   classes "[...]" and "[^...]" of such characters, ranges and the POSIX classes [:name:];
//   the quantifiers * + ? {n} {n,} {n,m} (counts up to MAX_REPEAT), each optionally lazy.
// Everything else is refused: possessive quantifiers, "(?" groups other than "(?:" (comments,
// options, look-around, named and atomic groups, conditionals, recursion), backreferences and
// the other escapes, a "{", "}" or "]" that is not part of a quantifier or class, a quantifier
// after a quantifier or an assertion, nesting deeper than MAX_DEPTH and expressions longer than
// MAX_LENGTH characters.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace resolve {

struct RegexCheck {
    static constexpr std::size_t MAX_LENGTH = 1024;
    static constexpr std::size_t MAX_DEPTH = 16;
    static constexpr unsigned MAX_REPEAT = 1000;

    // Empty when the pattern may reach Boost.Regex; else what was refused.
    std::string refused;
    // The pattern's top-level alternatives (text without the "|" between them), in order. A key
    // matches the whole pattern exactly when it matches one of them whole.
    std::vector<std::wstring> alternatives;
};

RegexCheck checkTermRegex(std::wstring_view pattern);

} // namespace resolve
