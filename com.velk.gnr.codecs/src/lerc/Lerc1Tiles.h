#pragma once

// Decoding of LERC1 parts, shared by the library's silent reader (LercNS::CntZImage) and the
// reporting global reader (::CntZImage). Both pixel types hold float cnt and float z.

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

// One raster being decoded: its pixels, scratch array and reporting.
template <class Pixel> struct Lerc1Decoder {
    Pixel* data;
    int width;
    int height;
    std::vector<unsigned int>& scratch;
    bool allPixelsValid; // every count is the constant count part's maxValue > 0
    Lerc1Report report;

    Pixel& at(int i, int j) { return data[std::size_t(i) * std::size_t(width) + std::size_t(j)]; }

    void fail(const char* prefix, const char* text) const {
        if (report != nullptr)
            report(prefix, text);
    }

    // Decodes one part's data of nBytes bytes; the count part's special forms included.
    // allPixelsValid is cleared by the caller before the count part.
    bool decodePart(bool zPart, const Lerc1PartHeader& h, double maxZErrorInFile, const Byte* bArr,
                    std::size_t nBytes) {
        if (!zPart && h.tileRows == 0 && h.tileCols == 0) {
            const std::size_t n = std::size_t(width) * std::size_t(height);
            if (h.dataBytes == 0) {
                for (std::size_t k = 0; k < n; ++k)
                    data[k].cnt = h.maxValue;
                allPixelsValid = h.maxValue > 0;
                return true;
            }
            BitMask mask;
            std::size_t decoded = 0;
            if (!mask.setSize(width, height) || !RLE::decode(bArr, nBytes, mask.bits(), mask.size(), &decoded) ||
                decoded != mask.size())
                return false; // silently, as the format's readers do
            for (std::size_t k = 0; k < n; ++k)
                data[k].cnt = mask.isValid(int(k)) ? 1.0f : 0.0f;
            return true;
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
        return lerc1ForEachTile(height, width, numTilesVert, numTilesHori, [&](int i0, int i1, int j0, int j1) {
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
            for (int i = i0; i < i1; ++i)
                for (int j = j0; j < j1; ++j) {
                    at(i, j).cnt = flag == 3 ? -1.0f : 1.0f;
                    at(i, j).z = 0.0f;
                }
        } else if (flag == 0) {
            if (numPixel * 4 > left)
                return false;
            for (int i = i0; i < i1; ++i)
                for (int j = j0; j < j1; ++j, p += 4)
                    at(i, j).cnt = loadF32(p);
            left -= numPixel * 4;
        } else {
            if ((flag & 63) > 4) {
                fail(PREFIX, "compression flag > 4 detected");
                return false;
            }
            float offset = 0;
            if (!lerc1ReadFlt(&p, left, offset, lerc1OffsetBytes(flag)))
                return false;
            if (!BitStuffer::read(&p, left, scratch, numPixel)) {
                fail(PREFIX, "BitStuffer::read(...) failed");
                return false;
            }
            std::size_t k = 0;
            for (int i = i0; i < i1; ++i)
                for (int j = j0; j < j1; ++j)
                    at(i, j).cnt = offset + float(scratch[k++]);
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

        std::size_t numValid = 0;
        for (int i = i0; i < i1; ++i)
            for (int j = j0; j < j1; ++j)
                if (at(i, j).cnt > 0)
                    ++numValid;

        if (m == 2) {
            for (int i = i0; i < i1; ++i)
                for (int j = j0; j < j1; ++j)
                    if (at(i, j).cnt > 0)
                        at(i, j).z = 0;
        } else if (m == 0) {
            if (numValid * 4 > left)
                return false;
            for (int i = i0; i < i1; ++i)
                for (int j = j0; j < j1; ++j)
                    if (at(i, j).cnt > 0) {
                        at(i, j).z = loadF32(p);
                        p += 4;
                    }
            left -= numValid * 4;
        } else {
            float offset = 0;
            if (!lerc1ReadFlt(&p, left, offset, lerc1OffsetBytes(flag)))
                return false;
            if (m == 3) {
                for (int i = i0; i < i1; ++i)
                    for (int j = j0; j < j1; ++j)
                        if (at(i, j).cnt > 0)
                            at(i, j).z = offset;
            } else {
                const std::size_t numElements =
                    allPixelsValid ? std::size_t(i1 - i0) * std::size_t(j1 - j0) : numValid;
                if (!BitStuffer::read(&p, left, scratch, numElements)) {
                    fail(PREFIX, "BitStuffer::read(...) failed");
                    return false;
                }
                const double invScale = 2 * maxZErrorInFile;
                std::size_t k = 0;
                for (int i = i0; i < i1; ++i)
                    for (int j = j0; j < j1; ++j) {
                        Pixel& cz = at(i, j);
                        if (!allPixelsValid && !(cz.cnt > 0))
                            continue;
                        const float z = float(double(scratch[k++]) * invScale + double(offset));
                        cz.z = z > maxZInImg ? maxZInImg : z;
                    }
            }
        }
        *ppByte = p;
        nBytesRemaining = left;
        return true;
    }
};

} // namespace detail
} // namespace gnrcodecs
} // namespace LercNS
