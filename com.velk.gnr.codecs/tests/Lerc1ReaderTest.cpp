// The LERC library's LERC1 reader: hand-made blobs decoded with LercNS::CntZImage, through the C
// functions' fallback and blob information, and LERC1 bit-stuffed blocks.

#include "LercTestSupport.h"

#include "lerc/CntZImage.h"
#include "lerc/LercCApi.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>

namespace {

using lerctest::Bytes;
using lerctest::hex;

// 68 bytes, numbers stored low byte first: the 10-byte key, version 11, type 8, height 100, width
// 100 and maxZError 0.5 (34 bytes), then two parts with a 16-byte header each. The first has no
// tiles, no data and maxValue 1, which gives the pixels count 1. The second has one tile of 2
// bytes and maxValue 5: flag 83, a constant with a 1-byte offset, and the value 05. 34 + 16 + 16 +
// 2 = 68.
const char* const kConstant100 =
    "43 6E 74 5A 49 6D 61 67 65 20 0B 00 00 00 08 00 00 00 64 00 00 00 64 00 00 00 00 00 00 00 00 00 E0 3F "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F 01 00 00 00 01 00 00 00 02 00 00 00 00 00 A0 40 83 05";

// Builds a blob field by field; the methods return the writer, so a blob is one chained expression
// ending in b. The order of the calls is the order of the bytes, and no value is checked, which
// lets the tests write wrong versions, sizes and tile counts.
struct Writer {
    Bytes b;
    Writer& i32(std::int32_t v) {
        // Shifting the unsigned value puts the low byte first whatever the byte order of the host:
        // 11 becomes 0B 00 00 00.
        for (int k = 0; k < 4; ++k)
            b.push_back(LercNS::Byte(std::uint32_t(v) >> (8 * k)));
        return *this;
    }
    Writer& f32(float v) {
        // The bit pattern is copied, the value is not converted: 5.0f is 0x40A00000 and goes out
        // as 00 00 A0 40.
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return i32(std::int32_t(bits));
    }
    Writer& f64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        // Low half first, so that the eight bytes together are one little-endian double; 0.5 ends
        // in E0 3F.
        i32(std::int32_t(std::uint32_t(bits)));
        return i32(std::int32_t(std::uint32_t(bits >> 32)));
    }
    Writer& bytes(const Bytes& more) {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
    // Writes 34 bytes. Height goes out before width although the parameters come the other way
    // round. The defaults 11 and 8 are what the reader accepts; the refusal tests pass others.
    Writer& header(int width, int height, double maxZError, int version = 11, int type = 8) {
        // The blank at the end belongs to the key and makes it 10 bytes long.
        for (char c : std::string("CntZImage "))
            b.push_back(LercNS::Byte(c));
        return i32(version).i32(type).i32(height).i32(width).f64(maxZError);
    }
    Writer& part(int tileRows, int tileCols, float maxValue, const Bytes& data) {
        // The length field is taken from data, so a blob with a wrong length has to be edited
        // afterwards, as HeaderAndPartChecks does.
        return i32(tileRows).i32(tileCols).i32(std::int32_t(data.size())).f32(maxValue).bytes(data);
    }
};

Bytes f32Bytes(std::initializer_list<float> values) {
    Writer w;
    for (float v : values)
        w.f32(v);
    return w.b;
}

// 2 x 2: raw counts 1, 1, 0, 1 and raw values 2.5, -2.5, 7 for the valid pixels.
Bytes rawBlob() {
    // Flag 0 introduces a raw tile, plain floats without an offset. Counts are stored for the four
    // pixels but values just for the three valid ones, so the value part holds 1 + 3 · 4 = 13
    // bytes, not 17.
    Bytes counts = {0};
    const Bytes c = f32Bytes({1, 1, 0, 1});
    counts.insert(counts.end(), c.begin(), c.end());
    Bytes values = {0};
    const Bytes z = f32Bytes({2.5f, -2.5f, 7});
    values.insert(values.end(), z.begin(), z.end());
    return Writer().header(2, 2, 0.5).part(1, 1, 1, counts).part(1, 1, 7, values).b;
}

// Runs one read with an error limit far above the 0.5 of the blobs, so that maxZError is not what
// refuses them. used receives the distance the pointer moved, after a failed read as well.
bool readImage(const Bytes& blob, LercNS::CntZImage& img, bool headerOnly = false, bool valuesOnly = false,
               std::size_t* used = nullptr) {
    const LercNS::Byte* p = blob.data();
    std::size_t left = blob.size();
    const bool ok = img.read(&p, left, 1e12, headerOnly, valuesOnly);
    if (used != nullptr)
        *used = std::size_t(p - blob.data());
    // Pointer and remaining length have to move together, even when the read fails; otherwise a
    // caller going from band to band would run past the end.
    EXPECT_EQ(std::size_t(p - blob.data()) + left, blob.size());
    return ok;
}

TEST(Lerc1Reader, HandVectorConstantBlob) {
    const Bytes blob = hex(kConstant100);
    ASSERT_EQ(blob.size(), 68u);
    LercNS::CntZImage img;
    std::size_t used = 0;
    ASSERT_TRUE(readImage(blob, img, false, false, &used));
    EXPECT_EQ(used, 68u);
    EXPECT_TRUE(img.allPixelsValid());
    EXPECT_EQ(img.getWidth(), 100);
    for (int k = 0; k < 10000; ++k)
        ASSERT_EQ(img.getData()[k], (LercNS::CntZ{1, 5}));

    std::vector<float> out(10000);
    // 7 is neither of the two mask values, so a byte left unwritten would show in the comparison
    // below.
    std::vector<unsigned char> valid(10000, 7);
    // After the mask come the two dimensions, the number of bands and the data type code: 6 goes
    // with float here, 2 with int16 and 1 with uint8 in the tests below.
    ASSERT_EQ(gnr_lerc_decode(blob.data(), 68, valid.data(), 100, 100, 1, 6, out.data()), 0u);
    EXPECT_EQ(out, std::vector<float>(10000, 5.0f));
    EXPECT_EQ(valid, std::vector<unsigned char>(10000, 1));
    std::vector<double> d(10000);
    // The mask pointer may be null; the pixels are decoded all the same.
    ASSERT_EQ(gnr_lerc_decodeToDouble(blob.data(), 68, nullptr, 100, 100, 1, d.data()), 0u);
    EXPECT_EQ(d, std::vector<double>(10000, 5.0));

    unsigned info[7];
    double range[3];
    ASSERT_EQ(gnr_lerc_getBlobInfo(blob.data(), 68, info, range, 7, 3), 0u);
    // After the leading 0: data type 6, the two dimensions, one band, 10000 valid pixels and the
    // blob size in bytes.
    EXPECT_EQ(std::vector<unsigned>(info, info + 7), (std::vector<unsigned>{0, 6, 100, 100, 1, 10000, 68}));
    // range holds the minimum, the maximum and the maxZError, in this order.
    EXPECT_EQ(range[0], 5.0);
    EXPECT_EQ(range[1], 5.0);
    EXPECT_EQ(range[2], 0.5);
}

TEST(Lerc1Reader, VoidBlob) {
    // A count part without tiles or data and with maxValue 0 gives the four pixels count 0. 34 +
    // 16 + 16 + 1 = 67 bytes.
    const Bytes blob = Writer().header(2, 2, 0.5).part(0, 0, 0, {}).part(1, 1, 0, {2}).b;
    ASSERT_EQ(blob.size(), 67u);
    unsigned info[7] = {};
    double range[3] = {};
    ASSERT_EQ(gnr_lerc_getBlobInfo(blob.data(), 67, info, range, 7, 3), 0u);
    // With exactly 67 bytes no band is reported, yet the dimensions are filled in.
    EXPECT_EQ(info[4], 0u);
    EXPECT_EQ(info[2], 2u);
    // This is FLT_MAX as a double: no valid pixel has lowered the minimum.
    EXPECT_EQ(range[0], 3.4028234663852886e38);

    // One stray byte more: the band is read, and it has no valid pixel.
    Bytes longer = blob;
    longer.push_back(0);
    ASSERT_EQ(gnr_lerc_getBlobInfo(longer.data(), 68, info, range, 7, 3), 0u);
    EXPECT_EQ(info[4], 1u);
    EXPECT_EQ(info[5], 0u);
    EXPECT_EQ(range[0], 3.4028234663852886e38);
    EXPECT_EQ(range[1], -3.4028234663852886e38);

    // Distinct start values show that decoding succeeds and clears the mask but leaves invalid
    // pixels as the caller had them.
    std::int16_t out[4] = {11, 12, 13, 14};
    unsigned char valid[4] = {9, 9, 9, 9};
    ASSERT_EQ(gnr_lerc_decode(blob.data(), 67, valid, 2, 2, 1, 2, out), 0u);
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{11, 12, 13, 14}));
    EXPECT_EQ(std::vector<int>(valid, valid + 4), (std::vector<int>{0, 0, 0, 0}));
}

