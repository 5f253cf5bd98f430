// The Lerc2 multi-band drivers through the C functions: hand vectors, argument and blob checks,
// blob information, round trips over the eight types and concurrent use.

#include "LercTestSupport.h"

#include "lerc/Lerc2.h"
#include "lerc/LercCApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace {

using lerctest::Bytes;
using lerctest::hex;
using lerctest::toHex;

// Type codes are passed to the C functions as bare numbers. The tests use 1 for UInt8, 2 for
// Int16, 4 for Int32, 6 for float and 7 for double, and typeCodeOf below gives the same codes.
// Code 8 is expected to be refused.
constexpr unsigned UINT8 = 1;

// Expected result of encoding 1, 2, 3, 4 as a 2 x 2 UInt8 band with error 0, and also the
// decoder's input, so each side is checked against fixed bytes and not just against the other. It
// is 71 bytes long. Other tests patch copies of it by offset: the version at 6, the flag byte at
// 66 and the last value at 70.
const char* const kUInt8Lossless =
    "4C 65 72 63 32 20 03 00 00 00 C4 3F 8E 84 02 00 00 00 02 00 00 00 04 00 00 00 08 00 00 00 47 00 00 00 "
    "01 00 00 00 00 00 00 00 00 00 E0 3F 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 10 40 00 00 00 00 01 01 "
    "02 03 04";

// A version-1 or -2 header of the 2 x 2 UInt8 raster 1, 2 / 3, 4 (no checksum field).
Bytes oldHeader(int version, int blobSize) {
    // The fixed part comes to 58 bytes: 6 of magic, seven 4-byte integers and three 8-byte
    // doubles. Version 3 puts a 4-byte checksum after the version, which makes 62, so the offsets
    // used elsewhere in these tests do not fit this header.
    Bytes b = hex("4C 65 72 63 32 20");
    auto i32 = [&](int v) {
        for (int k = 0; k < 4; ++k)
            b.push_back(LercNS::Byte(unsigned(v) >> (8 * k)));
    };
    auto f64 = [&](double v) {
        std::uint64_t bits;
        // Copying the bits through memcpy reads the double's representation without breaking
        // aliasing rules. The shifts then emit the lowest byte first whatever the host's byte
        // order.
        std::memcpy(&bits, &v, 8);
        for (int k = 0; k < 8; ++k)
            b.push_back(LercNS::Byte(bits >> (8 * k)));
    };
    i32(version);
    i32(2); // rows
    i32(2); // cols
    i32(4); // valid count
    i32(8); // micro-block size
    // The caller gives the size of the whole blob, header and tail together, and must append a
    // tail that brings it to exactly that length.
    i32(blobSize);
    i32(1); // UInt8
    f64(0.5);
    f64(1);
    f64(4);
    return b;
}

// Encodes in the two steps the C interface expects: ask for the size, then write into a buffer of
// exactly that size. A failure of either step gives an empty blob, and its code goes to rc when
// the caller asks for it.
Bytes encodeC(const void* data, unsigned type, int cols, int rows, int bands, const unsigned char* valid,
              double maxZError, unsigned* rc = nullptr) {
    unsigned size = 0;
    unsigned r = gnr_lerc_computeCompressedSize(data, type, cols, rows, bands, valid, maxZError, &size);
    if (r == 0) {
        Bytes blob(size);
        unsigned written = 0;
        r = gnr_lerc_encode(data, type, cols, rows, bands, valid, maxZError, blob.data(), size, &written);
        // The computed size must be exact, not an upper bound. The check is non-fatal because a
        // fatal gtest assertion cannot be used in a function that returns a value.
        EXPECT_TRUE(r != 0 || written == size);
        if (rc != nullptr)
            *rc = r;
        return r == 0 ? blob : Bytes{};
    }
    if (rc != nullptr)
        *rc = r;
    return {};
}

std::int32_t i32At(const Bytes& b, std::size_t off) {
    return LercNS::detail::loadI32(b.data() + off);
}

// Recomputes the checksum of one band after a test has altered its bytes, so that a later refusal
// cannot be blamed on the checksum. The band begins at start. Its size is read from its own
// header, so that field must still be right when this is called.
void refreshChecksum(Bytes& blob, std::size_t start = 0) {
    const int size = i32At(blob, start + 30);
    // The checksum sits at offset 10 and covers the bytes from 14 to the end of the band. Magic,
    // version and the checksum itself are outside it: for the 71-byte vector 57 bytes are summed.
    LercNS::detail::storeU32(blob.data() + start + 10,
                             LercNS::Lerc2::computeChecksum(blob.data() + start + 14, size - 14));
}

