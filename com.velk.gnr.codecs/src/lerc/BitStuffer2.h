#pragma once

// Blocks of unsigned 32-bit integers packed with the bit width of the largest one, either
// directly (simple mode) or as indexes into a small table of the distinct values (table mode).

#include "Defines.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace LercNS {
inline namespace gnrcodecs {

class BitStuffer2 {
public:
    BitStuffer2() = default;
    virtual ~BitStuffer2() = default;

    // Writers rely on the caller having sized the buffer with the matching estimate.
    bool writeSimple(Byte** ppByte, const std::vector<unsigned int>& dataVec);
    // Pairs (value, element index) sorted by value; the smallest value must be 0.
    bool writeLut(Byte** ppByte, const std::vector<std::pair<unsigned int, unsigned int>>& sortedDataVec);

    // Reads a block of either mode from at most nBytesRemaining bytes; both are advanced. A block
    // announcing more than maxElementCount values is refused before anything is allocated.
    // Format versions below 3 use the older, most-significant-bit-first packing.
    bool read(const Byte** ppByte, std::size_t& nBytesRemaining, std::vector<unsigned int>& dataVec,
              std::size_t maxElementCount, int lerc2Version);

    static unsigned int estimateBytesSimple(unsigned int numElem, unsigned int maxElem);
    static unsigned int estimateBytesLut(const std::vector<std::pair<unsigned int, unsigned int>>& sortedDataVec,
                                         bool& doLut);

private:
    static int numBytesCount(std::size_t numElem) { return numElem < 256 ? 1 : numElem < 65536 ? 2 : 4; }
    static void writeHeader(Byte** ppByte, int numBits, bool lut, unsigned int numElem);

    void packBits(Byte** ppByte, const std::vector<unsigned int>& dataVec, int numBits);
    bool unpackBits(const Byte** ppByte, std::size_t& nBytesRemaining, std::vector<unsigned int>& dataVec,
                    std::size_t numElem, int numBits);
    bool unpackBitsMsbFirst(const Byte** ppByte, std::size_t& nBytesRemaining, std::vector<unsigned int>& dataVec,
                            std::size_t numElem, int numBits);

    std::vector<unsigned int> m_tmpLutVec;
    std::vector<unsigned int> m_tmpIndexVec;
    std::vector<unsigned int> m_tmpBitStuffVec;
};

} // namespace gnrcodecs
} // namespace LercNS
