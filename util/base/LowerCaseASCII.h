#pragma once

#include <string>
#include <string_view>

// Case folding of the letters A to Z only. File extensions, schemes and keywords are ASCII, and
// folding nothing else keeps the answers independent of the process locale (a Turkish locale
// would otherwise turn "I" into a dotless i, and C.UTF-8 would fold "Ä").
namespace util {

template <class Char> constexpr Char toLowerASCII(Char c) {
    return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

template <class Char> std::basic_string<Char> toLowerASCII(std::basic_string<Char> text) {
    for (Char& c : text)
        c = toLowerASCII(c);
    return text;
}

// Equal after folding A to Z; every other unit must match exactly.
inline bool equalsIgnoreCaseASCII(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (toLowerASCII(a[i]) != toLowerASCII(b[i]))
            return false;
    }
    return true;
}

} // namespace util