struct Info {
    // A value none of the tests expects, so a result that was never filled in cannot pass for
    // success.
    unsigned rc = 99;
    // Slots as the tests read them: 0 version, 1 type, 2 columns, 3 rows, 4 bands, 5 valid pixels,
    // 6 total blob bytes.
    unsigned info[7] = {};
    // Slots: 0 smallest value, 1 largest value, 2 the stored error bound.
    double range[3] = {};
};

// Taking the size apart from the blob lets a test announce fewer bytes than the vector holds.
Info blobInfo(const Bytes& blob, std::size_t size) {
    Info i;
    i.rc = gnr_lerc_getBlobInfo(blob.data(), unsigned(size), i.info, i.range, 7, 3);
    return i;
}
Info blobInfo(const Bytes& blob) {
    return blobInfo(blob, blob.size());
}

TEST(LercDrivers, HandVectorUInt8Lossless) {
    const std::uint8_t data[] = {1, 2, 3, 4};
    const Bytes blob = encodeC(data, UINT8, 2, 2, 1, nullptr, 0);
    EXPECT_EQ(toHex(blob), toHex(hex(kUInt8Lossless)));

    std::uint8_t out[4] = {};
    // Filled with 9 so that the check for 1 fails if the decoder leaves the validity bytes alone.
    unsigned char valid[4] = {9, 9, 9, 9};
    // Decodes the fixed vector and not the blob just encoded, so an encoder error cannot hide a
    // decoder error.
    const Bytes vec = hex(kUInt8Lossless);
    ASSERT_EQ(gnr_lerc_decode(vec.data(), unsigned(vec.size()), valid, 2, 2, 1, UINT8, out), 0u);
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<int>(valid, valid + 4), (std::vector<int>{1, 1, 1, 1}));
}

TEST(LercDrivers, HandVectorConstantBand) {
    const std::uint8_t data[] = {7, 7, 7, 7};
    const Bytes blob = encodeC(data, UINT8, 2, 2, 1, nullptr, 0);
    // 62 header bytes plus the 4-byte mask length. With equal minimum and maximum there is no flag
    // byte and no tile section, and the decoder must fill the pixels from the header's range
    // alone.
    ASSERT_EQ(blob.size(), 66u);
    EXPECT_EQ(toHex(blob.data() + 10, 4), "C0 6B 45 CD");
    // The size field repeats the blob length: 0x42 is 66.
    EXPECT_EQ(i32At(blob, 30), 0x42);
    EXPECT_EQ(LercNS::detail::loadF64(blob.data() + 46), 7.0);
    EXPECT_EQ(LercNS::detail::loadF64(blob.data() + 54), 7.0);
    std::uint8_t out[4] = {};
    ASSERT_EQ(gnr_lerc_decode(blob.data(), unsigned(blob.size()), nullptr, 2, 2, 1, UINT8, out), 0u);
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{7, 7, 7, 7}));
}

TEST(LercDrivers, OlderVersionsDecode) {
    struct Case {
        int version;
        const char* tail;
        std::size_t size;
    };
    // The sizes follow from the 58-byte header: the version-2 tail has 11 bytes, which gives 69,
    // and the version-1 tail has 10, which gives 68.
    for (const Case& c :
         {Case{2, "00 00 00 00 00 00 01 01 82 04 1B", 69}, Case{1, "00 00 00 00 00 01 01 82 04 1B", 68}}) {
        SCOPED_TRACE(c.version);
        Bytes blob = oldHeader(c.version, int(c.size));
        const Bytes tail = hex(c.tail);
        blob.insert(blob.end(), tail.begin(), tail.end());
        ASSERT_EQ(blob.size(), c.size);
        std::uint8_t out[4] = {};
        ASSERT_EQ(gnr_lerc_decode(blob.data(), unsigned(blob.size()), nullptr, 2, 2, 1, UINT8, out), 0u);
        EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{1, 2, 3, 4}));
        const Info i = blobInfo(blob);
        ASSERT_EQ(i.rc, 0u);
        EXPECT_EQ(i.info[0], unsigned(c.version));
        EXPECT_EQ(i.info[6], c.size);
    }
    Bytes v4 = hex(kUInt8Lossless);
    // Changes the low byte of the version field. The checksum does not cover that field and still
    // matches, so the refusal with code 1 comes from the version.
    v4[6] = 4;
    std::uint8_t out[4] = {};
    EXPECT_EQ(gnr_lerc_decode(v4.data(), unsigned(v4.size()), nullptr, 2, 2, 1, UINT8, out), 1u);
    EXPECT_EQ(blobInfo(v4).rc, 1u);
}