TEST(Lerc1Reader, ConversionToIntegerTypes) {
    const Bytes blob = rawBlob();
    // Pixel 2 is invalid, so its 100 has to survive. The two halves pin down the rounding: the
    // floor of value + 0.5 is 3 for 2.5 and -2 for -2.5, where rounding away from zero would give
    // -3.
    std::int16_t out[4] = {100, 100, 100, 100};
    unsigned char valid[4] = {};
    ASSERT_EQ(gnr_lerc_decode(blob.data(), unsigned(blob.size()), valid, 2, 2, 1, 2, out), 0u);
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{3, -2, 100, 7}));
    EXPECT_EQ(std::vector<int>(valid, valid + 4), (std::vector<int>{1, 1, 0, 1}));
    std::uint8_t out8[4] = {};
    ASSERT_EQ(gnr_lerc_decode(blob.data(), unsigned(blob.size()), nullptr, 2, 2, 1, 1, out8), 0u);
    EXPECT_EQ(std::vector<int>(out8, out8 + 4), (std::vector<int>{3, 254, 0, 7})); // low byte of -2
    unsigned info[7];
    double range[3];
    ASSERT_EQ(gnr_lerc_getBlobInfo(blob.data(), unsigned(blob.size()), info, range, 7, 3), 0u);
    EXPECT_EQ(info[5], 3u);
    EXPECT_EQ(range[0], -2.5);
    EXPECT_EQ(range[1], 7.0);
    // 4 x 1 has as many pixels as 2 x 2, so it is the shape that is refused here, with code 1.
    EXPECT_EQ(gnr_lerc_decode(blob.data(), unsigned(blob.size()), nullptr, 4, 1, 1, 2, out), 1u);
}

