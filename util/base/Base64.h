#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace util {

// The alphabet of standard base64 (RFC 4648).
inline constexpr std::string_view BASE64_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Standard base64 of the bytes: four characters per three bytes, a last group of one or two bytes
// padded with "==" or "=", no line breaks; empty for length 0.
std::string encodeBase64(const void* bytes, std::size_t length);

// The length of that text: 4 * ceil(length / 3).
constexpr std::size_t base64Length(std::size_t length) {
    return (length + 2) / 3 * 4;
}

// The same text written at `out`, which has room for base64Length(length) characters; returns the
// end. No zero is appended.
char* encodeBase64(const void* bytes, std::size_t length, char* out);

// Strict standard base64: the length a multiple of 4, only the alphabet's characters, padding
// only as the last one or two characters ("=" at n - 2 needs "=" at n - 1). Appends the bytes to
// `out` and returns true; on any fault returns false and leaves `out` empty.
bool decodeBase64Strict(std::string_view text, std::vector<std::uint8_t>& out);

// Lenient standard base64, as text files carry it: white space (space, tab, CR, LF) is skipped,
// padding is optional, and "=" may stand anywhere after the last character of the alphabet.
// Appends the bytes to `out` (bits of an unfinished group that make no whole byte are dropped) and
// returns true; false on a character outside the alphabet, one of the alphabet after a "=", more
// than two "=" or a lone last character, `out` then holding what came before the fault.
bool decodeBase64Lenient(std::string_view text, std::vector<std::uint8_t>& out);

} // namespace util