TEST(LercDrivers, StoredMaxZError) {
    const std::int16_t data[] = {1, 50, 300, -7, 12, 0};
    // For integer types the bound is rounded down and then raised to at least 0.5: 2.7 is stored
    // as 2, 0.3 becomes 0 and then 0.5. NaN is stored as 0.5 too. An error of 0.5 still keeps
    // whole numbers exact.
    for (auto [given, stored] :
         {std::pair{0.0, 0.5}, {0.3, 0.5}, {2.7, 2.0}, {7.0, 7.0}, {std::numeric_limits<double>::quiet_NaN(), 0.5}}) {
        SCOPED_TRACE(given);
        const Bytes blob = encodeC(data, 2, 3, 2, 1, nullptr, given);
        const Info i = blobInfo(blob);
        ASSERT_EQ(i.rc, 0u);
        EXPECT_EQ(i.range[2], stored);
    }
    unsigned rc = 0;
    // A negative bound is refused as an argument error and not raised to 0.5.
    encodeC(data, 2, 3, 2, 1, nullptr, -0.1, &rc);
    EXPECT_EQ(rc, 2u);
}

TEST(LercDrivers, ValidityBytes) {
    std::vector<float> data(40 * 30 * 2);
    for (std::size_t k = 0; k < data.size(); ++k)
        data[k] = float(std::sin(double(k) * 0.01) * 100);

    const Bytes plain = encodeC(data.data(), 6, 40, 30, 2, nullptr, 0.01);
    // The validity array has one byte per pixel, 40 x 30 = 1200, shared by both bands. Any
    // non-zero byte means valid, so an array of 3s must give the same blob as a null pointer.
    std::vector<unsigned char> allValid(1200, 3);
    EXPECT_EQ(encodeC(data.data(), 6, 40, 30, 2, allValid.data(), 0.01), plain);

    std::vector<unsigned char> none(1200, 0);
    const Bytes empty = encodeC(data.data(), 6, 40, 30, 2, none.data(), 0.01);
    // With no valid pixel each band shrinks to its header and mask length, 66 bytes.
    ASSERT_EQ(empty.size(), 2u * 66);
    // Output and validity start non-zero, so the zeros checked below must have been written by the
    // decoder.
    std::vector<float> out(data.size(), 5.0f);
    std::vector<unsigned char> valid(1200, 7);
    ASSERT_EQ(gnr_lerc_decode(empty.data(), unsigned(empty.size()), valid.data(), 40, 30, 2, 6, out.data()), 0u);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(valid.begin(), valid.end(), [](unsigned char v) { return v == 0; }));

    // A partial mask: written by band 0 only, reported from band 0, invalid pixels 0 everywhere.
    std::vector<unsigned char> partial(1200);
    // The first 25 pixels of each 40-pixel row are valid, so the count reported at the end is 25 x
    // 30 = 750 and not that number doubled for the two bands.
    for (int k = 0; k < 1200; ++k)
        partial[std::size_t(k)] = (k % 40) < 25 ? 1 : 0;
    const Bytes masked = encodeC(data.data(), 6, 40, 30, 2, partial.data(), 0.01);
    ASSERT_FALSE(masked.empty());
    // Bands lie one after the other, so the size field of the first band is the offset of the
    // second band's header.
    const std::size_t second = std::size_t(i32At(masked, 30));
    EXPECT_GT(i32At(masked, 62), 0);
    // A mask length of 0 at offset 62 of the second band means it carries no mask of its own. The
    // decoder has to keep the first band's mask, which the pixel loop below confirms.
    EXPECT_EQ(i32At(masked, second + 62), 0);
    std::fill(out.begin(), out.end(), 5.0f);
    ASSERT_EQ(gnr_lerc_decode(masked.data(), unsigned(masked.size()), valid.data(), 40, 30, 2, 6, out.data()), 0u);
    for (std::size_t k = 0; k < data.size(); ++k) {
        const std::size_t pix = k % 1200;
        EXPECT_EQ(valid[pix], partial[pix]);
        if (partial[pix] != 0)
            EXPECT_NEAR(out[k], data[k], 0.0100001 + std::fabs(data[k]) * FLT_EPSILON);
        else
            EXPECT_EQ(out[k], 0.0f);
    }
    const Info i = blobInfo(masked);
    EXPECT_EQ(i.info[5], 25u * 30);
}

