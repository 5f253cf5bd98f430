// The LERC1 writer of the global CntZImage: size computation, tiling search and tile writers.

#include "Lerc1Image.h"

#include "Lerc1Tiles.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <new>

namespace {

using LercNS::Byte;
namespace lerc = LercNS::detail;

// Tiles whose range over the quantisation step exceeds this are stored raw.
constexpr double MAX_QUANTIZED = 268435456.0;
constexpr int TILE_SIZES[] = {8, 11, 15, 20, 32, 64};

void report(const char* prefix, const char* text) {
    std::cout << prefix << text << std::endl;
}

// Offset width code of a flag byte for an offset of 1, 2 or 4 bytes.
int offsetCode(int numBytes) {
    return numBytes == 1 ? 2 : numBytes == 2 ? 1 : 0;
}

// max - min in float, then in steps of 2 * maxZError in double.
double quantizedRange(float zMin, float zMax, double maxZError) {
    const float range = zMax - zMin;
    return double(range) / (2 * maxZError);
}

// A value tile is raw when the quantisation is off, out of range or undefined (NaN values or
// error bound, a negative step over differing values).
bool rawValues(double q, double maxZError, bool hasNaN) {
    return maxZError == 0 || hasNaN || !(q >= 0 && q <= MAX_QUANTIZED);
}

} // namespace

int CntZImage::numBytesFlt(float z) {
    if (!(z >= float(INT_MIN) && z < -float(INT_MIN)))
        return 4;
    const int l = int(z);
    if (float(static_cast<signed char>(l)) == z)
        return 1;
    if (float(static_cast<std::int16_t>(l)) == z)
        return 2;
    return 4;
}

bool CntZImage::writeFlt(Byte** ppByte, float z, int numBytes) {
    Byte* p = *ppByte;
    if (numBytes == 1)
        p[0] = Byte(static_cast<signed char>(int(z)));
    else if (numBytes == 2)
        lerc::storeU16(p, std::uint16_t(static_cast<std::int16_t>(int(z))));
    else if (numBytes == 4)
        lerc::storeF32(p, z);
    else
        return false;
    *ppByte = p + numBytes;
    return true;
}

bool CntZImage::cntsNoInt() const {
    const std::size_t n = std::size_t(m_width) * std::size_t(m_height);
    float maxDiff = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const float cnt = m_data[k].cnt;
        const float d = std::fabs(cnt - std::trunc(cnt + 0.5f));
        if (std::isnan(d))
            return true; // NaN or infinite counts are stored raw
        if (d > maxDiff)
            maxDiff = d;
    }
    return maxDiff > 0.0001f;
}

bool CntZImage::computeCntStats(int i0, int i1, int j0, int j1, float& cntMin, float& cntMax) const {
    if (i0 < 0 || j0 < 0 || i1 > m_height || j1 > m_width) {
        report("Error in CntZImage::computeCntStats(...): ", "input frame exceeds image boundaries");
        return false;
    }
    cntMin = FLT_MAX;
    cntMax = -FLT_MAX;
    bool hasNaN = false;
    for (int i = i0; i < i1; ++i)
        for (int j = j0; j < j1; ++j) {
            const float cnt = (*this)(i, j).cnt;
            hasNaN = hasNaN || std::isnan(cnt);
            if (cnt < cntMin)
                cntMin = cnt;
            if (cnt > cntMax)
                cntMax = cnt;
        }
    if (hasNaN) // the tile is then stored raw
        cntMin = cntMax = std::numeric_limits<float>::quiet_NaN();
    return true;
}

