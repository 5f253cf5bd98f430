/*
 * Computes MD5 digests incrementally: input is folded into a four-word state one 64-byte block at
 * a time, and a partial block waits in mBuffer until later input completes it. The bit count in
 * mCount doubles as the fill position of that buffer, so no separate index is kept. Finishing
 * feeds the padding and the length through update itself, which makes the data end on a block
 * boundary before the state is written out. An object takes any number of update calls and then
 * one finalize; the static digest functions run that sequence on a local object.
 */
#include "util/base/MD5Hash.h"

#include <cstring>

namespace util {

namespace {

// n must lie between 1 and 31, since a shift by 32 is undefined; the calls below use 4 to 23.
inline std::uint32_t rotl(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}
// Bitwise choice: a set bit in x takes the bit of y, a clear one that of z.
inline std::uint32_t fF(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return (x & y) | (~x & z);
}
// The same choice with z as the selector: set takes x, clear takes y.
inline std::uint32_t fG(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return (x & z) | (y & ~z);
}
inline std::uint32_t fH(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return x ^ y ^ z;
}
inline std::uint32_t fI(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return y ^ (x | ~z);
}

// Only a is written. The additions rely on unsigned arithmetic wrapping modulo 2^32.
template <std::uint32_t (*F)(std::uint32_t, std::uint32_t, std::uint32_t)>
inline void step(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x, int s,
                 std::uint32_t t) {
    a = b + rotl(a + F(b, c, d) + x + t, s);
}

// Emits the low byte first whatever the host's byte order: 0x67452301 becomes 01 23 45 67.
void encodeLE(std::uint8_t* out, const std::uint32_t* in, std::size_t words) {
    for (std::size_t i = 0; i < words; ++i) {
        out[4 * i] = static_cast<std::uint8_t>(in[i]);
        out[4 * i + 1] = static_cast<std::uint8_t>(in[i] >> 8);
        out[4 * i + 2] = static_cast<std::uint8_t>(in[i] >> 16);
        out[4 * i + 3] = static_cast<std::uint8_t>(in[i] >> 24);
    }
}

} // namespace

MD5Hash::MD5Hash() : mState{0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u} {}

MD5Hash::~MD5Hash() = default;

// Reads exactly 64 bytes, at any alignment. It leaves mCount alone, so a block passed in directly
// changes the state without being counted in the length.
void MD5Hash::transform(const std::uint8_t* block) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        // Each byte is widened to unsigned before shifting; as a promoted int, a byte of 0x80 or
        // more shifted by 24 would reach the sign bit.
        x[i] = static_cast<std::uint32_t>(block[4 * i]) | (static_cast<std::uint32_t>(block[4 * i + 1]) << 8) |
               (static_cast<std::uint32_t>(block[4 * i + 2]) << 16) |
               (static_cast<std::uint32_t>(block[4 * i + 3]) << 24);
    }
    // The round steps work on copies because the old state is added back at the end.
    std::uint32_t a = mState[0], b = mState[1], c = mState[2], d = mState[3];

    // The arguments rotate by one place per step, so the word just written serves as b in the next
    // step. This round takes the block's words in order.
    step<fF>(a, b, c, d, x[0], 7, 0xd76aa478);
    step<fF>(d, a, b, c, x[1], 12, 0xe8c7b756);
    step<fF>(c, d, a, b, x[2], 17, 0x242070db);
    step<fF>(b, c, d, a, x[3], 22, 0xc1bdceee);
    step<fF>(a, b, c, d, x[4], 7, 0xf57c0faf);
    step<fF>(d, a, b, c, x[5], 12, 0x4787c62a);
    step<fF>(c, d, a, b, x[6], 17, 0xa8304613);
    step<fF>(b, c, d, a, x[7], 22, 0xfd469501);
    step<fF>(a, b, c, d, x[8], 7, 0x698098d8);
    step<fF>(d, a, b, c, x[9], 12, 0x8b44f7af);
    step<fF>(c, d, a, b, x[10], 17, 0xffff5bb1);
    step<fF>(b, c, d, a, x[11], 22, 0x895cd7be);
    step<fF>(a, b, c, d, x[12], 7, 0x6b901122);
    step<fF>(d, a, b, c, x[13], 12, 0xfd987193);
    step<fF>(c, d, a, b, x[14], 17, 0xa679438e);
    step<fF>(b, c, d, a, x[15], 22, 0x49b40821);

    // Word index advances by 5 modulo 16, starting at 1: 1, 6, 11, 0.
    step<fG>(a, b, c, d, x[1], 5, 0xf61e2562);
    step<fG>(d, a, b, c, x[6], 9, 0xc040b340);
    step<fG>(c, d, a, b, x[11], 14, 0x265e5a51);
    step<fG>(b, c, d, a, x[0], 20, 0xe9b6c7aa);
    step<fG>(a, b, c, d, x[5], 5, 0xd62f105d);
    step<fG>(d, a, b, c, x[10], 9, 0x02441453);
    step<fG>(c, d, a, b, x[15], 14, 0xd8a1e681);
    step<fG>(b, c, d, a, x[4], 20, 0xe7d3fbc8);
    step<fG>(a, b, c, d, x[9], 5, 0x21e1cde6);
    step<fG>(d, a, b, c, x[14], 9, 0xc33707d6);
    step<fG>(c, d, a, b, x[3], 14, 0xf4d50d87);
    step<fG>(b, c, d, a, x[8], 20, 0x455a14ed);
    step<fG>(a, b, c, d, x[13], 5, 0xa9e3e905);
    step<fG>(d, a, b, c, x[2], 9, 0xfcefa3f8);
    step<fG>(c, d, a, b, x[7], 14, 0x676f02d9);
    step<fG>(b, c, d, a, x[12], 20, 0x8d2a4c8a);

    // Word index advances by 3 modulo 16, starting at 5: 5, 8, 11, 14, 1.
    step<fH>(a, b, c, d, x[5], 4, 0xfffa3942);
    step<fH>(d, a, b, c, x[8], 11, 0x8771f681);
    step<fH>(c, d, a, b, x[11], 16, 0x6d9d6122);
    step<fH>(b, c, d, a, x[14], 23, 0xfde5380c);
    step<fH>(a, b, c, d, x[1], 4, 0xa4beea44);
    step<fH>(d, a, b, c, x[4], 11, 0x4bdecfa9);
    step<fH>(c, d, a, b, x[7], 16, 0xf6bb4b60);
    step<fH>(b, c, d, a, x[10], 23, 0xbebfbc70);
    step<fH>(a, b, c, d, x[13], 4, 0x289b7ec6);
    step<fH>(d, a, b, c, x[0], 11, 0xeaa127fa);
    step<fH>(c, d, a, b, x[3], 16, 0xd4ef3085);
    step<fH>(b, c, d, a, x[6], 23, 0x04881d05);
    step<fH>(a, b, c, d, x[9], 4, 0xd9d4d039);
    step<fH>(d, a, b, c, x[12], 11, 0xe6db99e5);
    step<fH>(c, d, a, b, x[15], 16, 0x1fa27cf8);
    step<fH>(b, c, d, a, x[2], 23, 0xc4ac5665);

    // Word index advances by 7 modulo 16, starting at 0: 0, 7, 14, 5.
    step<fI>(a, b, c, d, x[0], 6, 0xf4292244);
    step<fI>(d, a, b, c, x[7], 10, 0x432aff97);
    step<fI>(c, d, a, b, x[14], 15, 0xab9423a7);
    step<fI>(b, c, d, a, x[5], 21, 0xfc93a039);
    step<fI>(a, b, c, d, x[12], 6, 0x655b59c3);
    step<fI>(d, a, b, c, x[3], 10, 0x8f0ccc92);
    step<fI>(c, d, a, b, x[10], 15, 0xffeff47d);
    step<fI>(b, c, d, a, x[1], 21, 0x85845dd1);
    step<fI>(a, b, c, d, x[8], 6, 0x6fa87e4f);
    step<fI>(d, a, b, c, x[15], 10, 0xfe2ce6e0);
    step<fI>(c, d, a, b, x[6], 15, 0xa3014314);
    step<fI>(b, c, d, a, x[13], 21, 0x4e0811a1);
    step<fI>(a, b, c, d, x[4], 6, 0xf7537e82);
    step<fI>(d, a, b, c, x[11], 10, 0xbd3af235);
    step<fI>(c, d, a, b, x[2], 15, 0x2ad7d2bb);
    step<fI>(b, c, d, a, x[9], 21, 0xeb86d391);

    mState[0] += a;
    mState[1] += b;
    mState[2] += c;
    mState[3] += d;
}

