#pragma once

// Huffman codes for histograms of up to 32767 bins: canonical codes built from the counts, the
// code table format, the size estimate and a symbol decoder (a lookup of at most 12 bits, a tree
// for longer codes).
//
// Symbol bit order: codes are concatenated most significant bit first into 32-bit words filled
// from bit 31 down; words are stored little-endian at any byte position.

#include "Defines.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace LercNS {
inline namespace gnrcodecs {

class HuffmanCoder {
public:
    // One entry per symbol: (code length, code); length 0 means no code.
    using CodeTable = std::vector<std::pair<short, unsigned int>>;

    HuffmanCoder() = default;
    ~HuffmanCoder();
    HuffmanCoder(const HuffmanCoder&) = delete;
    HuffmanCoder& operator=(const HuffmanCoder&) = delete;

    bool buildCodes(const std::vector<int>& histo);
    bool estimateCompressedSize(const std::vector<int>& histo, int& numBytes, double& avgBpp) const;

    const CodeTable& getCodeTable() const { return m_codeTable; }
    // Refuses lengths outside 0 to 32 and codes wider than their length.
    bool setCodeTable(const CodeTable& codeTable);

    // Writers rely on the caller having sized the buffer with estimateCompressedSize.
    bool writeTable(Byte** ppByte) const;
    // Reads a table from at most nBytesRemaining bytes; both are advanced.
    bool readTable(const Byte** ppByte, std::size_t& nBytesRemaining, int lerc2Version);

    bool buildDecoder(int& numBitsLUT);

    // Decodes one symbol at bit bitPos of the word at *ppWord. numWordsLeft counts the words from
    // *ppWord on that may be read (the code words and the padding word); pointer, bit position
    // and count are advanced past the symbol.
    bool decodeSymbol(const Byte** ppWord, std::size_t& numWordsLeft, int& bitPos, int numBitsLUT, int& symbol) const;

    // The lookup table buildDecoder made: (code length, symbol) for every numBitsLUT-bit prefix,
    // length -1 where the code is longer (decodeSymbol then walks the tree).
    const std::pair<short, short>* decodeLUT() const { return m_decodeLUT.data(); }

    void clear();

    // The range [i0, i1) of symbols with codes, possibly wrapping past the table's end, and the
    // longest code length over it.
    bool findActiveRange(int& i0, int& i1, int& maxCodeLength) const;
    bool assignCanonicalCodes();

    static constexpr std::size_t MAX_HISTO_SIZE = 32768;
    static constexpr int MAX_NUM_BITS_LUT = 12;

private:
    struct Node {
        short value = -1;
        std::unique_ptr<Node> child[2];
    };

    void freeTree() { m_root.reset(); }

    CodeTable m_codeTable;
    std::vector<std::pair<short, short>> m_decodeLUT;
    int m_numBitsToSkipInTree = 0;
    std::unique_ptr<Node> m_root;
};

} // namespace gnrcodecs
} // namespace LercNS
