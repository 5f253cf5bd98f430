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
constexpr std::size_t base64Length(std::size_t length) { return (length + 2) / 3 * 4; }

// The same text written at `out`, which has room for base64Length(length) characters; returns the
// end. No zero is appended.
char* encodeBase64(const void* bytes, std::size_t length, char* out);

// Strict standard base64: the length a multiple of 4, only the alphabet's characters, padding
// only as the last one or two characters ("=" at n - 2 needs "=" at n - 1). Appends the bytes to
// `out` and returns true; on any fault returns false and leaves `out` empty.
bool decodeBase64Strict(std::string_view text, std::vector<std::uint8_t>& out);

} // namespace util
