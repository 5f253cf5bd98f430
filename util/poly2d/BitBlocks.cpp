/*
 * Copies, fills, reverses and rotates ranges of bits in arrays of 64-bit words, where bit p is bit
 * p % 64 of word p / 64. Ranges are half open, and bits outside the target range keep their
 * values. The copies and the fill merge partial words at the ends under masks and handle whole
 * words between them, while longer rotations are built from reversals. The caller must provide
 * words that cover the ranges, as no sizes are checked.
 */
#include "util/poly2d/BitBlocks.h"

#include "util/poly2d/Selection.h"

#include <algorithm>

namespace util::poly2d {

namespace {

// `count` bits (1 to 64) starting at bit p, in the low bits of the result (higher bits unspecified).
inline std::uint64_t readBits(const std::uint64_t* words, std::uint64_t p, std::uint64_t count) {
    const std::uint64_t w = p / 64;
    const std::uint64_t b = p % 64;
    std::uint64_t value = words[w] >> b;
    // Eight bits from bit 60 take 4 from this word and 4 from the next. The next word is read only
    // on such a spill, so a range ending in the last word does not read past it.
    if (b != 0 && b + count > 64)
        value |= words[w + 1] << (64 - b);
    return value;
}

// Writes the low `count` bits (1 to 64) of value to the bits starting at p.
inline void writeBits(std::uint64_t* words, std::uint64_t p, std::uint64_t count, std::uint64_t value) {
    const std::uint64_t w = p / 64;
    const std::uint64_t b = p % 64;
    const std::uint64_t mask = lowBits(count);
    words[w] = (words[w] & ~(mask << b)) | ((value & mask) << b);
    if (b != 0 && b + count > 64) {
        const std::uint64_t high = mask >> (64 - b);
        words[w + 1] = (words[w + 1] & ~high) | ((value >> (64 - b)) & high);
    }
}

// Writes `count` bits (1 to 64) inside one destination word.
inline void writeWordPart(std::uint64_t* words, std::uint64_t p, std::uint64_t count, std::uint64_t value) {
    // Needs p % 64 + count to be at most 64; bits beyond the word would be dropped.
    const std::uint64_t w = p / 64;
    const std::uint64_t b = p % 64;
    const std::uint64_t mask = lowBits(count) << b;
    words[w] = (words[w] & ~mask) | ((value << b) & mask);
}

} // namespace

// Works upwards, so within one block an overlapping range may only move to a lower or equal
// position; otherwise source bits would be overwritten before they are read.
void copyBitsForward(const std::uint64_t* src, std::uint64_t first, std::uint64_t last, std::uint64_t* dst,
                     std::uint64_t target) {
    std::uint64_t left = last - first;
    if (left == 0)
        return;
    if (target % 64 != 0) {
        // The first destination word, merged under a mask.
        const std::uint64_t chunk = std::min<std::uint64_t>(64 - target % 64, left);
        writeWordPart(dst, target, chunk, readBits(src, first, chunk));
        first += chunk;
        target += chunk;
        left -= chunk;
    }
    // Whole destination words: copied, or each composed from two neighbouring source words.
    std::uint64_t* to = dst + target / 64;
    const std::uint64_t* from = src + first / 64;
    const std::uint64_t shift = first % 64;
    if (shift == 0) {
        for (; left >= 64; left -= 64)
            *to++ = *from++;
    } else {
        // With a shift of 1 to 63, 64 bits always span two source words, so from[1] holds wanted
        // bits and neither shift reaches 64.
        for (; left >= 64; left -= 64, ++from)
            *to++ = (from[0] >> shift) | (from[1] << (64 - shift));
    }
    if (left != 0) {
        const std::uint64_t mask = lowBits(left);
        *to = (*to & ~mask) | (readBits(from, shift, left) & mask);
    }
}

// Works downwards from end, one past the last target bit, so an overlapping range may move to a
// higher position within one block.
void copyBitsBackward(const std::uint64_t* src, std::uint64_t first, std::uint64_t last, std::uint64_t* dst,
                      std::uint64_t end) {
    std::uint64_t left = last - first;
    if (left == 0)
        return;
    if (end % 64 != 0) {
        // The last destination word, merged under a mask.
        const std::uint64_t chunk = std::min(end % 64, left);
        end -= chunk;
        last -= chunk;
        left -= chunk;
        writeWordPart(dst, end, chunk, readBits(src, last, chunk));
    }
    std::uint64_t* to = dst + end / 64;
    // Stays valid in the loop because last falls in steps of 64.
    const std::uint64_t shift = last % 64;
    for (; left >= 64; left -= 64) {
        last -= 64;
        end -= 64;
        const std::uint64_t* from = src + last / 64;
        *--to = shift == 0 ? from[0] : (from[0] >> shift) | (from[1] << (64 - shift));
    }
    // Here end is a multiple of 64, so the rest fits into the top of one word: with end 128 and 10
    // bits left, bits 118 to 127.
    if (left != 0) {
        end -= left;
        last -= left;
        writeWordPart(dst, end, left, readBits(src, last, left));
    }
}

void fillBits(std::uint64_t* words, std::uint64_t first, std::uint64_t last, bool value) {
    if (first == last)
        return;
    const std::uint64_t fill = value ? ~std::uint64_t(0) : 0;
    const std::uint64_t firstWord = first / 64;
    // Taking last - 1 keeps a range ending at 128 in word 1 with a full tail mask, instead of
    // touching word 2. It also needs the range not to be empty.
    const std::uint64_t lastWord = (last - 1) / 64;
    const std::uint64_t headMask = ~std::uint64_t(0) << (first % 64);
    const std::uint64_t tailMask = lowBits((last - 1) % 64 + 1);
    if (firstWord == lastWord) {
        const std::uint64_t mask = headMask & tailMask;
        words[firstWord] = (words[firstWord] & ~mask) | (fill & mask);
        return;
    }
    words[firstWord] = (words[firstWord] & ~headMask) | (fill & headMask);
    std::fill(words + firstWord + 1, words + lastWord, fill);
    words[lastWord] = (words[lastWord] & ~tailMask) | (fill & tailMask);
}

void reverseBits(std::uint64_t* words, std::uint64_t first, std::uint64_t last) {
    // 64 bits from each end trade places reversed until fewer than 128 remain in the middle.
    while (last - first >= 128) {
        const std::uint64_t low = readBits(words, first, 64);
        const std::uint64_t high = readBits(words, last - 64, 64);
        writeBits(words, first, 64, reverseWordBits(high));
        writeBits(words, last - 64, 64, reverseWordBits(low));
        first += 64;
        last -= 64;
    }
    const std::uint64_t rest = last - first;
    if (rest <= 1)
        return;
    if (rest <= 64) {
        // Mirroring the whole word moves the wanted bits to its top and the unspecified ones to
        // the bottom, where the shift drops them.
        writeBits(words, first, rest, reverseWordBits(readBits(words, first, rest)) >> (64 - rest));
        return;
    }
    const std::uint64_t low = readBits(words, first, 64);
    const std::uint64_t high = readBits(words, first + 64, rest - 64);
    // Both parts were read before this write, as it can overlap them. For 100 bits, the upper 36
    // go first, shifted down by 28, and the lower 64 follow from bit 36.
    writeBits(words, first, rest - 64, reverseWordBits(high) >> (128 - rest));
    writeBits(words, first + rest - 64, 64, reverseWordBits(low));
}

void rotateBits(std::uint64_t* words, std::uint64_t first, std::uint64_t last, std::uint64_t c) {
    // Besides saving work, this keeps both shifts below between 1 and 63.
    if (c == 0 || first + c == last)
        return;
    if (last - first <= 64) {
        const std::uint64_t length = last - first;
        // The mask is needed because value >> c would bring unspecified high bits into the range.
        const std::uint64_t value = readBits(words, first, length) & lowBits(length);
        writeBits(words, first, length, (value >> c) | (value << (length - c)));
        return;
    }
    // For bits 0 1 2 3 4 and c = 2, the part reversals give 1 0 4 3 2 and the last one 2 3 4 0 1.
    reverseBits(words, first, first + c);
    reverseBits(words, first + c, last);
    reverseBits(words, first, last);
}

} // namespace util::poly2d
