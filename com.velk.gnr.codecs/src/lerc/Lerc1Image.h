#pragma once

// The codecs library's LERC1 raster classes at global scope: Image, the editable grid
// TImage<CntZ> with its plain binary file format, and CntZImage, which reads LERC1 blobs from
// memory or a C stream and writes them. Failures print one line on standard output. Decoding is
// the LERC library's (Lerc1Tiles.h); the mask and run-length coders are the library's too.

#include "BitMask.h"
#include "CntZImage.h"
#include "RLE.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <string>
#include <vector>

// The plug-in exports Image, TImage<CntZ> and CntZImage (its export map names them); CntZ is
// visible so that TImage<CntZ> can be. Everything else of the LERC library stays hidden.
#define GNR_LERC1_VISIBLE __attribute__((visibility("default")))

struct GNR_LERC1_VISIBLE CntZ {
    float cnt; // the pixel is valid when cnt > 0
    float z;
    bool operator==(const CntZ& other) const { return cnt == other.cnt && z == other.z; }
    bool operator!=(const CntZ& other) const { return !(*this == other); }
};

class GNR_LERC1_VISIBLE Image {
public:
    enum Type { BYTE, RGB, SHORT, LONG, FLOAT, DOUBLE, COMPLEX, POINT3F, CNT_Z, CNT_ZXY, Last_Type_ };

    Image() = default;
    Image(const Image&) = default;
    Image& operator=(const Image&) = default;
    virtual ~Image() = default;
    virtual std::string getTypeString() const = 0;
    virtual std::int64_t getSizeInBytes() const = 0;

    bool isByteImage() const { return m_type == BYTE; }
    bool isRGBImage() const { return m_type == RGB; }
    bool isShortImage() const { return m_type == SHORT; }
    bool isLongImage() const { return m_type == LONG; }
    bool isFloatImage() const { return m_type == FLOAT; }
    bool isDoubleImage() const { return m_type == DOUBLE; }
    bool isComplexImage() const { return m_type == COMPLEX; }
    bool isPoint3fImage() const { return m_type == POINT3F; }
    bool isCntZImage() const { return m_type == CNT_Z; }
    bool isCntZXYImage() const { return m_type == CNT_ZXY; }

    int getType() const { return m_type; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getSize() const { return m_width * m_height; }
    bool isInside(int row, int col) const { return row >= 0 && row < m_height && col >= 0 && col < m_width; }

protected:
    bool operator==(const Image& other) const {
        return m_type == other.m_type && m_width == other.m_width && m_height == other.m_height;
    }
    bool operator!=(const Image& other) const { return !(*this == other); }

    int m_type = Last_Type_;
    int m_width = 0;
    int m_height = 0;
};

// A grid of width x height elements in one row-major array; (row, col) from 0. Defined for CntZ.
template <class Element> class GNR_LERC1_VISIBLE TImage : public Image {
public:
    TImage() = default;
    TImage(const TImage& other) : Image() { *this = other; }
    ~TImage() override { delete[] m_data; }

    std::int64_t getSizeInBytes() const override;
    virtual TImage& operator=(const TImage& other);
    virtual void clear();
    virtual bool write(const char* fileName) const;
    virtual bool write(std::ostream& out) const;
    virtual bool read(const char* fileName);
    // Refuses a seekable stream holding fewer pixel bytes than the header says before allocating.
    virtual bool read(std::istream& in);

    // Keeps the pixels when the size is unchanged; else new pixels of undefined contents. False
    // for a size below 1; a failed allocation prints and leaves an empty image.
    bool resize(int width, int height);
    // Copies the window clipped to this image into target (not this image).
    bool crop(int row0, int numRows, int col0, int numCols, TImage& target) const;
    // target = this image inside a frame of the given widths (below 0 count as 0) filled with value.
    bool addFrame(int top, int bottom, int left, int right, const Element& value, TImage& target) const;
    void fill(const Element& value);
    void fillRow(int row, const Element& value);
    void fillCol(int col, const Element& value);
    void flipUp();

    const Element& getPixel(int row, int col) const { return m_data[index(row, col)]; }
    void setPixel(int row, int col, const Element& value) { m_data[index(row, col)] = value; }
    Element& operator()(int row, int col) { return m_data[index(row, col)]; }
    const Element& operator()(int row, int col) const { return m_data[index(row, col)]; }
    Element* getData() { return m_data; }
    const Element* getData() const { return m_data; }

    bool getColumn(int col, std::vector<Element>& column) const;
    bool setColumn(int col, const std::vector<Element>& column);

    // Pixels ordered by z / cnt; the first of equal ones is kept, NaN ratios never replace.
    bool getRange(Element& minimum, Element& maximum) const;
    // As getRange, skipping pixels equal to invalidValue (all skipped: both the first pixel).
    bool getRangeFromValidData(Element& minimum, Element& maximum, const Element& invalidValue) const;

    bool operator==(const Image& other) const;
    bool operator!=(const Image& other) const { return !(*this == other); }

protected:
    std::size_t index(int row, int col) const { return std::size_t(row) * std::size_t(m_width) + std::size_t(col); }

    Element* m_data = nullptr;
};

class GNR_LERC1_VISIBLE CntZImage : public TImage<CntZ> {
public:
    // What a size computation decided, for a following write with reuseInfo.
    struct InfoFromComputeNumBytes {
        double maxZError = 0;
        bool countsNotInteger = false;
        int countTileRows = 0;
        int countTileCols = 0;
        int countBytes = 0;
        float countMax = 0;
        int valueTileRows = 0;
        int valueTileCols = 0;
        int valueBytes = 0;
        float valueMax = 0;
    };