TEST(Lerc1Reader, SeriesWithShortValuesOnlyBand) {
    // A second band of 51 bytes: header, value part header and one zero tile.
    Bytes series = hex(kConstant100);
    // Without a count part the band has 34 + 16 + 1 bytes and is read with the counts of the band
    // before it. Tile flag 2 stands for zeros and has no offset.
    const Bytes second = Writer().header(100, 100, 0.5).part(1, 1, 0, {2}).b;
    ASSERT_EQ(second.size(), 51u);
    series.insert(series.end(), second.begin(), second.end());
    // The 9s prove that the zeros of the second band are written and not left over.
    std::vector<float> out(20000, 9);
    ASSERT_EQ(gnr_lerc_decode(series.data(), unsigned(series.size()), nullptr, 100, 100, 2, 6, out.data()), 0u);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 10000), std::vector<float>(10000, 5));
    EXPECT_EQ(std::vector<float>(out.begin() + 10000, out.end()), std::vector<float>(10000, 0));
    unsigned info[7];
    double range[3];
    ASSERT_EQ(gnr_lerc_getBlobInfo(series.data(), unsigned(series.size()), info, range, 7, 3), 0u);
    EXPECT_EQ(info[4], 2u);
    // Size and range cover the whole series: 68 + 51 = 119 bytes, the minimum 0 from the second
    // band and the maximum 5 from the first.
    EXPECT_EQ(info[6], 119u);
    EXPECT_EQ(range[0], 0.0);
    EXPECT_EQ(range[1], 5.0);
    // A third band asked for: 49 bytes of headers cannot hold one.
    std::vector<float> three(30000);
    EXPECT_EQ(gnr_lerc_decode(series.data(), unsigned(series.size()), nullptr, 100, 100, 3, 6, three.data()), 3u);
}

