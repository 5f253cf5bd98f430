#pragma once

// One input through the LERC readers, as the fuzz harness and the mutation loop of the tests
// run it. The first byte selects the reader; the rest is its input, held in a buffer of exactly
// its size so that any read beyond it is caught by the address sanitizer.
//
//   0  RLE::decode into an output of (bytes 1-2) bytes
//   1  BitStuffer2::read, current bit order, block after block
//   2  BitStuffer2::read, older bit order, block after block
//   3  HuffmanCoder::readTable (version 3 or 2 by the low bit of byte 1), buildDecoder and
//      decodeSymbol over the words that follow
//   4  Lerc2 header and mask section, twice (a series of two bands on one object)
//   5  a whole Lerc2 band: header, mask section, flag byte and tile section, the tile section
//      read into each of the eight pixel types
//   6  gnr_lerc_getBlobInfo
//   7  gnr_lerc_decode into the type of byte 1 (mod 8), with and without validity bytes, of the
//      rest: the size blob information gives, else 1 x 1 x 1
//   8  gnr_lerc_decodeToDouble likewise (no type byte)
//   9  LercNS::CntZImage::read of a LERC1 band, then values-only bands of what follows
//  10  the global CntZImage::read from memory likewise (its messages silenced)
//  11  the global CntZImage::read from a C stream over the input, blob after blob
//  12  the global TImage<CntZ>::read from a stream over the input
// Blobs whose headers announce more than MAX_DECODE_PIXELS pixels are skipped by 7 to 12 (6 reads
// every blob: the blob information keeps no raster of a blob's pixels).

#include "lerc/BitStuffer2.h"
#include "lerc/CntZImage.h"
#include "lerc/HuffmanCoder.h"
#include "lerc/Lerc1Image.h"
#include "lerc/Lerc2.h"
#include "lerc/LercCApi.h"
#include "lerc/RLE.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lerctest {

enum class Reader : std::uint8_t {
    RLE = 0,
    BitStuffer = 1,
    BitStufferOld = 2,
    Huffman = 3,
    Frame = 4,
    Band = 5,
    BlobInfo = 6,
    Decode = 7,
    DecodeToDouble = 8,
    Lerc1 = 9,
    GlobalLerc1 = 10,
    GlobalLerc1File = 11,
    TImageFile = 12
};
constexpr int NUM_READERS = 13;

// Values a block may hold at most in these runs (as a tile of 128 x 128 pixels would).
constexpr std::size_t MAX_BLOCK_VALUES = 1 << 16;
constexpr int MAX_SYMBOLS = 1 << 16;
// Larger bands are legal, but the mask of every one of them costs up to 256 MiB to fill.
constexpr std::int64_t MAX_PIXELS = std::int64_t(1) << 24;
// Bands whose tiles are read: eight pixel arrays of up to 8 MiB each.
constexpr std::int64_t MAX_BAND_PIXELS = std::int64_t(1) << 20;

inline void exerciseRLE(const LercNS::Byte* p, std::size_t size) {
    if (size < 2)
        return;
    std::vector<LercNS::Byte> out(std::size_t(p[0] | p[1] << 8));
    std::size_t decoded = 0;
    LercNS::RLE::decode(p + 2, size - 2, out.data(), out.size(), &decoded);
}

inline void exerciseBitStuffer(const LercNS::Byte* p, std::size_t size, int version) {
    LercNS::BitStuffer2 bs;
    std::vector<unsigned int> values;
    while (size > 0 && bs.read(&p, size, values, MAX_BLOCK_VALUES, version)) {
    }
}

inline void exerciseHuffman(const LercNS::Byte* p, std::size_t size) {
    if (size < 1)
        return;
    const int version = (p[0] & 1) != 0 ? 2 : 3;
    ++p;
    --size;
    LercNS::HuffmanCoder table;
    if (!table.readTable(&p, size, version))
        return;
    LercNS::HuffmanCoder decoder;
    int numBitsLUT = 0;
    if (!decoder.setCodeTable(table.getCodeTable()) || !decoder.buildDecoder(numBitsLUT))
        return;
    std::size_t wordsLeft = size / 4;
    int bitPos = 0;
    int symbol = 0;
    for (int i = 0; i < MAX_SYMBOLS && decoder.decodeSymbol(&p, wordsLeft, bitPos, numBitsLUT, symbol); ++i) {
    }
    decoder.clear();
}

