// The global LERC1 classes: bit-stuffed blocks, the raster editing operations and file format,
// the writer's decisions and bytes, the reporting reader, and blobs of our writer read by the
// library's reader through the C functions.

#include "LercTestSupport.h"
#include "gnrtest/AddressSpaceLimit.h"

#include "lerc/Lerc1Image.h"
#include "lerc/LercCApi.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using LercNS::Byte;
using lerctest::Bytes;
using lerctest::hex;
using lerctest::toHex;

// Exposes the writer's protected steps.
struct Probe : CntZImage {
    using CntZImage::findTiling;
    using CntZImage::numBytesFlt;
    using CntZImage::writeTiles;
};

// Stuffs the values into a buffer eight bytes longer than predicted and cuts it at the cursor, so
// the result's length is what write really produced. Callers can then compare it with
// numBytesNeeded. The max_element call is skipped for empty input, where it would give an end
// iterator.
Bytes stuff(const std::vector<unsigned>& values) {
    Bytes out(BitStuffer::numBytesNeeded(unsigned(values.size()),
                                         values.empty() ? 0 : *std::max_element(values.begin(), values.end())) +
                  8,
              0xEE);
    Byte* p = out.data();
    EXPECT_TRUE(BitStuffer::write(&p, values));
    out.resize(std::size_t(p - out.data()));
    return out;
}

// Gives every pixel the same count and value. The cases then overwrite single pixels, so whatever
// they leave alone stays constant.
CntZImage filled(int width, int height, float cnt, float z) {
    CntZImage img;
    EXPECT_TRUE(img.resize(width, height));
    img.fill({cnt, z});
    return img;
}

// Computes the size first and then writes with reuseInfo set, so write takes the tiling recorded
// in img by the computation just before. That record is why img is not const, and why tests can
// look at getInfo() afterwards. The cursor must end exactly at the computed size. valuesOnly
// leaves out the count part, as later bands of a series do.
Bytes writeBlob(CntZImage& img, double maxZError, bool valuesOnly = false) {
    const unsigned size = img.computeNumBytesNeededToWrite(maxZError, valuesOnly);
    EXPECT_GT(size, 0u);
    Bytes blob(size);
    Byte* p = blob.data();
    EXPECT_TRUE(img.write(&p, maxZError, true, valuesOnly));
    EXPECT_EQ(p, blob.data() + blob.size());
    return blob;
}

// Reads with the global reader; the standard output it printed goes to *printed.
bool readGlobal(const Bytes& blob, CntZImage& img, std::string* printed = nullptr, bool headerOnly = false,
                bool valuesOnly = false, std::size_t* used = nullptr) {
    // The reader moves p and lowers left as it consumes bytes. The two must describe the same
    // position afterwards.
    const Byte* p = blob.data();
    std::size_t left = blob.size();
    testing::internal::CaptureStdout();
    // The limit of 1e12 admits any blob whose header error is not larger, so only a header such as
    // 2e12 is refused for its error.
    const bool ok = img.read(&p, left, 1e12, headerOnly, valuesOnly);
    const std::string out = testing::internal::GetCapturedStdout();
    if (printed != nullptr)
        *printed = out;
    if (used != nullptr)
        *used = std::size_t(p - blob.data());
    // Checked for failed reads too: bytes consumed plus bytes left must add up to the blob.
    EXPECT_EQ(std::size_t(p - blob.data()) + left, blob.size());
    return ok;
}

// --- bit-stuffed blocks ---

