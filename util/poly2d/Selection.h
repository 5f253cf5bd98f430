#pragma once

// Selections: a word array `mask` read as n bits, bit i being bit i % 64 of word i / 64 (least
// significant first); bits of the last word at or above n do not count. Every scan below works on
// whole words (count trailing zeros, population count), never bit by bit.

#include <bit>
#include <cstdint>

namespace util::poly2d {

// The low `bits` bits set (bits in [0, 64]).
constexpr std::uint64_t lowBits(std::uint64_t bits) {
    return bits >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << bits) - 1;
}

// The number of set bits of the selection.
inline std::uint64_t countSetBits(const std::uint64_t* mask, std::uint64_t n) {
    const std::uint64_t full = n / 64;
    std::uint64_t count = 0;
    for (std::uint64_t w = 0; w < full; ++w)
        count += std::uint64_t(std::popcount(mask[w]));
    if (n % 64 != 0)
        count += std::uint64_t(std::popcount(mask[full] & lowBits(n % 64)));
    return count;
}

// Whether all n bits are set; stops at the first word with a clear bit.
inline bool allBitsSet(const std::uint64_t* mask, std::uint64_t n) {
    const std::uint64_t full = n / 64;
    for (std::uint64_t w = 0; w < full; ++w)
        if (mask[w] != ~std::uint64_t(0))
            return false;
    return n % 64 == 0 || (~mask[full] & lowBits(n % 64)) == 0;
}

// The first set bit at or after p, or n when there is none.
inline std::uint64_t nextSetBit(const std::uint64_t* mask, std::uint64_t n, std::uint64_t p) {
    if (p >= n)
        return n;
    std::uint64_t w = p / 64;
    std::uint64_t word = mask[w] & (~std::uint64_t(0) << (p % 64));
    const std::uint64_t lastWord = (n - 1) / 64;
    for (;;) {
        if (w == lastWord)
            word &= lowBits(n - w * 64);
        if (word != 0)
            return w * 64 + std::uint64_t(std::countr_zero(word));
        if (w == lastWord)
            return n;
        word = mask[++w];
    }
}

// The first clear bit after the set bit p, or n when bits p to n - 1 are all set.
inline std::uint64_t runEnd(const std::uint64_t* mask, std::uint64_t n, std::uint64_t p) {
    std::uint64_t w = p / 64;
    std::uint64_t word = ~mask[w] & (~std::uint64_t(0) << (p % 64));
    const std::uint64_t lastWord = (n - 1) / 64;
    for (;;) {
        if (word != 0) {
            const std::uint64_t end = w * 64 + std::uint64_t(std::countr_zero(word));
            return end < n ? end : n;
        }
        if (w == lastWord)
            return n;
        word = ~mask[++w];
    }
}

// The last set bit below p (p <= n), or n when there is none.
inline std::uint64_t previousSetBit(const std::uint64_t* mask, std::uint64_t n, std::uint64_t p) {
    if (p == 0)
        return n;
    std::uint64_t w = (p - 1) / 64;
    std::uint64_t word = mask[w] & lowBits((p - 1) % 64 + 1);
    for (;;) {
        if (word != 0)
            return w * 64 + 63 - std::uint64_t(std::countl_zero(word));
        if (w == 0)
            return n;
        word = mask[--w];
    }
}

// The first bit of the run that holds the set bit p.
inline std::uint64_t runStart(const std::uint64_t* mask, std::uint64_t p) {
    std::uint64_t w = p / 64;
    std::uint64_t word = ~mask[w] & lowBits(p % 64 + 1);
    for (;;) {
        if (word != 0)
            return w * 64 + 64 - std::uint64_t(std::countl_zero(word));
        if (w == 0)
            return 0;
        word = ~mask[--w];
    }
}

// Calls f(start, end) for every run of set bits, in increasing order.
template <class F> void forEachRun(const std::uint64_t* mask, std::uint64_t n, F&& f) {
    for (std::uint64_t start = nextSetBit(mask, n, 0); start < n;) {
        const std::uint64_t end = runEnd(mask, n, start);
        f(start, end);
        start = nextSetBit(mask, n, end);
    }
}

// Calls f(start, end) for every run of set bits, from the highest run down.
template <class F> void forEachRunDownwards(const std::uint64_t* mask, std::uint64_t n, F&& f) {
    for (std::uint64_t last = previousSetBit(mask, n, n); last < n;) {
        const std::uint64_t start = runStart(mask, last);
        f(start, last + 1);
        last = previousSetBit(mask, n, start);
    }
}

} // namespace util::poly2d
