// Writing the tile section: block statistics, quantisation, the offset's type reduction, the size
// estimate and the block writer, with the 8-bit lossless choice of the Huffman form.
#include "Lerc2.h"
#include "Lerc2Tiles.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

namespace LercNS {
// Being inline, this namespace lets callers keep writing LercNS::Lerc2 while the mangled symbol
// names carry gnrcodecs, so they differ from those of a plain LercNS in the same program.
inline namespace gnrcodecs {

namespace {

// A block offset in its reduced type; by the choice of the type it fits exactly.
void writeReduced(Byte** ppByte, double z, DataType dtReduced) {
    Byte* p = *ppByte;
    // Integer cases go through int64 first, because converting a negative double straight to an
    // unsigned type is undefined. An Int8 offset of -3 thus becomes the byte 253, its two's
    // complement form.
    switch (dtReduced) {
    case DataType::Int8:
    case DataType::UInt8:
        *p = Byte(std::int64_t(z));
        break;
    case DataType::Int16:
    case DataType::UInt16:
        detail::storeU16(p, std::uint16_t(std::int64_t(z)));
        break;
    case DataType::Int32:
    case DataType::UInt32:
        detail::storeU32(p, std::uint32_t(std::int64_t(z)));
        break;
    case DataType::Float32:
        detail::storeValue(p, float(z));
        break;
    default:
        detail::storeValue(p, z);
        break;
    }
    *ppByte = p + detail::typeSize(int(dtReduced));
}

// Table entries of writeLut: the distinct values above the smallest.
std::size_t numLutEntries(const Lerc2::SortedPairs& sorted) {
    std::size_t count = 0;
    // Relies on equal values being adjacent, so it needs the output of sortQuantValues. Sorted
    // values 0, 0, 3, 3, 7 give 2, since the smallest value is not counted.
    for (std::size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i].first != sorted[i - 1].first)
            ++count;
    return count;
}

// The most table entries BitStuffer2::writeLut takes.
constexpr std::size_t MAX_LUT_ENTRIES = 254;

} // namespace

// Decides whether a block can be stored as steps of 2 * maxZError above zMin, and gives the
// largest step number. computeTileStats supplies the bounds. numBytesTile, writeTile and
// writeTiles all ask this same question, so their choice of block form agrees.
template <class T> bool Lerc2::quantizable(T zMin, T zMax, unsigned int& maxElem) const {
    const double e = m_header.maxZError;
    // A zero bound has no step width to divide by, so such blocks go out as raw values, even
    // constant ones unless they are all zero.
    if (e == 0)
        return false;
    const double maxVal = (double(zMax) - double(zMin)) * (1.0 / (e + e));
    // Also false for NaN (a NaN bound or a block holding NaN) and for a negative bound.
    if (!(maxVal >= 0 && maxVal <= double(m_quantCeiling)))
        return false;
    // Rounds as quantizeTile does, so maxElem is the number zMax itself gets. With maxZError 0.5,
    // bounds 10 and 20 give 10, while bounds 2.0 and 2.4 give 0 and the block shrinks to its
    // offset alone.
    maxElem = unsigned(std::uint64_t(std::int64_t(maxVal + 0.5)));
    return true;
}

template <class T>
bool Lerc2::computeTileStats(const T* data, int i0, int i1, int j0, int j1, T& zMinA, T& zMaxA, int& numValidA,
                             bool& tryLutA) const {
    const int w = m_header.cols;
    if (data == nullptr || i0 < 0 || j0 < 0 || i1 > m_header.rows || j1 > w || i1 < i0 || j1 < j0)
        return false;
    // The mask is needed only when the block has pixels, so an empty block passes without one.
    if (i1 > i0 && j1 > j0 &&
        (m_bitMask.bits() == nullptr || m_bitMask.getWidth() != w || m_bitMask.getHeight() != m_header.rows))
        return false;

    // prev starts at 0, so a first valid pixel of value 0 already counts as a repeat in numSame.
    T zMin = 0, zMax = 0, prev = 0;
    int n = 0, numSame = 0;
    bool hasNaN = false;
    for (int i = i0; i < i1; ++i) {
        int k = i * w + j0;
        for (int j = j0; j < j1; ++j, ++k) {
            if (!m_bitMask.isValid(k))
                continue;
            const T v = data[k];
            // Comparisons with NaN are false, so a NaN after the first pixel would leave no trace
            // in zMin and zMax; the flag remembers it.
            hasNaN = hasNaN || detail::isNaN(v);
            if (n == 0)
                zMin = zMax = v;
            else if (v < zMin)
                zMin = v;
            else if (v > zMax)
                zMax = v;
            ++n;
            if (v == prev)
                ++numSame;
            prev = v;
        }
    }

    numValidA = n;
    // With no valid pixel the bounds and tryLutA are left as the caller set them, which is why
    // writeTiles initialises them for every tile.
    if (n > 0) {
        // NaN bounds make quantizable refuse the block, so it is stored raw and its NaN values
        // survive.
        if (hasNaN)
            zMin = zMax = std::numeric_limits<T>::quiet_NaN();
        zMinA = zMin;
        zMaxA = zMax;
        // A table is worth trying when over half of the valid pixels repeat the one before. For 5,
        // 5, 5, 5, 9, 9 numSame is 4 and n is 6, so 8 > 6 holds and the table form is considered.
        tryLutA = zMin < zMax && 2 * numSame > n && n > 4;
    }
    return true;
}

template <class T>
bool Lerc2::quantizeTile(const T* data, int i0, int i1, int j0, int j1, T zMin, int numValid,
                         std::vector<unsigned int>& quantVec) const {
    const int w = m_header.cols;
    if (data == nullptr || i0 < 0 || j0 < 0 || i1 > m_header.rows || j1 > w || i1 < i0 || j1 < j0 || numValid < 0)
        return false;
    const std::int64_t numPixels = std::int64_t(i1 - i0) * (j1 - j0);
    // A count equal to the block's area means every pixel is valid, so the mask is neither checked
    // nor read.
    const bool all = numValid == numPixels;
    if (!all && (m_bitMask.bits() == nullptr || m_bitMask.getWidth() != w || m_bitMask.getHeight() != m_header.rows))
        return false;

    quantVec.resize(std::size_t(numValid));
    const double e = m_header.maxZError;
    // With a bound of 0.5 the step is 1, so integers need just the difference to zMin, taken
    // exactly in 64 bits: value 3 above zMin -5 gives 8.
    const bool integerLossless = std::is_integral_v<T> && e == 0.5;
    const double scale = 1.0 / (e + e);
    std::size_t count = 0;
    for (int i = i0; i < i1; ++i) {
        int k = i * w + j0;
        for (int j = j0; j < j1; ++j, ++k) {
            if (!all && !m_bitMask.isValid(k))
                continue;
            if (count >= quantVec.size())
                return false;
            if (integerLossless) {
                quantVec[count++] = unsigned(std::int64_t(data[k]) - std::int64_t(zMin));
            } else {
                // Adding 0.5 before truncation rounds to the nearest step, which keeps the error
                // within maxZError. With maxZError 0.25, zMin 1 and value 1.6, q is 1.7 and the
                // step number 1, standing for 1.5.
                const double q = (double(data[k]) - double(zMin)) * scale + 0.5;
                // Only a value outside the block's range (or NaN) lands outside 64 bits.
                if (!(q > -9223372036854775808.0 && q < 9223372036854775807.0))
                    return false;
                quantVec[count++] = unsigned(std::uint64_t(std::int64_t(q)));
            }
        }
    }
    // Too few valid pixels also fail, so quantVec never reports success with unfilled entries.
    return count == quantVec.size();
}

void Lerc2::sortQuantValues(const std::vector<unsigned int>& quantVec, SortedPairs& sortedQuantVec) {
    sortedQuantVec.resize(quantVec.size());
    // Each value keeps its position in the block, so the scan order can be recovered after
    // sorting. Pairs compare by value first and position second, so equal values stay in scan
    // order.
    for (std::size_t i = 0; i < quantVec.size(); ++i)
        sortedQuantVec[i] = {quantVec[i], unsigned(i)};
    std::sort(sortedQuantVec.begin(), sortedQuantVec.end());
}

// Finds a narrower type that holds the block's offset exactly and returns its code, 0 meaning the
// band's own type. The code's meaning depends on the band type: UInt8 is 1 for Int16 but 3 for
// Int32. Codes stay within 0 to 3 because writeTile packs them into two bits.
template <class T> int Lerc2::reducedTypeCode(T zT, DataType& dtReduced) const {
    const double z = double(zT);
    const DataType dt = m_header.dataType;
    int tc = 0;
    dtReduced = dt;
    // Returns true so that the || chains below stop at the first type that fits.
    auto pick = [&](int code, DataType r) {
        tc = code;
        dtReduced = r;
        return true;
    };
    // Narrower types are tested first. In an Int32 band 200 gives UInt8, -5 gives Int16, 40000
    // gives UInt16 and 70000 stays Int32. The unsigned bands need no lower test, and 8-bit bands
    // fall to the default.
    switch (dt) {
    case DataType::Int16:
        (z >= -128 && z <= 127 && pick(2, DataType::Int8)) || (z >= 0 && z <= 255 && pick(1, DataType::UInt8));
        break;
    case DataType::UInt16:
        z <= 255 && pick(1, DataType::UInt8);
        break;
    case DataType::Int32:
        (z >= 0 && z <= 255 && pick(3, DataType::UInt8)) || (z >= -32768 && z <= 32767 && pick(2, DataType::Int16)) ||
            (z >= 0 && z <= 65535 && pick(1, DataType::UInt16));
        break;
    case DataType::UInt32:
        (z <= 255 && pick(2, DataType::UInt8)) || (z <= 65535 && pick(1, DataType::UInt16));
        break;
    case DataType::Float32:
        (detail::isIntegerIn(z, 0, 255) && pick(2, DataType::UInt8)) ||
            (detail::isIntegerIn(z, -32768, 32767) && pick(1, DataType::Int16));
        break;
    case DataType::Float64:
        // The range is tested before the conversion to float, which is undefined outside it.
        (detail::isIntegerIn(z, -32768, 32767) && pick(3, DataType::Int16)) ||
            (detail::isIntegerIn(z, INT_MIN, INT_MAX) && pick(2, DataType::Int32)) ||
            (std::fabs(z) <= FLT_MAX && double(float(z)) == z && pick(1, DataType::Float32));
        break;
    default:
        break;
    }
    return tc;
}

// Predicts the exact size of what writeTile emits for the same arguments, so a change to one must
// be matched in the other: writeTiles fails when the two differ. tryLut is both a request and the
// answer, and comes back false when the simple form is to be used.
template <class T>
std::uint64_t Lerc2::numBytesTile(int numValid, T zMin, T zMax, bool& tryLut, const SortedPairs& sortedQuantVec) const {
    if (numValid <= 0 || (zMin == 0 && zMax == 0))
        return 1;
    unsigned int maxElem = 0;
    // Raw form: one flag byte and the valid values at full width, so 64 valid floats take 257
    // bytes.
    if (!quantizable(zMin, zMax, maxElem))
        return 1 + std::uint64_t(numValid) * sizeof(T);

    DataType dtReduced = DataType::Undefined;
    reducedTypeCode(zMin, dtReduced);
    std::uint64_t numBytes = 1 + unsigned(detail::typeSize(int(dtReduced)));
    // A constant block ends after its offset. A 16-bit block of value 100 takes 2 bytes, the flag
    // and an Int8 offset.
    if (maxElem == 0)
        return numBytes;
    if (tryLut) {
        const unsigned int lutBytes = BitStuffer2::estimateBytesLut(sortedQuantVec, tryLut);
        // A table of more entries than the writer takes can only be smaller for blocks of
        // more than 16 x 16 pixels; such a block keeps the simple form.
        if (tryLut && numLutEntries(sortedQuantVec) <= MAX_LUT_ENTRIES)
            return numBytes + lutBytes;
        tryLut = false;
    }
    return numBytes + BitStuffer2::estimateBytesSimple(unsigned(numValid), maxElem);
}

template <class T>
bool Lerc2::writeTile(const T* data, Byte** ppByte, int& numBytesWritten, int i0, int i1, int j0, int j1, int numValid,
                      T zMin, T zMax, const std::vector<unsigned int>& quantVec, bool doLut,
                      const SortedPairs& sortedQuantVec) {
    const int w = m_header.cols;
    if (data == nullptr || ppByte == nullptr || *ppByte == nullptr || i0 < 0 || j0 < 0 || i1 > m_header.rows ||
        j1 > w || i1 < i0 || j1 < j0)
        return false;

    Byte* p = *ppByte;
    // Bits 2 to 5 of the flag byte hold the low four bits of j0 / 8, leaving bits 6 and 7 for the
    // type code. For j0 = 40 that is 5, shifted to 20; with type code 2 the byte is 148 before the
    // mode is added.
    const Byte check = Byte(((j0 >> 3) & 15) << 2);
    unsigned int maxElem = 0;
    if (numValid <= 0 || (zMin == 0 && zMax == 0)) {
        *p++ = Byte(check | int(BlockMode::ConstZero));
    } else if (!quantizable(zMin, zMax, maxElem)) {
        if (m_bitMask.bits() == nullptr || m_bitMask.getWidth() != w || m_bitMask.getHeight() != m_header.rows)
            return false;
        *p++ = Byte(check | int(BlockMode::Raw));
        int count = 0;
        for (int i = i0; i < i1; ++i) {
            int k = i * w + j0;
            for (int j = j0; j < j1; ++j, ++k) {
                if (!m_bitMask.isValid(k))
                    continue;
                // Tested before the store, so the block never writes more values than numBytesTile
                // counted.
                if (count == numValid)
                    return false;
                detail::storeValue(p, data[k]);
                p += sizeof(T);
                ++count;
            }
        }
        if (count != numValid)
            return false;
    } else {
        DataType dtReduced = DataType::Undefined;
        // Derived again from zMin just as in numBytesTile, so the offset takes the width that was
        // estimated.
        const int tc = reducedTypeCode(zMin, dtReduced);
        *p++ = Byte(tc << 6 | check | int(maxElem != 0 ? BlockMode::BitStuffed : BlockMode::ConstOffset));
        writeReduced(&p, double(zMin), dtReduced);
        if (maxElem != 0) {
            // quantVec is reused between tiles, so its size is compared with this tile's count
            // before it is packed.
            if (quantVec.size() != std::size_t(numValid))
                return false;
            const bool ok = doLut ? m_bitStuffer.writeLut(&p, sortedQuantVec) : m_bitStuffer.writeSimple(&p, quantVec);
            if (!ok)
                return false;
        }
    }

    // *ppByte moves only here, so a failed call leaves the caller's position at the start of the
    // block.
    numBytesWritten = int(p - *ppByte);
    *ppByte = p;
    return true;
}

// Runs in two modes. With *ppByte null it only measures, and for 8-bit lossless bands it leaves
// its choice in m_huffmanTable: filled means Huffman, empty means tiles. With a buffer it writes,
// following that table, so the measuring call must come first, on the same data and header.
template <class T> bool Lerc2::writeTiles(const T* data, Byte** ppByte, int& numBytes, double& zMinA, double& zMaxA) {
    if (data == nullptr || ppByte == nullptr)
        return false;
    numBytes = 0;
    zMinA = DBL_MAX;
    zMaxA = -DBL_MAX;

    const Header& h = m_header;
    const int rows = h.rows;
    const int cols = h.cols;
    const int blockSize = h.microBlockSize;
    // reducedTypeCode goes by the header's type while values are stored as T, so the two must
    // agree.
    if (h.dataType != detail::typeCode<T>() || blockSize < 1 || rows < 0 || cols < 0)
        return false;
    if (rows > 0 && cols > 0 &&
        (m_bitMask.bits() == nullptr || m_bitMask.getWidth() != cols || m_bitMask.getHeight() != rows))
        return false;

    const bool writing = *ppByte != nullptr;
    // Only these bands carry an extra leading byte, 1 for Huffman and 0 for tiles, which numBytes
    // counts from the start.
    const bool huffmanChoice = sizeof(T) == 1 && h.maxZError == 0.5;
    std::int64_t numBytesHuffman = 0;
    if (huffmanChoice) {
        numBytes = 1;
        if (writing) {
            if (!m_huffmanTable.empty()) {
                **ppByte = 1;
                ++*ppByte;
                HuffmanCoder coder;
                T zMin = 0, zMax = 0;
                // The code table goes out before the deltas, as a reader needs it to decode them.
                if (!coder.setCodeTable(m_huffmanTable) || !coder.writeTable(ppByte) ||
                    !encodeHuffmanDeltas(data, ppByte, zMin, zMax))
                    return false;
                zMinA = double(zMin);
                zMaxA = double(zMax);
                return true;
            }
            **ppByte = 0;
            ++*ppByte;
        } else {
            std::vector<int> histo;
            if (!computeDeltaHistogram(data, histo))
                return false;
            HuffmanCoder coder;
            int estimate = 0;
            double bitsPerValue = 0;
            if (coder.buildCodes(histo) && coder.estimateCompressedSize(histo, estimate, bitsPerValue)) {
                m_huffmanTable = coder.getCodeTable();
                numBytesHuffman = estimate;
            } else {
                // Clearing drops a table left by an earlier call, so the writing pass falls back
                // to tiles.
                m_huffmanTable.clear();
            }
        }
    }

    // Work buffers of the call, reused from block to block.
    std::vector<unsigned int> quantVec;
    SortedPairs sortedQuantVec;

    // Rounds up in 64 bits so that the addition cannot overflow: 20 rows in blocks of 8 give 3
    // tile rows, the last one clipped to rows 16 to 19.
    const std::int64_t numTileRows = (std::int64_t(rows) + blockSize - 1) / blockSize;
    const std::int64_t numTileCols = (std::int64_t(cols) + blockSize - 1) / blockSize;
    std::int64_t total = 0;
    for (std::int64_t r = 0; r < numTileRows; ++r) {
        const int i0 = int(r * blockSize);
        const int i1 = int(std::min<std::int64_t>(std::int64_t(i0) + blockSize, rows));
        for (std::int64_t c = 0; c < numTileCols; ++c) {
            const int j0 = int(c * blockSize);
            const int j1 = int(std::min<std::int64_t>(std::int64_t(j0) + blockSize, cols));

            T zMin = 0, zMax = 0;
            int numValid = 0;
            bool tryLut = false;
            if (!computeTileStats(data, i0, i1, j0, j1, zMin, zMax, numValid, tryLut))
                return false;
            if (numValid > 0) {
                // Once a tile holds NaN, the band's range is NaN for good; std::min and std::max
                // would drop a NaN passed as their second argument.
                if (detail::isNaN(zMin) || std::isnan(zMinA)) {
                    zMinA = zMaxA = std::numeric_limits<double>::quiet_NaN();
                } else {
                    zMinA = std::min(zMinA, double(zMin));
                    zMaxA = std::max(zMaxA, double(zMax));
                }
            }

            unsigned int maxElem = 0;
            // The simple form's size follows from numValid and maxElem alone, so while measuring,
            // only table candidates are quantised.
            if ((writing || tryLut) && numValid > 0 && quantizable(zMin, zMax, maxElem) && maxElem != 0) {
                if (!quantizeTile(data, i0, i1, j0, j1, zMin, numValid, quantVec))
                    return false;
                if (tryLut)
                    sortQuantValues(quantVec, sortedQuantVec);
            }

            // A copy, because numBytesTile may turn it off; writeTile must get the settled choice.
            bool doLut = tryLut;
            const std::uint64_t estimate = numBytesTile(numValid, zMin, zMax, doLut, sortedQuantVec);
            total += std::int64_t(estimate);
            // Stopping at INT_MAX - 1 leaves room for the leading byte, so numBytes still fits an
            // int.
            if (total > INT_MAX - 1)
                return false;

            if (writing) {
                int written = 0;
                if (!writeTile(data, ppByte, written, i0, i1, j0, j1, numValid, zMin, zMax, quantVec, doLut,
                               sortedQuantVec) ||
                    std::uint64_t(written) != estimate)
                    return false;
            }
        }
    }

    if (!huffmanChoice || writing) {
        numBytes += int(total);
    } else if (!m_huffmanTable.empty() && numBytesHuffman < total) {
        numBytes += int(numBytesHuffman);
    } else {
        numBytes += int(total);
        m_huffmanTable.clear();
    }
    return true;
}

// The templates are defined in this source file, so other files can link to them only through
// these explicit instantiations.
#define LERC_ENCODE(T)                                                                                                 \
    template bool Lerc2::writeTiles<T>(const T*, Byte**, int&, double&, double&);                                      \
    template bool Lerc2::computeTileStats<T>(const T*, int, int, int, int, T&, T&, int&, bool&) const;                 \
    template bool Lerc2::quantizeTile<T>(const T*, int, int, int, int, T, int, std::vector<unsigned int>&) const;      \
    template int Lerc2::reducedTypeCode<T>(T, DataType&) const;                                                        \
    template std::uint64_t Lerc2::numBytesTile<T>(int, T, T, bool&, const SortedPairs&) const;                         \
    template bool Lerc2::writeTile<T>(const T*, Byte**, int&, int, int, int, int, int, T, T,                           \
                                      const std::vector<unsigned int>&, bool, const SortedPairs&);
LERC_INSTANTIATE(LERC_ENCODE)
#undef LERC_ENCODE

} // namespace gnrcodecs
} // namespace LercNS
