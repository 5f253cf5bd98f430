/*
 * Checks the MD5 class against published digests and against OpenSSL. One path hashes a buffer in
 * a single call, the other feeds pieces to an object and then finalizes it, and both must agree
 * however the input is cut. Digests are compared as hex text, so a failure prints readable values.
 */
#include "util/base/MD5Hash.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Reads exactly 16 bytes and writes the high half of each first, so 0xD4 becomes "d4".
std::string hex(const std::uint8_t* d) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 16; ++i) {
        s += digits[d[i] >> 4];
        s += digits[d[i] & 15];
    }
    return s;
}

std::string md5Hex(const std::string& text) {
    std::uint8_t out[16];
    util::MD5Hash::digest(text.data(), static_cast<std::uint32_t>(text.size()), out);
    return hex(out);
}

// The independent reference: the one-shot OpenSSL call must succeed and report 16 bytes before its
// digest is used.
std::string opensslHex(const std::vector<std::uint8_t>& data) {
    std::uint8_t out[16];
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(data.data(), data.size(), out, &length, EVP_md5(), nullptr), 1);
    EXPECT_EQ(length, 16u);
    return hex(out);
}

TEST(MD5HashTest, RFC1321TestSuite) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(md5Hex(input), expected) << '"' << input << '"';
}

TEST(MD5HashTest, PiecewiseFeedingMatchesWholeAndOpenSSL) {
    std::mt19937 rng(20240613);
    std::vector<std::uint8_t> data(5000);
    for (auto& b : data)
        b = static_cast<std::uint8_t>(rng());

    std::uint8_t whole[16];
    util::MD5Hash::digest(data.data(), static_cast<std::uint32_t>(data.size()), whole);

    // Empty pieces and pieces around the block size, then random ones.
    const std::vector<std::size_t> fixed = {0, 63, 0, 64, 65, 1, 127, 128, 0, 129};
    util::MD5Hash md5;
    std::size_t pos = 0;
    std::size_t i = 0;
    while (pos < data.size()) {
        // Later pieces are 0 to 199 bytes long. A zero leaves `pos` where it is and only costs
        // another round.
        std::size_t piece = i < fixed.size() ? fixed[i] : rng() % 200;
        // The last piece is cut to what remains, so the loop ends exactly at the end of the data.
        piece = std::min(piece, data.size() - pos);
        md5.update(data.data() + pos, static_cast<std::uint32_t>(piece));
        pos += piece;
        ++i;
    }
    std::uint8_t pieces[16];
    md5.finalize(pieces);

    EXPECT_EQ(hex(pieces), hex(whole));
    EXPECT_EQ(hex(whole), opensslHex(data));
}

TEST(MD5HashTest, BitCountCarriesIntoHighWord) {
    // 513 MiB is more than 2^32 bits.
    std::vector<std::uint8_t> chunk(1u << 20);
    // One block of 1 MiB is fed again and again, so the test never holds the full 513 MiB in
    // memory.
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<std::uint8_t>(i * 31 + 7);

    util::MD5Hash md5;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(EVP_DigestInit_ex(ctx, EVP_md5(), nullptr), 1);
    // The total is 513 * 8388608 = 4303355904 bits, 8388608 more than 2^32. A count that lost the
    // carry would put only 8388608 into the padding and change the digest.
    for (int i = 0; i < 513; ++i) {
        md5.update(chunk.data(), static_cast<std::uint32_t>(chunk.size()));
        ASSERT_EQ(EVP_DigestUpdate(ctx, chunk.data(), chunk.size()), 1);
    }
    std::uint8_t ours[16];
    std::uint8_t theirs[16];
    unsigned int length = 0;
    md5.finalize(ours);
    ASSERT_EQ(EVP_DigestFinal_ex(ctx, theirs, &length), 1);
    EVP_MD_CTX_free(ctx);
    EXPECT_EQ(hex(ours), hex(theirs));
}

} // namespace