TEST(Lerc1GlobalBitStuffer, HandBlocksAndRoundTrips) {
    // The first byte holds the bit width in its low bits and the width of the count field in its
    // top two: 0x83 is 3 bits with a one-byte count, then count 3. The elements 101 000 111 fill a
    // 32-bit word from the top, A3 80 00 00, which is stored low byte first as 00 00 80 A3. The
    // two unused low bytes are dropped, leaving 80 A3.
    EXPECT_EQ(toHex(stuff({5, 0, 7})), "83 03 80 A3");
    EXPECT_EQ(BitStuffer::numBytesNeeded(3, 7), 4u);
    // All zeros need no bits, so the block is only its head: 0x40 announces a two-byte count, and
    // 2C 01 is 300.
    EXPECT_EQ(toHex(stuff(std::vector<unsigned>(300, 0))), "40 2C 01");
    const Bytes big = stuff(std::vector<unsigned>(70000, 1));
    // 70000 does not fit in two bytes, so the top bits are 00 and a four-byte count follows:
    // 0x00011170, low byte first. With 1 bit per element the data adds 8750 bytes.
    EXPECT_EQ(toHex(big.data(), 5), "01 70 11 01 00");
    EXPECT_EQ(big.size(), BitStuffer::numBytesNeeded(70000, 1));

    std::mt19937 gen(11);
    // The lengths sit on both sides of the 32-bit word edge and of the points where the count
    // field grows from one to two bytes (255, 256) and from two to four (65535, 65536).
    for (unsigned n : {1u, 2u, 31u, 32u, 33u, 255u, 256u, 1000u, 65535u, 65536u}) {
        for (int bits : {1, 3, 8, 13, 17, 28, 31}) {
            std::vector<unsigned> values(n);
            // Shifting a 32-bit draw right by 32 - bits leaves values below 2^bits. For 3 bits the
            // shift is 29 and the values are 0 to 7.
            for (auto& v : values)
                v = unsigned(gen()) >> (32 - bits);
            const Bytes block = stuff(values);
            // A short random run may not reach the full width, so the expected size comes from the
            // largest value drawn and not from bits.
            const unsigned maxElem = *std::max_element(values.begin(), values.end());
            ASSERT_EQ(block.size(), BitStuffer::numBytesNeeded(n, maxElem)) << n << " " << bits;
            const Byte* p = block.data();
            std::size_t left = block.size();
            // Starts with two stale elements, so a read that appended instead of replacing would
            // fail the comparison.
            std::vector<unsigned> back = {9, 9};
            ASSERT_TRUE(BitStuffer::read(&p, left, back, n));
            EXPECT_EQ(left, 0u);
            EXPECT_EQ(back, values);
        }
    }

    testing::internal::CaptureStdout();
    Byte buffer[8];
    Byte* p = buffer;
    EXPECT_FALSE(BitStuffer::write(&p, {}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error in BitStuffer::write(...): no data to write\n");
    EXPECT_FALSE(BitStuffer::write(&p, {0x80000000u})); // 32 bits: no reader takes it
    // Neither refused write may move the cursor.
    EXPECT_EQ(p, buffer);
}

// --- raster classes ---

CntZImage numbered(int width, int height) {
    // Each value spells its own position, row times 100 plus column, so after an edit a value
    // tells where it came from: 304 is row 3, column 4.
    CntZImage img;
    EXPECT_TRUE(img.resize(width, height));
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < width; ++j)
            img(i, j) = {1, float(i * 100 + j)};
    return img;
}

TEST(Lerc1GlobalImage, Editing) {
    CntZImage img = numbered(10, 10);
    EXPECT_EQ(img.getType(), Image::CNT_Z);
    EXPECT_TRUE(img.isCntZImage());
    EXPECT_FALSE(img.isByteImage());
    EXPECT_EQ(img.getTypeString(), "CntZImage ");
    const CntZ* data = img.getData();
    EXPECT_TRUE(img.resize(10, 10));
    EXPECT_EQ(img.getData(), data); // same size keeps the pixels
    EXPECT_EQ(img(3, 4).z, 304.0f);
    // A refused resize must leave the old image in place, hence the width check that follows.
    EXPECT_FALSE(img.resize(0, 5));
    EXPECT_EQ(img.getWidth(), 10);

    CntZImage crop;
    // The arguments are first row, height, first column, width, and the window is clipped to the
    // image. Rows -2 to 2 become 0 to 2, giving 3 rows, and columns 1 to 100 become 1 to 9, giving
    // 9 columns. Pixel (2, 8) of the crop is therefore (2, 9) of the source, 209.
    EXPECT_TRUE(img.crop(-2, 5, 1, 100, crop));
    EXPECT_EQ(crop.getHeight(), 3);
    EXPECT_EQ(crop.getWidth(), 9);
    EXPECT_EQ(crop(0, 0).z, 1.0f);
    EXPECT_EQ(crop(2, 8).z, 209.0f);
    // Refused are the source as its own target, a height of zero, and a first row just past the
    // last one.
    EXPECT_FALSE(img.crop(0, 2, 0, 2, img));
    EXPECT_FALSE(img.crop(0, 0, 0, 2, crop));
    EXPECT_FALSE(img.crop(10, 2, 0, 2, crop));

    CntZImage small = numbered(3, 3);
    CntZImage framed;
    // The first two widths add rows and the last two add columns: 3 + 1 + 1 = 5 high, 3 + 2 + 2 =
    // 7 wide. The source pixel (0, 0) lands on (1, 2).
    EXPECT_TRUE(small.addFrame(1, 1, 2, 2, {0, -1}, framed));
    EXPECT_EQ(framed.getWidth(), 7);
    EXPECT_EQ(framed.getHeight(), 5);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 7; ++j) {
            const bool inside = i >= 1 && i <= 3 && j >= 2 && j <= 4;
            // The parentheses around the braced value keep its comma from splitting the macro's
            // arguments.
            EXPECT_EQ(framed(i, j), inside ? small(i - 1, j - 2) : (CntZ{0, -1})) << i << "," << j;
        }
    EXPECT_FALSE(small.addFrame(1, 1, 1, 1, {}, small));
    testing::internal::CaptureStdout();
    CntZImage wide;
    // A negative frame width counts as 0, so the height stays 3. The width becomes 3 + 19998 =
    // 20001, which brings a warning but still succeeds, unlike the file and blob readers, which
    // refuse that size.
    EXPECT_TRUE(small.addFrame(-4, 0, 0, 19998, {0, 0}, wide));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Warning in TImage< Element >::addFrame(...): new image dimensions are larger than 20000: "
              "width = 20001, height = 3\n");

    small.fillRow(1, {2, 2});
    small.fillRow(3, {9, 9}); // outside: nothing
    // The column is filled after the row, so the crossing pixel (1, 2) ends as {3, 3}. The
    // getColumn check below relies on this order.
    small.fillCol(2, {3, 3});
    small.fillCol(-1, {9, 9});
    EXPECT_EQ(small(1, 0), (CntZ{2, 2}));
    EXPECT_EQ(small(0, 2), (CntZ{3, 3}));
    EXPECT_EQ(small(0, 0), (CntZ{1, 0}));
    // Rows swap top to bottom: the old (0, 0) moves to (2, 0), and the old (2, 0), value 200,
    // comes to the top. Column 2 is uniform and does not change.
    small.flipUp();
    EXPECT_EQ(small(2, 0), (CntZ{1, 0}));
    EXPECT_EQ(small(0, 0), (CntZ{1, 200}));
    std::vector<CntZ> column;
    EXPECT_TRUE(small.getColumn(2, column));
    EXPECT_EQ(column, std::vector<CntZ>(3, CntZ{3, 3}));
    column[1] = {5, 5};
    EXPECT_TRUE(small.setColumn(0, column));
    EXPECT_EQ(small(1, 0), (CntZ{5, 5}));

    CntZImage copy(small);
    EXPECT_TRUE(copy == small);
    // Changing the copy must make it differ from small, which shows that the two do not share
    // pixels.
    copy(0, 0).z = 7;
    EXPECT_TRUE(copy != small);
    // Clearing drops the pixels and the size, but the object keeps its type.
    copy.clear();
    EXPECT_EQ(copy.getData(), nullptr);
    EXPECT_EQ(copy.getSize(), 0);
    EXPECT_EQ(copy.getType(), Image::CNT_Z);
}

TEST(Lerc1GlobalImage, RangesValidityAndNormalize) {
    CntZImage img;
    CntZ lo{}, hi{};
    // An image without pixels has no range, so the call reports failure.
    EXPECT_FALSE(img.getRange(lo, hi));
    ASSERT_TRUE(img.resize(3, 1));
    img(0, 0) = {1, 2};
    img(0, 1) = {2, 2};
    img(0, 2) = {4, 4};
    ASSERT_TRUE(img.getRange(lo, hi));
    EXPECT_EQ(lo, (CntZ{2, 2}));
    EXPECT_EQ(hi, (CntZ{1, 2}));

    ASSERT_TRUE(img.getRangeFromValidData(lo, hi, {1, 2}));
    EXPECT_EQ(lo, (CntZ{2, 2}));
    EXPECT_EQ(hi, (CntZ{2, 2}));
    // Every pixel now equals the value passed as third argument to the next call. The call still
    // succeeds and hands back that value.
    img.fill({0, 0});
    ASSERT_TRUE(img.getRangeFromValidData(lo, hi, {0, 0}));
    EXPECT_EQ(lo, (CntZ{0, 0}));
    EXPECT_FALSE(img.hasValidPixel());
    img(0, 1) = {4, 10};
    EXPECT_TRUE(img.hasValidPixel());
    // Normalizing turns a weighted sum into a mean: count 4 with value 10 becomes count 1 with 10
    // / 4 = 2.5. Pixels of count 0 are left as they are, since there is nothing to divide by.
    img.normalize();
    EXPECT_EQ(img(0, 1), (CntZ{1, 2.5f}));
    EXPECT_EQ(img(0, 0), (CntZ{0, 0}));
}