bool CntZImage::computeZStats(int i0, int i1, int j0, int j1, float& zMin, float& zMax, int& numValidPixel,
                              bool& hasNaN) const {
    if (i0 < 0 || j0 < 0 || i1 > m_height || j1 > m_width) {
        report("Error in CntZImage::computeZStats(...): ", "input frame exceeds image boundaries");
        return false;
    }
    zMin = FLT_MAX;
    zMax = -FLT_MAX;
    numValidPixel = 0;
    hasNaN = false;
    for (int i = i0; i < i1; ++i)
        for (int j = j0; j < j1; ++j) {
            const CntZ& cz = (*this)(i, j);
            if (!(cz.cnt > 0))
                continue;
            ++numValidPixel;
            if (std::isnan(cz.z)) {
                hasNaN = true;
                continue;
            }
            if (cz.z < zMin)
                zMin = cz.z;
            if (cz.z > zMax)
                zMax = cz.z;
        }
    if (zMin > zMax) // no valid pixel, or only NaN values
        zMin = zMax = 0;
    return true;
}

int CntZImage::numBytesCntTile(int numPixel, float cntMin, float cntMax, bool cntsNotInt) {
    if (cntMin == cntMax && (cntMin == 0 || cntMin == -1 || cntMin == 1))
        return 1;
    const float range = cntMax - cntMin;
    if (cntsNotInt || !(range <= float(MAX_QUANTIZED)))
        return 1 + 4 * numPixel;
    const float offset = std::floor(cntMin + 0.5f);
    const auto maxElem = unsigned(std::trunc(range + 0.5f));
    return 1 + numBytesFlt(offset) + int(BitStuffer::numBytesNeeded(unsigned(numPixel), maxElem));
}

int CntZImage::numBytesZTile(int numValidPixel, float zMin, float zMax, double maxZError, bool hasNaN) {
    if (numValidPixel == 0 || (zMin == 0 && zMax == 0 && !hasNaN))
        return 1;
    const double q = quantizedRange(zMin, zMax, maxZError);
    if (rawValues(q, maxZError, hasNaN))
        return 1 + 4 * numValidPixel;
    const auto e = unsigned(q + 0.5);
    const int offsetBytes = numBytesFlt(zMin);
    return e == 0 ? 1 + offsetBytes : 1 + offsetBytes + int(BitStuffer::numBytesNeeded(unsigned(numValidPixel), e));
}

bool CntZImage::writeCntTile(Byte** ppByte, int& numBytes, int i0, int i1, int j0, int j1, float cntMin, float cntMax,
                             bool cntsNotInt) const {
    Byte* p = *ppByte;
    const Byte* const start = p;
    if (cntMin == cntMax && (cntMin == 0 || cntMin == -1 || cntMin == 1)) {
        *p++ = cntMin == 0 ? 2 : cntMin == -1 ? 3 : 4;
    } else if (cntsNotInt || !(cntMax - cntMin <= float(MAX_QUANTIZED))) {
        *p++ = 0;
        for (int i = i0; i < i1; ++i)
            for (int j = j0; j < j1; ++j, p += 4)
                lerc::storeF32(p, (*this)(i, j).cnt);
    } else {
        const float offset = std::floor(cntMin + 0.5f);
        const int n = numBytesFlt(offset);
        *p++ = Byte(offsetCode(n) * 64 + 1);
        writeFlt(&p, offset, n);
        std::vector<unsigned int> elements;
        elements.reserve(std::size_t(i1 - i0) * std::size_t(j1 - j0));
        for (int i = i0; i < i1; ++i)
            for (int j = j0; j < j1; ++j)
                elements.push_back(unsigned(std::trunc(((*this)(i, j).cnt - offset) + 0.5f)));
        if (!BitStuffer::write(&p, elements)) {
            report("Error in CntZImage::writeCntTile(...): ", "BitStuffer::write(...) failed");
            return false;
        }
    }
    numBytes = int(p - start);
    *ppByte = p;
    return true;
}

