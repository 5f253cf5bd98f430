#pragma once

// Decoding of LERC1 parts, shared by the library's silent reader (LercNS::CntZImage), the
// reporting global reader (::CntZImage) and the blob-information scan (Lerc1Scan.h). The decoder
// writes through a raster: CntZRaster over an array of pixels holding float cnt and float z, or
// the scan's validity bits.

#include "BitMask.h"
#include "CntZImage.h"
#include "RLE.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace LercNS {
inline namespace gnrcodecs {
namespace detail {

// Receives one failure report (prefix, text); null for a silent reader.
using Lerc1Report = void (*)(const char* prefix, const char* text);

constexpr char LERC1_TYPE_STRING[] = "CntZImage ";
constexpr std::size_t LERC1_TYPE_STRING_SIZE = 10;
constexpr int LERC1_VERSION = 11;
constexpr int LERC1_MAX_SIZE = 20000;
constexpr std::size_t LERC1_HEADER_SIZE = LERC1_TYPE_STRING_SIZE + 24;
constexpr std::size_t LERC1_PART_HEADER_SIZE = 16;

inline float loadF32(const Byte* p) {
    const std::uint32_t bits = loadU32(p);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

inline void storeF32(Byte* p, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof v);
    storeU32(p, bits);
}

// The fields after the type string of a blob header.
struct Lerc1Header {
    int version = 0;
    int imageType = 0;
    int height = 0;
    int width = 0;
    double maxZError = 0;

    void load(const Byte* p) {
        version = loadI32(p);
        imageType = loadI32(p + 4);
        height = loadI32(p + 8);
        width = loadI32(p + 12);
        maxZError = loadF64(p + 16);
    }
};

struct Lerc1PartHeader {
    int tileRows = 0;
    int tileCols = 0;
    int dataBytes = 0;
    float maxValue = 0;

    void load(const Byte* p) {
        tileRows = loadI32(p);
        tileCols = loadI32(p + 4);
        dataBytes = loadI32(p + 8);
        maxValue = loadF32(p + 12);
    }
};

// An offset of 1 (int8), 2 (int16) or 4 (float32) bytes.
inline bool lerc1ReadFlt(const Byte** ppByte, std::size_t& nBytesRemaining, float& z, int numBytes) {
    const Byte* p = *ppByte;
    if ((numBytes != 1 && numBytes != 2 && numBytes != 4) || nBytesRemaining < std::size_t(numBytes))
        return false;
    if (numBytes == 1)
        z = float(static_cast<signed char>(p[0]));
    else if (numBytes == 2)
        z = float(static_cast<std::int16_t>(loadU16(p)));
    else
        z = loadF32(p);
    *ppByte = p + numBytes;
    nBytesRemaining -= std::size_t(numBytes);
    return true;
}

// Offset width in bytes of a flag byte's bits 6 and 7 (0 for the invalid code 3).
inline int lerc1OffsetBytes(Byte flag) {
    const int code = flag >> 6;
    return code == 0 ? 4 : code == 3 ? 0 : 3 - code;
}

// Walks the tile grid of numTilesVert x numTilesHori full tiles (> 0 each) in row-major order,
// the remainder tile row and column included, and calls f(i0, i1, j0, j1) for each tile with
// pixels; stops at the first tile for which f gives false.
template <class F> bool lerc1ForEachTile(int height, int width, int numTilesVert, int numTilesHori, F&& f) {
    const int tileHeight = height / numTilesVert;
    const int tileWidth = width / numTilesHori;
    // More tiles than rows or columns leave the nominal tiles empty: only the last tile row or
    // column has pixels, and the loops go straight to it.
    for (std::int64_t iTile = tileHeight == 0 ? numTilesVert : 0; iTile <= numTilesVert; ++iTile) {
        const int i0 = int(iTile * tileHeight);
        const int rows = iTile == numTilesVert ? height % numTilesVert : tileHeight;
        if (rows == 0)
            continue;
        for (std::int64_t jTile = tileWidth == 0 ? numTilesHori : 0; jTile <= numTilesHori; ++jTile) {
            const int j0 = int(jTile * tileWidth);
            const int cols = jTile == numTilesHori ? width % numTilesHori : tileWidth;
            if (cols != 0 && !f(i0, i0 + rows, j0, j0 + cols))
                return false;
        }
    }
    return true;
}

// Pixels of type Pixel (float cnt, float z) in a row-major array: the raster the readers fill.
template <class Pixel> struct CntZRaster {
    Pixel* data;
    int width;
    int height;

    Pixel& at(int i, int j) { return data[std::size_t(i) * std::size_t(width) + std::size_t(j)]; }

    bool valid(int i, int j) { return at(i, j).cnt > 0; }
    std::size_t countValid(int i0, int i1, int j0, int j1) {
        std::size_t n = 0;
        for (int i = i0; i < i1; ++i)
            for (int j = j0; j < j1; ++j)
                if (at(i, j).cnt > 0)
                    ++n;
        return n;
    }
    void setCount(int i, int j, float cnt) { at(i, j).cnt = cnt; }
    // Every pixel of the tile gets the count; clearValue also sets its value to 0.
    void fillCounts(int i0, int i1, int j0, int j1, float cnt, bool clearValue) {
        for (int i = i0; i < i1; ++i)
            for (int j = j0; j < j1; ++j) {
                at(i, j).cnt = cnt;
                if (clearValue)
                    at(i, j).z = 0.0f;
            }
    }
    void fillAllCounts(float cnt) {
        const std::size_t n = std::size_t(width) * std::size_t(height);
        for (std::size_t k = 0; k < n; ++k)
            data[k].cnt = cnt;
    }
    // Counts 1 and 0 from a validity mask of (width x height + 7) / 8 bytes, run-length coded.
    bool setCountsFromMask(const Byte* rle, std::size_t nBytes) {
        BitMask mask;
        std::size_t decoded = 0;
        if (!mask.setSize(width, height) || !RLE::decode(rle, nBytes, mask.bits(), mask.size(), &decoded) ||
            decoded != mask.size())
            return false;
        const std::size_t n = std::size_t(width) * std::size_t(height);
        for (std::size_t k = 0; k < n; ++k)
            data[k].cnt = mask.isValid(int(k)) ? 1.0f : 0.0f;
        return true;
    }
    void setValue(int i, int j, float z) { at(i, j).z = z; }
    // The value of every pixel of the tile that is valid (every pixel with allPixels).
    void fillValues(int i0, int i1, int j0, int j1, float z, bool allPixels) {
        for (int i = i0; i < i1; ++i)
            for (int j = j0; j < j1; ++j)
                if (allPixels || at(i, j).cnt > 0)
                    at(i, j).z = z;
    }
};

// One raster being decoded through `raster` (CntZRaster or the scan's), with the scratch array
// of bit-stuffed blocks and the reporting.
template <class Raster> struct Lerc1Decoder {
    Raster raster;
    std::vector<unsigned int>& scratch;
    bool allPixelsValid; // every count is the constant count part's maxValue > 0
    Lerc1Report report;

    void fail(const char* prefix, const char* text) const {
        if (report != nullptr)
            report(prefix, text);
    }

    // Decodes one part's data of nBytes bytes; the count part's special forms included.
    // allPixelsValid is cleared by the caller before the count part.
    bool decodePart(bool zPart, const Lerc1PartHeader& h, double maxZErrorInFile, const Byte* bArr,
                    std::size_t nBytes) {
        if (!zPart && h.tileRows == 0 && h.tileCols == 0) {
            if (h.dataBytes == 0) {
                raster.fillAllCounts(h.maxValue);
                allPixelsValid = h.maxValue > 0;
                return true;
            }
            // Silently, as the format's readers do.
            return raster.setCountsFromMask(bArr, nBytes);
        }
        if (!readTiles(zPart, maxZErrorInFile, h.tileRows, h.tileCols, h.maxValue, bArr, nBytes)) {
            fail("Error in CntZImage::read(...): ", "decode from buffer failed");
            return false;
        }
        return true;
    }

    bool readTiles(bool zPart, double maxZErrorInFile, int numTilesVert, int numTilesHori, float maxValInImg,
                   const Byte* bArr, std::size_t nBytes) {
        if (numTilesVert <= 0 || numTilesHori <= 0)
            return false; // no tile grid
        const Byte* p = bArr;
        std::size_t left = nBytes;
        return lerc1ForEachTile(
            raster.height, raster.width, numTilesVert, numTilesHori, [&](int i0, int i1, int j0, int j1) {
                const bool ok = zPart ? readZTile(&p, left, i0, i1, j0, j1, maxZErrorInFile, maxValInImg)
                                      : readCntTile(&p, left, i0, i1, j0, j1);
                if (!ok)
                    fail("Error in CntZImage::readTiles(...): ", "read tile failed");
                return ok;
            });
    }

    bool readCntTile(const Byte** ppByte, std::size_t& nBytesRemaining, int i0, int i1, int j0, int j1) {
        static constexpr char PREFIX[] = "Error in CntZImage::readCntTile(...): ";
        const Byte* p = *ppByte;
        std::size_t left = nBytesRemaining;
        if (left < 1)
            return false;
        const Byte flag = *p++;
        --left;
        const std::size_t numPixel = std::size_t(i1 - i0) * std::size_t(j1 - j0);

        if (flag == 2) {
            // counts stay as they are
        } else if (flag == 3 || flag == 4) {
            raster.fillCounts(i0, i1, j0, j1, flag == 3 ? -1.0f : 1.0f, true);
        } else if (flag == 0) {
            if (numPixel * 4 > left)
                return false;
            for (int i = i0; i < i1; ++i)
                for (int j = j0; j < j1; ++j, p += 4)
                    raster.setCount(i, j, loadF32(p));
            left -= numPixel * 4;
        } else {
            if ((flag & 63) > 4) {
                fail(PREFIX, "compression flag > 4 detected");
                return false;
            }
            float offset = 0;
            if (!lerc1ReadFlt(&p, left, offset, lerc1OffsetBytes(flag)))
                return false;
            bool allZero = false;
            if (!BitStuffer::read(&p, left, scratch, numPixel, allZero)) {
                fail(PREFIX, "BitStuffer::read(...) failed");
                return false;
            }
            if (allZero) {
                raster.fillCounts(i0, i1, j0, j1, offset + 0.0f, false);
            } else {
                std::size_t k = 0;
                for (int i = i0; i < i1; ++i)
                    for (int j = j0; j < j1; ++j)
                        raster.setCount(i, j, offset + float(scratch[k++]));
            }
        }
        *ppByte = p;
        nBytesRemaining = left;
        return true;
    }

    bool readZTile(const Byte** ppByte, std::size_t& nBytesRemaining, int i0, int i1, int j0, int j1,
                   double maxZErrorInFile, float maxZInImg) {
        static constexpr char PREFIX[] = "Error in CntZImage::readZTile(...): ";
        const Byte* p = *ppByte;
        std::size_t left = nBytesRemaining;
        if (left < 1)
            return false;
        const Byte flag = *p++;
        --left;
        const int m = flag & 63;
        if (m > 3) {
            fail(PREFIX, "compression flag > 3 detected");
            return false;
        }

        // Only the raw and bit-stuffed forms need the tile's valid count.
        if (m == 2) {
            raster.fillValues(i0, i1, j0, j1, 0.0f, false);
        } else if (m == 0) {
            const std::size_t numValid = raster.countValid(i0, i1, j0, j1);
            if (numValid * 4 > left)
                return false;
            for (int i = i0; i < i1; ++i)
                for (int j = j0; j < j1; ++j)
                    if (raster.valid(i, j)) {
                        raster.setValue(i, j, loadF32(p));
                        p += 4;
                    }
            left -= numValid * 4;
        } else {
            float offset = 0;
            if (!lerc1ReadFlt(&p, left, offset, lerc1OffsetBytes(flag)))
                return false;
            if (m == 3) {
                raster.fillValues(i0, i1, j0, j1, offset, false);
            } else {
                const std::size_t numElements =
                    allPixelsValid ? std::size_t(i1 - i0) * std::size_t(j1 - j0) : raster.countValid(i0, i1, j0, j1);
                bool allZero = false;
                if (!BitStuffer::read(&p, left, scratch, numElements, allZero)) {
                    fail(PREFIX, "BitStuffer::read(...) failed");
                    return false;
                }
                const double invScale = 2 * maxZErrorInFile;
                const auto value = [&](unsigned int element) {
                    const float z = float(double(element) * invScale + double(offset));
                    return z > maxZInImg ? maxZInImg : z;
                };
                if (allZero) {
                    raster.fillValues(i0, i1, j0, j1, value(0), allPixelsValid);
                } else {
                    std::size_t k = 0;
                    for (int i = i0; i < i1; ++i)
                        for (int j = j0; j < j1; ++j) {
                            if (!allPixelsValid && !raster.valid(i, j))
                                continue;
                            raster.setValue(i, j, value(scratch[k++]));
                        }
                }
            }
        }
        *ppByte = p;
        nBytesRemaining = left;
        return true;
    }
};

// The decoder of the two readers, over their pixel arrays.
template <class Pixel> using Lerc1PixelDecoder = Lerc1Decoder<CntZRaster<Pixel>>;

} // namespace detail
} // namespace gnrcodecs
} // namespace LercNS