TEST(Lerc1GlobalImage, FileFormat) {
    CntZImage img = numbered(3, 2);
    img(1, 2) = {0, -1.5f};
    std::stringstream stream;
    ASSERT_TRUE(img.write(stream));
    const std::string bytes = stream.str();
    // Ten type characters, four 32-bit integers and two floats for each of the 6 pixels: 10 + 16 +
    // 48 = 74 bytes.
    ASSERT_EQ(bytes.size(), 10u + 16 + 6 * 8);
    // Of the four integers, offset 14 is the type, 18 the height (2) and 22 the width (3). Height
    // comes before width, and the patched cases below depend on these offsets.
    EXPECT_EQ(toHex(reinterpret_cast<const Byte*>(bytes.data()), 26),
              "43 6E 74 5A 49 6D 61 67 65 20 04 00 00 00 08 00 00 00 02 00 00 00 03 00 00 00");
    // The first pixel, count before value: 00 00 80 3F is 1.0f stored low byte first, then 0.0f.
    EXPECT_EQ(toHex(reinterpret_cast<const Byte*>(bytes.data()) + 26, 8), "00 00 80 3F 00 00 00 00");
    CntZImage back;
    ASSERT_TRUE(back.read(stream));
    EXPECT_TRUE(back == img);

    const std::string path = (std::filesystem::temp_directory_path() / "gnr_lerc1_image.bin").string();
    ASSERT_TRUE(img.write(path.c_str()));
    CntZImage fromFile;
    ASSERT_TRUE(fromFile.read(path.c_str()));
    EXPECT_TRUE(fromFile == img);
    std::filesystem::remove(path);

    // Refusals: (header bytes changed, message).
    auto patched = [&](std::size_t at, std::int32_t v) {
        // Works on a copy, so each case starts from the good bytes. memcpy is used because offsets
        // such as 14 are not aligned for an integer.
        std::string b = bytes;
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    // An empty message means that the read fails without printing anything.
    const struct {
        std::string bytes;
        const char* message;
    } cases[] = {
        {"CntZImageX" + bytes.substr(10), "TImage::read( ... ): image is of type CntZImageX, not of type CntZImage \n"},
        {patched(14, 4), "TImage::read( ... ): image type mismatch\n"},
        {patched(22, 20001), "TImage::read( ... ): image too large, width or height > 20,000\n"},
        {patched(18, 0), ""},                    // height 0
        {bytes.substr(0, bytes.size() - 1), ""}, // one pixel byte short, refused before allocating
        {patched(22, 20000), ""},                // far more pixels than the stream holds
        {bytes.substr(0, 20), ""},               // header cut
    };
    for (const auto& c : cases) {
        std::istringstream in(c.bytes);
        CntZImage target;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(target.read(in));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        // A refused read must leave the fresh target without pixels.
        EXPECT_EQ(target.getData(), nullptr);
    }
    testing::internal::CaptureStdout();
    EXPECT_FALSE(img.read("/nonexistent/gnr.bin"));
    EXPECT_FALSE(img.write("/nonexistent/gnr.bin"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "TImage::read( ... ): cannot open file \"/nonexistent/gnr.bin\"\n"
              "TImage::write( ... ): cannot open file \"/nonexistent/gnr.bin\"\n");
}

// --- writer ---

const char* const kConstant100 =
    "43 6E 74 5A 49 6D 61 67 65 20 0B 00 00 00 08 00 00 00 64 00 00 00 64 00 00 00 00 00 00 00 00 00 E0 3F "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F 01 00 00 00 01 00 00 00 02 00 00 00 00 00 A0 40 83 05";

// The constant blob has a 34-byte header, a 16-byte count part head and a 16-byte value part head,
// then 2 data bytes, 68 in all. Counts that are all 1 need no data: 0 tiles, 0 bytes, maximum 1.
// The value tile is 83 05, where the low bits 3 mean one constant and the top bits mean that it is
// held as an int8.
TEST(Lerc1GlobalWriter, HandVectors) {
    CntZImage img = filled(100, 100, 1, 5);
    EXPECT_EQ(toHex(writeBlob(img, 0.5)), toHex(hex(kConstant100)));
    const auto& info = img.getInfo();
    EXPECT_EQ(info.valueTileRows, 1);
    EXPECT_EQ(info.valueBytes, 2);
    EXPECT_EQ(info.countMax, 1.0f);

    CntZImage none = filled(2, 2, 0, 0);
    const Bytes blob = writeBlob(none, 0.5);
    // With no valid pixel both parts shrink to their minimum: a count part of 0 tiles with maximum
    // 0, and one value tile holding the single flag byte 02. That is 34 + 16 + 16 + 1 = 67 bytes.
    EXPECT_EQ(blob.size(), CntZImage::computeNumBytesNeededToWriteVoidImage());
    EXPECT_EQ(toHex(blob.data() + 34, 33),
              "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 02");
    unsigned info7[7] = {};
    double range[3] = {};
    // A blob without a valid pixel is accepted, but the information counts no band in it.
    ASSERT_EQ(gnr_lerc_getBlobInfo(blob.data(), unsigned(blob.size()), info7, range, 7, 3), 0u);
    EXPECT_EQ(info7[4], 0u);

    // Values 0, 1000 at 0.5: elements 0 and 1000, 10 bits each, int8 offset 0.
    CntZImage range1000 = filled(2, 1, 1, 0);
    range1000(0, 1).z = 1000;
    const Bytes r = writeBlob(range1000, 0.5);
    // Offset 66 is where value data starts when the counts take no bytes. 81 00 is a stuffed tile
    // with int8 offset 0, and 8A 02 means 10 bits for 2 elements. The step is twice the error,
    // here 1, so 1000 stays 1000. The 20 bits fill the word 00 3E 80 00, stored low byte first
    // with its one unused byte dropped: 80 3E 00.
    EXPECT_EQ(toHex(Bytes(r.begin() + 66, r.end())), "81 00 8A 02 80 3E 00");
}

// (image, E) -> what the size computation records.
TEST(Lerc1GlobalWriter, Decisions) {
    // Counts of only 0 and 1 are stored as a mask and not as tiles. The record shows this as 0
    // tile rows with a nonzero byte count, while 0 rows and 0 bytes means that the counts are all
    // alike.
    CntZImage mask = filled(40, 30, 1, 3);
    for (int j = 0; j < 40; j += 3)
        mask(5, j).cnt = 0;
    writeBlob(mask, 0.5);
    EXPECT_EQ(mask.getInfo().countTileRows, 0);
    EXPECT_GT(mask.getInfo().countBytes, 0);
    EXPECT_EQ(mask.getInfo().countMax, 1.0f);

    // Counts of 0.5 and 1.5 are no integers, so they go into tiles, and the first tile is raw
    // floats with flag 0. The index 34 + 16 skips the header and the count part head.
    CntZImage halves = filled(20, 20, 0.5f, 1);
    for (int j = 0; j < 20; j += 2)
        halves(3, j).cnt = 1.5f;
    const Bytes hb = writeBlob(halves, 0.5);
    EXPECT_TRUE(halves.getInfo().countsNotInteger);
    EXPECT_GT(halves.getInfo().countTileRows, 0);
    EXPECT_EQ(hb[34 + 16], 0); // the first count tile is raw

    // Counts 2 and 3 are integers but no 0/1 mask, so they need tiles too. Only the
    // countsNotInteger flag sets them apart from the case above.
    CntZImage weights = filled(20, 20, 2, 1);
    weights(0, 0).cnt = 3;
    writeBlob(weights, 0.5);
    EXPECT_FALSE(weights.getInfo().countsNotInteger);
    EXPECT_GT(weights.getInfo().countTileRows, 0);
    EXPECT_EQ(weights.getInfo().countMax, 3.0f);

    // Both sides are shorter than the tile size 8 with which the next case begins, so one tile
    // covers the image.
    CntZImage seven = filled(7, 7, 1, 0);
    for (int k = 0; k < 49; ++k)
        seven.getData()[k].z = float(k % 5);
    writeBlob(seven, 0.5);
    EXPECT_EQ(seven.getInfo().valueTileRows, 1);
    EXPECT_EQ(seven.getInfo().valueTileCols, 1);

    // Height 16, width 8: size 8 gives 2 x 1 tiles, 11 stops the search. A flat top half makes
    // the two tiles cheaper than one.
    CntZImage tall = filled(8, 16, 1, 0);
    std::mt19937 gen(3);
    for (int i = 8; i < 16; ++i)
        for (int j = 0; j < 8; ++j)
            tall(i, j).z = float(gen() % 1000);
    const Bytes tb = writeBlob(tall, 0.5);
    EXPECT_EQ(tall.getInfo().valueTileRows, 2);
    EXPECT_EQ(tall.getInfo().valueTileCols, 1);
    // The counts are all 1 and take no data, so byte 66 is the first value tile's flag. Flag 2
    // stands for a tile of zeros and has no data behind it.
    EXPECT_EQ(tb[66], 2); // the top tile: values all 0

    // Nothing valid: one value tile of flag 2, maxValue 0.
    CntZImage empty = filled(30, 30, 0, 4);
    writeBlob(empty, 0.5);
    EXPECT_EQ(empty.getInfo().valueBytes, 1);
    EXPECT_EQ(empty.getInfo().valueMax, 0.0f);

    // E 0: raw values.
    CntZImage exact = filled(4, 4, 1, 0.25f);
    exact(0, 0).z = 1.5f;
    const Bytes eb = writeBlob(exact, 0);
    // Two part heads after the header make 66, then one flag byte and 16 floats of 4 bytes. An
    // error of 0 gives a step of 0, so values cannot be expressed in steps and are stored as they
    // are.
    EXPECT_EQ(eb.size(), 66u + 1 + 16 * 4);
    EXPECT_EQ(eb[66], 0);
}

TEST(Lerc1GlobalWriter, TilesAndReuse) {
    // 100 x 70 in 6 x 4 tiles: 7 x 5 tiles, raw at E 0.
    Probe grid;
    // Width is the first argument, so 70 columns and 100 rows. 100 / 6 = 16 leaves a seventh,
    // shorter row of tiles, and 70 / 4 = 17 leaves a fifth, narrower column.
    ASSERT_TRUE(grid.resize(70, 100));
    for (int k = 0; k < 7000; ++k)
        grid.getData()[k] = {1, float(k) + 0.5f};
    int numBytes = 0;
    float maxValue = 0;
    // A null output makes writeTiles only count. The 35 tiles cost one flag byte each, plus 4
    // bytes for each of the 7000 pixels.
    ASSERT_TRUE(grid.writeTiles(true, 0, false, 6, 4, nullptr, numBytes, maxValue));
    EXPECT_EQ(numBytes, 35 + 4 * 7000);
    EXPECT_EQ(maxValue, 6999.5f);

    // A constant image costs least as one tile.
    int rows = 0, cols = 0;
    Probe flat;
    ASSERT_TRUE(flat.resize(16, 16));
    flat.fill({1, 5});
    ASSERT_TRUE(flat.findTiling(true, 0.5, false, rows, cols, numBytes, maxValue));
    EXPECT_EQ(rows, 1);
    // One flag byte and the constant 5 as an int8. Each further tile would repeat both.
    EXPECT_EQ(numBytes, 2);

    // Gives the bytes needed to hold an offset exactly: 1 for whole numbers from -128 to 127, 2
    // while an int16 still holds them, otherwise a 4-byte float. Fractions, NaN and 3e9, which is
    // beyond the range of int, must all fall through to 4.
    EXPECT_EQ(Probe::numBytesFlt(-128), 1);
    EXPECT_EQ(Probe::numBytesFlt(127), 1);
    EXPECT_EQ(Probe::numBytesFlt(128), 2);
    EXPECT_EQ(Probe::numBytesFlt(-32769), 4);
    EXPECT_EQ(Probe::numBytesFlt(0.5f), 4);
    EXPECT_EQ(Probe::numBytesFlt(3e9f), 4);
    EXPECT_EQ(Probe::numBytesFlt(NAN), 4);

    // reuseInfo with another E recomputes; with the same E takes the record.
    CntZImage img = filled(32, 32, 1, 0);
    std::mt19937 gen(5);
    for (int k = 0; k < 1024; ++k)
        img.getData()[k].z = float(gen() % 100) / 7;
    const unsigned coarse = img.computeNumBytesNeededToWrite(0.5, false);
    CntZImage fresh = img;
    const Bytes fine = writeBlob(fresh, 0.01);
    // The two errors must give different sizes, or the comparison below could not tell a
    // recomputed tiling from the recorded one.
    ASSERT_GT(fine.size(), coarse);
    Bytes out(fine.size());
    Byte* p = out.data();
    ASSERT_TRUE(img.write(&p, 0.01, true));
    EXPECT_EQ(out, fine);
    // The recomputation inside write leaves the stored record alone: it still describes the
    // earlier size computation at 0.5.
    EXPECT_EQ(img.getInfo().maxZError, 0.5);
}

TEST(Lerc1GlobalWriter, WriteFailures) {
    CntZImage none;
    Bytes buffer(100);
    Byte* p = buffer.data();
    testing::internal::CaptureStdout();
    // An image without pixels cannot be written. With a null cursor as well, the message is about
    // the stream, so the cursor is checked before the image.
    EXPECT_FALSE(none.write(&p, 0.5));
    Byte* null = nullptr;
    EXPECT_FALSE(none.write(&null, 0.5));
    EXPECT_EQ(
        testing::internal::GetCapturedStdout(),
        "Error in CntZImage::write(...): no data to write\nError in CntZImage::write(...): output stream not ok\n");

    // Wider than any reader takes.
    CntZImage wide = filled(20001, 1, 1, 0);
    // A size of 0 is the signal for refusal, since even a blob without valid pixels takes 67
    // bytes. The write that follows must leave the cursor where it was.
    EXPECT_EQ(wide.computeNumBytesNeededToWrite(0.5, false), 0u);
    p = buffer.data();
    EXPECT_FALSE(wide.write(&p, 0.5));
    EXPECT_EQ(p, buffer.data());

    // A record made before the image changed: the write stops inside the computed size.
    CntZImage img = filled(64, 64, 1, 0);
    // The image is still all zeros here, so the size is only 34 + 16 + 16 + 1 = 67 bytes, far too
    // few for the random values put in next.
    const unsigned size = img.computeNumBytesNeededToWrite(0.5, false);
    std::mt19937 gen(9);
    for (int k = 0; k < 64 * 64; ++k)
        img.getData()[k].z = float(gen() % 100000);
    // The 16 extra bytes of 0xAB act as a guard: if the write ran past the computed size, the loop
    // at the end would find them changed.
    Bytes blob(size + 16, 0xAB);
    p = blob.data();
    testing::internal::CaptureStdout();
    // The error matches the recorded 0.5, so write trusts the outdated record instead of
    // recomputing. This is how the mismatch comes about.
    EXPECT_FALSE(img.write(&p, 0.5, true));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("num bytes written differs from num bytes computed"),
              std::string::npos);
    for (std::size_t k = size; k < blob.size(); ++k)
        ASSERT_EQ(blob[k], 0xAB);
}

// --- reader ---

struct BlobWriter {
    Bytes b;
    BlobWriter& i32(std::int32_t v) {
        // Emits the low byte first whatever the machine's own order. The shift is done on an
        // unsigned value, so -1 becomes FF FF FF FF.
        for (int k = 0; k < 4; ++k)
            b.push_back(Byte(std::uint32_t(v) >> (8 * k)));
        return *this;
    }
    BlobWriter& f32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return i32(std::int32_t(bits));
    }
    // Writes the 34 header bytes: type string, version, type 8, height, width, then the error as a
    // double with its low half first. Height precedes width here although the arguments come the
    // other way round.
    BlobWriter& header(int width, int height, double maxZError, int version = 11) {
        for (char c : std::string("CntZImage "))
            b.push_back(Byte(c));
        std::uint64_t bits;
        std::memcpy(&bits, &maxZError, 8);
        return i32(version).i32(8).i32(height).i32(width).i32(std::int32_t(bits)).i32(std::int32_t(bits >> 32));
    }
    // The length field is taken from data, so it matches. Cases that need a false length write the
    // four fields with i32 and f32 themselves.
    BlobWriter& part(int tileRows, int tileCols, float maxValue, const Bytes& data) {
        i32(tileRows).i32(tileCols).i32(std::int32_t(data.size())).f32(maxValue);
        b.insert(b.end(), data.begin(), data.end());
        return *this;
    }
};

