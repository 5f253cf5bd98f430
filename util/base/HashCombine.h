#pragma once

#include "util/base/UTF16.h"

#include <cstdint>
#include <string_view>

// The 64-bit hash mix of the shader and material containers, written out so that stored and
// compared hashes never depend on a library version.
namespace util {

inline void hashCombine(std::uint64_t& h, std::uint64_t v) {
    constexpr std::uint64_t m = 0xc6a4a7935bd1e995ULL;
    std::uint64_t k = v * m;
    k ^= k >> 47;
    k *= m;
    h ^= k;
    h *= m;
    h += 0xe6546b64ULL;
}

// Range hash of a text over its UTF-16 code units (each unit hashes to its value).
inline std::uint64_t hashUTF16(std::wstring_view text) {
    std::uint64_t h = 0;
    forEachUTF16Unit(text, [&h](char16_t unit) { hashCombine(h, unit); });
    return h;
}

// Hash of a pair: start at 0, combine the first element's hash, then the second's.
inline std::uint64_t hashPair(std::uint64_t first, std::uint64_t second) {
    std::uint64_t h = 0;
    hashCombine(h, first);
    hashCombine(h, second);
    return h;
}

} // namespace util