TEST(Lerc1Reader, TileForms) {
    // One case is a count tile, a value tile and the outcome; cnt and z stay empty where ok is
    // false, because the loop skips them. The top two bits of a flag give the width of the offset
    // after it: one byte for 0x81 and 0x83, an int16 for 0x42. In the capped case 0x82 0x04
    // announces four elements of 2 bits, and 0x1B = 00 01 10 11 holds them.
    struct Case {
        const char* what;
        Bytes countTile;
        float countMax;
        Bytes valueTile;
        float valueMax;
        bool ok;
        std::vector<float> cnt, z;
    };
    // 2 x 2, one tile per part.
    const Case cases[] = {
        // Count flag 0x42: int16 offset 1, 4 elements of 1 bit 0, 1, 0, 1 (0x50 in the top bits).
        {"count flag 0x42", {0x42, 0x01, 0x00, 0x81, 0x04, 0x50}, 2, {0x83, 0x03}, 3, true, {1, 2, 1, 2}, {3, 3, 3, 3}},
        {"count flag 0x05", {0x05}, 1, {0x82}, 0, false, {}, {}},
        {"count flag 3", {3}, 1, {0x82}, 0, true, {-1, -1, -1, -1}, {0, 0, 0, 0}},
        {"value flag 0x82", {4}, 1, {0x82}, 0, true, {1, 1, 1, 1}, {0, 0, 0, 0}},
        {"value flag 0xC1", {4}, 1, {0xC1, 0x00}, 0, false, {}, {}},
        {"value flag 4", {4}, 1, {0x04}, 0, false, {}, {}},
        // Bit-stuffed values 0, 1, 2, 3 with offset 1 and step 2·0.5: 1, 2, 3, 4 capped at 3.5.
        {"values capped at maxValue",
         {4},
         1,
         {0x81, 0x01, 0x82, 0x04, 0x1B},
         3.5f,
         true,
         {1, 1, 1, 1},
         {1, 2, 3, 3.5f}},
        {"bit-stuffed count of other length", {4}, 1, {0x81, 0x01, 0x82, 0x03, 0x18}, 4, false, {}, {}},
        {"block past the part", {4}, 1, {0x81, 0x01, 0x82, 0x04}, 4, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes blob =
            Writer().header(2, 2, 0.5).part(1, 1, c.countMax, c.countTile).part(1, 1, c.valueMax, c.valueTile).b;
        // A new image for each case, so that counts from an earlier blob cannot help a later one.
        LercNS::CntZImage img;
        ASSERT_EQ(readImage(blob, img), c.ok);
        if (!c.ok)
            continue;
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(img.getData()[k].cnt, c.cnt[std::size_t(k)]) << k;
            EXPECT_EQ(img.getData()[k].z, c.z[std::size_t(k)]) << k;
        }
    }
}

