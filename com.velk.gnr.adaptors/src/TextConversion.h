#pragma once

#include <string>

// The library's own text conversions (it does not link the runtime's internal helpers). Wide
// strings hold one code point per unit; the system's narrow code page is UTF-8.

// Wide to the system code page. Lone surrogates and values above U+10FFFF become U+FFFD; a high
// and a low surrogate held in two units are combined. The result ends at the first zero.
std::string toOSNarrow(const std::wstring& text);
// System code page to wide. Invalid bytes become U+FFFD; the result ends at the first zero.
std::wstring fromOSNarrow(const std::string& text);

// UTF-8 to wide, ill-formed bytes dropped (the byte that breaks a sequence is decoded afresh).
std::wstring toUTF16FromUTF8(const std::string& text);
// Wide to UTF-8, lone surrogates and invalid values dropped, surrogate pairs combined.
std::string toUTF8FromUTF16(const std::wstring& text);
