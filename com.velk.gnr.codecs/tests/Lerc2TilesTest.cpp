// The Lerc2 tile section against sections computed by hand from the format description: the
// blocks the writer makes, what the reader makes of each block mode, the Huffman form of 8-bit
// bands, and the refusals of bad sections.
#include "LercBandSupport.h"

#include "lerc/HuffmanCoder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <tuple>

namespace {

using namespace lerctest;
using LercNS::Byte;
using LercNS::DataType;
using LercNS::Lerc2;

template <class T>
Bytes writeHand(int cols, int rows, const std::vector<T>& data, double maxZError, int blockSize = 8) {
    Lerc2 lerc;
    setUpBand<T>(lerc, cols, rows, nullptr, maxZError, blockSize);
    const Section s = writeSection(lerc, data);
    EXPECT_TRUE(s.counted && s.written);
    EXPECT_EQ(s.numWritten, s.numBytes);
    return s.bytes;
}

// Reads a section on an object with the given header fields and mask; the pixels start at fill.
template <class T> struct ReadResult {
    bool ok = false;
    std::size_t consumed = 0;
    std::vector<T> pixels;
};

template <class T>
ReadResult<T> readHand(int cols, int rows, const Bytes& section, double maxZError, double zMax = 1e300, int version = 3,
                       const Bytes* mask = nullptr, T fill = T(0), int blockSize = 8, DataType dataType = typeOf<T>()) {
    Lerc2 lerc;
    setUpBand<T>(lerc, cols, rows, mask, maxZError, blockSize, version);
    Lerc2::Header h = lerc.getHeader();
    h.zMax = zMax;
    h.dataType = dataType;
    lerc.setHeader(h);
    ReadResult<T> r;
    r.pixels.assign(std::size_t(cols) * std::size_t(rows), fill);
    // The section sits in a buffer of exactly its size.
    const Bytes copy = section;
    const Byte* p = copy.data();
    std::size_t left = copy.size();
    r.ok = lerc.readTiles(&p, left, r.pixels.data());
    r.consumed = std::size_t(p - copy.data());
    EXPECT_EQ(r.consumed + left, copy.size());
    if (!r.ok) {
        EXPECT_EQ(r.consumed, 0u) << "a failed read leaves the position";
    }
    return r;
}

TEST(LercLerc2Tiles, WriterHandSections) {
    // UInt8 2 x 2, lossless: the flag byte 0, then one simple bit-stuffed block of 0, 1, 2, 3.
    EXPECT_EQ(toHex(writeHand<unsigned char>(2, 2, {1, 2, 3, 4}, 0.5)), "00 01 01 82 04 E4");
    // Lossless Int16 block of only 100: ConstOffset with a signed-byte offset.
    EXPECT_EQ(toHex(writeHand<short>(1, 1, {100}, 0.5)), "83 64");
    // UInt32 block of only 300: two-byte offset.
    EXPECT_EQ(toHex(writeHand<unsigned int>(1, 1, {300}, 0.5)), "43 2C 01");
    // A signed 32-bit block spanning more than 2^30 - 1 is Raw.
    EXPECT_EQ(toHex(writeHand<int>(2, 1, {0, 1 << 30}, 0.5)), "00 00 00 00 00 00 00 00 40");
    // One less is still bit-stuffed, with 30 bits a value.
    EXPECT_EQ(toHex(writeHand<int>(2, 1, {0, (1 << 30) - 1}, 0.5)), "C1 00 9E 02 00 00 00 C0 FF FF FF 0F");
    // Float32 1.0 and 1.375 with E = 0.25: maxElem 1, offset as unsigned byte (tc 2).
    EXPECT_EQ(toHex(writeHand<float>(2, 1, {1.0f, 1.375f}, 0.25)), "81 01 81 02 02");
    // W = 10: the second block carries check value 1; B = 16 and column 16: check value 2.
    EXPECT_EQ(toHex(writeHand<short>(10, 1, std::vector<short>(10, 100), 0.5)), "83 64 87 64");
    EXPECT_EQ(toHex(writeHand<short>(17, 1, std::vector<short>(17, 100), 0.5, 16)), "83 64 8B 64");
    // B = 8, column 128: check value 16 & 15 = 0.
    const Bytes wide = writeHand<short>(129, 1, std::vector<short>(129, 100), 0.5);
    ASSERT_EQ(wide.size(), 34u);
    EXPECT_EQ(toHex(Bytes(wide.end() - 2, wide.end())), "83 64");
    // All zero (−0.0 too) and no valid pixel: one byte.
    EXPECT_EQ(toHex(writeHand<float>(2, 1, {0.0f, -0.0f}, 0.25)), "02");
    // A float band with E = 0: even a constant block is Raw.
    EXPECT_EQ(toHex(writeHand<float>(1, 1, {1.5f}, 0)), "00 00 00 C0 3F");
    // Float64 offsets: integers in int16 (tc 3), in int32 (tc 2), exact floats (tc 1), others.
    EXPECT_EQ(toHex(writeHand<double>(1, 1, {-7.0}, 0.5)), "C3 F9 FF");
    EXPECT_EQ(toHex(writeHand<double>(1, 1, {100000.0}, 0.5)), "83 A0 86 01 00");
    EXPECT_EQ(toHex(writeHand<double>(1, 1, {2.5}, 0.5)), "43 00 00 20 40");
    EXPECT_EQ(toHex(writeHand<double>(1, 1, {0.1}, 0.5)), "03 9A 99 99 99 99 99 B9 3F");
}

TEST(LercLerc2Tiles, WriterBandRangeAndCount) {
    Lerc2 lerc;
    const Bytes mask = makeMask(3, 1, [](int k) { return k != 1; });
    setUpBand<short>(lerc, 3, 1, &mask, 0.5);
    const Section s = writeSection<short>(lerc, {-5, 9999, 7});
    ASSERT_TRUE(s.counted && s.written);
    EXPECT_EQ(s.zMin, -5);
    EXPECT_EQ(s.zMax, 7);

    // No valid pixel: the start values stay.
    Lerc2 none;
    const Bytes empty = makeMask(3, 1, [](int) { return false; });
    setUpBand<short>(none, 3, 1, &empty, 0.5);
    const Section e = writeSection<short>(none, {1, 2, 3});
    ASSERT_TRUE(e.counted && e.written);
    EXPECT_EQ(toHex(e.bytes), "02");
    EXPECT_EQ(e.zMin, 1.7976931348623157e308);
    EXPECT_EQ(e.zMax, -1.7976931348623157e308);

    // A NaN among the valid values: the block is Raw and the range NaN.
    Lerc2 nan;
    setUpBand<float>(nan, 2, 1, nullptr, 0.25);
    const Section n = writeSection<float>(nan, {1.0f, NAN});
    ASSERT_TRUE(n.counted && n.written);
    EXPECT_TRUE(std::isnan(n.zMin) && std::isnan(n.zMax));
    EXPECT_EQ(n.bytes.size(), 9u);
    EXPECT_EQ(n.bytes[0], 0x00);
}

TEST(LercLerc2Tiles, WriterRefusals) {
    Lerc2 lerc;
    setUpBand<short>(lerc, 2, 1, nullptr, 0.5);
    const std::vector<short> data{1, 2};
    const std::vector<float> wrongType{1, 2};
    Byte* none = nullptr;
    int numBytes = 0;
    double zMin = 0, zMax = 0;
    EXPECT_FALSE(lerc.writeTiles<short>(nullptr, &none, numBytes, zMin, zMax));
    EXPECT_FALSE(lerc.writeTiles(data.data(), nullptr, numBytes, zMin, zMax));
    EXPECT_FALSE(lerc.writeTiles(wrongType.data(), &none, numBytes, zMin, zMax));
    Lerc2::Header h = lerc.getHeader();
    h.microBlockSize = 0;
    lerc.setHeader(h);
    EXPECT_FALSE(lerc.writeTiles(data.data(), &none, numBytes, zMin, zMax));

    // Blocks that leave the image.
    setUpBand<short>(lerc, 2, 1, nullptr, 0.5);
    short tMin = 0, tMax = 0;
    int n = 0;
    bool lut = false;
    EXPECT_FALSE(lerc.computeTileStats(data.data(), 0, 2, 0, 2, tMin, tMax, n, lut));
    EXPECT_FALSE(lerc.computeTileStats(data.data(), 0, 1, -1, 1, tMin, tMax, n, lut));
    std::vector<unsigned int> quant;
    EXPECT_FALSE(lerc.quantizeTile(data.data(), 0, 1, 0, 3, short(1), 2, quant));
    // quantizeTile must produce exactly n values.
    EXPECT_FALSE(lerc.quantizeTile(data.data(), 0, 1, 0, 2, short(1), 3, quant));
    EXPECT_TRUE(lerc.quantizeTile(data.data(), 0, 1, 0, 2, short(1), 2, quant));
    EXPECT_EQ(quant, (std::vector<unsigned int>{0, 1}));
}

TEST(LercLerc2Tiles, TileStatsAndLookupHint) {
    struct Case {
        std::vector<int> values;
        int n;
        bool hint;
    };
    // The hint needs zMin < zMax, more than half of the values equal to the one before (the
    // first compared with 0) and more than 4 values.
    const std::vector<Case> cases{
        {{0, 0, 0, 5}, 4, false},         // n <= 4
        {{0, 0, 0, 5, 5}, 5, true},       // same = 3 of 5
        {{1, 1, 2, 2, 3}, 5, false},      // same = 2 of 5
        {{7, 7, 7, 7, 7, 7}, 6, false},   // zMin = zMax
        {{0, 0, 9, 9, 9, 9, 3}, 7, true}, // same = 4 of 7
    };
    for (const Case& c : cases) {
        Lerc2 lerc;
        const int w = int(c.values.size());
        setUpBand<int>(lerc, w, 1, nullptr, 0.5);
        int zMin = -1, zMax = -1, n = 0;
        bool hint = false;
        ASSERT_TRUE(lerc.computeTileStats(c.values.data(), 0, 1, 0, w, zMin, zMax, n, hint));
        EXPECT_EQ(n, c.n);
        EXPECT_EQ(hint, c.hint) << ::testing::PrintToString(c.values);
        EXPECT_EQ(zMin, *std::min_element(c.values.begin(), c.values.end()));
        EXPECT_EQ(zMax, *std::max_element(c.values.begin(), c.values.end()));
    }
}

TEST(LercLerc2Tiles, ReducedTypeCodesAndTheirInverse) {
    struct Case {
        DataType dt;
        double z;
        int tc;
        DataType reduced;
    };
    const std::vector<Case> cases{
        {DataType::Int8, -5, 0, DataType::Int8},        {DataType::UInt8, 200, 0, DataType::UInt8},
        {DataType::Int16, -128, 2, DataType::Int8},     {DataType::Int16, 200, 1, DataType::UInt8},
        {DataType::Int16, -129, 0, DataType::Int16},    {DataType::UInt16, 255, 1, DataType::UInt8},
        {DataType::UInt16, 256, 0, DataType::UInt16},   {DataType::Int32, 255, 3, DataType::UInt8},
        {DataType::Int32, -1, 2, DataType::Int16},      {DataType::Int32, 40000, 1, DataType::UInt16},
        {DataType::Int32, -40000, 0, DataType::Int32},  {DataType::UInt32, 300, 1, DataType::UInt16},
        {DataType::UInt32, 70000, 0, DataType::UInt32}, {DataType::UInt32, 3, 2, DataType::UInt8},
        {DataType::Float32, 255, 2, DataType::UInt8},   {DataType::Float32, -0.0, 2, DataType::UInt8},
        {DataType::Float32, -3, 1, DataType::Int16},    {DataType::Float32, 1.5, 0, DataType::Float32},
        {DataType::Float32, NAN, 0, DataType::Float32}, {DataType::Float64, -32768, 3, DataType::Int16},
        {DataType::Float64, 1e9, 2, DataType::Int32},   {DataType::Float64, 2.5, 1, DataType::Float32},
        {DataType::Float64, 0.1, 0, DataType::Float64}, {DataType::Float64, 1e300, 0, DataType::Float64},
        {DataType::Float64, 3e9, 1, DataType::Float32}, {DataType::Float64, NAN, 0, DataType::Float64},
    };
    for (const Case& c : cases) {
        Lerc2 lerc;
        Lerc2::Header h = lerc.getHeader();
        h.dataType = c.dt;
        lerc.setHeader(h);
        DataType reduced = DataType::Undefined;
        int tc = -1;
        switch (c.dt) {
        case DataType::Int8:
            tc = lerc.reducedTypeCode((signed char)(c.z), reduced);
            break;
        case DataType::UInt8:
            tc = lerc.reducedTypeCode((unsigned char)(c.z), reduced);
            break;
        case DataType::Int16:
            tc = lerc.reducedTypeCode(short(c.z), reduced);
            break;
        case DataType::UInt16:
            tc = lerc.reducedTypeCode((unsigned short)(c.z), reduced);
            break;
        case DataType::Int32:
            tc = lerc.reducedTypeCode(int(c.z), reduced);
            break;
        case DataType::UInt32:
            tc = lerc.reducedTypeCode((unsigned int)(c.z), reduced);
            break;
        case DataType::Float32:
            tc = lerc.reducedTypeCode(float(c.z), reduced);
            break;
        default:
            tc = lerc.reducedTypeCode(c.z, reduced);
            break;
        }
        EXPECT_EQ(tc, c.tc) << int(c.dt) << " " << c.z;
        EXPECT_EQ(reduced, c.reduced) << int(c.dt) << " " << c.z;
        EXPECT_EQ(lerc.reducedType(tc), int(c.reduced)) << int(c.dt) << " " << c.z;
    }
}

TEST(LercLerc2Tiles, ReadReducedValues) {
    struct Case {
        int dt;
        std::string bytes;
        double value;
    };
    const std::vector<Case> cases{
        {0, "FB", -5},           {1, "FB", 251},
        {2, "FE FF", -2},        {3, "FE FF", 65534},
        {4, "FF FF FF FF", -1},  {5, "FF FF FF FF", 4294967295.0},
        {6, "00 00 C0 3F", 1.5}, {7, "00 00 00 00 00 00 F8 3F", 1.5},
    };
    for (const Case& c : cases) {
        const Bytes bytes = hex(c.bytes);
        const Byte* p = bytes.data();
        std::size_t left = bytes.size();
        double v = 0;
        ASSERT_TRUE(Lerc2::readReducedValue(&p, left, c.dt, v));
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(left, 0u);
        // One byte short.
        p = bytes.data();
        left = bytes.size() - 1;
        EXPECT_FALSE(Lerc2::readReducedValue(&p, left, c.dt, v));
        EXPECT_EQ(p, bytes.data());
    }
    // Codes outside 0-7 read nothing and give 0.
    const Bytes one = hex("7F");
    const Byte* p = one.data();
    std::size_t left = 1;
    double v = 9;
    EXPECT_TRUE(Lerc2::readReducedValue(&p, left, -1, v));
    EXPECT_EQ(v, 0);
    EXPECT_EQ(left, 1u);
}

TEST(LercLerc2Tiles, ReaderHandSections) {
    // The UInt8 band of the writer, in every version's bit order, with and without the selection byte.
    for (const auto& [version, section] : std::vector<std::pair<int, std::string>>{
             {3, "00 01 01 82 04 E4"}, {2, "00 01 01 82 04 1B"}, {1, "01 01 82 04 1B"}, {3, "02 01 01 82 04 E4"}}) {
        const auto r = readHand<unsigned char>(2, 2, hex(section), 0.5, 4, version);
        EXPECT_TRUE(r.ok) << section;
        EXPECT_EQ(r.consumed, hex(section).size());
        EXPECT_EQ(r.pixels, (std::vector<unsigned char>{1, 2, 3, 4})) << section;
    }
    // Int16 ConstOffset with a signed byte: -5 everywhere.
    EXPECT_EQ(readHand<short>(2, 1, hex("83 FB"), 0.5).pixels, (std::vector<short>{-5, -5}));
    // Float64 offsets: tc 1 a float, tc 3 an int16.
    EXPECT_EQ(readHand<double>(1, 1, hex("43 00 00 20 40"), 0.5).pixels, std::vector<double>{2.5});
    EXPECT_EQ(readHand<double>(1, 1, hex("C3 F9 FF"), 0.5).pixels, std::vector<double>{-7});
    // Float32 BitStuffed 1.0 + q·0.5, capped at zMax.
    EXPECT_EQ(readHand<float>(2, 1, hex("81 01 81 02 02"), 0.25, 1.375).pixels, (std::vector<float>{1.0f, 1.375f}));
    EXPECT_EQ(readHand<float>(2, 1, hex("81 01 81 02 02"), 0.25, 10).pixels, (std::vector<float>{1.0f, 1.5f}));
    // W = 10: check values 0 and 1; a block with the wrong one fails.
    EXPECT_TRUE(readHand<short>(10, 1, hex("83 64 87 64"), 0.5).ok);
    EXPECT_FALSE(readHand<short>(10, 1, hex("83 64 83 64"), 0.5).ok);
    // Raw Int16 values.
    EXPECT_EQ(readHand<short>(2, 1, hex("00 FF FF 02 00"), 0.5).pixels, (std::vector<short>{-1, 2}));

    // Partial mask: valid pixels 0 and 2 of 4; the others start at 9.
    const Bytes mask = makeMask(4, 1, [](int k) { return k % 2 == 0; });
    // ConstZero writes valid pixels only.
    EXPECT_EQ(readHand<short>(4, 1, hex("02"), 0.5, 1e300, 3, &mask, short(9)).pixels,
              (std::vector<short>{0, 9, 0, 9}));
    // BitStuffed with one value per pixel fills invalid pixels too; with one per valid pixel not.
    EXPECT_EQ(readHand<short>(4, 1, hex("81 0A 81 04 0F"), 0.5, 1e300, 3, &mask, short(9)).pixels,
              (std::vector<short>{11, 11, 11, 11}));
    EXPECT_EQ(readHand<short>(4, 1, hex("81 0A 81 02 02"), 0.5, 1e300, 3, &mask, short(9)).pixels,
              (std::vector<short>{10, 9, 11, 9}));
    // Counts above the pixel count, or below the valid count and not the pixel count, fail.
    EXPECT_FALSE(readHand<short>(4, 1, hex("81 0A 81 05 1F"), 0.5, 1e300, 3, &mask).ok);
    EXPECT_FALSE(readHand<short>(4, 1, hex("81 0A 81 01 01"), 0.5, 1e300, 3, &mask).ok);
    EXPECT_TRUE(readHand<short>(4, 1, hex("81 0A 81 03 07"), 0.5, 1e300, 3, &mask).ok);
}

TEST(LercLerc2Tiles, ReaderConvertsEveryDecodedValue) {
    // Out-of-range and NaN values never reach an undefined conversion: NaN gives 0, others
    // saturate to 32 bits before the narrowing.
    EXPECT_EQ(
        readHand<int>(1, 1, hex("03 00 00 00 00 00 00 F0 7F"), 0.5, 1e300, 3, nullptr, 0, 8, DataType::Float64).pixels,
        std::vector<int>{INT_MAX});
    EXPECT_EQ(
        readHand<int>(1, 1, hex("03 00 00 00 00 00 00 F8 7F"), 0.5, 1e300, 3, nullptr, 0, 8, DataType::Float64).pixels,
        std::vector<int>{0});
    EXPECT_EQ(readHand<unsigned int>(1, 1, hex("03 00 00 00 00 00 00 F0 FF"), 0.5, 1e300, 3, nullptr, 0u, 8,
                                     DataType::Float64)
                  .pixels,
              std::vector<unsigned int>{0});
    // A wider output type of an 8-bit band.
    EXPECT_EQ(readHand<double>(2, 2, hex("00 01 01 82 04 E4"), 0.5, 4, 3, nullptr, 0.0, 8, DataType::UInt8).pixels,
              (std::vector<double>{1, 2, 3, 4}));
}

TEST(LercLerc2Tiles, ReaderRefusals) {
    // Every proper prefix of a valid section fails without moving the position.
    struct Case {
        DataType dt;
        int cols;
        int rows;
        double maxZError;
        std::string section;
    };
    const std::vector<Case> cases{
        {DataType::UInt8, 2, 2, 0.5, "00 01 01 82 04 E4"},
        {DataType::Float64, 1, 1, 0.5, "00 00 00 00 00 00 00 F8 3F"},
        {DataType::Float64, 1, 1, 0.5, "43 00 00 20 40"},
        {DataType::Float32, 2, 1, 0.25, "81 01 81 02 02"},
    };
    for (const Case& c : cases) {
        const Bytes full = hex(c.section);
        EXPECT_TRUE(readHand<double>(c.cols, c.rows, full, c.maxZError, 1e300, 3, nullptr, 0.0, 8, c.dt).ok);
        for (std::size_t n = 0; n < full.size(); ++n) {
            const Bytes cut(full.begin(), full.begin() + std::ptrdiff_t(n));
            EXPECT_FALSE(readHand<double>(c.cols, c.rows, cut, c.maxZError, 1e300, 3, nullptr, 0.0, 8, c.dt).ok)
                << c.section << " cut to " << n;
        }
    }
    // microBlockSize below 1, data types outside 0-7.
    EXPECT_FALSE(readHand<short>(1, 1, hex("83 64"), 0.5, 1e300, 3, nullptr, short(0), 0).ok);
    EXPECT_FALSE(readHand<short>(1, 1, hex("83 64"), 0.5, 1e300, 3, nullptr, short(0), -8).ok);
    EXPECT_FALSE(readHand<short>(1, 1, hex("83 64"), 0.5, 1e300, 3, nullptr, short(0), 8, DataType(8)).ok);
    EXPECT_FALSE(readHand<short>(1, 1, hex("83 64"), 0.5, 1e300, 3, nullptr, short(0), 8, DataType(-1)).ok);
    // A block size near 2^31: one block, the grid computed in 64 bits.
    EXPECT_TRUE(readHand<short>(3, 2, hex("83 64"), 0.5, 1e300, 3, nullptr, short(0), INT_MAX).ok);
    EXPECT_TRUE(readHand<short>(3, 2, hex("83 64"), 0.5, 1e300, 3, nullptr, short(0), INT_MAX - 1).ok);
    // No pixels: nothing to read; no output at all fails.
    {
        Lerc2 lerc;
        short pixel = 0;
        const Byte none = 0;
        const Byte* p = &none;
        std::size_t left = 0;
        EXPECT_TRUE(lerc.readTiles(&p, left, &pixel));
        EXPECT_FALSE(lerc.readTiles<short>(&p, left, nullptr));
        p = nullptr;
        EXPECT_FALSE(lerc.readTiles(&p, left, &pixel));
    }
    // Pixels written before the failing block keep their values.
    const auto r = readHand<short>(10, 1, hex("83 64 83 64"), 0.5);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.pixels[0], 100);
    EXPECT_EQ(r.pixels[9], 0);
}

