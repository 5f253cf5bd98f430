/*
 * Helpers that turn files, memory blocks and expected values into byte strings, so that tests can
 * compare them directly, zero bytes included.
 */
#pragma once

#include "gnr/FileOutputCallbacks.h"
#include "gnr/MemoryOutputCallbacks.h"
#include "gnrtest/OwnedObject.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>

namespace outputtest {

using FileOutputPtr = gnrtest::Owned<gnr::FileOutputCallbacks>;
using MemoryOutputPtr = gnrtest::Owned<gnr::MemoryOutputCallbacks>;

inline std::string bytes(std::initializer_list<unsigned char> values) {
    return std::string(values.begin(), values.end());
}

// Binary mode keeps CR LF as it is on disk. A file that cannot be opened gives an empty string,
// the same as an empty file.
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An empty block and an index past the end both give an empty string.
inline std::string memoryBlock(const gnr::MemoryOutputCallbacks& callbacks, size_t index) {
    size_t size = 0;
    const std::uint8_t* data = callbacks.getBlock(index, &size);
    return data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(data), size);
}

// ASCII text as the bytes of an encoding: 1 as is, 2 as UTF-16 little-endian units.
inline std::string asciiAs(const std::string& text, int encoding) {
    if (encoding != gnr::SimpleOutputCallbacks::SE_UTF16)
        return text;
    std::string result;
    for (const char c : text) {
        // Correct for ASCII only, where the high byte is zero: A becomes 41 00.
        result += c;
        result += '\0';
    }
    return result;
}

} // namespace outputtest
