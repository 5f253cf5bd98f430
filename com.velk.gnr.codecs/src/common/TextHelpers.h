#pragma once

#include "util/base/Base64.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace common {

// The standard base64 alphabet (RFC 4648), the one the geometry library encodes with.
inline constexpr std::string_view base64Chars = util::BASE64_ALPHABET;

// Standard base64 of the bytes, padded, without line breaks.
std::string base64Encode(const std::uint8_t* bytes, std::uint64_t count);

// The 52 ASCII letters, lower case first.
const std::wstring& getLetters();

// The characters a name may hold: the letters, the digits, then "_- " (65 in all).
const std::wstring& getNameCharacters();

// The decimal value of the text as std::stoll reads it (its errors pass through); text left over
// after the number gives 0; a value outside the int32 range throws std::out_of_range "string
// value out of range for int32".
std::int32_t toInt32(const std::wstring& text);

} // namespace common