    CntZImage();
    CntZImage(const CntZImage& other);
    CntZImage& operator=(const CntZImage& other);
    std::string getTypeString() const override { return "CntZImage "; }

    bool resizeFill0(int width, int height);
    bool hasValidPixel() const;
    void normalize();

    static unsigned int computeNumBytesNeededToWriteVoidImage() { return 67; }
    // Room callers of the texture codec reserve after a blob; our writer never uses it.
    static unsigned int numExtraBytesToAllocate() { return 3; }

    // Blob size for maxZError; 0 on failure. Stores the decisions for write with reuseInfo.
    unsigned int computeNumBytesNeededToWrite(double maxZError, bool valuesOnly = false);
    const InfoFromComputeNumBytes& getInfo() const { return m_info; }

    // Writes the blob at *ppByte (room for the computed size) and advances it to the blob's end.
    bool write(LercNS::Byte** ppByte, double maxZError, bool reuseInfo = false, bool valuesOnly = false) const;
    bool write(FILE* file, double maxZError) const;

    // Reads one blob of version 11 or later from at most nBytesRemaining bytes; both advance
    // past what was read. The blob's maxZError may not exceed maxZError.
    bool read(const LercNS::Byte** ppByte, std::size_t& nBytesRemaining, double maxZError, bool headerOnly = false,
              bool valuesOnly = false);
    // Reads from the stream's position; the stream's remaining length bounds the blob.
    bool read(FILE* file, double maxZError, bool headerOnly = false);
    using TImage<CntZ>::read;
    using TImage<CntZ>::write;

protected:
    bool read(FILE* file, const LercNS::Byte** ppByte, std::size_t* nBytesRemaining, double maxZError, bool headerOnly,
              bool valuesOnly);
    bool write(FILE* file, LercNS::Byte** ppByte, double maxZError, bool reuseInfo, bool valuesOnly) const;
    unsigned int computeNumBytesNeededToWrite(double maxZError, bool valuesOnly, InfoFromComputeNumBytes& info) const;

    bool findTiling(bool zPart, double maxZError, bool cntsNotInt, int& numTilesVert, int& numTilesHori,
                    int& numBytesOpt, float& maxValInImg) const;
    bool writeTiles(bool zPart, double maxZError, bool cntsNotInt, int numTilesVert, int numTilesHori,
                    LercNS::Byte* bArr, int& numBytes, float& maxValInImg) const;
    bool computeCntStats(int i0, int i1, int j0, int j1, float& cntMin, float& cntMax) const;
    // hasNaN: a valid pixel's value is NaN (left out of the minimum and maximum).
    bool computeZStats(int i0, int i1, int j0, int j1, float& zMin, float& zMax, int& numValidPixel,
                       bool& hasNaN) const;
    static int numBytesCntTile(int numPixel, float cntMin, float cntMax, bool cntsNotInt);
    static int numBytesZTile(int numValidPixel, float zMin, float zMax, double maxZError, bool hasNaN = false);
    static int numBytesFlt(float z);
    bool writeCntTile(LercNS::Byte** ppByte, int& numBytes, int i0, int i1, int j0, int j1, float cntMin, float cntMax,
                      bool cntsNotInt) const;
    bool writeZTile(LercNS::Byte** ppByte, int& numBytes, int i0, int i1, int j0, int j1, int numValidPixel, float zMin,
                    float zMax, double maxZError, bool hasNaN) const;
    static bool writeFlt(LercNS::Byte** ppByte, float z, int numBytes);
    bool cntsNoInt() const;

    InfoFromComputeNumBytes m_info;
    std::vector<unsigned int> m_tmpDataVec;
};

// LERC1 bit-stuffed blocks (format of LercNS::BitStuffer); the writer stores only the
// significant bytes of the last word, so nothing is written past the block.
class BitStuffer {
public:
    virtual ~BitStuffer() = default;
    // False for an empty array (with a message) or an element of 32 bits.
    static bool write(LercNS::Byte** ppByte, const std::vector<unsigned int>& dataVec);
    static bool read(const LercNS::Byte** ppByte, std::size_t& nBytesRemaining, std::vector<unsigned int>& dataVec,
                     std::size_t expectedCount) {
        return LercNS::BitStuffer::read(ppByte, nBytesRemaining, dataVec, expectedCount);
    }
    static unsigned int numBytesNeeded(unsigned int numElem, unsigned int maxElem);
};

// The validity mask and run-length coder are the library's.
using BitMask = LercNS::BitMask;
using RLE = LercNS::RLE;
