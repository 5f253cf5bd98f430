#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Text helpers shared by the URI implementation and the URI utilities.
namespace gnrx::uri {

// True when every byte is ASCII and may stand in a URI: unreserved and reserved characters
// and "%". Anything else (space, quotes, braces, control characters ...) must be encoded.
bool isAllowedURIText(std::string_view text) noexcept;

// Every "\" becomes "/", then every "/./" becomes "/" (one left-to-right pass), then a leading
// "./" is dropped. Empty text stays empty.
std::string normalizePath(std::string text);

// Bytes outside the letters, digits, "-._~" and ":/?#@!$&'()*+,;=" become "%XX" (upper case).
std::string percentEncode(std::string_view text);

// "%" and two hexadecimal digits become that byte; every other byte is copied, including a "%"
// that is not followed by two hexadecimal digits.
std::string percentDecode(std::string_view text);

// Lower-case hexadecimal without prefix or leading zeros ("0" for zero).
std::string toLowerHex(std::uint64_t value);

// UTF-8 <-> wide text as URIs need it: invalid sequences, surrogate code points and values
// above U+10FFFF are skipped without error.
std::wstring fromUTF8(std::string_view text);
std::string toUTF8(std::wstring_view text);

// Native-path helpers. Both "/" and "\" separate elements; a path that ends in a separator has
// the last element ".".
bool isPathSeparator(wchar_t c) noexcept;
std::wstring_view lastPathElement(std::wstring_view path) noexcept;
// From the last "." of the last element, with the dot; empty for "." and "..".
std::wstring_view pathExtension(std::wstring_view path) noexcept;
// The last element without its extension.
std::wstring_view pathBaseName(std::wstring_view path) noexcept;
// The path without its last element; the separator before it stays.
std::wstring_view pathWithoutFilename(std::wstring_view path) noexcept;
// The path without the extension of its last element.
std::wstring_view pathWithoutExtension(std::wstring_view path) noexcept;

} // namespace gnrx::uri
