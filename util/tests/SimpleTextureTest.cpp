/*
 * Builds small textures from a predictable byte pattern and reads the serialized header back at
 * fixed byte offsets, so a change of the stored layout fails here. The MD5 at offset 4 is compared
 * with one computed separately over the same pixels, for textures made from dimensions and for one
 * made from a prepared header. Further cases cover refused arguments, empty pixel data and the
 * digest's computation on first use by several threads at once.
 */
#include "util/SimpleTexture.h"
#include "util/TextureHeader.h"
#include "util/base/MD5Hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace {

// Copies the bytes instead of casting the pointer, which keeps the read valid whatever the
// alignment of the offset.
template <class T> T readAt(const std::uint8_t* bytes, std::size_t offset) {
    T v;
    std::memcpy(&v, bytes + offset, sizeof v);
    return v;
}

// Byte i is (17 * i + 1) modulo 256, so neighbouring bytes differ and two calls with the same n
// give equal content. Each call returns a new buffer because the texture takes ownership of the
// one it is given.
std::unique_ptr<std::uint8_t[]> pixels(std::size_t n) {
    auto p = std::make_unique<std::uint8_t[]>(n);
    for (std::size_t i = 0; i < n; ++i)
        p[i] = static_cast<std::uint8_t>(i * 17 + 1);
    return p;
}

