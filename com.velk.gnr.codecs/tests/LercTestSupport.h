#pragma once

// Helpers of the LERC tests: hexadecimal byte strings and a seeded generator.

#include "lerc/Defines.h"

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace lerctest {

using Bytes = std::vector<LercNS::Byte>;

// "01 00 41" -> {0x01, 0x00, 0x41}
inline Bytes hex(const std::string& text) {
    Bytes out;
    std::istringstream in(text);
    std::string byte;
    while (in >> byte)
        out.push_back(LercNS::Byte(std::stoul(byte, nullptr, 16)));
    return out;
}

inline std::string toHex(const LercNS::Byte* p, std::size_t n) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0)
            out += ' ';
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

inline std::string toHex(const Bytes& bytes) {
    return toHex(bytes.data(), bytes.size());
}

// Fixed seeds, so every run sees the same inputs.
inline std::mt19937 generator(std::uint32_t seed) {
    return std::mt19937(seed);
}

} // namespace lerctest