TEST(LercDrivers, EncodeFailures) {
    std::vector<std::uint8_t> data(64 * 3);
    for (std::size_t k = 0; k < data.size(); ++k)
        data[k] = std::uint8_t(k * 37 % 251);
    unsigned size = 0;
    ASSERT_EQ(gnr_lerc_computeCompressedSize(data.data(), UINT8, 8, 8, 3, nullptr, 0, &size), 0u);
    Bytes buf(size);
    unsigned written = 123;
    // One byte too few makes the last of the three bands fail. Code 3 stands for a buffer that is
    // too short, and the count is reset to 0 although earlier bands are already in the buffer.
    EXPECT_EQ(gnr_lerc_encode(data.data(), UINT8, 8, 8, 3, nullptr, 0, buf.data(), size - 1, &written), 3u);
    EXPECT_EQ(written, 0u);
    // The first two bands were written: they decode.
    std::vector<std::uint8_t> out(64 * 2);
    EXPECT_EQ(gnr_lerc_decode(buf.data(), size - 1, nullptr, 8, 8, 2, UINT8, out.data()), 0u);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));

    struct Case {
        const char* what;
        const void* data;
        unsigned type;
        int cols, rows, bands;
        double e;
    };
    // Each row spoils one argument of an otherwise acceptable call. In the last one 65536 x 32768
    // is 2147483648, one more than a 32-bit int holds. The data array is far smaller than that, so
    // the refusal has to come before any pixel is read.
    const Case cases[] = {
        {"no data", nullptr, 1, 8, 8, 1, 0},
        {"type 8", data.data(), 8, 8, 8, 1, 0},
        {"cols 0", data.data(), 1, 0, 8, 1, 0},
        {"rows -1", data.data(), 1, 8, -1, 1, 0},
        {"bands 0", data.data(), 1, 8, 8, 0, 0},
        {"negative E", data.data(), 1, 8, 8, 1, -0.1},
        {"2^31 pixels", data.data(), 1, 65536, 32768, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unsigned n = 77;
        EXPECT_EQ(gnr_lerc_computeCompressedSize(c.data, c.type, c.cols, c.rows, c.bands, nullptr, c.e, &n), 2u);
        written = 77;
        EXPECT_EQ(gnr_lerc_encode(c.data, c.type, c.cols, c.rows, c.bands, nullptr, c.e, buf.data(), size, &written),
                  2u);
        EXPECT_EQ(written, 77u); // untouched before the checks pass
    }
    EXPECT_EQ(gnr_lerc_encode(data.data(), 1, 8, 8, 1, nullptr, 0, nullptr, size, &written), 2u);
    EXPECT_EQ(gnr_lerc_encode(data.data(), 1, 8, 8, 1, nullptr, 0, buf.data(), 0, &written), 2u);
    EXPECT_EQ(gnr_lerc_encode(data.data(), 1, 8, 8, 1, nullptr, 0, buf.data(), size, nullptr), 2u);
    EXPECT_EQ(gnr_lerc_computeCompressedSize(data.data(), 1, 8, 8, 1, nullptr, 0, nullptr), 2u);
}