TEST(Lerc1Reader, HeaderAndPartChecks) {
    LercNS::CntZImage img;
    std::size_t used = 0;
    const Bytes big = Writer().header(20000, 3, 0.5).part(0, 0, 0, {}).part(1, 1, 0, {2}).b;
    EXPECT_TRUE(readImage(big, img, true, false, &used));
    // 34 bytes are the header alone; the parts behind it are not consumed.
    EXPECT_EQ(used, 34u);
    EXPECT_EQ(img.getWidth(), 0); // header only: untouched
    EXPECT_TRUE(readImage(big, img));
    EXPECT_EQ(img.getWidth(), 20000);
    // These three reads stop after the header, so the refusal comes from its own fields: a width
    // above 20000, version 12, type 4.
    EXPECT_FALSE(readImage(Writer().header(20001, 3, 0.5).part(0, 0, 0, {}).part(1, 1, 0, {2}).b, img, true));
    EXPECT_FALSE(readImage(Writer().header(2, 2, 0.5, 12).part(0, 0, 0, {}).part(1, 1, 0, {2}).b, img, true));
    EXPECT_FALSE(readImage(Writer().header(2, 2, 0.5, 11, 4).part(0, 0, 0, {}).part(1, 1, 0, {2}).b, img, true));

    // maxZError above the caller's is refused, equal accepted.
    const Bytes e = Writer().header(2, 2, 0.5).part(0, 0, 0, {}).part(1, 1, 0, {2}).b;
    const LercNS::Byte* p = e.data();
    std::size_t left = e.size();
    EXPECT_TRUE(img.read(&p, left, 0.5));
    // The accepted read has moved both, so they go back to the start of the blob.
    p = e.data();
    left = e.size();
    EXPECT_FALSE(img.read(&p, left, 0.25));

    struct Case {
        const char* what;
        Bytes blob;
    };
    Bytes negative = Writer().header(2, 2, 0.5).part(0, 0, 0, {}).part(1, 1, 0, {2}).b;
    // 34 bytes of header and 16 of the empty count part lead to the value part, whose third int32
    // is the length. Setting its lowest and highest byte turns 2 into 0xFF0000FF, negative because
    // the top bit is set.
    negative[34 + 16 + 8] = 0xFF; // value part dataBytes -> negative
    negative[34 + 16 + 11] = 0xFF;
    const Bytes whole = hex(kConstant100);
    // The first two cases each lack a single byte. In the short mask stream, 01 00 announces one
    // literal byte that does not follow; the other stream yields one byte where 20 x 20 pixels
    // need 50.
    const Case cases[] = {
        {"truncated header", Bytes(whole.begin(), whole.begin() + 33)},
        {"truncated part", Bytes(whole.begin(), whole.end() - 1)},
        {"negative dataBytes", negative},
        {"zero tile rows", Writer().header(2, 2, 0.5).part(0, 0, 0, {}).part(0, 1, 0, {2}).b},
        {"mask stream past its part", Writer().header(2, 2, 0.5).part(0, 0, 1, {0x01, 0x00}).part(1, 1, 0, {2}).b},
        {"mask stream of a wrong length",
         Writer().header(20, 20, 0.5).part(0, 0, 1, {0x01, 0x00, 0xF0, 0x00, 0x80}).part(1, 1, 0, {2}).b},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LercNS::CntZImage fresh;
        EXPECT_FALSE(readImage(c.blob, fresh));
    }
    // A mask stream: one literal byte 0xA0 -> pixels 0 and 2 valid.
    LercNS::CntZImage masked;
    // 01 00 announces one literal byte and 00 80, the int16 -32768, ends the stream. The highest
    // bit of A0 = 1010 0000 belongs to pixel 0.
    ASSERT_TRUE(readImage(Writer().header(2, 2, 0.5).part(0, 0, 1, {0x01, 0x00, 0xA0, 0x00, 0x80}).part(1, 1, 0, {2}).b,
                          masked));
    EXPECT_EQ(masked.getData()[0].cnt, 1);
    EXPECT_EQ(masked.getData()[1].cnt, 0);
    EXPECT_EQ(masked.getData()[2].cnt, 1);
    // A values-only read needs counts.
    LercNS::CntZImage empty;
    // The blob goes from the header straight to the value part, and the new image has no counts
    // from a band before it.
    EXPECT_FALSE(readImage(Writer().header(2, 2, 0.5).part(1, 1, 0, {2}).b, empty, false, true));
}

TEST(Lerc1Reader, TileGrid) {
    // 100 rows x 70 columns in 6 x 4 tiles: 16-row tile rows and a last of 4, 17-column tile
    // columns and a last of 2, so 7 x 5 constant value tiles with their own offsets.
    Bytes tiles;
    // Tiles are stored row by row, each a constant equal to its own number, so the value of a
    // pixel names the tile it was read from. The largest, 34, is the maxValue of the part.
    for (int t = 0; t < 35; ++t) {
        tiles.push_back(0x83);
        tiles.push_back(LercNS::Byte(t));
    }
    const Bytes blob = Writer().header(70, 100, 0.5).part(0, 0, 1, {}).part(6, 4, 34, tiles).b;
    LercNS::CntZImage img;
    ASSERT_TRUE(readImage(blob, img));
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 70; ++j) {
            const int tr = std::min(i / 16, 6), tc = std::min(j / 17, 4);
            // Pixel (20, 40) is in tile row 1 and tile column 2, so it holds 1 · 5 + 2 = 7; the
            // last pixel (99, 69) holds 6 · 5 + 4 = 34.
            ASSERT_EQ(img(i, j).z, float(tr * 5 + tc)) << i << " " << j;
        }
}