bool CntZImage::writeZTile(Byte** ppByte, int& numBytes, int i0, int i1, int j0, int j1, int numValidPixel, float zMin,
                           float zMax, double maxZError, bool hasNaN) const {
    Byte* p = *ppByte;
    const Byte* const start = p;
    int numValid = 0;
    const double q = quantizedRange(zMin, zMax, maxZError);
    if (numValidPixel == 0 || (zMin == 0 && zMax == 0 && !hasNaN)) {
        *p++ = 2;
    } else if (rawValues(q, maxZError, hasNaN)) {
        *p++ = 0;
        for (int i = i0; i < i1; ++i)
            for (int j = j0; j < j1; ++j)
                if ((*this)(i, j).cnt > 0) {
                    lerc::storeF32(p, (*this)(i, j).z);
                    p += 4;
                    ++numValid;
                }
        if (numValid != numValidPixel)
            return false;
    } else {
        const auto e = unsigned(q + 0.5);
        const int n = numBytesFlt(zMin);
        *p++ = Byte(offsetCode(n) * 64 + (e == 0 ? 3 : 1));
        writeFlt(&p, zMin, n);
        if (e > 0) {
            const double scale = 1 / (2 * maxZError);
            std::vector<unsigned int> elements;
            elements.reserve(std::size_t(numValidPixel));
            for (int i = i0; i < i1; ++i)
                for (int j = j0; j < j1; ++j)
                    if ((*this)(i, j).cnt > 0)
                        elements.push_back(unsigned(double((*this)(i, j).z - zMin) * scale + 0.5));
            if (int(elements.size()) != numValidPixel)
                return false;
            if (!BitStuffer::write(&p, elements)) {
                report("Error in CntZImage::writeZTile(...): ", "BitStuffer::write(...) failed");
                return false;
            }
        }
    }
    numBytes = int(p - start);
    *ppByte = p;
    return true;
}

bool CntZImage::writeTiles(bool zPart, double maxZError, bool cntsNotInt, int numTilesVert, int numTilesHori,
                           Byte* bArr, int& numBytes, float& maxValInImg) const {
    static constexpr char PREFIX[] = "Error in CntZImage::writeTiles(...): ";
    const int capacity = numBytes; // with an output: the bytes it has room for
    std::int64_t total = 0;
    maxValInImg = -FLT_MAX;
    Byte* p = bArr;
    const bool ok =
        lerc::lerc1ForEachTile(m_height, m_width, numTilesVert, numTilesHori, [&](int i0, int i1, int j0, int j1) {
            float tileMin = 0;
            float tileMax = 0;
            int numValid = 0;
            bool hasNaN = false;
            const bool stats = zPart ? computeZStats(i0, i1, j0, j1, tileMin, tileMax, numValid, hasNaN)
                                     : computeCntStats(i0, i1, j0, j1, tileMin, tileMax);
            if (!stats) {
                report(PREFIX, "compute stats failed");
                return false;
            }
            if (tileMax > maxValInImg)
                maxValInImg = tileMax;
            const int estimate = zPart ? numBytesZTile(numValid, tileMin, tileMax, maxZError, hasNaN)
                                       : numBytesCntTile((i1 - i0) * (j1 - j0), tileMin, tileMax, cntsNotInt);
            total += estimate;
            if (total > INT_MAX)
                return false; // a part's size is an int32
            if (p == nullptr)
                return true;
            if (total > capacity) {
                report(PREFIX, "num bytes written differs from num bytes computed");
                return false;
            }
            int written = 0;
            const bool wrote =
                zPart ? writeZTile(&p, written, i0, i1, j0, j1, numValid, tileMin, tileMax, maxZError, hasNaN)
                      : writeCntTile(&p, written, i0, i1, j0, j1, tileMin, tileMax, cntsNotInt);
            if (!wrote) {
                report(PREFIX, "write tile failed");
                return false;
            }
            if (written != estimate) {
                report(PREFIX, "num bytes written differs from num bytes computed");
                return false;
            }
            return true;
        });
    numBytes = int(total);
    return ok;
}

