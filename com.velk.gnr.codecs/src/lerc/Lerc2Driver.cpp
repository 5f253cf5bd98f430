/*
 * Sizes, writes and reads whole band blobs. On the writing side computeNumBytesNeededToWrite runs
 * first and leaves its choices in the header, the one-sweep flag and the Huffman table; encode
 * then follows them and must get the same data. After header and mask comes a body with a leading
 * flag byte, 1 for plain values and 0 for tiles, which is absent when the band is empty or
 * constant. decode retraces these steps, and using one object for successive bands lets a later
 * one reuse the mask.
 */
#include "Lerc2.h"

#include "Lerc2Tiles.h"
#include "RLE.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

namespace LercNS {
inline namespace gnrcodecs {

namespace {

// Has to equal the minimum run writeMask encodes with, or the counted mask size would differ from
// the written one and finishBlob would fail.
constexpr int MIN_RUN = 5;

// A constant band's value in T: integers truncate toward zero and keep the low bytes (values no
// 64-bit integer holds, NaN included, give 0); floats round.
template <class T> T constantValue(double z) {
    if constexpr (std::is_floating_point_v<T>) {
        return T(z);
    } else {
        // The negated test also catches NaN, which fails both comparisons. Converting such values
        // to a 64-bit integer would be undefined.
        if (!(z > -9.2233720368547758e18 && z < 9.2233720368547758e18))
            return T(0);
        // Narrowing from 64 bits wraps: 300 becomes 44 in an unsigned char, and -1 becomes 255.
        return T(static_cast<std::uint64_t>(static_cast<std::int64_t>(z)));
    }
}

} // namespace

template <class T> unsigned int Lerc2::computeNumBytesNeededToWrite(const T* data, double maxZError, bool encodeMask) {
    if (data == nullptr)
        return 0;

    Header& h = m_header;
    const std::int64_t numPix = std::int64_t(h.cols) * h.rows;
    if (h.cols <= 0 || h.rows <= 0 || numPix > INT_MAX || m_bitMask.getWidth() != h.cols ||
        m_bitMask.getHeight() != h.rows)
        return 0;

    // 62 header bytes and the 4-byte mask length, which is written even when no mask bytes follow.
    std::int64_t n = std::int64_t(numBytesHeader()) + 4;
    m_encodeMask = encodeMask;
    if (h.validCount > 0 && h.validCount < numPix && encodeMask)
        n += std::int64_t(RLE(MIN_RUN).computeNumBytes(m_bitMask.bits(), m_bitMask.size()));

    h.dataType = detail::typeCode<T>();
    if (h.dataType == DataType::Undefined)
        return 0;
    // For integers 2.7 becomes 2, and 0.3 becomes 0.5, a step of 1 that keeps them exact.
    if (!std::is_floating_point_v<T>) {
        const double e = std::floor(maxZError);
        maxZError = e > 0.5 ? e : 0.5; // a NaN compares false: 0.5
    }

    h.version = CURRENT_VERSION;
    h.maxZError = maxZError;
    h.zMin = 0;
    h.zMax = 0;
    h.microBlockSize = m_microBlockSize;
    // Already the final size for an empty or constant band, which has no body.
    h.blobSize = int(n);
    m_oneSweep = false;
    m_huffmanTable.clear();

    if (h.validCount == 0)
        return unsigned(n);

    m_quantCeiling = int(h.dataType) <= 3 ? 32767 : 1073741823;

    Byte* none = nullptr;
    int numBytes = 0;
    double zMin = 0, zMax = 0;
    if (!writeTiles(data, &none, numBytes, zMin, zMax))
        return 0;
    h.zMin = zMin;
    h.zMax = zMax;
    // decode rebuilds a constant band from zMin alone. A NaN range compares unequal and goes on to
    // be stored as pixels.
    if (zMin == zMax)
        return unsigned(n);

    std::int64_t t = numBytes;
    const std::int64_t d = std::int64_t(h.validCount) * std::int64_t(sizeof(T));
    // Larger blocks are tried when the tiles take under one bit per pixel: for 100 x 100 pixels,
    // fewer than 1250 bytes. On a tie the doubled size wins.
    if (8 * t < numPix && t < 4 * d) {
        const bool hadTable = !m_huffmanTable.empty();
        h.microBlockSize = 2 * m_microBlockSize;
        int numBytes2 = 0;
        double zMin2 = 0, zMax2 = 0;
        if (!writeTiles(data, &none, numBytes2, zMin2, zMax2))
            return 0;
        if (numBytes2 <= t) {
            t = numBytes2;
        } else {
            h.microBlockSize = m_microBlockSize;
            // A table left by the rejected second pass would make encode write a form that was not
            // counted.
            if (!hadTable)
                m_huffmanTable.clear();
        }
    }

    // Plain values win when they are no larger than the tiles.
    if (d <= t) {
        m_oneSweep = true;
        t = d;
    }

    const std::int64_t blobSize = n + 1 + t;
    if (blobSize > INT_MAX)
        return 0;
    h.blobSize = int(blobSize);
    return unsigned(blobSize);
}

template <class T> bool Lerc2::encode(const T* data, Byte** ppByte) {
    if (data == nullptr || ppByte == nullptr || *ppByte == nullptr || m_header.dataType != detail::typeCode<T>())
        return false;
    Byte* const start = *ppByte;
    Byte* p = start;
    if (!writeHeader(&p, m_header) || !writeMask(&p))
        return false;

    const Header& h = m_header;
    // The same test as in the sizing step, so the body is present exactly when it was counted.
    if (h.validCount > 0 && !(h.zMin == h.zMax)) {
        if (m_oneSweep) {
            *p++ = 1;
            const int numPix = h.cols * h.rows;
            for (int k = 0; k < numPix; ++k) {
                if (m_bitMask.isValid(k)) {
                    std::memcpy(p, &data[k], sizeof(T));
                    p += sizeof(T);
                }
            }
        } else {
            *p++ = 0;
            int numBytes = 0;
            double zMin = 0, zMax = 0;
            if (!writeTiles(data, &p, numBytes, zMin, zMax))
                return false;
        }
    }

    // Bytes are written before this check, so the buffer must hold the full computed size from the
    // start.
    if (!finishBlob(start, p))
        return false;
    *ppByte = p;
    return true;
}

template <class T> bool Lerc2::decode(const Byte** ppByte, std::size_t& nBytesRemaining, T* data, Byte* maskBits) {
    if (data == nullptr || ppByte == nullptr || *ppByte == nullptr)
        return false;
    const Byte* const start = *ppByte;
    const Byte* p = start;
    std::size_t left = nBytesRemaining;
    if (!readHeader(&p, left, m_header))
        return false;
    const Header& h = m_header;
    // The reads take the width of the blob's type: another output type is refused.
    if (h.dataType != detail::typeCode<T>() || std::size_t(h.blobSize) > nBytesRemaining)
        return false;
    const std::size_t headerSize = std::size_t(p - start);
    // Limits the reads to this blob, not the whole buffer. readHeader has ensured that the blob
    // size exceeds the header, so this cannot go below zero.
    left = std::size_t(h.blobSize) - headerSize;

    if (h.version >= 3 && computeChecksum(start + 14, h.blobSize - 14) != h.checksum)
        return false;
    if (!readMask(&p, left))
        return false;
    if (maskBits != nullptr)
        std::memcpy(maskBits, m_bitMask.bits(), m_bitMask.size());

    const int numPix = h.cols * h.rows;
    // Invalid pixels are skipped below and keep this 0; readTiles expects it too.
    std::memset(data, 0, std::size_t(numPix) * sizeof(T));

    if (h.validCount > 0) {
        if (h.zMin == h.zMax) {
            const T z = constantValue<T>(h.zMin);
            for (int k = 0; k < numPix; ++k)
                if (m_bitMask.isValid(k))
                    data[k] = z;
        } else {
            if (left < 1)
                return false;
            const Byte flag = *p++;
            --left;
            if (flag != 0) {
                // Counted from the mask, because the loop consumes one value per set bit.
                const std::size_t need = std::size_t(m_bitMask.countValidBits()) * sizeof(T);
                if (need > left)
                    return false;
                for (int k = 0; k < numPix; ++k) {
                    if (m_bitMask.isValid(k)) {
                        std::memcpy(&data[k], p, sizeof(T));
                        p += sizeof(T);
                    }
                }
            } else if (!readTiles(&p, left, data)) {
                return false;
            }
        }
    }

    *ppByte = start + h.blobSize;
    // Both move by the blob size, whatever number of bytes the body used, so the next band starts
    // at the right place.
    nBytesRemaining -= std::size_t(h.blobSize);
    return true;
}

#define LERC_DRIVER(T)                                                                                                 \
    template unsigned int Lerc2::computeNumBytesNeededToWrite<T>(const T*, double, bool);                              \
    template bool Lerc2::encode<T>(const T*, Byte**);                                                                  \
    template bool Lerc2::decode<T>(const Byte**, std::size_t&, T*, Byte*);
LERC_INSTANTIATE(LERC_DRIVER)
#undef LERC_DRIVER

} // namespace gnrcodecs
} // namespace LercNS
