/*
 * Computes MD5 incrementally: update takes a message in pieces of arbitrary length, finish pads it
 * and appends its bit count, and getHash or getHashString then reads the result. Each full 64-byte
 * block passes through transform, which folds it into mState, while an incomplete tail waits in
 * mBuffer. The fill level of mBuffer is not stored but derived from the bit count in mCount, so
 * the two must change together. finish resets nothing: a second message needs a freshly
 * constructed state.
 */
#include "org_tarnwick_util/MD5Hash.h"

#include <cstring>

const unsigned int MD5Hash::MD5_INIT_STATE[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

// One set bit followed by zeros; the 63 bytes not listed are zero-initialised. finish takes at
// most 64 bytes from here.
const unsigned char MD5Hash::PADDING[64] = {0x80};

// Entry i, from 1 to 64, is floor(2^32 * |sin(i)|) with i in radians; entry 0 only shifts the
// numbering.
const unsigned int MD5Hash::MD5_T[65] = {
    0u,          0xd76aa478u, 0xe8c7b756u, 0x242070dbu, 0xc1bdceeeu, 0xf57c0fafu, 0x4787c62au, 0xa8304613u, 0xfd469501u,
    0x698098d8u, 0x8b44f7afu, 0xffff5bb1u, 0x895cd7beu, 0x6b901122u, 0xfd987193u, 0xa679438eu, 0x49b40821u, 0xf61e2562u,
    0xc040b340u, 0x265e5a51u, 0xe9b6c7aau, 0xd62f105du, 0x02441453u, 0xd8a1e681u, 0xe7d3fbc8u, 0x21e1cde6u, 0xc33707d6u,
    0xf4d50d87u, 0x455a14edu, 0xa9e3e905u, 0xfcefa3f8u, 0x676f02d9u, 0x8d2a4c8au, 0xfffa3942u, 0x8771f681u, 0x6d9d6122u,
    0xfde5380cu, 0xa4beea44u, 0x4bdecfa9u, 0xf6bb4b60u, 0xbebfbc70u, 0x289b7ec6u, 0xeaa127fau, 0xd4ef3085u, 0x04881d05u,
    0xd9d4d039u, 0xe6db99e5u, 0x1fa27cf8u, 0xc4ac5665u, 0xf4292244u, 0x432aff97u, 0xab9423a7u, 0xfc93a039u, 0x655b59c3u,
    0x8f0ccc92u, 0xffeff47du, 0x85845dd1u, 0x6fa87e4fu, 0xfe2ce6e0u, 0xa3014314u, 0x4e0811a1u, 0xf7537e82u, 0xbd3af235u,
    0x2ad7d2bbu, 0xeb86d391u,
};

// Ten entries per round, with the rotations in columns 1 to 4: round 2, third position is S[23] =
// 14. The zeros are filler.
const unsigned int MD5Hash::MD5_S[45] = {
    0, 0, 0,  0,  0,  0, 0, 0, 0, 0, //
    0, 7, 12, 17, 22, 0, 0, 0, 0, 0, //
    0, 5, 9,  14, 20, 0, 0, 0, 0, 0, //
    0, 4, 11, 16, 23, 0, 0, 0, 0, 0, //
    0, 6, 10, 15, 21,
};

MD5Hash::MD5Hash() : mBuffer{}, mCount{0, 0}, mState{} {
    std::memcpy(mState, MD5_INIT_STATE, sizeof mState);
}

MD5Hash::MD5Hash(const MD5Hash& other) = default;

MD5Hash& MD5Hash::operator=(const MD5Hash& other) = default;

MD5Hash::~MD5Hash() = default;

unsigned int MD5Hash::rotateLeft(unsigned int x, int n) const {
    const unsigned int s = static_cast<unsigned int>(n) & 31u;
    // Shifting a 32-bit value by 32 is undefined, hence the separate case for 0.
    return s == 0 ? x : (x << s) | (x >> (32u - s));
}

void MD5Hash::F(unsigned int& a, unsigned int b, unsigned int c, unsigned int d, unsigned int x, unsigned int s,
                unsigned int ac) const {
    // Picks the bit of c where b has a 1 and the bit of d where b has a 0; the sums wrap modulo
    // 2^32.
    a = b + rotateLeft(a + ((b & c) | (~b & d)) + x + ac, static_cast<int>(s));
}

void MD5Hash::G(unsigned int& a, unsigned int b, unsigned int c, unsigned int d, unsigned int x, unsigned int s,
                unsigned int ac) const {
    a = b + rotateLeft(a + ((b & d) | (c & ~d)) + x + ac, static_cast<int>(s));
}

void MD5Hash::H(unsigned int& a, unsigned int b, unsigned int c, unsigned int d, unsigned int x, unsigned int s,
                unsigned int ac) const {
    a = b + rotateLeft(a + (b ^ c ^ d) + x + ac, static_cast<int>(s));
}

void MD5Hash::I(unsigned int& a, unsigned int b, unsigned int c, unsigned int d, unsigned int x, unsigned int s,
                unsigned int ac) const {
    a = b + rotateLeft(a + (c ^ (b | ~d)) + x + ac, static_cast<int>(s));
}

void MD5Hash::uint8Touint32(unsigned int* out, const unsigned char* in, unsigned int length) const {
    // Assembling by shifts gives the same words on any host: bytes 01 02 03 04 become 0x04030201.
    // length counts bytes, and a tail shorter than four is ignored.
    for (unsigned int i = 0, j = 0; j + 3 < length; ++i, j += 4) {
        out[i] = static_cast<unsigned int>(in[j]) | (static_cast<unsigned int>(in[j + 1]) << 8) |
                 (static_cast<unsigned int>(in[j + 2]) << 16) | (static_cast<unsigned int>(in[j + 3]) << 24);
    }
}

void MD5Hash::uint32Touint8(unsigned char* out, const unsigned int* in, unsigned int length) const {
    for (unsigned int i = 0, j = 0; j + 3 < length; ++i, j += 4) {
        out[j] = static_cast<unsigned char>(in[i] & 0xffu);
        out[j + 1] = static_cast<unsigned char>((in[i] >> 8) & 0xffu);
        out[j + 2] = static_cast<unsigned char>((in[i] >> 16) & 0xffu);
        out[j + 3] = static_cast<unsigned char>((in[i] >> 24) & 0xffu);
    }
}

void MD5Hash::transform(const unsigned char* block) {
    unsigned int x[16];
    uint8Touint32(x, block, 64);
    unsigned int a = mState[0];
    unsigned int b = mState[1];
    unsigned int c = mState[2];
    unsigned int d = mState[3];

    // Round r (1 to 4), step k (0 to 15): T[16 (r - 1) + k + 1], rotation S[10 r + k % 4 + 1].
    // Round 1 takes the words in order, round 2 from 1 by 5, round 3 from 5 by 3, round 4 by 7.
    for (unsigned int k = 0; k < 16; ++k) {
        F(a, b, c, d, x[k], MD5_S[11 + k % 4], MD5_T[k + 1]);
        // Rotating the names stands in for permuted arguments; 16 steps, a multiple of four, bring
        // each name back to its own state word.
        const unsigned int t = d;
        d = c;
        c = b;
        b = a;
        a = t;
    }
    for (unsigned int k = 0; k < 16; ++k) {
        G(a, b, c, d, x[(1 + 5 * k) % 16], MD5_S[21 + k % 4], MD5_T[17 + k]);
        const unsigned int t = d;
        d = c;
        c = b;
        b = a;
        a = t;
    }
    for (unsigned int k = 0; k < 16; ++k) {
        H(a, b, c, d, x[(5 + 3 * k) % 16], MD5_S[31 + k % 4], MD5_T[33 + k]);
        const unsigned int t = d;
        d = c;
        c = b;
        b = a;
        a = t;
    }
    for (unsigned int k = 0; k < 16; ++k) {
        I(a, b, c, d, x[(7 * k) % 16], MD5_S[41 + k % 4], MD5_T[49 + k]);
        const unsigned int t = d;
        d = c;
        c = b;
        b = a;
        a = t;
    }

    mState[0] += a;
    mState[1] += b;
    mState[2] += c;
    mState[3] += d;
}

void MD5Hash::update(const unsigned char* input, unsigned int length) {
    // Bytes already buffered, taken before mCount changes: after 100 bytes, 800 >> 3 = 100 and 100
    // & 63 = 36.
    unsigned int index = (mCount[0] >> 3) & 0x3fu;
    // The bit count in two words, with carry.
    const unsigned int bitsLow = length << 3;
    mCount[0] += bitsLow;
    if (mCount[0] < bitsLow) {
        ++mCount[1];
    }
    // The shift above drops the top three bits of length; they belong to the high word.
    mCount[1] += length >> 29;

    const unsigned int room = 64 - index;
    unsigned int i = 0;
    // With 60 bytes buffered and 80 arriving, 4 complete the buffer, 64 are hashed straight from
    // input and 12 are left for the buffer.
    if (length >= room) {
        std::memcpy(&mBuffer[index], input, room);
        transform(mBuffer);
        for (i = room; i + 63 < length; i += 64) {
            transform(&input[i]);
        }
        index = 0;
    }
    // An empty tail skips the copy, so a null input with length 0 never reaches memcpy.
    if (i < length) {
        std::memcpy(&mBuffer[index], &input[i], length - i);
    }
}

void MD5Hash::finish() {
    unsigned char bits[8];
    // The count must be saved before padding, because update counts the padding bytes too.
    uint32Touint8(bits, mCount, 8);
    const unsigned int index = (mCount[0] >> 3) & 0x3fu;
    // Pads to 56 modulo 64, with at least one byte: index 55 gives 1, index 56 gives 64. The 8
    // count bytes then complete a block and trigger the last transform.
    const unsigned int padLength = index < 56 ? 56 - index : 120 - index;
    update(PADDING, padLength);
    update(bits, 8);
}

void MD5Hash::getHash(unsigned int* out) const {
    std::memcpy(out, mState, sizeof mState);
}

void MD5Hash::getHashString(char* out) const {
    hashToString(out, mState);
}

// Writes 32 digits and a NUL, so out needs 33 chars. The low byte of each word comes first:
// 0x67452301 prints as 01234567.
void MD5Hash::hashToString(char* out, const unsigned int* words) {
    static const char DIGITS[] = "0123456789ABCDEF";
    for (int w = 0; w < 4; ++w) {
        for (int b = 0; b < 4; ++b) {
            const unsigned int byte = (words[w] >> (8 * b)) & 0xffu;
            *out++ = DIGITS[byte >> 4];
            *out++ = DIGITS[byte & 0xfu];
        }
    }
    *out = '\0';
}
