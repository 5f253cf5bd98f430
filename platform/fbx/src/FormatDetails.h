#pragma once

// What the readers and writers of both forms share: the binary signature and footer, element
// sizes, little-endian access and the error texts.

#include "fbxrec/Record.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace fbxrec::detail {

inline constexpr std::uint8_t kBinarySignature[23] = {0x4B, 0x61, 0x79, 0x64, 0x61, 0x72, 0x61, 0x20,
                                                      0x46, 0x42, 0x58, 0x20, 0x42, 0x69, 0x6E, 0x61,
                                                      0x72, 0x79, 0x20, 0x20, 0x00, 0x1A, 0x00};
// Readers compare the text and its zero; the two bytes after it vary between producers.
inline constexpr std::size_t kSignatureCompared = 21;
inline constexpr std::size_t kHeaderSize = 27; // signature and version
inline constexpr std::uint8_t kFooterMagic[16] = {0xF8, 0x5A, 0x8C, 0x6A, 0xDE, 0xF5, 0xD9, 0x7E,
                                                  0xEC, 0xE9, 0x0C, 0xE3, 0x75, 0x8F, 0x29, 0x0B};
inline constexpr std::size_t kFooterZeros = 120;
inline constexpr std::string_view kTextMagic = "; FBX ";

inline constexpr std::uint32_t kMinVersion = 7000;
inline constexpr std::uint32_t kEndVersion = 8000;
inline constexpr std::uint32_t kWideHeaderVersion = 7500;
inline constexpr int kMaxDepth = 64;

// Header of one record: end offset, property count, property-list length (4 or 8 bytes each),
// name length (1 byte).
inline constexpr std::size_t recordHeaderSize(std::uint32_t version) {
    return version >= kWideHeaderVersion ? 25 : 13;
}

inline std::size_t elementSize(PropertyType t) {
    switch (t) {
    case PropertyType::FloatArray:
        return 4;
    case PropertyType::DoubleArray:
        return 8;
    case PropertyType::Int64Array:
        return 8;
    case PropertyType::Int32Array:
        return 4;
    case PropertyType::BoolArray:
        return 1;
    default:
        return 0;
    }
}

template <typename T> inline T loadLE(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof(T)); // little-endian hosts only (checked in the build)
    return v;
}

template <typename T> inline void storeLE(std::uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof(T));
}

[[noreturn]] inline void fail(const std::string& what) {
    throw std::runtime_error("FBX: " + what);
}

} // namespace fbxrec::detail
