#pragma once

#include <string>

namespace util {

// Orders wide texts as their UTF-16 forms would order by code unit, so sorted key lists come
// out as on a platform with 16-bit wide characters: a code point above U+FFFF (a surrogate
// pair) sorts before U+E000..U+FFFF.
inline bool utf16Less(const std::wstring& a, const std::wstring& b) {
    // The first UTF-16 unit of a code point decides against the first unit of another one;
    // the second unit of a pair only between pairs with the same first unit.
    auto firstUnit = [](wchar_t c) -> unsigned long {
        const auto cp = static_cast<unsigned long>(c);
        return cp > 0xFFFF ? 0xD800 + ((cp - 0x10000) >> 10) : cp;
    };
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] == b[i])
            continue;
        const unsigned long ua = firstUnit(a[i]);
        const unsigned long ub = firstUnit(b[i]);
        if (ua != ub)
            return ua < ub;
        return static_cast<unsigned long>(a[i]) < static_cast<unsigned long>(b[i]);
    }
    return a.size() < b.size();
}

struct UTF16Less {
    bool operator()(const std::wstring& a, const std::wstring& b) const { return utf16Less(a, b); }
};

} // namespace util
