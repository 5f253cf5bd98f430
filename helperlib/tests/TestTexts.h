#pragma once

#include <win32compat/Win32Compat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

// Text helpers the helper library's tests share.
namespace helpertest {

inline std::u16string u16(const std::string& s) {
    return win32compat::toUTF16(s);
}
inline std::string u8(std::u16string_view s) {
    return win32compat::toUTF8(s);
}

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The text of a BSTR handed out, freed; "<null>" for none.
inline std::u16string take(BSTR s) {
    std::u16string out = s != nullptr ? std::u16string(s, SysStringLen(s)) : u"<null>";
    SysFreeString(s);
    return out;
}

// Standard base64 decoded up to the first character outside the alphabet (the padding).
inline std::string decode64(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        const std::size_t at = alphabet.find(c);
        if (at == std::string::npos)
            break;
        value = (value << 6) | static_cast<unsigned>(at);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return out;
}

} // namespace helpertest
