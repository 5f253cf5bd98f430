#pragma once

#include <win32compat/Win32Compat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

// Reads the debug log (UTF-16 little-endian, no byte-order mark) for tests that scan it.
namespace helpertest {

inline std::optional<std::string> readLogBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The log's text as UTF-8; null when it cannot be read or is not whole UTF-16 code units.
inline std::optional<std::string> readLogText(const std::filesystem::path& file) {
    const std::optional<std::string> bytes = readLogBytes(file);
    if (!bytes || bytes->size() % 2 != 0)
        return std::nullopt;
    std::u16string text;
    for (std::size_t i = 0; i < bytes->size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>((*bytes)[i]) |
                                      static_cast<unsigned char>((*bytes)[i + 1]) << 8);
    return win32compat::toUTF8(text);
}

} // namespace helpertest