// A code table of the given (symbol, length, code) entries, written by the table writer.
Bytes tableBytes(const std::vector<std::tuple<int, int, unsigned int>>& codes) {
    LercNS::HuffmanCoder coder;
    LercNS::HuffmanCoder::CodeTable table(256, {short(0), 0u});
    for (const auto& [symbol, len, code] : codes)
        table[std::size_t(symbol)] = {short(len), code};
    EXPECT_TRUE(coder.setCodeTable(table));
    Bytes out(1024);
    Byte* p = out.data();
    EXPECT_TRUE(coder.writeTable(&p));
    out.resize(std::size_t(p - out.data()));
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

TEST(LercLerc2Tiles, HuffmanHandSections) {
    // The Huffman form of the 2 x 2 band 1, 2 / 3, 4: table i0 1, i1 3 with lengths 1, 1; the
    // symbols 1, 1, 2, 1; the padding word.
    const std::string v3 =
        "01  04 00 00 00 00 01 00 00 01 00 00 00 03 00 00 00 81 02 03 00 00 00 40  00 00 00 20  00 00 00 00";
    const std::string v2 =
        "01  04 00 00 00 00 01 00 00 01 00 00 00 03 00 00 00 81 02 C0 00 00 00 40  00 00 00 20  00 00 00 00";
    for (const auto& [version, section] : std::vector<std::pair<int, std::string>>{{3, v3}, {2, v2}}) {
        const Bytes bytes = hex(section);
        ASSERT_EQ(bytes.size(), 32u);
        const auto r = readHand<unsigned char>(2, 2, bytes, 0.5, 4, version);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.consumed, 32u);
        EXPECT_EQ(r.pixels, (std::vector<unsigned char>{1, 2, 3, 4}));
        // Without its padding word the stream crosses the end.
        EXPECT_FALSE(readHand<unsigned char>(2, 2, Bytes(bytes.begin(), bytes.end() - 4), 0.5, 4, version).ok);
    }

    // Symbols 10, 5, 1, 250 (2-bit codes 10, 01, 00, 11): 10, 15 / 11, 5; the first pixel of
    // the second row is predicted by the pixel above.
    const Bytes table = tableBytes({{1, 2, 0}, {5, 2, 1}, {10, 2, 2}, {250, 2, 3}});
    const Bytes section = concat({hex("01"), table, hex("00 00 00 93  00 00 00 00")});
    const auto r = readHand<unsigned char>(2, 2, section, 0.5, 255);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.pixels, (std::vector<unsigned char>{10, 15, 11, 5}));

    // Signed: 127, then symbol 129 (+1) wraps to -128.
    const Bytes signedTable = tableBytes({{255, 1, 0}, {129, 1, 1}});
    const auto s =
        readHand<signed char>(2, 1, concat({hex("01"), signedTable, hex("00 00 00 40  00 00 00 00")}), 0.5, 127);
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(s.pixels, (std::vector<signed char>{127, -128}));

    // Exactly 32 code bits: one word and the padding word, 8 bytes of stream.
    const Bytes fourSymbols = concat({hex("01"), table, hex("93 93 93 93  00 00 00 00")});
    const Bytes withTail = concat({fourSymbols, hex("AA BB CC DD")});
    const auto t = readHand<unsigned char>(4, 4, withTail, 0.5, 255);
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(t.consumed, fourSymbols.size());
}