bool CntZImage::findTiling(bool zPart, double maxZError, bool cntsNotInt, int& numTilesVert, int& numTilesHori,
                           int& numBytesOpt, float& maxValInImg) const {
    static constexpr char PREFIX[] = "Error in CntZImage::findTiling(...): ";
    numTilesVert = numTilesHori = 1;
    if (!writeTiles(zPart, maxZError, cntsNotInt, 1, 1, nullptr, numBytesOpt, maxValInImg)) {
        report(PREFIX, "write tiles failed");
        return false;
    }
    if (numBytesOpt == 1)
        return true;
    int previous = 0;
    bool first = true;
    for (const int size : TILE_SIZES) {
        const int rows = m_height / size;
        const int cols = m_width / size;
        if (std::int64_t(rows) * cols < 2)
            return true;
        int numBytes = 0;
        float maxVal = 0;
        if (!writeTiles(zPart, maxZError, cntsNotInt, rows, cols, nullptr, numBytes, maxVal)) {
            report(PREFIX, "write tiles failed");
            return false;
        }
        if (numBytes < numBytesOpt) {
            numTilesVert = rows;
            numTilesHori = cols;
            numBytesOpt = numBytes;
        }
        if (!first && numBytes > previous)
            return true;
        first = false;
        previous = numBytes;
    }
    return true;
}

namespace {

// The validity mask of the counts, bit set where cnt > 0.
bool makeMask(const CntZ* data, int width, int height, BitMask& mask) {
    if (!mask.setSize(width, height))
        return false;
    mask.setAllValid();
    const int n = width * height;
    for (int k = 0; k < n; ++k)
        if (!(data[k].cnt > 0))
            mask.setInvalid(k);
    return true;
}

} // namespace

unsigned int CntZImage::computeNumBytesNeededToWrite(double maxZError, bool valuesOnly) {
    return computeNumBytesNeededToWrite(maxZError, valuesOnly, m_info);
}

unsigned int CntZImage::computeNumBytesNeededToWrite(double maxZError, bool valuesOnly,
                                                     InfoFromComputeNumBytes& info) const {
    static constexpr char PREFIX[] = "Error in CntZImage::computeNumBytesNeededToWrite(...): ";
    info = InfoFromComputeNumBytes();
    // No reader takes a larger blob, and tile sizes of larger images would pass 32 bits.
    if (m_width > lerc::LERC1_MAX_SIZE || m_height > lerc::LERC1_MAX_SIZE)
        return 0;
    std::uint64_t size = lerc::LERC1_TYPE_STRING_SIZE;
    if (valuesOnly) {
        size += 24;
    } else {
        float cntMin = 0;
        float cntMax = 0;
        if (!computeCntStats(0, m_height, 0, m_width, cntMin, cntMax))
            return 0;
        info.countMax = cntMax;
        if (cntMin == cntMax) {
            info.countsNotInteger = std::fabs(cntMax - std::trunc(cntMax + 0.5f)) > 0.0001f;
        } else {
            info.countsNotInteger = cntsNoInt();
            if (info.countsNotInteger || cntMin != 0 || cntMax != 1) {
                if (!findTiling(false, 0, info.countsNotInteger, info.countTileRows, info.countTileCols,
                                info.countBytes, info.countMax)) {
                    report(PREFIX, "find cnt tiling failed");
                    return 0;
                }
            } else {
                BitMask mask;
                if (!makeMask(m_data, m_width, m_height, mask))
                    return 0;
                const std::size_t rleBytes = RLE().computeNumBytes(mask.bits(), mask.size());
                if (rleBytes > INT_MAX)
                    return 0;
                info.countBytes = int(rleBytes);
            }
        }
        size += 40 + std::uint64_t(info.countBytes);
    }
    if (!findTiling(true, maxZError, false, info.valueTileRows, info.valueTileCols, info.valueBytes, info.valueMax)) {
        report(PREFIX, "find z tiling failed");
        return 0;
    }
    info.maxZError = maxZError;
    size += 16 + std::uint64_t(info.valueBytes);
    return size > UINT_MAX ? 0 : unsigned(size);
}

bool CntZImage::write(Byte** ppByte, double maxZError, bool reuseInfo, bool valuesOnly) const {
    return write(nullptr, ppByte, maxZError, reuseInfo, valuesOnly);
}

bool CntZImage::write(FILE* file, double maxZError) const {
    return write(file, nullptr, maxZError, false, false);
}

