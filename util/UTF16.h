#pragma once

#include <string>

namespace util {

// Orders wide texts as their UTF-16 forms order unit by unit, so that sorted output matches a
// platform with 16-bit wide characters. It differs from code-point order only where characters
// above U+FFFF meet characters from U+E000 to U+FFFF: a surrogate pair (0xD800-0xDBFF first)
// sorts before those. A surrogate value held on its own counts as that one unit; values above
// U+10FFFF have no UTF-16 form and are left out of the comparison.
// Returns a negative value, zero or a positive value, like std::wstring::compare.
int compareUTF16(const std::wstring& a, const std::wstring& b);

// Less-than for ordered containers and sorting.
struct UTF16Less {
    bool operator()(const std::wstring& a, const std::wstring& b) const { return compareUTF16(a, b) < 0; }
};

} // namespace util
