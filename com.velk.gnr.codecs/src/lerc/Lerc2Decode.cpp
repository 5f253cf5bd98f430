// Reading the tile section: the selection of the Huffman form, then block after block in the
// order written. Every read is checked against the bytes left of the band blob.
#include "Lerc2.h"
#include "Lerc2Tiles.h"

#include <algorithm>
#include <cmath>

namespace LercNS {
inline namespace gnrcodecs {

namespace {

// The value count of the bit-stuffed block at p, read before the block itself is unpacked.
bool peekBitStuffedCount(const Byte* p, std::size_t nBytesRemaining, std::uint32_t& count) {
    if (nBytesRemaining < 1)
        return false;
    // The top two bits give the width of the count: 0 means 4 bytes, 1 means 2, 2 means 1, and 3
    // is refused. A first byte of 0x85 has code 2, so the count is the single byte after it.
    const int code = p[0] >> 6;
    const std::size_t width = code == 0 ? 4 : code == 1 ? 2 : code == 2 ? 1 : 0;
    if (width == 0 || nBytesRemaining < 1 + width)
        return false;
    count = width == 4 ? detail::loadU32(p + 1) : width == 2 ? detail::loadU16(p + 1) : p[1];
    return true;
}

} // namespace

// Type codes run from 0 for Int8 to 7 for Float64, so subtracting moves to a narrower type. Int32
// (4) goes to UInt16, Int16 and UInt8 for tc 1 to 3, while UInt32 (5) passes over the signed types
// to 3 and 1 and has nothing left at tc 3, where the result is -1.
int Lerc2::reducedType(int tc) const {
    const int dt = int(m_header.dataType);
    switch (m_header.dataType) {
    case DataType::Int16:
    case DataType::Int32:
        return dt - tc;
    case DataType::UInt16:
    case DataType::UInt32:
        return dt - 2 * tc;
    case DataType::Float32:
        return tc == 0 ? 6 : tc == 1 ? 2 : 1;
    case DataType::Float64:
        // For tc 1 to 3 this gives 6, 4 and 2: Float32, Int32 and Int16.
        return tc == 0 ? 7 : 7 - 2 * tc + 1;
    default:
        return dt;
    }
}

// A double holds the values of all eight types exactly, so nothing is lost before the caller
// converts to the pixel type. Position and count stay put on failure.
bool Lerc2::readReducedValue(const Byte** ppByte, std::size_t& nBytesRemaining, int dt, double& value) {
    value = 0;
    if (ppByte == nullptr || *ppByte == nullptr)
        return false;
    const std::size_t size = std::size_t(detail::typeSize(dt));
    if (size > nBytesRemaining)
        return false;
    const Byte* p = *ppByte;
    switch (DataType(dt)) {
    case DataType::Int8:
        value = double(static_cast<signed char>(p[0]));
        break;
    case DataType::UInt8:
        value = double(p[0]);
        break;
    case DataType::Int16:
        value = double(std::int16_t(detail::loadU16(p)));
        break;
    case DataType::UInt16:
        value = double(detail::loadU16(p));
        break;
    case DataType::Int32:
        value = double(detail::loadI32(p));
        break;
    case DataType::UInt32:
        value = double(detail::loadU32(p));
        break;
    case DataType::Float32:
        value = double(detail::loadValue<float>(p));
        break;
    case DataType::Float64:
        value = detail::loadF64(p);
        break;
    default:
        break;
    }
    *ppByte = p + size;
    nBytesRemaining -= size;
    return true;
}

// Decodes one block. Its header byte holds the mode in bits 0-1, a check on the column in bits 2-5
// and the offset's type reduction in bits 6-7. Position and count are worked on as local copies
// and handed back at the end, so a failure leaves the caller's untouched.
template <class T>
bool Lerc2::readTile(const Byte** ppByte, std::size_t& nBytesRemaining, T* data, int i0, int i1, int j0, int j1,
                     std::vector<unsigned int>& bufferVec) {
    const int w = m_header.cols;
    // The loops below index both data and mask without further checks, so the block must lie
    // inside the image and the mask must have the header's dimensions.
    if (ppByte == nullptr || *ppByte == nullptr || data == nullptr || i0 < 0 || j0 < 0 || i1 > m_header.rows ||
        j1 > w || i1 < i0 || j1 < j0 || m_bitMask.bits() == nullptr || m_bitMask.getWidth() != w ||
        m_bitMask.getHeight() != m_header.rows)
        return false;

    const Byte* p = *ppByte;
    std::size_t left = nBytesRemaining;
    if (left < 1)
        return false;
    const int headerByte = *p++;
    --left;
    // The column in units of 8, modulo 16, has to match, which catches a reader that is out of
    // step with the stream. For j0 = 40 the expected bits are 5, so 0x95 passes and reads as mode
    // 1 with tc 2.
    if ((((headerByte >> 2) ^ (j0 >> 3)) & 15) != 0)
        return false;
    const BlockMode mode = BlockMode(headerByte & 3);
    const int tc = headerByte >> 6;

    // Calls set(k, next) for the valid pixels of the block, or for all of them.
    auto forPixels = [&](bool all, auto&& set) {
        for (int i = i0; i < i1; ++i) {
            int k = i * w + j0;
            for (int j = j0; j < j1; ++j, ++k)
                if (all || m_bitMask.isValid(k))
                    set(k);
        }
    };
    auto countValid = [&]() {
        std::int64_t n = 0;
        forPixels(false, [&](int) { ++n; });
        return n;
    };

    if (mode == BlockMode::ConstZero) {
        forPixels(false, [&](int k) { data[k] = T(0); });
    } else if (mode == BlockMode::Raw) {
        // Raw values are stored for valid pixels alone, so the size follows from the mask.
        // Checking the whole block here lets the loop load without a test per value.
        const std::uint64_t numBytes = std::uint64_t(countValid()) * sizeof(T);
        if (numBytes > left)
            return false;
        forPixels(false, [&](int k) {
            data[k] = detail::loadValue<T>(p);
            p += sizeof(T);
        });
        left -= std::size_t(numBytes);
    } else {
        double offset = 0;
        if (!readReducedValue(&p, left, reducedType(tc), offset))
            return false;
        if (mode == BlockMode::ConstOffset) {
            const T value = detail::convertDecoded<T>(offset);
            forPixels(false, [&](int k) { data[k] = value; });
        } else {
            // The count is checked before anything is unpacked: no more values than pixels, and
            // unless one for every pixel, at least one for every valid pixel.
            const std::int64_t numPixels = std::int64_t(i1 - i0) * (j1 - j0);
            std::uint32_t count = 0;
            // In an 8 x 8 block with 40 valid pixels, counts from 40 to 64 pass. The lower bound
            // keeps next from running past the end of bufferVec.
            if (!peekBitStuffedCount(p, left, count) || count > numPixels ||
                (count != numPixels && count < countValid()))
                return false;
            if (!m_bitStuffer.read(&p, left, bufferVec, std::size_t(numPixels), m_header.version) ||
                bufferVec.size() != count)
                return false;

            // One step spans twice the maximum error: with offset 10 and maxZError 0.25, a stored
            // 3 gives 10 + 3 * 0.5 = 11.5.
            const double scale = m_header.maxZError + m_header.maxZError;
            const double zMax = m_header.zMax;
            std::size_t next = 0;
            // With one value per position the mask is not consulted; otherwise the values belong
            // to the valid pixels in row order.
            forPixels(count == numPixels, [&](int k) {
                double z = offset + double(bufferVec[next++]) * scale;
                // A step can overshoot the band's maximum, as 11.5 does when zMax is 11.3, so the
                // result is capped there.
                if (z > zMax || std::isnan(z))
                    z = zMax;
                data[k] = detail::convertDecoded<T>(z);
            });
        }
    }

    *ppByte = p;
    nBytesRemaining = left;
    return true;
}

// Blocks follow one another without an index, so the start of a block is known only once the one
// before it has been read. One failing block therefore ends the whole section.
template <class T> bool Lerc2::readTiles(const Byte** ppByte, std::size_t& nBytesRemaining, T* data) {
    if (data == nullptr || ppByte == nullptr || *ppByte == nullptr)
        return false;
    const Header& h = m_header;
    const int dt = int(h.dataType);
    const int blockSize = h.microBlockSize;
    if (blockSize < 1 || dt < 0 || dt > 7 || h.rows < 0 || h.cols < 0)
        return false;

    const Byte* p = *ppByte;
    std::size_t left = nBytesRemaining;
    // The selection byte is expected just for 8-bit data with an error bound of 0.5, from version
    // 2 on. Reading it in another case would shift the blocks by a byte. A value other than 1 goes
    // on to the blocks.
    if (h.version > 1 && (h.dataType == DataType::Int8 || h.dataType == DataType::UInt8) && h.maxZError == 0.5) {
        if (left < 1)
            return false;
        const Byte selection = *p++;
        --left;
        if (selection == 1) {
            HuffmanCoder coder;
            if (!coder.readTable(&p, left, h.version))
                return false;
            // decodeHuffmanDeltas takes no table argument and works with the kept one, so it has
            // to be in place before the call.
            m_huffmanTable = coder.getCodeTable();
            coder.clear();
            if (!decodeHuffmanDeltas(&p, left, data))
                return false;
            *ppByte = p;
            nBytesRemaining = left;
            return true;
        }
    }

    // The reader's value array, reused from block to block.
    std::vector<unsigned int> bufferVec;
    // Rounded up in 64 bits, so a huge block size from the header cannot overflow the sum. 20
    // columns in blocks of 8 give 3 tile columns, the last covering columns 16 to 19.
    const std::int64_t numTileRows = (std::int64_t(h.rows) + blockSize - 1) / blockSize;
    const std::int64_t numTileCols = (std::int64_t(h.cols) + blockSize - 1) / blockSize;
    for (std::int64_t r = 0; r < numTileRows; ++r) {
        const int i0 = int(r * blockSize);
        const int i1 = int(std::min<std::int64_t>(std::int64_t(i0) + blockSize, h.rows));
        for (std::int64_t c = 0; c < numTileCols; ++c) {
            const int j0 = int(c * blockSize);
            const int j1 = int(std::min<std::int64_t>(std::int64_t(j0) + blockSize, h.cols));
            if (!readTile(&p, left, data, i0, i1, j0, j1, bufferVec))
                return false;
        }
    }

    *ppByte = p;
    nBytesRemaining = left;
    return true;
}

// The template bodies are in this source file, so other sources link to the instantiations made
// here.
#define LERC_DECODE(T)                                                                                                 \
    template bool Lerc2::readTiles<T>(const Byte**, std::size_t&, T*);                                                 \
    template bool Lerc2::readTile<T>(const Byte**, std::size_t&, T*, int, int, int, int, std::vector<unsigned int>&);
LERC_INSTANTIATE(LERC_DECODE)
#undef LERC_DECODE

} // namespace gnrcodecs
} // namespace LercNS
