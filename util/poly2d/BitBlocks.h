#pragma once

// Block routines over arrays of 64-bit words, bit i being bit i % 64 of word i / 64. They move
// whole words with shifts and masks and keep every destination bit outside the written range.

#include <cstdint>

namespace util::poly2d {

// Bits [first, last) of src to [target, target + (last - first)) of dst, lowest word first; safe
// within one array when target <= first.
void copyBitsForward(const std::uint64_t* src, std::uint64_t first, std::uint64_t last, std::uint64_t* dst,
                     std::uint64_t target);

// Bits [first, last) of src to [end - (last - first), end) of dst, highest word first; safe
// within one array when the destination lies above the source.
void copyBitsBackward(const std::uint64_t* src, std::uint64_t first, std::uint64_t last, std::uint64_t* dst,
                      std::uint64_t end);

void fillBits(std::uint64_t* words, std::uint64_t first, std::uint64_t last, bool value);

// The 64 bits of w in reverse order.
constexpr std::uint64_t reverseWordBits(std::uint64_t w) {
    w = ((w >> 1) & 0x5555555555555555ULL) | ((w & 0x5555555555555555ULL) << 1);
    w = ((w >> 2) & 0x3333333333333333ULL) | ((w & 0x3333333333333333ULL) << 2);
    w = ((w >> 4) & 0x0F0F0F0F0F0F0F0FULL) | ((w & 0x0F0F0F0F0F0F0F0FULL) << 4);
    w = ((w >> 8) & 0x00FF00FF00FF00FFULL) | ((w & 0x00FF00FF00FF00FFULL) << 8);
    w = ((w >> 16) & 0x0000FFFF0000FFFFULL) | ((w & 0x0000FFFF0000FFFFULL) << 16);
    return (w >> 32) | (w << 32);
}

// Reverses the order of the bits in [first, last).
void reverseBits(std::uint64_t* words, std::uint64_t first, std::uint64_t last);

// Left rotation of [first, last) by c (c < last - first): afterwards bit first + k holds the
// former bit first + (k + c) % (last - first).
void rotateBits(std::uint64_t* words, std::uint64_t first, std::uint64_t last, std::uint64_t c);

} // namespace util::poly2d
