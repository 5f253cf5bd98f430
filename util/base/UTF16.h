#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Wide strings hold one code point per unit; orders and hashes defined over UTF-16 code units
// are computed here as UTF-16 would see the text, so a character above U+FFFF counts as its
// two surrogates.
namespace util {

// Calls f(unit) for every UTF-16 code unit of the text, in order. Values above U+10FFFF, which
// no UTF-16 text can hold, count as U+FFFD.
template <class F> void forEachUTF16Unit(std::wstring_view text, F&& f) {
    for (const wchar_t ch : text) {
        const auto cp = static_cast<std::uint32_t>(ch);
        if (cp < 0x10000u) {
            f(static_cast<char16_t>(cp));
        } else if (cp <= 0x10FFFFu) {
            const std::uint32_t v = cp - 0x10000u;
            f(static_cast<char16_t>(0xD800u + (v >> 10)));
            f(static_cast<char16_t>(0xDC00u + (v & 0x3FFu)));
        } else {
            f(static_cast<char16_t>(0xFFFDu));
        }
    }
}

inline bool isHighSurrogate(std::uint32_t u) {
    return u >= 0xD800u && u <= 0xDBFFu;
}
inline bool isLowSurrogate(std::uint32_t u) {
    return u >= 0xDC00u && u <= 0xDFFFu;
}

// The UTF-16 code units of the text.
inline std::u16string toUTF16Units(std::wstring_view text) {
    std::u16string units;
    units.reserve(text.size());
    forEachUTF16Unit(text, [&units](char16_t u) { units.push_back(u); });
    return units;
}

// Wide text of UTF-16 units: a high surrogate directly followed by a low one becomes one
// character, any other surrogate stays a character of its own, so the text comes back unchanged.
inline std::wstring fromUTF16Units(std::u16string_view units) {
    std::wstring text;
    text.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint32_t u = units[i];
        if (isHighSurrogate(u) && i + 1 < units.size() && isLowSurrogate(units[i + 1])) {
            text += static_cast<wchar_t>(0x10000u + ((u - 0xD800u) << 10) + (units[i + 1] - 0xDC00u));
            ++i;
        } else {
            text += static_cast<wchar_t>(u);
        }
    }
    return text;
}

// Negative, zero or positive as a is before, equal to or after b in UTF-16 code-unit order.
int compareUTF16(std::wstring_view a, std::wstring_view b);

// Strict weak order by UTF-16 code units, for ordered containers keyed by wide strings.
struct UTF16Less {
    using is_transparent = void;
    bool operator()(std::wstring_view a, std::wstring_view b) const { return compareUTF16(a, b) < 0; }
};

} // namespace util