TEST(LercDrivers, DecodeChecks) {
    const Bytes vec = hex(kUInt8Lossless);
    std::uint8_t out[16] = {};
    struct Case {
        const char* what;
        Bytes blob;
        int cols, rows;
        unsigned type;
        unsigned rc;
    };
    // The altered byte lies in the summed range and the checksum is deliberately not refreshed,
    // unlike in the flag byte case.
    Bytes corrupt = vec;
    corrupt[70] ^= 1; // checksum no longer matches
    Bytes twoSweep = vec;
    twoSweep[66] = 2; // any non-zero flag byte is one sweep
    refreshChecksum(twoSweep);
    // Results: 0 success, 1 content that does not match or cannot be read, 2 a bad argument, 3 too
    // few bytes. The 4 x 1 case has the same four pixels as 2 x 2, so the dimensions themselves
    // must be compared. For bytes of neither format the answer changes from 3 to 1 between 66 and
    // 67 bytes.
    const Case cases[] = {
        {"as given", vec, 2, 2, 1, 0},
        {"flag byte 2", twoSweep, 2, 2, 1, 0},
        {"cols differ", vec, 4, 1, 1, 1},
        {"blob one byte short", Bytes(vec.begin(), vec.end() - 1), 2, 2, 1, 3},
        {"checksum", corrupt, 2, 2, 1, 1},
        {"other type", vec, 2, 2, 0, 1},
        {"67 bytes of neither format", Bytes(67, 0x41), 2, 2, 1, 1},
        {"66 bytes of neither format", Bytes(66, 0x41), 2, 2, 1, 3},
        {"type 8", vec, 2, 2, 8, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, since pixels left by an earlier success would satisfy the
        // comparison.
        std::fill(std::begin(out), std::end(out), 0);
        EXPECT_EQ(gnr_lerc_decode(c.blob.data(), unsigned(c.blob.size()), nullptr, c.cols, c.rows, 1, c.type, out),
                  c.rc);
        if (c.rc == 0) {
            EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{1, 2, 3, 4}));
        }
    }
    EXPECT_EQ(gnr_lerc_decode(nullptr, 71, nullptr, 2, 2, 1, 1, out), 2u);
    EXPECT_EQ(gnr_lerc_decode(vec.data(), 0, nullptr, 2, 2, 1, 1, out), 2u);
    EXPECT_EQ(gnr_lerc_decode(vec.data(), 71, nullptr, 2, 2, 1, 1, nullptr), 2u);
    EXPECT_EQ(gnr_lerc_decode(vec.data(), 71, nullptr, 2, 2, 0, 1, out), 2u);
    // Two bands asked of a one-band blob: the second is tried as LERC1 from the blob's start.
    EXPECT_EQ(gnr_lerc_decode(vec.data(), 71, nullptr, 2, 2, 2, 1, out), 1u);
}

TEST(LercDrivers, BlobInfo) {
    std::vector<std::int32_t> data(30 * 20 * 2);
    // The first 600 values form band 0 and run from 0 to 96. Those of band 1 are shifted down by
    // 1000 and run from -1000 to -904. The reported range must join both bands: -1000 to 96.
    for (std::size_t k = 0; k < data.size(); ++k)
        data[k] = std::int32_t(k % 97) - (k >= 600 ? 1000 : 0);
    const Bytes two = encodeC(data.data(), 4, 30, 20, 2, nullptr, 0);
    Bytes stray = two;
    // Trailing bytes that do not start another header end the scan without an error, and they are
    // not counted in the reported size.
    stray.insert(stray.end(), 10, 0x55);
    Info i = blobInfo(stray);
    ASSERT_EQ(i.rc, 0u);
    EXPECT_EQ(i.info[4], 2u);
    EXPECT_EQ(i.info[6], two.size());
    EXPECT_EQ(i.info[1], 4u);
    EXPECT_EQ(i.info[2], 30u);
    EXPECT_EQ(i.info[3], 20u);
    EXPECT_EQ(i.range[0], -1000.0);
    EXPECT_EQ(i.range[1], 96.0);

    // A last band cut short is reported as too few bytes, in contrast to the stray bytes after a
    // complete band.
    EXPECT_EQ(blobInfo(two, two.size() - 1).rc, 3u);

    Bytes mixed = encodeC(data.data(), 4, 30, 20, 1, nullptr, 0);
    // Same type and dimensions, but the stored bound is 3 where the first blob has 0.5. Bands that
    // disagree in this way are refused as one blob.
    const Bytes other = encodeC(data.data() + 600, 4, 30, 20, 1, nullptr, 3);
    mixed.insert(mixed.end(), other.begin(), other.end());
    EXPECT_EQ(blobInfo(mixed).rc, 1u);

    // A further header whose blob size is below a header: refused, the scan never stands still.
    Bytes stuck = two;
    LercNS::detail::storeI32(stuck.data() + std::size_t(i32At(two, 30)) + 30, 0);
    EXPECT_EQ(blobInfo(stuck).rc, 1u);

    unsigned info[7] = {};
    double range[3] = {-1, -2, -3};
    // Announces room for three integers and no doubles. Slot 3 must stay 0 and the range must keep
    // its negative fill, which shows that the lengths are respected.
    ASSERT_EQ(gnr_lerc_getBlobInfo(two.data(), unsigned(two.size()), info, range, 3, 0), 0u);
    EXPECT_EQ(info[0], 3u);
    EXPECT_EQ(info[1], 4u);
    EXPECT_EQ(info[2], 30u);
    EXPECT_EQ(info[3], 0u);
    EXPECT_EQ(range[0], -1);
    EXPECT_EQ(range[2], -3);

    EXPECT_EQ(gnr_lerc_getBlobInfo(two.data(), unsigned(two.size()), nullptr, nullptr, 7, 3), 2u);
    EXPECT_EQ(gnr_lerc_getBlobInfo(two.data(), unsigned(two.size()), info, range, 0, 0), 2u);
    EXPECT_EQ(gnr_lerc_getBlobInfo(two.data(), 0, info, range, 7, 3), 2u);
    EXPECT_EQ(gnr_lerc_getBlobInfo(Bytes(66, 0).data(), 66, info, range, 7, 3), 1u);
}