TEST(Lerc1GlobalReader, TileFlagsAndMessages) {
    // Count flag 0x42: int16 offset 2, then 4 elements of 1 bit: 1, 0, 1, 1.
    const Bytes counts42 = hex("42 02 00 41 04 00 B0");
    Bytes blob = BlobWriter().header(2, 2, 0.5).part(1, 1, 3, counts42).part(1, 1, 9, {0x83, 0x09}).b;
    CntZImage img;
    std::string printed;
    ASSERT_TRUE(readGlobal(blob, img, &printed));
    EXPECT_EQ(printed, "");
    EXPECT_EQ(img(0, 0), (CntZ{3, 9}));
    EXPECT_EQ(img(0, 1), (CntZ{2, 9}));
    EXPECT_EQ(img(1, 1), (CntZ{3, 9}));

    // Value flag 0x82 zeroes the valid values; 0xC1 fails.
    blob = BlobWriter().header(2, 2, 0.5).part(0, 0, 1, {}).part(1, 1, 9, {0x82}).b;
    // The count part of 0 tiles and 0 bytes with maximum 1 makes all counts 1, so the checked
    // pixel is valid and its value has to be 0, not the part's maximum 9.
    ASSERT_TRUE(readGlobal(blob, img));
    EXPECT_EQ(img(1, 0), (CntZ{1, 0}));

    // Each case pairs a blob with the exact text expected. A tile failure is reported from the
    // inside out, first by the tile reader where it has a message, then by readTiles, then by
    // read. Header faults give one line from read alone.
    const struct {
        Bytes blob;
        std::string printed;
    } failures[] = {
        {BlobWriter().header(2, 2, 0.5).part(1, 1, 1, {0x05}).part(1, 1, 0, {2}).b,
         "Error in CntZImage::readCntTile(...): compression flag > 4 detected\n"
         "Error in CntZImage::readTiles(...): read tile failed\n"
         "Error in CntZImage::read(...): decode from buffer failed\n"},
        {BlobWriter().header(2, 2, 0.5).part(0, 0, 1, {}).part(1, 1, 9, {0xC1, 0, 0}).b,
         "Error in CntZImage::readTiles(...): read tile failed\n"
         "Error in CntZImage::read(...): decode from buffer failed\n"},
        {BlobWriter().header(2, 2, 0.5).part(0, 0, 1, {}).part(1, 1, 9, {0x04}).b,
         "Error in CntZImage::readZTile(...): compression flag > 3 detected\n"
         "Error in CntZImage::readTiles(...): read tile failed\n"
         "Error in CntZImage::read(...): decode from buffer failed\n"},
        {BlobWriter().header(2, 2, 0.5).part(0, 0, 1, {}).part(1, 1, 9, {0x81, 0x01, 0x81, 0x03, 0x00}).b,
         "Error in CntZImage::readZTile(...): BitStuffer::read(...) failed\n"
         "Error in CntZImage::readTiles(...): read tile failed\n"
         "Error in CntZImage::read(...): decode from buffer failed\n"},
        {BlobWriter().header(2, 2, 0.5).part(0, 0, 1, {}).part(0, 3, 9, {2}).b,
         "Error in CntZImage::read(...): decode from buffer failed\n"},
        {BlobWriter().header(20001, 2, 0.5).b,
         "Error in CntZImage::read(...): image too large, width or height > 20,000\n"},
        {BlobWriter().header(2, 2, 0.5, 10).b, "Error in CntZImage::read(...): old file version no inter supported\n"},
        {BlobWriter().header(2, 2, 2e12).b, "Error in CntZImage::read(...): max z error larger than requested\n"},
        {hex("43 6E 74 5A 49 6D 61 67 65"),
         "Error in CntZImage::read(...): image is of type CntZImage, not of type CntZImage \n"},
        {BlobWriter().header(2, 2, 0.5).b, "Error in CntZImage::read(...): read data into buffer failed\n"},
        {BlobWriter().header(2, 2, 0.5).part(0, 0, 1, {}).i32(1).i32(1).i32(-1).f32(0).b,
         "Error in CntZImage::read(...): read data into buffer failed\n"},
        {BlobWriter().header(-3, 2, 0.5).part(0, 0, 1, {}).b, "Error in CntZImage::read(...): resize(...) failed\n"},
    };
    for (const auto& f : failures) {
        CntZImage target;
        EXPECT_FALSE(readGlobal(f.blob, target, &printed)) << toHex(f.blob);
        EXPECT_EQ(printed, f.printed) << toHex(f.blob);
    }
    Bytes typeBlob = BlobWriter().header(2, 2, 0.5).b;
    // Offset 14 is the low byte of the type field: 10 characters plus the 4-byte version.
    typeBlob[14] = 7;
    EXPECT_FALSE(readGlobal(typeBlob, img, &printed));
    EXPECT_EQ(printed, "Error in CntZImage::read(...): image type mismatch\n");
}