// 2 x 2 pixels of 3 bytes need the 12 bytes passed in. The offsets are written as plain numbers on
// purpose of the check: they pin the block's layout independently of TextureHeader.
TEST(SimpleTextureTest, HeaderOfA2x2RGB8Texture) {
    util::SimpleTexture t(L"tex", 2, 2, 3, pixels(12));
    ASSERT_TRUE(t.getHeader());
    const std::uint8_t* h = t.getHeader()->data;
    ASSERT_EQ(t.getHeader()->size, 1208u);
    EXPECT_EQ(readAt<std::int32_t>(h, 0), 3);
    EXPECT_EQ(readAt<std::uint32_t>(h, 20), 2u);
    EXPECT_EQ(readAt<std::uint32_t>(h, 24), 2u);
    EXPECT_EQ(readAt<std::int32_t>(h, 28), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(readAt<double>(h, 32 + 8 * i), 0.0);
        EXPECT_EQ(readAt<double>(h, 56 + 8 * i), 1.0);
        EXPECT_EQ(readAt<double>(h, 80 + 8 * i), std::numeric_limits<double>::max());
    }
    EXPECT_EQ(h[104], 0);
    const double geo[6] = {0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(readAt<double>(h, 136 + 8 * i), geo[i]);
    EXPECT_EQ(h[184], 0);

    // The digest covers exactly the 12 pixel bytes: bytes 1, 18, 35, ... 188.
    const std::uint8_t expectedPixels[12] = {1, 18, 35, 52, 69, 86, 103, 120, 137, 154, 171, 188};
    std::uint8_t expected[16];
    // The expected bytes are spelled out rather than taken from pixels(), so this comparison also
    // pins the pattern itself.
    util::MD5Hash::digest(expectedPixels, 12, expected);
    EXPECT_EQ(std::memcmp(h + 4, expected, 16), 0);
    EXPECT_EQ(t.getData()->size, 12u);
    EXPECT_TRUE(t.isValid());
}

TEST(SimpleTextureTest, KnownDigestOfTwelveBytes) {
    // The 12 pixel bytes "hello world!", whose MD5 is fc3ff98e8c6a0d3087d515c0473f8677.
    const char text[] = "hello world!";
    auto p = std::make_unique<std::uint8_t[]>(12);
    std::memcpy(p.get(), text, 12);
    util::SimpleTexture t(L"t", 2, 2, 3, std::move(p));
    const std::uint8_t expected[16] = {0xfc, 0x3f, 0xf9, 0x8e, 0x8c, 0x6a, 0x0d, 0x30,
                                       0x87, 0xd5, 0x15, 0xc0, 0x47, 0x3f, 0x86, 0x77};
    EXPECT_EQ(std::memcmp(t.getHeader()->data + 4, expected, 16), 0);
}

TEST(SimpleTextureTest, SamePixelsSameDigestWhateverTheName) {
    util::SimpleTexture a(L"a", 3, 1, 1, pixels(3));
    util::SimpleTexture b(L"", 3, 1, 1, pixels(3));
    EXPECT_EQ(std::memcmp(a.getHeader()->data + 4, b.getHeader()->data + 4, 16), 0);
    EXPECT_TRUE(a.isValid());
    EXPECT_FALSE(b.isValid());
}

TEST(SimpleTextureTest, RefusedBeforeAnyBlockIsMade) {
    struct Case {
        std::uint32_t width, height;
        std::int32_t format;
        bool nullPixels;
        const char* message;
    };
    // Each row breaks one rule. The valid formats are 1 to 5, so 0 and 6 lie just outside. 32768 x
    // 32768 x 4 is exactly 2^32, one more than 32 bits can hold, while 65536 x 65536 would already
    // wrap to 0 in 32-bit arithmetic.
    const Case cases[] = {
        {2, 2, 0, false, "invalid pixel format"},
        {2, 2, 6, false, "invalid pixel format"},
        // 65536 x 65536 x 4 is 2^34 bytes; the 4-byte buffer must never be read.
        {65536, 65536, 4, false, "texture byte count does not fit 32 bits"},
        {32768, 32768, 4, false, "texture byte count does not fit 32 bits"},
        {1, 1, 1, true, "null pixel data with non-zero size"},
    };
    for (const Case& c : cases) {
        try {
            util::SimpleTexture t(L"x", c.width, c.height, c.format, c.nullPixels ? nullptr : pixels(4));
            ADD_FAILURE() << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// 0 x 5 x 3 gives 0 bytes, the case in which null pixels are accepted. The header still exists and
// carries the digest of no bytes.
TEST(SimpleTextureTest, NullPixelsWithWidthZero) {
    util::SimpleTexture t(L"empty", 0, 5, 3, nullptr);
    EXPECT_FALSE(t.isValid());
    EXPECT_EQ(t.getData()->size, 0u);
    std::uint8_t empty[16];
    util::MD5Hash::digest(nullptr, 0, empty);
    EXPECT_EQ(std::memcmp(t.getHeader()->data + 4, empty, 16), 0);
}

TEST(SimpleTextureTest, FromPreparedHeader) {
    util::TextureHeader prepared;
    prepared.width = 1;
    prepared.height = 2;
    prepared.format = 2; // GREY16
    std::strcpy(prepared.unit, "m");
    // The block must have the full SIZE, since write fills it without being told a length.
    auto header = std::make_unique<std::uint8_t[]>(util::TextureHeader::SIZE);
    prepared.write(header.get());
    util::SimpleTexture t(L"h", std::move(header), pixels(4));
    const util::TextureHeader h = util::TextureHeader::read(t.getHeader()->data);
    EXPECT_STREQ(h.unit, "m");
    // The byte count follows from the prepared header: 1 x 2 pixels of 2 bytes.
    EXPECT_EQ(t.getData()->size, 4u);
    const auto p = pixels(4);
    std::uint8_t expected[16];
    util::MD5Hash::digest(p.get(), 4, expected);
    // The test never set a digest in the prepared header, so this one must have been computed from
    // the pixels.
    EXPECT_EQ(std::memcmp(h.md5, expected, 16), 0);
}

// The digest is the one stored field a texture computes from all its pixels: a texture only
// made, and readers of its size and format, leave it uncomputed (zeros in the fields); the first
// reader of the header block, on any thread, finds it complete.
TEST(SimpleTextureTest, DigestIsComputedWhenTheHeaderIsFirstAskedFor) {
    constexpr std::uint32_t W = 64, H = 32;
    const auto expectedPixels = pixels(W * H * 4);
    std::uint8_t expected[16];
    util::MD5Hash::digest(expectedPixels.get(), W * H * 4, expected);
    const std::uint8_t zeros[16] = {};

    util::SimpleTexture t(L"lazy", W, H, 4, pixels(W * H * 4));
    // Has to come before the first getHeader() call, which would fill in the digest.
    const util::TextureHeader fields = t.getHeaderFields();
    EXPECT_EQ(fields.width, W);
    EXPECT_EQ(fields.height, H);
    EXPECT_EQ(fields.format, 4);
    EXPECT_EQ(std::memcmp(fields.md5, zeros, 16), 0) << "digest computed before anyone asked";

    std::vector<std::thread> readers;
    // Holds int rather than bool because vector<bool> packs its elements into shared words, and
    // the threads write neighbouring elements concurrently.
    std::vector<int> same(8, 0);
    for (std::size_t i = 0; i < same.size(); ++i)
        readers.emplace_back([&, i] { same[i] = std::memcmp(t.getHeader()->data + 4, expected, 16) == 0; });
    // Joining makes the threads' writes to same visible to the loop that follows.
    for (std::thread& r : readers)
        r.join();
    for (const int s : same)
        EXPECT_TRUE(s);
    EXPECT_EQ(std::memcmp(util::TextureHeader::read(t.getHeader()->data).md5, expected, 16), 0);
}

// Formats 4 and 5 share a size of 4 bytes, so the format can't be recovered from the byte count.
TEST(SimpleTextureTest, BytesPerPixel) {
    const std::pair<std::int32_t, int> cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 4}};
    for (const auto& [format, bpp] : cases)
        EXPECT_EQ(util::getBytesPerPixel(format), bpp);
    EXPECT_THROW(util::getBytesPerPixel(0), std::invalid_argument);
}

} // namespace
