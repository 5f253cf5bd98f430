/*
 * Packs a block of unsigned integers into a byte stream at one fixed bit width and reads it back.
 * A writer emits a header with width, mode and element count, then passes the values, or a value
 * table followed by indexes into it, to packBits. read parses the same header and sends each
 * packed run through one of two unpackers, chosen by format version. The member vectors are
 * scratch space shared by reading and writing, so one object must not serve two threads at once.
 * The estimates repeat the writers' size arithmetic, so a layout change has to be made in both.
 */
#include "BitStuffer2.h"

#include <algorithm>
#include <cstdint>

namespace LercNS {
inline namespace gnrcodecs {

namespace {

// Bytes of n values of b bits: ceil(n·b / 8), in 64 bits.
std::uint64_t packedBytes(std::uint64_t numElem, int numBits) {
    return (numElem * std::uint64_t(numBits) + 7) / 8;
}

} // namespace

// Adds the width and mode byte, the count field and the packed payload. For 100 elements with a
// maximum of 5 the width is 3 bits, giving 1 + 1 + 38 = 40 bytes.
unsigned int BitStuffer2::estimateBytesSimple(unsigned int numElem, unsigned int maxElem) {
    const unsigned int numBits = unsigned(detail::bitLength(maxElem));
    return 1 + unsigned(numBytesCount(numElem)) + ((numElem * numBits + 7) >> 3);
}

// Sizes both modes from the sorted pairs and returns the smaller result; a tie keeps the simple
// mode. With 100 elements drawn from 0, 1000 and 1001, the simple block takes 2 + 125 = 127 bytes
// and the table block 2 + 1 + 3 + 25 = 31, so doLut is set.
unsigned int BitStuffer2::estimateBytesLut(const std::vector<std::pair<unsigned int, unsigned int>>& sortedDataVec,
                                           bool& doLut) {
    doLut = false;
    if (sortedDataVec.empty())
        return 0;

    const unsigned int numElem = unsigned(sortedDataVec.size());
    const unsigned int numBits = unsigned(detail::bitLength(sortedDataVec.back().first));
    const unsigned int numBytesHead = 1 + unsigned(numBytesCount(numElem));
    const unsigned int simple = numBytesHead + ((numElem * numBits + 7) >> 3);

    // Counts value changes, which is one less than the number of distinct values: the first value,
    // 0 by writeLut's precondition, takes no table entry.
    unsigned int numLut = 0;
    for (std::size_t i = 1; i < sortedDataVec.size(); ++i)
        if (sortedDataVec[i].first != sortedDataVec[i - 1].first)
            ++numLut;
    const unsigned int numBitsLut = unsigned(detail::bitLength(numLut));
    const unsigned int table = numBytesHead + 1 + ((numLut * numBits + 7) >> 3) + ((numElem * numBitsLut + 7) >> 3);

    doLut = table < simple;
    return std::min(table, simple);
}

// Bits 0 to 4 of the first byte hold the width, bit 5 the table flag and bits 6 to 7 the count
// field's size, so numBits must stay below 32. Width 3 and 100 elements without a table give 3 | 2
// << 6 = 131, then the byte 100.
void BitStuffer2::writeHeader(Byte** ppByte, int numBits, bool lut, unsigned int numElem) {
    Byte* p = *ppByte;
    const int n = numBytesCount(numElem);
    const int code = n == 1 ? 2 : n == 2 ? 1 : 0;
    *p++ = Byte(numBits | (lut ? 1 << 5 : 0) | code << 6);
    if (n == 1) {
        *p++ = Byte(numElem);
    } else if (n == 2) {
        detail::storeU16(p, std::uint16_t(numElem));
        p += 2;
    } else {
        detail::storeU32(p, numElem);
        p += 4;
    }
    *ppByte = p;
}

bool BitStuffer2::writeSimple(Byte** ppByte, const std::vector<unsigned int>& dataVec) {
    if (ppByte == nullptr || *ppByte == nullptr || dataVec.empty() || dataVec.size() > UINT32_MAX)
        return false;

    const unsigned int maxElem = *std::max_element(dataVec.begin(), dataVec.end());
    const int numBits = detail::bitLength(maxElem);
    if (numBits >= 32)
        return false;
    // read applies the same limit to the total bit count, so a larger block could not be read
    // back.
    if (std::uint64_t(dataVec.size()) * std::uint64_t(numBits) > UINT32_MAX)
        return false;

    writeHeader(ppByte, numBits, false, unsigned(dataVec.size()));
    // A width of 0 means that all elements are 0; the header alone says so, and read fills in the
    // zeros.
    if (numBits > 0)
        packBits(ppByte, dataVec, numBits);
    return true;
}

// Splits the pairs into a table of the distinct non-zero values and, in original element order,
// one index per element, with index 0 standing for the value 0. The pairs (0,2), (0,0), (7,1) give
// the table {7} and the indexes {0, 1, 0}.
bool BitStuffer2::writeLut(Byte** ppByte, const std::vector<std::pair<unsigned int, unsigned int>>& sortedDataVec) {
    if (ppByte == nullptr || *ppByte == nullptr || sortedDataVec.empty() || sortedDataVec.size() > UINT32_MAX ||
        sortedDataVec.front().first != 0)
        return false;

    const std::size_t numElem = sortedDataVec.size();
    for (const auto& [value, index] : sortedDataVec)
        if (index >= numElem)
            return false;

    m_tmpLutVec.clear();
    m_tmpIndexVec.assign(numElem, 0);

    unsigned int k = 0;
    for (std::size_t i = 1; i < numElem; ++i) {
        // Element i - 1 gets its index before k grows; the last element has no successor and is
        // stored after the loop.
        m_tmpIndexVec[sortedDataVec[i - 1].second] = k;
        if (sortedDataVec[i].first != sortedDataVec[i - 1].first) {
            m_tmpLutVec.push_back(sortedDataVec[i].first);
            ++k;
        }
    }
    m_tmpIndexVec[sortedDataVec[numElem - 1].second] = k;

    if (m_tmpLutVec.empty())
        return false;
    const int numBits = detail::bitLength(m_tmpLutVec.back());
    if (numBits >= 32)
        return false;

    writeHeader(ppByte, numBits, true, unsigned(numElem));

    const std::size_t numLut = m_tmpLutVec.size();
    if (numLut > 254)
        return false;

    **ppByte = Byte(numLut + 1);
    ++*ppByte;
    packBits(ppByte, m_tmpLutVec, numBits);
    // Indexes run from 0 to numLut inclusive, so 5 table values need 3 bits.
    packBits(ppByte, m_tmpIndexVec, detail::bitLength(unsigned(numLut)));
    return true;
}

// Fills each 32-bit word from its lowest bit upwards, then emits the words low byte first without
// the unused bytes of the last one. numBits must be 1 to 31 and no value may need more, because
// nothing is masked and extra bits would run into the next element.
void BitStuffer2::packBits(Byte** ppByte, const std::vector<unsigned int>& dataVec, int numBits) {
    const std::uint64_t totalBits = std::uint64_t(dataVec.size()) * std::uint64_t(numBits);
    const std::size_t numWords = std::size_t((totalBits + 31) / 32);
    m_tmpBitStuffVec.assign(numWords, 0);

    std::size_t word = 0;
    int bitPos = 0;
    for (const unsigned int v : dataVec) {
        m_tmpBitStuffVec[word] |= v << bitPos;
        if (numBits <= 32 - bitPos) {
            bitPos += numBits;
            if (bitPos == 32) {
                ++word;
                bitPos = 0;
            }
        } else {
            // With bitPos 30 and 5 bits, the low 2 bits end this word and the upper 3 start the
            // next, leaving bitPos at 3.
            ++word;
            m_tmpBitStuffVec[word] |= v >> (32 - bitPos);
            bitPos += numBits - 32;
        }
    }

    const std::size_t numBytes = std::size_t(packedBytes(dataVec.size(), numBits));
    Byte* p = *ppByte;
    for (std::size_t i = 0; i < numBytes; ++i)
        p[i] = Byte(m_tmpBitStuffVec[i / 4] >> (8 * (i % 4)));
    *ppByte = p + numBytes;
}

bool BitStuffer2::unpackBits(const Byte** ppByte, std::size_t& nBytesRemaining, std::vector<unsigned int>& dataVec,
                             std::size_t numElem, int numBits) {
    const std::uint64_t numBytes = packedBytes(numElem, numBits);
    if (numBits < 1 || numBits > 31 || numBytes > nBytesRemaining)
        return false;

    // Missing tail bytes of the last word read as 0.
    const std::size_t numWords = std::size_t((numBytes + 3) / 4);
    m_tmpBitStuffVec.assign(numWords, 0);
    const Byte* p = *ppByte;
    for (std::size_t i = 0; i < numBytes; ++i)
        m_tmpBitStuffVec[i / 4] |= unsigned(p[i]) << (8 * (i % 4));

    dataVec.resize(numElem);
    const unsigned int mask = (1u << numBits) - 1;
    std::size_t word = 0;
    int bitPos = 0;
    for (std::size_t i = 0; i < numElem; ++i) {
        unsigned int v = m_tmpBitStuffVec[word] >> bitPos;
        // An element that crosses a word end starts at bit 2 or later, so this shift stays below
        // 32. The mask then clears the bits of later elements.
        if (bitPos + numBits > 32)
            v |= m_tmpBitStuffVec[word + 1] << (32 - bitPos);
        dataVec[i] = v & mask;
        bitPos += numBits;
        if (bitPos >= 32) {
            ++word;
            bitPos -= 32;
        }
    }

    *ppByte += numBytes;
    nBytesRemaining -= std::size_t(numBytes);
    return true;
}

bool BitStuffer2::unpackBitsMsbFirst(const Byte** ppByte, std::size_t& nBytesRemaining,
                                     std::vector<unsigned int>& dataVec, std::size_t numElem, int numBits) {
    const std::uint64_t numBytes = packedBytes(numElem, numBits);
    if (numBits < 1 || numBits > 31 || numBytes > nBytesRemaining)
        return false;

    // Whole words are stored as they are; of a partial last word only its high-order bytes.
    const std::size_t numWords = std::size_t((numBytes + 3) / 4);
    // For 6 bytes there are 2 words and numTail is 2, so bytes 4 and 5 land in byte positions 2
    // and 3 of the second word, its high half.
    const std::size_t numTail = numWords * 4 - std::size_t(numBytes);
    m_tmpBitStuffVec.assign(numWords, 0);
    const Byte* p = *ppByte;
    for (std::size_t i = 0; i < numBytes; ++i) {
        const std::size_t word = i / 4;
        const std::size_t byteInWord = word + 1 == numWords ? i % 4 + numTail : i % 4;
        m_tmpBitStuffVec[word] |= unsigned(p[i]) << (8 * byteInWord);
    }

    dataVec.resize(numElem);
    std::size_t word = 0;
    int bitPos = 0;
    for (std::size_t i = 0; i < numElem; ++i) {
        // The left shift drops the bits already consumed and the right shift aligns the element to
        // bit 0. At bitPos 30 with 5 bits, 2 come from here and next = 3 from the top of the
        // following word.
        unsigned int v = (m_tmpBitStuffVec[word] << bitPos) >> (32 - numBits);
        if (32 - bitPos < numBits) {
            const int next = bitPos + numBits - 32;
            v |= m_tmpBitStuffVec[word + 1] >> (32 - next);
        }
        dataVec[i] = v;
        bitPos += numBits;
        if (bitPos >= 32) {
            ++word;
            bitPos -= 32;
        }
    }

    *ppByte += numBytes;
    nBytesRemaining -= std::size_t(numBytes);
    return true;
}

bool BitStuffer2::read(const Byte** ppByte, std::size_t& nBytesRemaining, std::vector<unsigned int>& dataVec,
                       std::size_t maxElementCount, int lerc2Version) {
    if (ppByte == nullptr || *ppByte == nullptr || nBytesRemaining < 1)
        return false;

    // Works on copies, so a refused block leaves the caller's position alone, though dataVec may
    // already have changed.
    const Byte* p = *ppByte;
    std::size_t left = nBytesRemaining;
    const int numBits = p[0] & 31;
    const bool lut = (p[0] & 32) != 0;
    const int code = p[0] >> 6;
    ++p;
    --left;

    if (code == 3)
        return false;
    const std::size_t numBytesCnt = code == 0 ? 4 : code == 1 ? 2 : 1;
    if (left < numBytesCnt)
        return false;
    const std::uint32_t numElem = numBytesCnt == 4 ? detail::loadU32(p) : numBytesCnt == 2 ? detail::loadU16(p) : p[0];
    p += numBytesCnt;
    left -= numBytesCnt;

    if (numElem > maxElementCount || std::uint64_t(numElem) * std::uint64_t(numBits) > UINT32_MAX)
        return false;

    const bool msbFirst = lerc2Version < 3;
    auto unpack = [&](std::vector<unsigned int>& out, std::size_t n, int b) {
        return msbFirst ? unpackBitsMsbFirst(&p, left, out, n, b) : unpackBits(&p, left, out, n, b);
    };

    if (!lut) {
        if (numBits == 0) {
            dataVec.assign(numElem, 0);
        } else {
            if (numElem == 0 || !unpack(dataVec, numElem, numBits))
                return false;
        }
    } else {
        // Table values are distinct and non-zero, so they need at least one bit.
        if (numBits == 0 || numElem == 0 || left < 1)
            return false;
        // The stored byte is the number of table values plus one, so a table with at least one
        // value gives 2 or more.
        const int sizeByte = *p++;
        --left;
        if (sizeByte < 2)
            return false;
        const unsigned int numLut = unsigned(sizeByte - 1);
        if (!unpack(m_tmpLutVec, numLut, numBits))
            return false;
        const int numBitsLut = detail::bitLength(numLut);
        if (!unpack(dataVec, numElem, numBitsLut))
            return false;

        // Puts the unstored 0 back in front, so that the indexes fit the table directly.
        m_tmpLutVec.insert(m_tmpLutVec.begin(), 0);
        for (unsigned int& v : dataVec) {
            // The index width can express more than numLut: 5 table values use 3 bits, which reach
            // 7.
            if (v > numLut)
                return false;
            v = m_tmpLutVec[v];
        }
    }

    *ppByte = p;
    nBytesRemaining = left;
    return true;
}

} // namespace gnrcodecs
} // namespace LercNS