inline void exerciseFrame(const LercNS::Byte* p, std::size_t size) {
    LercNS::Lerc2 lerc;
    for (int band = 0; band < 2; ++band) {
        const LercNS::Byte* blob = p;
        const std::size_t blobLeft = size;
        LercNS::Lerc2::Header header;
        if (!LercNS::Lerc2::readHeader(&p, size, header) || std::size_t(header.blobSize) > blobLeft ||
            std::int64_t(header.cols) * header.rows > MAX_PIXELS)
            return;
        // The mask section reads only inside its own blob.
        std::size_t left = std::size_t(header.blobSize) - (blobLeft - size);
        lerc.setHeader(header);
        if (!lerc.readMask(&p, left))
            return;
        LercNS::Lerc2::computeChecksum(blob + 14, header.blobSize - 14);
        lerc.getBitMask().countValidBits();
        p = blob + header.blobSize;
        size = blobLeft - std::size_t(header.blobSize);
    }
}

template <class T>
void readTilesAs(LercNS::Lerc2& lerc, const LercNS::Byte* section, std::size_t size, std::size_t numPixels) {
    std::vector<T> pixels(numPixels > 0 ? numPixels : 1, T(0));
    std::size_t left = size;
    lerc.readTiles(&section, left, pixels.data());
}

inline void exerciseBand(const LercNS::Byte* p, std::size_t size) {
    const LercNS::Byte* blob = p;
    std::size_t left = size;
    LercNS::Lerc2::Header header;
    if (!LercNS::Lerc2::readHeader(&p, left, header) || std::size_t(header.blobSize) > size ||
        std::int64_t(header.cols) * header.rows > MAX_BAND_PIXELS)
        return;
    std::size_t inBlob = std::size_t(header.blobSize) - std::size_t(p - blob);
    LercNS::Lerc2 lerc;
    lerc.setHeader(header);
    if (!lerc.readMask(&p, inBlob))
        return;
    // As the band reader: no tiles for an empty or constant band, nor after a flag other than 0.
    if (header.validCount == 0 || header.zMin == header.zMax || inBlob < 1 || *p != 0)
        return;
    // The section alone in a buffer of its size: the band's end is the buffer's.
    const std::vector<LercNS::Byte> section(p + 1, p + inBlob);
    const std::size_t numPixels = std::size_t(header.cols) * std::size_t(header.rows);
    readTilesAs<signed char>(lerc, section.data(), section.size(), numPixels);
    readTilesAs<unsigned char>(lerc, section.data(), section.size(), numPixels);
    readTilesAs<short>(lerc, section.data(), section.size(), numPixels);
    readTilesAs<unsigned short>(lerc, section.data(), section.size(), numPixels);
    readTilesAs<int>(lerc, section.data(), section.size(), numPixels);
    readTilesAs<unsigned int>(lerc, section.data(), section.size(), numPixels);
    readTilesAs<float>(lerc, section.data(), section.size(), numPixels);
    readTilesAs<double>(lerc, section.data(), section.size(), numPixels);
}

// Pixels (times bands) a decoded blob may announce in these runs.
constexpr std::int64_t MAX_DECODE_PIXELS = std::int64_t(1) << 18;

// Whether the blob's first header (Lerc2, LERC1 or the raster file format, whose sizes lie at the
// same places) announces at most MAX_DECODE_PIXELS pixels.
inline bool smallBlob(const LercNS::Byte* p, std::size_t size) {
    if (size >= 26 && std::memcmp(p, "CntZImage ", 10) == 0) {
        const std::int64_t h = LercNS::detail::loadI32(p + 18), w = LercNS::detail::loadI32(p + 22);
        return h * w <= MAX_DECODE_PIXELS; // a negative size is refused by the reader
    }
    return true; // Lerc2 headers allocate nothing before the decode's own size is checked
}

inline void exerciseBlobInfo(const LercNS::Byte* p, std::size_t size) {
    if (size == 0)
        return;
    unsigned int info[7];
    double range[3];
    gnr_lerc_getBlobInfo(p, unsigned(size), info, range, 7, 3);
}

// cols, rows and bands of the blob, or 1 x 1 x 1; false when too large to decode here.
inline bool decodeSize(const LercNS::Byte* p, std::size_t size, int& cols, int& rows, int& bands) {
    cols = rows = bands = 1;
    if (size == 0 || !smallBlob(p, size))
        return false;
    unsigned int info[7] = {};
    double range[3];
    if (gnr_lerc_getBlobInfo(p, unsigned(size), info, range, 7, 3) == 0 && info[2] > 0 && info[3] > 0 && info[4] > 0) {
        if (std::int64_t(info[2]) * info[3] * info[4] > MAX_DECODE_PIXELS)
            return false;
        cols = int(info[2]);
        rows = int(info[3]);
        bands = int(info[4]);
    }
    return true;
}