bool CntZImage::write(FILE* file, Byte** ppByte, double maxZError, bool reuseInfo, bool valuesOnly) const {
    static constexpr char PREFIX[] = "Error in CntZImage::write(...): ";
    if (file == nullptr && (ppByte == nullptr || *ppByte == nullptr)) {
        report(PREFIX, "output stream not ok");
        return false;
    }
    if (std::int64_t(m_width) * m_height == 0) {
        report(PREFIX, "no data to write");
        return false;
    }

    Byte header[lerc::LERC1_HEADER_SIZE];
    std::memcpy(header, lerc::LERC1_TYPE_STRING, lerc::LERC1_TYPE_STRING_SIZE);
    Byte* h = header + lerc::LERC1_TYPE_STRING_SIZE;
    lerc::storeI32(h, lerc::LERC1_VERSION);
    lerc::storeI32(h + 4, m_type);
    lerc::storeI32(h + 8, m_height);
    lerc::storeI32(h + 12, m_width);
    lerc::storeF64(h + 16, maxZError);

    InfoFromComputeNumBytes info;
    if (reuseInfo && m_info.maxZError == maxZError)
        info = m_info;
    else if (computeNumBytesNeededToWrite(maxZError, valuesOnly, info) == 0)
        return false;

    // Everything goes to memory first: the blob, or one part at a time for a stream.
    Byte* out = nullptr;
    auto emit = [&](const Byte* bytes, std::size_t n) {
        if (file == nullptr) {
            std::memcpy(*ppByte, bytes, n);
            *ppByte += n;
            return true;
        }
        return std::fwrite(bytes, 1, n, file) == n && !std::ferror(file);
    };
    if (!emit(header, sizeof header)) {
        report(PREFIX, "write header failed");
        return false;
    }

    for (int part = valuesOnly ? 1 : 0; part < 2; ++part) {
        const bool zPart = part == 1;
        const int tileRows = zPart ? info.valueTileRows : info.countTileRows;
        const int tileCols = zPart ? info.valueTileCols : info.countTileCols;
        const int numBytes = zPart ? info.valueBytes : info.countBytes;
        const float maxValue = zPart ? info.valueMax : info.countMax;
        Byte partHeader[lerc::LERC1_PART_HEADER_SIZE];
        lerc::storeI32(partHeader, tileRows);
        lerc::storeI32(partHeader + 4, tileCols);
        lerc::storeI32(partHeader + 8, numBytes);
        lerc::storeF32(partHeader + 12, maxValue);
        if (!emit(partHeader, sizeof partHeader)) {
            report(PREFIX, "write out buffer failed");
            return false;
        }

        std::unique_ptr<Byte[]> buffer;
        if (file == nullptr) {
            out = *ppByte;
        } else {
            buffer.reset(new (std::nothrow) Byte[std::size_t(numBytes) + 3]);
            if (buffer == nullptr) {
                report(PREFIX, "allocate buffer failed");
                return false;
            }
            out = buffer.get();
        }

        int produced = numBytes;
        if (zPart || tileRows != 0 || tileCols != 0) {
            float maxVal = 0;
            if (!writeTiles(zPart, zPart ? maxZError : 0, zPart ? false : info.countsNotInteger, tileRows, tileCols,
                            out, produced, maxVal)) {
                report(PREFIX, "encode to buffer failed");
                return false;
            }
        } else if (numBytes > 0) {
            produced = 0;
            BitMask mask;
            std::unique_ptr<Byte[]> rle;
            std::size_t rleBytes = 0;
            if (!makeMask(m_data, m_width, m_height, mask) ||
                !RLE().encode(mask.bits(), mask.size(), rle, rleBytes, false) || rleBytes != std::size_t(numBytes))
                return false;
            std::memcpy(out, rle.get(), rleBytes);
            produced = int(rleBytes);
        }
        if (produced != numBytes) {
            report(PREFIX, "num bytes written differs from num bytes computed");
            return false;
        }
        if (file == nullptr) {
            *ppByte += numBytes;
        } else if (!emit(out, std::size_t(numBytes))) {
            report(PREFIX, "write out buffer failed");
            return false;
        }
    }
    return true;
}
