#pragma once

// The Lerc2 band blob frame: header, checksum and validity mask section. The data section of a
// band follows the mask section.

#include "BitMask.h"
#include "BitStuffer2.h"
#include "Defines.h"
#include "HuffmanCoder.h"

#include <cstddef>
#include <cstdint>

namespace LercNS {
inline namespace gnrcodecs {

class Lerc2 {
public:
    struct Header {
        int version = 0;
        int cols = 0;
        int rows = 0;
        int validCount = 0;
        int microBlockSize = 0;
        int blobSize = 0;
        std::uint32_t checksum = 0;
        DataType dataType = DataType::Int8;
        double zMin = 0;
        double zMax = 0;
        double maxZError = 0;
    };

    static constexpr int CURRENT_VERSION = 3;

    Lerc2();
    virtual ~Lerc2() = default;

    // Takes the mask's size and valid pixels.
    bool set(const BitMask& mask);
    // With mask bytes ((cols·rows + 7) / 8 of them) copies them; without, all pixels are valid.
    bool set(int cols, int rows, const Byte* maskBits = nullptr);

    static constexpr unsigned int numBytesHeader() { return 62; }
    static constexpr unsigned int minNumBytesHeader() { return 58; }

    // Reads a header of any version up to 3 from at most nBytesRemaining bytes; both are
    // advanced. Refuses headers no band can be decoded from: negative rows, cols or valid
    // count, more than 2^31 - 1 pixels, a blob size below the header plus the mask byte count.
    static bool readHeader(const Byte** ppByte, std::size_t& nBytesRemaining, Header& header);
    // readHeader on a copy of the pointer.
    static bool getHeaderInfo(const Byte* pByte, std::size_t nBytesRemaining, Header& header);
    // Always writes a version-3 header whose checksum is 0 until finishBlob.
    static bool writeHeader(Byte** ppByte, const Header& header);

    // The mask section of the current header and mask. Reading takes the bytes left of the blob.
    bool writeMask(Byte** ppByte);
    bool readMask(const Byte** ppByte, std::size_t& nBytesRemaining);

    // Fletcher-32 over 16-bit big-endian words.
    static std::uint32_t computeChecksum(const Byte* pByte, int len);
    // Checks the blob's length against the header's blob size and stores the checksum.
    bool finishBlob(Byte* begin, const Byte* end) const;

    const Header& getHeader() const { return m_header; }
    void setHeader(const Header& header) { m_header = header; }
    const BitMask& getBitMask() const { return m_bitMask; }
    void setEncodeMask(bool encodeMask) { m_encodeMask = encodeMask; }
    bool getEncodeMask() const { return m_encodeMask; }
    bool getOneSweep() const { return m_oneSweep; }
    int getMicroBlockSize() const { return m_microBlockSize; }
    int getQuantCeiling() const { return m_quantCeiling; }
    const HuffmanCoder::CodeTable& getHuffmanTable() const { return m_huffmanTable; }

private:
    int m_microBlockSize = 8;
    int m_quantCeiling = 0;
    BitMask m_bitMask;
    Header m_header;
    BitStuffer2 m_bitStuffer;
    bool m_encodeMask = true;
    bool m_oneSweep = false;
    HuffmanCoder::CodeTable m_huffmanTable;
    // Whether the mask holds the bits of a band (false after a resize or a failed decoding).
    bool m_maskDefined = false;
};

} // namespace gnrcodecs
} // namespace LercNS