void MD5Hash::update(const std::uint8_t* data, std::uint32_t length) {
    std::uint32_t index = (mCount[0] >> 3) & 0x3Fu;
    // The shift loses the top three bits of length; they are added to the high word below. A
    // length of 0x20000000 gives 0 here and 1 there.
    const std::uint32_t bits = length << 3;
    mCount[0] += bits;
    // A sum smaller than one of its addends has wrapped, so a carry goes to the high word.
    if (mCount[0] < bits)
        ++mCount[1];
    mCount[1] += length >> 29;

    const std::uint32_t partLength = 64 - index;
    std::uint32_t i = 0;
    // With 60 bytes buffered and 100 new ones, 4 complete the buffer, 64 are compressed in place
    // and the last 32 are copied to the buffer's start.
    if (length >= partLength) {
        std::memcpy(&mBuffer[index], data, partLength);
        transform(mBuffer);
        for (i = partLength; i + 63 < length; i += 64)
            transform(&data[i]);
        index = 0;
    }
    if (length > i)
        std::memcpy(&mBuffer[index], &data[i], length - i);
}

void MD5Hash::finalize(std::uint8_t* out) {
    std::uint8_t bits[8];
    // The count must be saved before padding, because update adds the padding to mCount as well.
    encodeLE(bits, mCount, 2);
    const std::uint32_t index = (mCount[0] >> 3) & 0x3Fu;
    // Pads to 56 modulo 64, leaving 8 bytes for the count: index 10 gives 46, 56 gives 64, 60
    // gives 60. The result is 1 to 64, so the padding array suffices.
    const std::uint32_t padLength = index < 56 ? 56 - index : 120 - index;
    static const std::uint8_t padding[64] = {0x80};
    update(padding, padLength);
    // These 8 bytes fill the block exactly and trigger the last transform, so mState is final when
    // it is encoded.
    update(bits, 8);
    encodeLE(out, mState, 4);
}

void MD5Hash::digest(const void* data, std::uint32_t length, std::uint8_t* out) {
    MD5Hash md5;
    md5.update(static_cast<const std::uint8_t*>(data), length);
    md5.finalize(out);
}

MD5Hash::Digest MD5Hash::digest(const void* data, std::uint32_t length) {
    Digest d;
    digest(data, length, d.data());
    return d;
}

} // namespace util
