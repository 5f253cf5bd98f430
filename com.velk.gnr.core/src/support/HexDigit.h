#pragma once

#include <cstdint>

namespace core {

// The value of one hexadecimal digit: 0-9, a-f and A-F give 0 to 15, every other character -1.
// Fixed and locale-independent; narrow text passes each byte as unsigned char, so bytes above
// 0x7F give -1.
constexpr std::int32_t hexDigitValue(wchar_t c) noexcept {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

} // namespace core
