/*
 * Computes a 128-bit digest of one contiguous message. Messages under 192 bytes go through a
 * four-word state in shortHash; longer ones are mixed 96 bytes at a time into twelve words, then a
 * padded last block and three closing rounds follow. Words are read and written in the machine's
 * own byte order, so the little-endian digest depends on a little-endian host.
 */
#include "SpookyHash.h"

#include <cstring>

namespace abcw::detail {
namespace {

constexpr std::uint64_t SC_CONST = 0xdeadbeefdeadbeefULL;
constexpr std::size_t BLOCK = 96;      // 12 words
constexpr std::size_t SHORT_MAX = 192; // shorter messages take the short form

// k has to stay within 1 to 63, as the constants here do: a k of 0 would shift right by 64, which
// is undefined.
inline std::uint64_t rot(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

inline std::uint64_t word(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Twelve rounds of rotate, add and xor, each using what the one before left. The order and the
// rotation counts are part of the hash, so changing either changes the digests.
void shortMix(std::uint64_t& h0, std::uint64_t& h1, std::uint64_t& h2, std::uint64_t& h3) {
    h2 = rot(h2, 50);
    h2 += h3;
    h0 ^= h2;
    h3 = rot(h3, 52);
    h3 += h0;
    h1 ^= h3;
    h0 = rot(h0, 30);
    h0 += h1;
    h2 ^= h0;
    h1 = rot(h1, 41);
    h1 += h2;
    h3 ^= h1;
    h2 = rot(h2, 54);
    h2 += h3;
    h0 ^= h2;
    h3 = rot(h3, 48);
    h3 += h0;
    h1 ^= h3;
    h0 = rot(h0, 38);
    h0 += h1;
    h2 ^= h0;
    h1 = rot(h1, 37);
    h1 += h2;
    h3 ^= h1;
    h2 = rot(h2, 62);
    h2 += h3;
    h0 ^= h2;
    h3 = rot(h3, 34);
    h3 += h0;
    h1 ^= h3;
    h0 = rot(h0, 5);
    h0 += h1;
    h2 ^= h0;
    h1 = rot(h1, 36);
    h1 += h2;
    h3 ^= h1;
}

void shortEnd(std::uint64_t& h0, std::uint64_t& h1, std::uint64_t& h2, std::uint64_t& h3) {
    h3 ^= h2;
    h2 = rot(h2, 15);
    h3 += h2;
    h0 ^= h3;
    h3 = rot(h3, 52);
    h0 += h3;
    h1 ^= h0;
    h0 = rot(h0, 26);
    h1 += h0;
    h2 ^= h1;
    h1 = rot(h1, 51);
    h2 += h1;
    h3 ^= h2;
    h2 = rot(h2, 28);
    h3 += h2;
    h0 ^= h3;
    h3 = rot(h3, 9);
    h0 += h3;
    h1 ^= h0;
    h0 = rot(h0, 47);
    h1 += h0;
    h2 ^= h1;
    h1 = rot(h1, 54);
    h2 += h1;
    h3 ^= h2;
    h2 = rot(h2, 32);
    h3 += h2;
    h0 ^= h3;
    h3 = rot(h3, 25);
    h0 += h3;
    h1 ^= h0;
    h0 = rot(h0, 63);
    h1 += h0;
}

void shortHash(const unsigned char* p, std::size_t length, std::uint64_t& out1, std::uint64_t& out2) {
    std::size_t remainder = length % 32;
    std::uint64_t a = 0, b = 0, c = SC_CONST, d = SC_CONST;
    if (length > 15) {
        for (std::size_t i = 0; i < length / 32; ++i, p += 32) {
            c += word(p);
            d += word(p + 8);
            shortMix(a, b, c, d);
            a += word(p + 16);
            b += word(p + 24);
        }
        if (remainder >= 16) {
            c += word(p);
            d += word(p + 8);
            shortMix(a, b, c, d);
            p += 16;
            remainder -= 16;
        }
    }
    // The length, below 192 here, fits in the top byte of d. At most 15 tail bytes are left, so
    // they reach only the lower seven bytes of d. A 50-byte message takes one 32-byte round and
    // one 16-byte half, leaving 2 bytes.
    d += std::uint64_t(length) << 56;
    // Zero for an empty message and for multiples of 16. This branch does not touch p, which may
    // be null when the message is empty.
    if (remainder == 0) {
        c += SC_CONST;
        d += SC_CONST;
    } else {
        // The tail, little-endian: bytes 0..7 into c, bytes 8..15 into d.
        std::uint64_t lo = 0, hi = 0;
        std::memcpy(&lo, p, remainder < 8 ? remainder : 8);
        if (remainder > 8)
            std::memcpy(&hi, p + 8, remainder - 8);
        c += lo;
        d += hi;
    }
    shortEnd(a, b, c, d);
    out1 = a;
    out2 = b;
}

constexpr int MIX_ROT[12] = {11, 32, 43, 31, 17, 28, 39, 57, 55, 54, 22, 46};
constexpr int END_ROT[12] = {44, 15, 34, 21, 38, 33, 10, 13, 38, 53, 42, 54};

// Indices wrap around the twelve words: for i = 0, word 10 goes into word 2, and word 11 takes in
// words 0 and then 1.
void mix(const unsigned char* data, std::uint64_t* s) {
    for (int i = 0; i < 12; ++i) {
        s[i] += word(data + 8 * i);
        s[(i + 2) % 12] ^= s[(i + 10) % 12];
        s[(i + 11) % 12] ^= s[i];
        s[i] = rot(s[i], MIX_ROT[i]);
        s[(i + 11) % 12] += s[(i + 1) % 12];
    }
}

void endPartial(std::uint64_t* h) {
    for (int i = 0; i < 12; ++i) {
        h[(i + 11) % 12] += h[(i + 1) % 12];
        h[(i + 2) % 12] ^= h[(i + 11) % 12];
        h[(i + 1) % 12] = rot(h[(i + 1) % 12], END_ROT[i]);
    }
}

} // namespace

Digest spooky(std::span<const std::byte> message) {
    const auto* p = reinterpret_cast<const unsigned char*>(message.data());
    const std::size_t length = message.size();
    std::uint64_t h1 = 0, h2 = 0;
    if (length < SHORT_MAX) {
        shortHash(p, length, h1, h2);
    } else {
        std::uint64_t h[12];
        for (int i = 0; i < 12; i += 3) {
            h[i] = 0;
            h[i + 1] = 0;
            h[i + 2] = SC_CONST;
        }
        std::size_t at = 0;
        for (; length - at >= BLOCK; at += BLOCK)
            mix(p + at, h);
        // The last block is mixed in even when nothing is left over. At most 95 bytes remain, so
        // the count in the final byte never overwrites data: 200 bytes make two full blocks, 8
        // bytes of tail and a final byte of 8.
        unsigned char last[BLOCK] = {};
        const std::size_t remainder = length - at;
        std::memcpy(last, p + at, remainder);
        last[BLOCK - 1] = static_cast<unsigned char>(remainder);
        for (int i = 0; i < 12; ++i)
            h[i] += word(last + 8 * i);
        endPartial(h);
        endPartial(h);
        endPartial(h);
        h1 = h[0];
        h2 = h[1];
    }
    Digest out;
    std::memcpy(out.data(), &h1, 8);
    std::memcpy(out.data() + 8, &h2, 8);
    return out;
}

} // namespace abcw::detail