TEST(Lerc1Reader, MoreTilesThanPixels) {
    // 2 x 2 in 2^31 - 1 tile rows and 1000 tile columns: only the last tile row and column hold
    // pixels, one tile, read at once.
    const Bytes blob = Writer().header(2, 2, 0.5).part(0, 0, 1, {}).part(INT32_MAX, 1000, 9, {0x83, 0x09}).b;
    LercNS::CntZImage img;
    // 2 / (2^31 - 1) and 2 / 1000 are both 0 in integers, so the regular tiles are empty and have
    // no bytes in the data. Visiting them one by one would take about 2^31 · 1000 steps, and the
    // tile row count plus one for the last row does not fit an int32.
    ASSERT_TRUE(readImage(blob, img));
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(img.getData()[k].z, 9.0f);
}

TEST(Lerc1BitStuffer, Blocks) {
    std::vector<unsigned> out = {9, 9, 9};
    // 0x83 is a 1-byte count with 3 bits per element, 03 the count. The 9 bits 101 000 111 fill A3
    // and the top bit of 80; they are the high bytes of a little-endian 32-bit word, so A3 comes
    // last.
    const Bytes b = hex("83 03 80 A3");
    const LercNS::Byte* p = b.data();
    std::size_t left = b.size();
    ASSERT_TRUE(LercNS::BitStuffer::read(&p, left, out, 3));
    EXPECT_EQ(out, (std::vector<unsigned>{5, 0, 7}));
    EXPECT_EQ(left, 0u);
    left = 3; // one stored byte short
    p = b.data();
    EXPECT_FALSE(LercNS::BitStuffer::read(&p, left, out, 3));
    p = b.data();
    left = 4;
    // Four elements of 3 bits would fill 2 bytes as well, so the length cannot tell the
    // difference; the stored count has to be compared.
    EXPECT_FALSE(LercNS::BitStuffer::read(&p, left, out, 4)); // another count than expected

    // 0x40 means a 2-byte count and 0 bits per element: after 2C 01 = 300 no data follows.
    const Bytes zeros = hex("40 2C 01");
    // Wrong length and wrong values on purpose: read has to resize the vector and write the zeros.
    out.assign(5, 7);
    p = zeros.data();
    left = zeros.size();
    ASSERT_TRUE(LercNS::BitStuffer::read(&p, left, out, 300));
    EXPECT_EQ(out, std::vector<unsigned>(300, 0));

    // 70000 one-bit elements: a 4-byte count, 2187 whole words and 2 bytes of the last.
    Bytes big = hex("01 70 11 01 00");
    // 70 11 01 00 is 70000. 70000 bits are 2187 words and 16 bits, and just the 2 bytes in use of
    // that last word are stored.
    big.insert(big.end(), 2187 * 4 + 2, 0xFF);
    p = big.data();
    left = big.size();
    ASSERT_TRUE(LercNS::BitStuffer::read(&p, left, out, 70000));
    EXPECT_EQ(out, std::vector<unsigned>(70000, 1));
    EXPECT_EQ(left, 0u);

    // The top two bits of C3 are both set, which names none of the count widths 4, 2 and 1. A0
    // asks for 32 bits per element, so three elements would need 12 bytes where 2 are left.
    for (const char* bad : {"C3 03 80 A3", "A0 03 80 A3"}) {
        const Bytes x = hex(bad);
        p = x.data();
        left = x.size();
        EXPECT_FALSE(LercNS::BitStuffer::read(&p, left, out, 3)) << bad;
    }
}

} // namespace