TEST(LercLerc2Tiles, HuffmanCodesSplitAcrossWords) {
    // Fifteen 2-bit codes (b = 30), then the 5-bit code 10110: its bits 10 end the first word and
    // 110 begin the second, followed by one more 2-bit code.
    const Bytes table = tableBytes({{0, 2, 0}, {7, 5, 22}});
    const Bytes stream = hex("02 00 00 00  00 00 00 C0  00 00 00 00");
    const Bytes section = concat({hex("01"), table, stream});
    std::vector<unsigned char> expected(17, 0);
    expected[15] = 7;
    expected[16] = 7;

    Lerc2 lerc;
    setUpBand<unsigned char>(lerc, 17, 1, nullptr, 0.5);
    std::vector<unsigned char> pixels(17, 0);
    const Byte* p = section.data();
    std::size_t left = section.size();
    ASSERT_TRUE(lerc.readTiles(&p, left, pixels.data()));
    EXPECT_EQ(pixels, expected);
    EXPECT_EQ(left, 0u);

    // The writer, with the table the reader kept, makes the same stream (its padding word 0).
    Bytes out(stream.size(), 0xEE);
    Byte* q = out.data();
    unsigned char zMin = 0, zMax = 0;
    ASSERT_TRUE(lerc.encodeHuffmanDeltas(expected.data(), &q, zMin, zMax));
    EXPECT_EQ(toHex(out), toHex(stream));
    EXPECT_EQ(q, out.data() + out.size());
    EXPECT_EQ(zMin, 0);
    EXPECT_EQ(zMax, 7);
}