TEST(LercDrivers, DecodeToDoubleEqualsTypedDecodeWidened) {
    std::vector<std::int16_t> data(17 * 9 * 3);
    // The remainder is converted to a signed type before the subtraction, which would wrap in
    // size_t. Values run from -30000 to 29999 at most and fit in 16 bits.
    for (std::size_t k = 0; k < data.size(); ++k)
        data[k] = std::int16_t(std::int32_t(k * 7919 % 60000) - 30000);
    std::vector<unsigned char> partial(17 * 9);
    for (std::size_t k = 0; k < partial.size(); ++k)
        partial[k] = k % 5 != 0;
    const Bytes blob = encodeC(data.data(), 2, 17, 9, 3, partial.data(), 2);
    // The two outputs start from different values, 1 and -1, so a pixel that both decoders skipped
    // would show up as a difference.
    std::vector<std::int16_t> typed(data.size(), 1);
    ASSERT_EQ(gnr_lerc_decode(blob.data(), unsigned(blob.size()), nullptr, 17, 9, 3, 2, typed.data()), 0u);
    std::vector<double> doubles(data.size(), -1);
    std::vector<unsigned char> valid(partial.size(), 9);
    ASSERT_EQ(gnr_lerc_decodeToDouble(blob.data(), unsigned(blob.size()), valid.data(), 17, 9, 3, doubles.data()), 0u);
    // Compared with the typed result and not with the source data, because an error bound of 2
    // lets decoded values differ from the source.
    for (std::size_t k = 0; k < data.size(); ++k)
        ASSERT_EQ(doubles[k], double(typed[k])) << k;
    EXPECT_EQ(valid, partial);

    std::vector<double> d64 = {1.5, -2.25, 1e300, 0};
    const Bytes b64 = encodeC(d64.data(), 7, 2, 2, 1, nullptr, 0);
    std::vector<double> back(4);
    ASSERT_EQ(gnr_lerc_decodeToDouble(b64.data(), unsigned(b64.size()), nullptr, 2, 2, 1, back.data()), 0u);
    EXPECT_EQ(back, d64);
    EXPECT_EQ(gnr_lerc_decodeToDouble(b64.data(), unsigned(b64.size()), nullptr, 2, 2, 1, nullptr), 2u);
}

// ---- Round trips over the eight types. ----

template <class T> constexpr unsigned typeCodeOf() {
    if constexpr (std::is_same_v<T, signed char>)
        return 0;
    else if constexpr (std::is_same_v<T, unsigned char>)
        return 1;
    else if constexpr (std::is_same_v<T, short>)
        return 2;
    else if constexpr (std::is_same_v<T, unsigned short>)
        return 3;
    else if constexpr (std::is_same_v<T, int>)
        return 4;
    else if constexpr (std::is_same_v<T, unsigned int>)
        return 5;
    else if constexpr (std::is_same_v<T, float>)
        return 6;
    else
        return 7;
}

enum class Kind { Smooth, Random, Constant, FullRange, WithNaN };
enum class MaskKind { None, Partial, OneValid, NoneValid };

// Builds all bands in one array, band after band, and gives the same values for the same
// arguments. WithNaN yields NaN for floating types alone; integer types get plain pseudo-random
// values there.
template <class T> std::vector<T> makeData(Kind kind, int cols, int rows, int bands, std::uint32_t seed) {
    auto gen = lerctest::generator(seed);
    std::vector<T> v(std::size_t(cols) * rows * bands);
    const double lo = double(std::numeric_limits<T>::lowest());
    const double hi = double(std::numeric_limits<T>::max());
    for (std::size_t k = 0; k < v.size(); ++k) {
        // The row index wraps at each band, so every band of Smooth data is the same surface.
        const int i = int(k / cols % rows), j = int(k % cols);
        double z = 0;
        switch (kind) {
        case Kind::Smooth:
            z = 40 + 30 * std::sin(i * 0.2) + 20 * std::cos(j * 0.15);
            break;
        case Kind::Random:
            z = double(gen() % 200);
            break;
        case Kind::Constant:
            z = 42;
            break;
        case Kind::FullRange:
            z = (gen() % 2) != 0 ? hi : lo;
            break;
        case Kind::WithNaN:
            z = double(gen() % 1000) / 7;
            break;
        }
        if constexpr (std::is_floating_point_v<T>) {
            if (kind == Kind::WithNaN && k % 13 == 0)
                z = std::numeric_limits<double>::quiet_NaN();
            // Floating types use plus and minus 1e30 in place of the type's limits, picked by a
            // second draw from the generator.
            if (kind == Kind::FullRange)
                z = (gen() % 2) != 0 ? 1e30 : -1e30;
        }
        v[k] = T(z);
    }
    return v;
}

