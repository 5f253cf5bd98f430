/*
 * Computes a 128-bit MurmurHash3 digest, with a zero seed, over bytes that arrive in several
 * separate pieces. The pieces are hashed as one continuous stream: full 16-byte blocks go straight
 * into the running state, and bytes that don't fill a block wait in a small carry buffer for the
 * next piece. Once the input ends, the leftover bytes and the total length are mixed in and the
 * two halves are finalised.
 */
#include "MurmurHash3.h"

#include <cstring>

namespace abcw::detail {
namespace {

constexpr std::uint64_t C1 = 0x87c37b91114253d5ULL;
constexpr std::uint64_t C2 = 0x4cf5ad432745937fULL;

// r must stay within 1..63, since a shift by 64 is undefined.
inline std::uint64_t rotl(std::uint64_t x, int r) {
    return (x << r) | (x >> (64 - r));
}

inline std::uint64_t fmix(std::uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return k;
}

struct State {
    std::uint64_t h1 = 0, h2 = 0;
    // The order matters: h1 is updated first, and the new h1 then feeds h2.
    void block(std::uint64_t k1, std::uint64_t k2) {
        k1 *= C1;
        k1 = rotl(k1, 31);
        k1 *= C2;
        h1 ^= k1;
        h1 = rotl(h1, 27);
        h1 += h2;
        h1 = h1 * 5 + 0x52dce729;
        k2 *= C2;
        k2 = rotl(k2, 33);
        k2 *= C1;
        h2 ^= k2;
        h2 = rotl(h2, 31);
        h2 += h1;
        h2 = h2 * 5 + 0x38495ab5;
    }
    // Consumes full 16-byte blocks only, so a remainder is left to the caller. memcpy allows p to
    // have any alignment.
    void blocks(const unsigned char* p, std::size_t n) {
        for (std::size_t i = 0; i + 16 <= n; i += 16) {
            std::uint64_t k1, k2;
            std::memcpy(&k1, p + i, 8);
            std::memcpy(&k2, p + i + 8, 8);
            block(k1, k2);
        }
    }
};

} // namespace

// Where the input is split doesn't affect the digest. Parts of 10 and 30 bytes give a carry of 10,
// topped up with 6; of the remaining 24, 16 are hashed directly and 8 are carried to the tail.
Digest murmur3(std::span<const std::span<const std::byte>> parts) {
    State s;
    unsigned char carry[16];
    std::size_t carried = 0;
    std::uint64_t total = 0;
    for (const auto& part : parts) {
        auto p = reinterpret_cast<const unsigned char*>(part.data());
        std::size_t n = part.size();
        total += n;
        if (carried > 0) {
            const std::size_t take = std::min(n, 16 - carried);
            std::memcpy(carry + carried, p, take);
            carried += take;
            p += take;
            n -= take;
            // The part ran out before filling the block, so the carry must survive untouched.
            if (carried < 16)
                continue;
            s.blocks(carry, 16);
            carried = 0;
        }
        const std::size_t whole = n & ~std::size_t{15};
        s.blocks(p, whole);
        std::memcpy(carry, p + whole, n - whole);
        carried = n - whole;
    }
    std::uint64_t k1 = 0, k2 = 0;
    const unsigned char* tail = carry;
    // Here carried is 0..15. Each case falls through to add the lower bytes; case 9 also folds k2
    // into h2 before k1 is gathered.
    switch (carried & 15) {
    case 15:
        k2 ^= std::uint64_t(tail[14]) << 48;
        [[fallthrough]];
    case 14:
        k2 ^= std::uint64_t(tail[13]) << 40;
        [[fallthrough]];
    case 13:
        k2 ^= std::uint64_t(tail[12]) << 32;
        [[fallthrough]];
    case 12:
        k2 ^= std::uint64_t(tail[11]) << 24;
        [[fallthrough]];
    case 11:
        k2 ^= std::uint64_t(tail[10]) << 16;
        [[fallthrough]];
    case 10:
        k2 ^= std::uint64_t(tail[9]) << 8;
        [[fallthrough]];
    case 9:
        k2 ^= std::uint64_t(tail[8]);
        k2 *= C2;
        k2 = rotl(k2, 33);
        k2 *= C1;
        s.h2 ^= k2;
        [[fallthrough]];
    case 8:
        k1 ^= std::uint64_t(tail[7]) << 56;
        [[fallthrough]];
    case 7:
        k1 ^= std::uint64_t(tail[6]) << 48;
        [[fallthrough]];
    case 6:
        k1 ^= std::uint64_t(tail[5]) << 40;
        [[fallthrough]];
    case 5:
        k1 ^= std::uint64_t(tail[4]) << 32;
        [[fallthrough]];
    case 4:
        k1 ^= std::uint64_t(tail[3]) << 24;
        [[fallthrough]];
    case 3:
        k1 ^= std::uint64_t(tail[2]) << 16;
        [[fallthrough]];
    case 2:
        k1 ^= std::uint64_t(tail[1]) << 8;
        [[fallthrough]];
    case 1:
        k1 ^= std::uint64_t(tail[0]);
        k1 *= C1;
        k1 = rotl(k1, 31);
        k1 *= C2;
        s.h1 ^= k1;
        break;
    default:
        break;
    }
    // The length separates inputs that differ only in trailing zero bytes.
    s.h1 ^= total;
    s.h2 ^= total;
    s.h1 += s.h2;
    s.h2 += s.h1;
    s.h1 = fmix(s.h1);
    s.h2 = fmix(s.h2);
    s.h1 += s.h2;
    s.h2 += s.h1;
    Digest d;
    std::memcpy(d.data(), &s.h1, 8);
    std::memcpy(d.data() + 8, &s.h2, 8);
    return d;
}

} // namespace abcw::detail
