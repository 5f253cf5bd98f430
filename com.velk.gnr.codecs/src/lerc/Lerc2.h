#pragma once

// The Lerc2 band blob frame: header, checksum and validity mask section, and the tile section of
// the band's pixels that follows the mask section (Lerc2Encode.cpp, Lerc2Decode.cpp and
// Lerc2Huffman.cpp). Every template member exists for the eight pixel types signed char,
// unsigned char, short, unsigned short, int, unsigned int, float and double.

#include "BitMask.h"
#include "BitStuffer2.h"
#include "Defines.h"
#include "HuffmanCoder.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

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
    void setQuantCeiling(int quantCeiling) { m_quantCeiling = quantCeiling; }

    // ---- Band drivers (Lerc2Driver.cpp). ----
    // Sizes the band blob of the current mask for data of type T and fixes the choices the writer
    // follows (header, micro-block size, one sweep, Huffman table); 0 on failure. Integer types
    // store max(floor(maxZError), 0.5). encodeMask: whether this band writes the mask bytes.
    template <class T> unsigned int computeNumBytesNeededToWrite(const T* data, double maxZError, bool encodeMask);
    // Writes the band sized by computeNumBytesNeededToWrite on the same data; advances *ppByte.
    template <class T> bool encode(const T* data, Byte** ppByte);
    // Decodes one band blob from at most nBytesRemaining bytes into the header's cols x rows
    // values of T (invalid pixels 0); a blob of another data type is refused. With maskBits, the
    // band's mask bytes are copied there. Advances both to the blob's end on success.
    template <class T> bool decode(const Byte** ppByte, std::size_t& nBytesRemaining, T* data, Byte* maskBits);

    // ---- Tile section. ----
    // Bits 0-1 of a block's header byte.
    enum class BlockMode { Raw = 0, BitStuffed, ConstZero, ConstOffset };
    using SortedPairs = std::vector<std::pair<unsigned int, unsigned int>>;

    // The tile section of one band of the header's data type (T must match it). With a null
    // *ppByte the counting pass: numBytes is the section's size and zMin, zMax the range of the
    // valid values (NaN when a float band holds a NaN); the 8-bit lossless choice between blocks
    // and Huffman codes is made and kept. Otherwise the writing pass writes what the counting
    // pass counted, on a buffer that pass sized, and advances *ppByte.
    template <class T> bool writeTiles(const T* data, Byte** ppByte, int& numBytes, double& zMin, double& zMax);

    // Reads the tile section of the current header and mask into H x W values of T, which the
    // caller has set to 0, from at most nBytesRemaining bytes (the end of the band blob). Position
    // and count advance on success only; pixels written before a failing block keep their values.
    template <class T> bool readTiles(const Byte** ppByte, std::size_t& nBytesRemaining, T* data);

    template <class T>
    bool computeTileStats(const T* data, int i0, int i1, int j0, int j1, T& zMin, T& zMax, int& numValid,
                          bool& tryLut) const;
    template <class T>
    bool quantizeTile(const T* data, int i0, int i1, int j0, int j1, T zMin, int numValid,
                      std::vector<unsigned int>& quantVec) const;
    static void sortQuantValues(const std::vector<unsigned int>& quantVec, SortedPairs& sortedQuantVec);
    // tc (0-3) of a block offset and the type it is stored in, by the header's data type.
    template <class T> int reducedTypeCode(T z, DataType& dtReduced) const;
    // The block's size; the lookup-table flag stays set only when that form is strictly smaller.
    template <class T>
    std::uint64_t numBytesTile(int numValid, T zMin, T zMax, bool& tryLut, const SortedPairs& sortedQuantVec) const;
    template <class T>
    bool writeTile(const T* data, Byte** ppByte, int& numBytesWritten, int i0, int i1, int j0, int j1, int numValid,
                   T zMin, T zMax, const std::vector<unsigned int>& quantVec, bool doLut,
                   const SortedPairs& sortedQuantVec);
    template <class T>
    bool readTile(const Byte** ppByte, std::size_t& nBytesRemaining, T* data, int i0, int i1, int j0, int j1,
                  std::vector<unsigned int>& bufferVec);

    // The 8-bit Huffman form: differences to a neighbour, coded with the kept table.
    template <class T> bool computeDeltaHistogram(const T* data, std::vector<int>& histo) const;
    template <class T> bool encodeHuffmanDeltas(const T* data, Byte** ppByte, T& zMin, T& zMax) const;
    template <class T> bool decodeHuffmanDeltas(const Byte** ppByte, std::size_t& nBytesRemaining, T* data);

    // The data type code an offset of type-reduction code tc is stored in (negative: none).
    int reducedType(int tc) const;
    // Reads one value of data type code dt (nothing, giving 0, for codes outside 0-7); false when
    // it would cross the end.
    static bool readReducedValue(const Byte** ppByte, std::size_t& nBytesRemaining, int dt, double& value);

private:
    // maxVal of a block and whether it can be quantised; maxElem when it can.
    template <class T> bool quantizable(T zMin, T zMax, unsigned int& maxElem) const;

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
