#pragma once

#include <cstdint>
#include <string>

// Text conversions between the runtime's wide strings (wchar_t, one code point per unit), UTF-8
// and the system's narrow code page (UTF-8 on this platform), plus small digit helpers.
namespace util {

// What the UTF-8 decoding does with invalid input: drop it, or stop with an error.
enum class ConversionMode { skip, stop };

// System code page (UTF-8) to wide. Invalid bytes become U+FFFD; the result ends at the first
// zero character.
std::wstring fromOSNarrow(const std::string& text);
std::wstring fromOSNarrow(const char* text);

// Wide to the system code page (UTF-8). Lone surrogates and values above U+10FFFF become U+FFFD;
// a high and a low surrogate held in two units are combined. The result ends at the first zero.
std::string toOSNarrow(const std::wstring& text);
std::string toOSNarrow(const wchar_t* text);

// UTF-8 to wide. Mode skip drops each invalid unit (the byte that breaks a sequence is decoded
// afresh); mode stop throws boost::locale::conv::conversion_error ("Conversion failed", from
// <boost/locale/encoding_errors.hpp>, which only callers that catch it include).
std::wstring toUTF16FromUTF8(const std::string& text, ConversionMode mode = ConversionMode::skip);

// Wide to UTF-8; lone surrogates and invalid values are dropped, surrogate pairs combined.
std::string toUTF8FromUTF16(const std::wstring& text);
std::string toUTF8FromUTF16(const wchar_t* text);

// The low byte of every wide character, no code page involved.
std::string toASCIINarrow(const std::wstring& text);

// Two upper-case hexadecimal digits.
std::string byteToHex(unsigned char byte);

const std::string& hexDigitsUpper();   // "0123456789ABCDEF"
const std::wstring& decimalDigits();   // L"0123456789"
const std::wstring& emptyWideString(); // L""

// Parses an unsigned 64-bit number as wcstoull does. Throws std::invalid_argument
// "invalid stoull argument" when nothing was read, std::out_of_range "stoull argument out of
// range" when the value does not fit; returns 0 when characters are left over. A base other
// than 0 or 2 to 36 throws std::invalid_argument "invalid stoull base".
std::uint64_t stoull(const std::wstring& text, int base = 10);

// Parses a decimal int as std::stoi does: leading blanks and a sign allowed, trailing characters
// ignored. Throws std::invalid_argument "invalid stoi argument" when no digit was read and
// std::out_of_range "stoi argument out of range" when the value does not fit in an int.
int stoi(const std::wstring& text);

} // namespace util