inline void exerciseDecode(const LercNS::Byte* p, std::size_t size, bool toDouble) {
    unsigned int type = 7;
    if (!toDouble) {
        if (size < 1)
            return;
        type = p[0] % 8;
        ++p;
        --size;
    }
    int cols = 0, rows = 0, bands = 0;
    if (!decodeSize(p, size, cols, rows, bands))
        return;
    const std::size_t n = std::size_t(cols) * std::size_t(rows);
    std::vector<double> out(n * std::size_t(bands)); // room for every type
    std::vector<unsigned char> valid(n);
    for (unsigned char* vb : {static_cast<unsigned char*>(nullptr), valid.data()}) {
        if (toDouble)
            gnr_lerc_decodeToDouble(p, unsigned(size), vb, cols, rows, bands, out.data());
        else
            gnr_lerc_decode(p, unsigned(size), vb, cols, rows, bands, type, out.data());
    }
}

inline void exerciseLerc1(const LercNS::Byte* p, std::size_t size) {
    if (!smallBlob(p, size))
        return;
    LercNS::CntZImage img;
    std::size_t left = size;
    if (!img.read(&p, left, 1e12, false, false))
        return;
    // Later bands must not announce more than the first one either: they take its size.
    for (int band = 0; band < 4 && left > 0; ++band)
        if (!img.read(&p, left, 1e12, false, true))
            break;
}

// Standard output dropped while alive (the global readers report every failure there).
class QuietStdout {
public:
    QuietStdout() : m_saved(std::cout.rdbuf(nullptr)) {}
    ~QuietStdout() {
        std::cout.rdbuf(m_saved);
        std::cout.clear();
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    std::streambuf* m_saved;
};

inline void exerciseGlobalLerc1(const LercNS::Byte* p, std::size_t size) {
    if (!smallBlob(p, size))
        return;
    QuietStdout quiet;
    CntZImage img;
    std::size_t left = size;
    if (!img.read(&p, left, 1e12, false, false))
        return;
    for (int band = 0; band < 4 && left > 0; ++band)
        if (!img.read(&p, left, 1e12, false, true))
            break;
}

inline void exerciseGlobalLerc1File(const LercNS::Byte* p, std::size_t size) {
    if (size == 0 || !smallBlob(p, size))
        return;
    QuietStdout quiet;
    std::string bytes(reinterpret_cast<const char*>(p), size);
    std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    if (file == nullptr)
        return;
    CntZImage img;
    for (int band = 0; band < 4 && img.read(file, 1e12); ++band) {
        // Later blobs announce their own size: check it before each read.
        const long at = std::ftell(file);
        if (at < 0 || !smallBlob(p + at, size - std::size_t(at)))
            break;
    }
    std::fclose(file);
}

inline void exerciseTImageFile(const LercNS::Byte* p, std::size_t size) {
    if (!smallBlob(p, size))
        return;
    QuietStdout quiet;
    std::istringstream in(std::string(reinterpret_cast<const char*>(p), size));
    CntZImage img;
    img.read(in);
}

inline void exercise(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return;
    const std::vector<LercNS::Byte> input(data + 1, data + size);
    const LercNS::Byte* p = input.data();
    const std::size_t n = input.size();
    switch (Reader(data[0] % NUM_READERS)) {
    case Reader::RLE:
        exerciseRLE(p, n);
        break;
    case Reader::BitStuffer:
        exerciseBitStuffer(p, n, 3);
        break;
    case Reader::BitStufferOld:
        exerciseBitStuffer(p, n, 2);
        break;
    case Reader::Huffman:
        exerciseHuffman(p, n);
        break;
    case Reader::Frame:
        exerciseFrame(p, n);
        break;
    case Reader::Band:
        exerciseBand(p, n);
        break;
    case Reader::BlobInfo:
        exerciseBlobInfo(p, n);
        break;
    case Reader::Decode:
        exerciseDecode(p, n, false);
        break;
    case Reader::DecodeToDouble:
        exerciseDecode(p, n, true);
        break;
    case Reader::Lerc1:
        exerciseLerc1(p, n);
        break;
    case Reader::GlobalLerc1:
        exerciseGlobalLerc1(p, n);
        break;
    case Reader::GlobalLerc1File:
        exerciseGlobalLerc1File(p, n);
        break;
    case Reader::TImageFile:
        exerciseTImageFile(p, n);
        break;
    }
}

} // namespace lerctest
