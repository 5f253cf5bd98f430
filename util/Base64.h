#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace util {

// The alphabet of standard base64 (RFC 4648).
inline constexpr std::string_view BASE64_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Standard base64 of the bytes: four characters per three bytes, a last group of one or two bytes
// padded with "==" or "=", no line breaks; empty for length 0.
std::string encodeBase64(const void* bytes, std::size_t length);

} // namespace util
