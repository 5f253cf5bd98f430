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

// Negative, zero or positive as a is before, equal to or after b in UTF-16 code-unit order.
int compareUTF16(std::wstring_view a, std::wstring_view b);

// Strict weak order by UTF-16 code units, for ordered containers keyed by wide strings.
struct UTF16Less {
    using is_transparent = void;
    bool operator()(std::wstring_view a, std::wstring_view b) const { return compareUTF16(a, b) < 0; }
};

} // namespace util