std::vector<unsigned char> makeValid(MaskKind kind, int n) {
    std::vector<unsigned char> v(std::size_t(n), 0);
    for (int k = 0; k < n; ++k) {
        switch (kind) {
        case MaskKind::None:
            v[std::size_t(k)] = 1;
            break;
        case MaskKind::Partial:
            // Six pixels in every ten are valid: k = 0, 2, 3, 5, 6 and 9, then the pattern
            // repeats. They are marked 2, so the encoder must accept a non-zero byte other than 1.
            v[std::size_t(k)] = (k * 7 % 10) < 6 ? 2 : 0;
            break;
        case MaskKind::OneValid:
            v[std::size_t(k)] = k == n / 2;
            break;
        case MaskKind::NoneValid:
            break;
        }
    }
    return v;
}

// Runs each combination of band count, data, mask and error bound through encode, decode and blob
// information. A fatal assertion leaves the whole function, so the first such failure ends the run
// for that type.
template <class T> void roundTrips() {
    constexpr bool isFloat = std::is_floating_point_v<T>;
    const std::vector<double> errors = isFloat ? std::vector<double>{0, 1e-3, 0.01, 0.25, 2.7, NAN}
                                               : std::vector<double>{0, 0.3, 0.5, 1, 2, 3, 5, 7, NAN};
    // Neither side is a multiple of the block size 8, so the last blocks are partial: 23 = 2 x 8 +
    // 7 and 19 = 2 x 8 + 3. The 437 mask bits also end within a byte.
    const int cols = 23, rows = 19;
    const int n = cols * rows;
    std::uint32_t seed = 1;
    for (int bands = 1; bands <= 3; ++bands)
        for (Kind kind : {Kind::Smooth, Kind::Random, Kind::Constant, Kind::FullRange, Kind::WithNaN})
            for (MaskKind mk : {MaskKind::None, MaskKind::Partial, MaskKind::OneValid, MaskKind::NoneValid})
                for (double e : errors) {
                    SCOPED_TRACE(testing::Message()
                                 << "bands " << bands << " kind " << int(kind) << " mask " << int(mk) << " E " << e);
                    const std::vector<T> data = makeData<T>(kind, cols, rows, bands, seed++);
                    const std::vector<unsigned char> validIn = makeValid(mk, n);
                    // The case without a mask passes null. The array of 1s from makeValid then
                    // serves just for the expected result.
                    const unsigned char* vp = mk == MaskKind::None ? nullptr : validIn.data();
                    unsigned rc = 0;
                    const Bytes blob = encodeC(data.data(), typeCodeOf<T>(), cols, rows, bands, vp, e, &rc);
                    ASSERT_EQ(rc, 0u);

                    std::vector<T> out(data.size(), T(1));
                    std::vector<unsigned char> validOut(std::size_t(n), 9);
                    ASSERT_EQ(gnr_lerc_decode(blob.data(), unsigned(blob.size()), validOut.data(), cols, rows, bands,
                                              typeCodeOf<T>(), out.data()),
                              0u);
                    // The cast is needed: std::size_t(n) in its place would make this line declare
                    // a function.
                    std::vector<unsigned char> expectValid(static_cast<std::size_t>(n));
                    for (int k = 0; k < n; ++k)
                        expectValid[std::size_t(k)] = validIn[std::size_t(k)] != 0;
                    ASSERT_EQ(validOut, expectValid);

                    // The bound the header should hold: unchanged for floating types, NaN
                    // included, and rounded down with a floor of 0.5 for integers.
                    const double stored = isFloat ? e : std::max(std::isnan(e) ? 0.5 : std::floor(e), 0.5);
                    // Starts inverted, so zMin stays above zMax when there is no valid number, and
                    // the range check at the end is skipped.
                    double zMin = DBL_MAX, zMax = -DBL_MAX;
                    bool hasNaN = false;
                    for (std::size_t k = 0; k < data.size(); ++k) {
                        const bool valid = expectValid[k % std::size_t(n)] != 0;
                        if (!valid) {
                            ASSERT_EQ(out[k], T(0)) << k;
                            continue;
                        }
                        const double z = double(data[k]), got = double(out[k]);
                        if (std::isnan(z)) {
                            hasNaN = true;
                            ASSERT_TRUE(std::isnan(got)) << k;
                            continue;
                        }
                        zMin = std::min(zMin, z);
                        zMax = std::max(zMax, z);
                        // A NaN bound is held to the same tolerance as 0. Floating types get an
                        // allowance of one epsilon relative to the value, because at 1e30 rounding
                        // to T far exceeds any bound tested here.
                        double tol = std::isnan(stored) ? 0 : stored;
                        if constexpr (isFloat)
                            tol = tol * (1 + 1e-9) + std::fabs(z) * std::numeric_limits<T>::epsilon();
                        ASSERT_LE(std::fabs(got - z), tol) << k << ": " << z << " -> " << got;
                    }

                    const Info i = blobInfo(blob);
                    ASSERT_EQ(i.rc, 0u);
                    EXPECT_EQ(i.info[0], 3u);
                    EXPECT_EQ(i.info[1], typeCodeOf<T>());
                    EXPECT_EQ(i.info[2], unsigned(cols));
                    EXPECT_EQ(i.info[3], unsigned(rows));
                    EXPECT_EQ(i.info[4], unsigned(bands));
                    EXPECT_EQ(i.info[5], unsigned(std::count(expectValid.begin(), expectValid.end(), 1)));
                    EXPECT_EQ(i.info[6], blob.size());
                    // NaN never compares equal to itself, so it needs its own check.
                    if (std::isnan(stored))
                        EXPECT_TRUE(std::isnan(i.range[2]));
                    else
                        EXPECT_EQ(i.range[2], stored);
                    if (!hasNaN && zMin <= zMax) {
                        EXPECT_EQ(i.range[0], zMin);
                        EXPECT_EQ(i.range[1], zMax);
                    }
                }
}

