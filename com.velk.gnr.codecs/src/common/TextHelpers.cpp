/*
 * Small text helpers: base64 handed on to the geometry library, character sets built once on first
 * use, and a decimal parse into 32 bits.
 */
#include "common/TextHelpers.h"

#include <limits>
#include <stdexcept>

namespace common {

std::string base64Encode(const std::uint8_t* bytes, std::uint64_t count) {
    return util::encodeBase64(bytes, static_cast<std::size_t>(count));
}

const std::wstring& getLetters() {
    static const std::wstring letters = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return letters;
}

const std::wstring& getNameCharacters() {
    static const std::wstring characters = getLetters() + L"0123456789" + L"_- ";
    return characters;
}

std::int32_t toInt32(const std::wstring& text) {
    std::size_t consumed = 0;
    const long long value = std::stoll(text, &consumed, 10);
    if (consumed != text.size())
        return 0;
    // The value is read wider than 32 bits so that 2147483648 is caught here instead of being
    // changed by the cast. Left-over text was handled before, so "99999999999x" gives 0 and does
    // not throw.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        throw std::out_of_range("string value out of range for int32");
    return static_cast<std::int32_t>(value);
}

} // namespace common
