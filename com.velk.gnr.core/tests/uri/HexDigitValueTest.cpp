// core::hexDigitValue, the one digit routine of percent decoding and colour texts, against the
// whole unit range.
#include "support/HexDigit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace {

// The 22 digits, each at the index of its value (upper-case letters follow at 16).
constexpr std::wstring_view DIGITS = L"0123456789abcdefABCDEF";

int expectedValue(std::uint32_t unit) {
    for (std::size_t i = 0; i < DIGITS.size(); ++i)
        if (static_cast<std::uint32_t>(DIGITS[i]) == unit)
            return static_cast<int>(i < 16 ? i : i - 6);
    return -1;
}

TEST(HexDigitValueTable, EverySixteenBitUnitAndEveryByte) {
    int digits = 0;
    for (std::uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
        const int value = core::hexDigitValue(static_cast<wchar_t>(unit));
        ASSERT_EQ(value, expectedValue(unit)) << std::hex << unit;
        digits += value >= 0;
    }
    EXPECT_EQ(digits, 22);
    // Narrow callers widen each byte as unsigned char: bytes above 0x7F are no digits.
    for (int byte = 0; byte <= 0xFF; ++byte) {
        const char c = static_cast<char>(byte);
        ASSERT_EQ(core::hexDigitValue(static_cast<unsigned char>(c)), expectedValue(static_cast<std::uint32_t>(byte)))
            << byte;
    }
    static_assert(core::hexDigitValue(L'f') == 15 && core::hexDigitValue(L'G') == -1);
}

// wchar_t is 32-bit here: units above the 16-bit range, including those whose low 16 bits
// would be a digit, give -1.
TEST(HexDigitValueTable, UnitsAboveSixteenBits) {
    for (const std::uint32_t high : {0x10000u, 0x20000u, 0x10FFFFu, 0x7FFFFFFFu})
        for (const wchar_t digit : DIGITS)
            EXPECT_EQ(core::hexDigitValue(static_cast<wchar_t>(high + static_cast<std::uint32_t>(digit))), -1)
                << std::hex << high << " + " << static_cast<std::uint32_t>(digit);
    for (std::uint32_t unit = 0x10000; unit <= 0x10FFFF; ++unit)
        ASSERT_EQ(core::hexDigitValue(static_cast<wchar_t>(unit)), -1) << std::hex << unit;
    EXPECT_EQ(core::hexDigitValue(static_cast<wchar_t>(-1)), -1);
}

} // namespace