TEST(Lerc1GlobalReader, HeaderVersionAndSizeLimits) {
    // Width 20000 and version 12: read by the global reader; version 12 refused by the library's.
    Bytes blob = BlobWriter().header(20000, 1, 0.5, 12).part(0, 0, 1, {}).part(1, 1, 2, {0x83, 0x02}).b;
    CntZImage img;
    std::size_t used = 0;
    ASSERT_TRUE(readGlobal(blob, img, nullptr, false, false, &used));
    // The whole blob must be consumed: 34 + 16 + 16 + 2 bytes.
    EXPECT_EQ(used, blob.size());
    EXPECT_EQ(img.getWidth(), 20000);
    EXPECT_EQ(img(0, 19999), (CntZ{1, 2}));
    LercNS::CntZImage lib;
    const Byte* p = blob.data();
    std::size_t left = blob.size();
    EXPECT_FALSE(lib.read(&p, left, 1e12));

    // headerOnly: 34 bytes in, the image untouched; maxZError equal to the requested one is fine.
    CntZImage untouched = filled(3, 3, 1, 1);
    ASSERT_TRUE(readGlobal(hex(kConstant100), untouched, nullptr, true, false, &used));
    EXPECT_EQ(used, 34u);
    EXPECT_EQ(untouched.getWidth(), 3);
    p = blob.data();
    left = blob.size();
    testing::internal::CaptureStdout();
    // The blob's error equals the requested 0.5. Only a larger one is refused.
    EXPECT_TRUE(img.read(&p, left, 0.5));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // A null cursor.
    const Byte* none = nullptr;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(img.read(&none, left, 1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error in CntZImage::read(...): input stream not ok\n");

    // Every cut of a blob fails without reading past it (asan checks the copy's end).
    CntZImage src = filled(30, 20, 1, 0);
    // Every seventh pixel is invalid and the values run from 0 to 36, so the blob has mask data as
    // well as value data, and the cuts fall into both parts and their heads.
    for (int k = 0; k < 600; ++k)
        src.getData()[k] = {float(k % 7 != 0), float(k % 37)};
    const Bytes whole = writeBlob(src, 0.5);
    for (std::size_t n = 0; n < whole.size(); ++n) {
        // Copying the cut into its own vector puts the end of the allocation where the data ends.
        const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(n));
        CntZImage target;
        ASSERT_FALSE(readGlobal(cut, target)) << n;
    }
}

TEST(Lerc1GlobalReader, FailedAllocationIsAFailedRead) {
    if (gnrtest::SANITIZED)
        GTEST_SKIP() << gnrtest::SANITIZED_SKIP_REASON;
    // 68 bytes describing 20000 x 20000 pixels (3.2 GB), read in a child limited to 1 GiB of
    // address space.
    const Bytes blob = BlobWriter().header(20000, 20000, 0.5).part(0, 0, 1, {}).part(1, 1, 2, {0x83, 0x02}).b;
    // The check has to come back from the child as one result, so the lambda joins its conditions
    // into a single bool instead of using test macros.
    EXPECT_TRUE(gnrtest::passesWithAddressSpaceLimit(std::uint64_t(1) << 30, [&] {
        std::ostringstream printed;
        // Redirects the standard output to collect the messages of the global reader. It is
        // restored before the library's reader runs, so only the first read counts towards the
        // expected text.
        std::streambuf* saved = std::cout.rdbuf(printed.rdbuf());
        CntZImage img;
        const Byte* p = blob.data();
        std::size_t left = blob.size();
        const bool globalRead = img.read(&p, left, 1e12);
        std::cout.rdbuf(saved);
        LercNS::CntZImage lib;
        p = blob.data();
        left = blob.size();
        const bool libRead = lib.read(&p, left, 1e12);
        const bool reported =
            printed.str() == "TImage::resize(...) failed\nError in CntZImage::read(...): resize(...) failed\n";
        // Both readers must return false instead of letting an allocation failure escape, and the
        // image must end without pixels.
        return !globalRead && !libRead && reported && img.getData() == nullptr;
    }));
}

TEST(Lerc1GlobalReader, FileForms) {
    CntZImage img = filled(50, 40, 1, 0);
    std::mt19937 gen(21);
    for (int k = 0; k < 2000; ++k)
        img.getData()[k] = {float(gen() % 4 != 0), float(gen() % 5000) / 10};

    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(img.write(file, 0.05));
    ASSERT_TRUE(img.write(file, 0.05)); // two blobs one after the other
    const long end = std::ftell(file);
    std::rewind(file);
    const unsigned size = img.computeNumBytesNeededToWrite(0.05, false);
    // Two equal blobs lie back to back with nothing between them, so the end position is exactly
    // twice the computed size.
    EXPECT_EQ(end, 2 * long(size));
    Bytes bytes(std::size_t(end), 0);
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + size), writeBlob(img, 0.05));
    // After version 11 and type 8 come 0x28 = 40 for the height and 0x32 = 50 for the width.
    EXPECT_EQ(toHex(bytes.data(), 26), "43 6E 74 5A 49 6D 61 67 65 20 0B 00 00 00 08 00 00 00 28 00 00 00 32 00 00 00");

    std::rewind(file);
    CntZImage first, second;
    testing::internal::CaptureStdout();
    // The first read must leave the file position exactly after its own blob, or the second would
    // not find the type string.
    ASSERT_TRUE(first.read(file, 0.05));
    ASSERT_TRUE(second.read(file, 0.05));
    EXPECT_FALSE(second.read(file, 0.05)); // at the end
    // At the end of the file no type characters arrive, which is why the name in the message is
    // empty.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error in CntZImage::read(...): image is of type , not of type CntZImage \n");
    EXPECT_TRUE(first == second);
    CntZImage mem;
    // The buffer holds both blobs, and the memory reader takes just the first.
    ASSERT_TRUE(readGlobal(bytes, mem));
    EXPECT_TRUE(mem == first);
    for (int k = 0; k < 2000; ++k) {
        // The values of invalid pixels are not kept, so only valid ones are compared. The extra
        // 1e-4 covers float rounding at values near 500.
        if (img.getData()[k].cnt > 0) {
            ASSERT_NEAR(first.getData()[k].z, img.getData()[k].z, 0.05 + 1e-4);
        }
    }
    std::fclose(file);

    // A stream that cannot seek (a pipe): read up to its end.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const Bytes one(bytes.begin(), bytes.begin() + size);
    // The blob is written before anyone reads, so it has to fit into the pipe's buffer or this
    // call would block. About 1500 valid values at 13 bits make some 2.5 KB.
    ASSERT_EQ(write(fds[1], one.data(), one.size()), ssize_t(one.size()));
    // The writing end must be closed first: the reader goes on to the end of the stream, which a
    // pipe reports only when no writer is left.
    close(fds[1]);
    // From here the stream owns the descriptor, and fclose closes it.
    std::FILE* pipeIn = fdopen(fds[0], "rb");
    ASSERT_NE(pipeIn, nullptr);
    CntZImage piped;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(piped.read(pipeIn, 0.05));
    EXPECT_FALSE(piped.read(pipeIn, 0.05));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(piped == first);
    std::fclose(pipeIn);

    // A part announcing more bytes than the file holds: refused before allocating.
    file = std::tmpfile();
    // The length 0x7FFFFFF0 is almost 2 GiB, while nothing follows the part head.
    const Bytes bad = BlobWriter().header(2, 2, 0.5).part(0, 0, 1, {}).i32(1).i32(1).i32(0x7FFFFFF0).f32(0).b;
    ASSERT_EQ(std::fwrite(bad.data(), 1, bad.size(), file), bad.size());
    std::rewind(file);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(first.read(file, 1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error in CntZImage::read(...): read data into buffer failed\n");
    std::fclose(file);
}

// --- our blobs through the library's reader (the C functions) ---

struct Band {
    std::vector<float> cnt, z;
};

// Writes the bands as one series and checks that the global reader and the library's reader agree
// pixel for pixel, that the values stay within the error, and that the blob information matches.
// The first band must not be all valid and all zero: alone it would also take 67 bytes and be
// taken for the void blob in the band count check.
void checkAcrossReaders(const std::vector<Band>& bands, int width, int height, double maxZError) {
    SCOPED_TRACE(testing::Message() << width << " x " << height << ", E " << maxZError << ", " << bands.size()
                                    << " bands");
    const std::size_t n = std::size_t(width) * std::size_t(height);
    Bytes series;
    std::vector<CntZImage> expected;
    CntZImage img;
    ASSERT_TRUE(img.resize(width, height));
    for (std::size_t b = 0; b < bands.size(); ++b) {
        for (std::size_t k = 0; k < n; ++k)
            img.getData()[k] = {bands[0].cnt[k], bands[b].z[k]};
        // Only the first blob carries counts. The later ones hold values alone and depend on those
        // counts.
        const Bytes blob = writeBlob(img, maxZError, b > 0);
        series.insert(series.end(), blob.begin(), blob.end());
        // The global reader, band by band.
        CntZImage back;
        // Starts from the previous band's result, because a values-only read needs to know from
        // the existing counts which pixels are valid.
        if (b > 0)
            back = expected.back();
        ASSERT_TRUE(readGlobal(blob, back, nullptr, false, b > 0));
        expected.push_back(back);
    }
    const int nb = int(bands.size());
    // The fill values -7 and 9 are no mask results and make elements the decoder did not write
    // stand out.
    std::vector<float> out(n * bands.size(), -7);
    Bytes valid(n, 9);
    // The argument 6 selects float output, the same code that the blob information reports in
    // info[1].
    ASSERT_EQ(gnr_lerc_decode(series.data(), unsigned(series.size()), valid.data(), width, height, nb, 6, out.data()),
              0u);
    std::vector<double> outD(n * bands.size());
    // A null mask is accepted when the caller does not need validity. The doubles must equal the
    // floats exactly, since widening a float loses nothing.
    ASSERT_EQ(gnr_lerc_decodeToDouble(series.data(), unsigned(series.size()), nullptr, width, height, nb, outD.data()),
              0u);
    double zMin = DBL_MAX, zMax = -DBL_MAX;
    int numValid = 0;
    for (std::size_t b = 0; b < bands.size(); ++b)
        for (std::size_t k = 0; k < n; ++k) {
            const bool isValid = bands[0].cnt[k] > 0;
            ASSERT_EQ(valid[k], isValid ? 1 : 0) << k;
            if (!isValid)
                continue;
            // Counts pixels of the first band only. The bands share one mask, and info[5] is the
            // number per band, not the total.
            numValid += b == 0;
            const float got = out[b * n + k];
            ASSERT_EQ(got, expected[b].getData()[k].z) << b << " " << k;
            ASSERT_EQ(outD[b * n + k], double(got));
            const float want = bands[b].z[k];
            // The two small terms allow for float rounding, one relative to the value and one
            // fixed for values near 0. With an error of 0 they are the whole tolerance.
            ASSERT_LE(std::fabs(double(got) - double(want)), maxZError + std::fabs(want) * 1e-6 + 1e-6)
                << b << " " << k;
            zMin = std::min(zMin, double(got));
            zMax = std::max(zMax, double(got));
        }
    unsigned info[7] = {};
    double range[3] = {};
    ASSERT_EQ(gnr_lerc_getBlobInfo(series.data(), unsigned(series.size()), info, range, 7, 3), 0u);
    EXPECT_EQ(info[0], 0u);
    EXPECT_EQ(info[1], 6u);
    EXPECT_EQ(info[2], unsigned(width));
    EXPECT_EQ(info[3], unsigned(height));
    EXPECT_EQ(info[4], series.size() == 67 ? 0u : unsigned(nb)); // the void blob alone has no band
    // Without a valid pixel there is no minimum or maximum to compare, and zMin and zMax still
    // hold their start values. Otherwise the range spans all bands together.
    if (numValid > 0) {
        EXPECT_EQ(info[5], unsigned(numValid));
        EXPECT_EQ(info[6], unsigned(series.size()));
        EXPECT_EQ(range[0], zMin);
        EXPECT_EQ(range[1], zMax);
    }
    EXPECT_EQ(range[2], maxZError);
}

TEST(Lerc1AcrossReaders, WriterBlobsDecodeAlike) {
    std::mt19937 gen(77);
    std::uniform_real_distribution<float> uni(-500, 500);
    // Widths and heights from a single pixel to 257 x 33, which goes one past a multiple of 8 on
    // both sides and so leaves narrow tiles at the edges.
    const int sizes[][2] = {{1, 1}, {7, 7}, {16, 8}, {100, 70}, {257, 33}};
    for (const auto& s : sizes) {
        const int w = s[0], h = s[1];
        const std::size_t n = std::size_t(w) * std::size_t(h);
        for (int form = 0; form < 5; ++form) {
            std::vector<Band> bands(3, Band{std::vector<float>(n), std::vector<float>(n)});
            for (std::size_t k = 0; k < n; ++k) {
                // counts: all 1, 0/1 mask, weights 0..3, non-integer, all 0
                const float c[] = {1, float(gen() % 3 != 0), float(gen() % 4), 0.5f + float(gen() % 3), 0};
                bands[0].cnt[k] = c[form];
                const int i = int(k) / w, j = int(k) % w;
                // The mask form gets the constant 42, so a constant tile meets invalid pixels. The
                // other bands add an all-zero band and a smooth one with fractions.
                bands[0].z[k] = form == 1 ? 42.0f : uni(gen);
                bands[1].z[k] = 0.0f;
                bands[2].z[k] = float(std::sin(i * 0.1) * 100 + j) + 0.123f;
            }
            for (double e : {0.0, 0.01, 0.5, 3.0}) {
                checkAcrossReaders(bands, w, h, e);
                // The first band is also checked alone. With all counts 0 this is the only way to
                // reach the 67-byte void blob, as a series is longer.
                checkAcrossReaders({bands[0]}, w, h, e);
            }
        }
    }
}

TEST(Lerc1AcrossReaders, SeriesWithShortValuesOnlyBands) {
    // The first band constant 1 / 5.0, the next bands constant: 52 and 51 bytes each.
    CntZImage img = filled(100, 100, 1, 5);
    Bytes series = writeBlob(img, 0.5);
    img.fill({1, 9});
    const Bytes nine = writeBlob(img, 0.5, true);
    img.fill({1, 0});
    const Bytes zero = writeBlob(img, 0.5, true);
    // 34 header bytes, one 16-byte part head, then the flag and an int8 for the 9, or the flag
    // alone for the 0. Both are shorter than the 67 bytes of a void blob with counts, so a reader
    // must not take that as the least size of a later band.
    EXPECT_EQ(nine.size(), 52u);
    EXPECT_EQ(zero.size(), 51u);
    series.insert(series.end(), nine.begin(), nine.end());
    series.insert(series.end(), zero.begin(), zero.end());
    std::vector<std::int16_t> out(3 * 10000);
    // The argument 2 selects int16 output. Bands lie one after the other, so 10000 is the first
    // pixel of the second band and 29999 the last of the third.
    ASSERT_EQ(gnr_lerc_decode(series.data(), unsigned(series.size()), nullptr, 100, 100, 3, 2, out.data()), 0u);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[10000], 9);
    EXPECT_EQ(out[29999], 0);
    unsigned info[7] = {};
    double range[1] = {-1};
    // With a range length of 0 the function must not touch the range array, which the -1 put there
    // shows.
    ASSERT_EQ(gnr_lerc_getBlobInfo(series.data(), unsigned(series.size()), info, range, 7, 0), 0u);
    EXPECT_EQ(range[0], -1);
    EXPECT_EQ(info[4], 3u);
    EXPECT_EQ(info[6], unsigned(series.size()));
}

