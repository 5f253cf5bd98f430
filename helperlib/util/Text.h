#pragma once

#include <win32compat/Win32Compat.h>

#include "util/base/LowerCaseASCII.h"

#include <filesystem>
#include <string>
#include <string_view>

// Helpers of the library's UTF-16 text.
namespace helperlib {

inline std::u16string_view view(const char16_t* text) {
    return text == nullptr ? std::u16string_view() : std::u16string_view(text, win32compat::length(text));
}

inline std::filesystem::path toPath(std::u16string_view text) {
    return std::filesystem::path(win32compat::toUTF8(text));
}

inline std::u16string fromPath(const std::filesystem::path& path) {
    return win32compat::toUTF16(path.string());
}

inline std::u16string fromASCII(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

inline bool startsWithIgnoreCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (util::toLowerASCII(text[i]) != util::toLowerASCII(prefix[i]))
            return false;
    }
    return true;
}

inline bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && startsWithIgnoreCase(a, b);
}

inline bool isSpace(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// A new system string of the text; null when memory runs out.
inline BSTR newBSTR(std::u16string_view text) {
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// Frees the string at `slot` and stores a new one.
inline void replaceBSTR(BSTR* slot, std::u16string_view text) {
    BSTR fresh = newBSTR(text);
    SysFreeString(*slot);
    *slot = fresh;
}

// A new random version-4 GUID as upper-case hexadecimal digits in groups of 8-4-4-4-12, in braces
// when asked; "" when no random bytes can be had.
std::u16string newGuidText(bool braces = false);

} // namespace helperlib