TEST(LercLerc2Tiles, DeltaHistogramPredictors) {
    // Signed 127 then -128: difference -255 wraps to 1, symbol 129. Unsigned 0 then 255: 255;
    // 255 then 0: 1.
    {
        Lerc2 lerc;
        setUpBand<signed char>(lerc, 2, 1, nullptr, 0.5);
        std::vector<int> histo;
        const std::vector<signed char> data{127, -128};
        ASSERT_TRUE(lerc.computeDeltaHistogram(data.data(), histo));
        EXPECT_EQ(histo[255], 1);
        EXPECT_EQ(histo[129], 1);
    }
    {
        Lerc2 lerc;
        setUpBand<unsigned char>(lerc, 3, 1, nullptr, 0.5);
        std::vector<int> histo;
        const std::vector<unsigned char> data{0, 255, 0};
        ASSERT_TRUE(lerc.computeDeltaHistogram(data.data(), histo));
        EXPECT_EQ(histo[0], 1);
        EXPECT_EQ(histo[255], 1);
        EXPECT_EQ(histo[1], 1);
    }
    // A pixel with both neighbours invalid is predicted by the last valid value, rows above.
    {
        Lerc2 lerc;
        // 3 x 3: valid pixels 0 (value 50) and 8 (value 53) only.
        const Bytes mask = makeMask(3, 3, [](int k) { return k == 0 || k == 8; });
        setUpBand<unsigned char>(lerc, 3, 3, &mask, 0.5);
        std::vector<int> histo;
        const std::vector<unsigned char> data{50, 1, 1, 1, 1, 1, 1, 1, 53};
        ASSERT_TRUE(lerc.computeDeltaHistogram(data.data(), histo));
        EXPECT_EQ(histo[50], 1);
        EXPECT_EQ(histo[3], 1);
    }
}

} // namespace
