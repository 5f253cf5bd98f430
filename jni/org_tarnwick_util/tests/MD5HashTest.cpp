/*
 * Checks MD5Hash against OpenSSL on generated messages, against the published RFC 1321 vectors,
 * and against the constants the algorithm prescribes. The OpenSSL comparisons cover the lengths
 * where padding changes shape and a long message fed in uneven pieces. The last test looks the
 * private tables up by symbol name at run time, so it needs the library to export them.
 */
#include "org_tarnwick_util/MD5Hash.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Runs the required order, one update, then finish, then the text. The buffer holds 32 digits and
// the NUL.
std::string digestOf(const std::vector<unsigned char>& message) {
    MD5Hash hash;
    hash.update(message.data(), static_cast<unsigned int>(message.size()));
    hash.finish();
    char text[33];
    hash.getHashString(text);
    return text;
}

// OpenSSL's digest of the same bytes, in upper-case hexadecimal.
std::string opensslDigest(const std::vector<unsigned char>& message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(message.data(), message.size(), digest, &length, EVP_md5(), nullptr), 1);
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", digest[i]);
        text += hex;
    }
    return text;
}

// The fixed seed makes a failure repeatable: the standard prescribes the output sequence of
// mt19937.
std::vector<unsigned char> randomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<unsigned char> bytes(size);
    for (unsigned char& b : bytes) {
        b = static_cast<unsigned char>(random());
    }
    return bytes;
}

TEST(MD5Hash, EqualsOpenSSLAroundTheBlockAndPaddingEdges) {
    // With 55 bytes, the 0x80 byte and the 8 count bytes exactly fill one block (55 + 1 + 8 = 64);
    // 56 bytes force a second one. 63, 64 and 65 surround the point where update itself completes
    // a block.
    for (const std::size_t size : {0u, 55u, 56u, 63u, 64u, 65u}) {
        const std::vector<unsigned char> message = randomBytes(size, static_cast<std::uint32_t>(size) + 1);
        EXPECT_EQ(digestOf(message), opensslDigest(message)) << size << " bytes";
    }
}

TEST(MD5Hash, OneMebibyteInRandomPiecesEqualsOpenSSL) {
    const std::vector<unsigned char> message = randomBytes(1 << 20, 1321);
    std::mt19937 random(7);
    MD5Hash hash;
    std::size_t at = 0;
    while (at < message.size()) {
        // Pieces run from 0 to 199 bytes, so calls may add nothing, stay within the buffer or span
        // several blocks; the minimum trims the last piece to what is left.
        const std::size_t piece = std::min<std::size_t>(random() % 200, message.size() - at);
        hash.update(message.data() + at, static_cast<unsigned int>(piece));
        at += piece;
    }
    hash.finish();
    char text[33];
    hash.getHashString(text);
    EXPECT_EQ(std::string(text), opensslDigest(message));
}

TEST(MD5Hash, RFC1321VectorsInUpperCase) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& [message, digest] : vectors) {
        // Going through std::string leaves the terminating NUL out of the message, so the first
        // vector hashes zero bytes.
        const std::string text(message);
        EXPECT_EQ(digestOf(std::vector<unsigned char>(text.begin(), text.end())), digest) << '"' << message << '"';
    }
}

TEST(MD5Hash, HashToStringWritesThirtyTwoDigitsAndANul) {
    char out[40];
    // The filler makes a write past the NUL visible: out[33] must still be '#'.
    std::fill(std::begin(out), std::end(out), '#');
    // Distinct bytes expose a wrong order: 0x04030201 must print as 01020304, low byte first.
    const unsigned int words[4] = {0x04030201u, 0x0d0c0b0au, 0xa0b0c0d0u, 0xffeeddccu};
    MD5Hash::hashToString(out, words);
    EXPECT_EQ(std::string(out), "010203040A0B0C0DD0C0B0A0CCDDEEFF");
    EXPECT_EQ(out[32], '\0');
    EXPECT_EQ(out[33], '#');

    MD5Hash hash;
    // Without an update, finish hashes the empty message, whose digest is also the first RFC
    // vector.
    hash.finish();
    unsigned int state[4];
    hash.getHash(state);
    MD5Hash::hashToString(out, state);
    EXPECT_STREQ(out, "D41D8CD98F00B204E9800998ECF8427E");
}

// The tables are private, exported as data: read them as a user of the library finds them.
template <class T> const T* exportedTable(const char* symbol) {
    // dlsym answers null for a symbol it cannot find, hence the assertions before the tables are
    // read.
    return static_cast<const T*>(::dlsym(RTLD_DEFAULT, symbol));
}

TEST(MD5Hash, ExportedTablesHoldTheRFCConstants) {
    // The names are mangled by the Itanium C++ ABI; renaming the class or a table changes them.
    const auto* t = exportedTable<unsigned int>("_ZN7MD5Hash5MD5_TE");
    const auto* s = exportedTable<unsigned int>("_ZN7MD5Hash5MD5_SE");
    const auto* init = exportedTable<unsigned int>("_ZN7MD5Hash14MD5_INIT_STATEE");
    const auto* padding = exportedTable<unsigned char>("_ZN7MD5Hash7PADDINGE");
    ASSERT_NE(t, nullptr);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(init, nullptr);
    ASSERT_NE(padding, nullptr);

    EXPECT_EQ(t[0], 0u);
    for (int i = 1; i <= 64; ++i) {
        // 4294967296 is 2^32, and i is an angle in radians. The absolute value keeps the result
        // within the range of unsigned int.
        const auto expected = static_cast<unsigned int>(std::floor(4294967296.0 * std::fabs(std::sin(i))));
        EXPECT_EQ(t[i], expected) << "T[" << i << "]";
    }
    const unsigned int rotations[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
    for (int round = 1; round <= 4; ++round) {
        for (int position = 1; position <= 4; ++position) {
            // The table counts rounds and positions from 1, the local array from 0: s[23] is
            // compared with rotations[1][2], which is 14.
            EXPECT_EQ(s[10 * round + position], rotations[round - 1][position - 1]) << round << "," << position;
        }
    }
    EXPECT_EQ(init[0], 0x67452301u);
    EXPECT_EQ(init[1], 0xefcdab89u);
    EXPECT_EQ(init[2], 0x98badcfeu);
    EXPECT_EQ(init[3], 0x10325476u);
    EXPECT_EQ(padding[0], 0x80);
    // A stray nonzero byte here would enter the padding of messages long or short enough to reach
    // it.
    for (int i = 1; i < 64; ++i) {
        EXPECT_EQ(padding[i], 0) << i;
    }
}

} // namespace