TEST(Lerc1AcrossReaders, NaNAndInfiniteValues) {
    CntZImage img = filled(20, 20, 1, 0);
    for (int k = 0; k < 400; ++k)
        img.getData()[k].z = float(k);
    // Neither NaN nor infinity can be expressed as an offset plus a number of steps, so they come
    // back only if their tile holds raw floats, even with an error of 0.5.
    img(3, 3).z = NAN;
    img(15, 2).z = INFINITY;
    // Comparing NaN with 0 gives false, which makes the pixel invalid. The count itself must still
    // come back as NaN.
    img(0, 1).cnt = NAN; // not valid
    for (double e : {0.5, 0.0}) {
        const Bytes blob = writeBlob(img, e);
        CntZImage back;
        ASSERT_TRUE(readGlobal(blob, back));
        EXPECT_TRUE(std::isnan(back(3, 3).z));
        EXPECT_EQ(back(15, 2).z, INFINITY);
        EXPECT_TRUE(std::isnan(back(0, 1).cnt));
        for (int k = 0; k < 400; ++k) {
            // Leaves out the two special values and also the pixel with the NaN count, for which
            // the comparison is false.
            if (std::isfinite(img.getData()[k].z) && img.getData()[k].cnt > 0) {
                ASSERT_LE(std::fabs(back.getData()[k].z - img.getData()[k].z), e + 1e-3) << k;
            }
        }
    }
}

} // namespace