TEST(LercDriversRoundTrip, Int8) {
    roundTrips<signed char>();
}
TEST(LercDriversRoundTrip, UInt8) {
    roundTrips<unsigned char>();
}
TEST(LercDriversRoundTrip, Int16) {
    roundTrips<short>();
}
TEST(LercDriversRoundTrip, UInt16) {
    roundTrips<unsigned short>();
}
TEST(LercDriversRoundTrip, Int32) {
    roundTrips<int>();
}
TEST(LercDriversRoundTrip, UInt32) {
    roundTrips<unsigned int>();
}
TEST(LercDriversRoundTrip, Float32) {
    roundTrips<float>();
}
TEST(LercDriversRoundTrip, Float64) {
    roundTrips<double>();
}

TEST(LercDriversConcurrency, EncodeAndDecodeOnEightThreads) {
    std::vector<std::thread> threads;
    // Each thread changes just its own element, so no lock is needed. The threads count failures
    // and leave the gtest check to the main thread after the joins.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &failures] {
            for (int round = 0; round < 20; ++round) {
                const std::vector<float> data =
                    makeData<float>(Kind::Smooth, 64, 48, 2, std::uint32_t(t * 100 + round));
                unsigned size = 0;
                if (gnr_lerc_computeCompressedSize(data.data(), 6, 64, 48, 2, nullptr, 0.01, &size) != 0) {
                    ++failures[std::size_t(t)];
                    continue;
                }
                Bytes blob(size);
                unsigned written = 0;
                std::vector<float> out(data.size());
                if (gnr_lerc_encode(data.data(), 6, 64, 48, 2, nullptr, 0.01, blob.data(), size, &written) != 0 ||
                    gnr_lerc_decode(blob.data(), written, nullptr, 64, 48, 2, 6, out.data()) != 0)
                    ++failures[std::size_t(t)];
                // The limit is slightly above the bound of 0.01 to leave room for float rounding.
                for (std::size_t k = 0; k < data.size(); ++k)
                    if (std::fabs(out[k] - data[k]) > 0.0101)
                        ++failures[std::size_t(t)];
            }
        });
    }
    // The joins must come before the counters are read, and a std::thread destroyed while still
    // joinable would end the program.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures, std::vector<int>(8, 0));
}

} // namespace
