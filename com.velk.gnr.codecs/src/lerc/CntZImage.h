#pragma once

// The LERC library's read-only LERC1 raster classes: a grid of (count, value) pixels decoded from
// a "CntZImage " blob, and the LERC1 bit-stuffed block reader. Nothing here prints.

#include "Defines.h"

#include <cstddef>
#include <string>
#include <vector>

namespace LercNS {
inline namespace gnrcodecs {

struct CntZ {
    float cnt;
    float z;
    bool operator==(const CntZ& other) const { return cnt == other.cnt && z == other.z; }
    bool operator!=(const CntZ& other) const { return !(*this == other); }
};

class Image {
public:
    enum Type { BYTE, RGB, SHORT, LONG, FLOAT, DOUBLE, COMPLEX, POINT3F, CNT_Z, CNT_ZXY, Last_Type_ };

    virtual ~Image() = default;
    virtual std::string getTypeString() const = 0;

    int getType() const { return m_type; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getSize() const { return m_width * m_height; }

protected:
    int m_type = Last_Type_;
    int m_width = 0;
    int m_height = 0;
};

template <class Element> class TImage : public Image {
public:
    TImage() = default;
    TImage(const TImage& other) : Image() { *this = other; }
    ~TImage() override { clear(); }

    // Reallocates when the size differs or there are no pixels; contents undefined. False (and an
    // empty image) for a size below 1, more than 2^31 - 1 pixels or no memory.
    bool resize(int width, int height);

    TImage& operator=(const TImage& other);
    virtual void clear();

    Element* getData() { return m_data; }
    const Element* getData() const { return m_data; }
    const Element& operator()(int row, int col) const { return m_data[std::size_t(row) * m_width + col]; }
    Element& operator()(int row, int col) { return m_data[std::size_t(row) * m_width + col]; }

protected:
    Element* m_data = nullptr;
};

class CntZImage : public TImage<CntZ> {
public:
    CntZImage();
    std::string getTypeString() const override { return "CntZImage "; }

    // The smallest blob: header, a constant count part and one value tile.
    static unsigned int computeNumBytesNeededToWriteVoidImage() { return 67; }

    // Reads one version-11 blob from at most nBytesRemaining bytes; both advance past it. The
    // blob's maxZError may not exceed maxZError. headerOnly stops after the 34 header bytes;
    // valuesOnly reads a blob without a count part into this image's size and counts.
    bool read(const Byte** ppByte, std::size_t& nBytesRemaining, double maxZError, bool headerOnly = false,
              bool valuesOnly = false);

    bool resizeFill0(int width, int height);
    bool allPixelsValid() const { return m_allPixelsValid; }

private:
    std::vector<unsigned int> m_tmpDataVec;
    bool m_allPixelsValid = false;
};

// LERC1 bit-stuffed blocks: a header byte (bits per element, count width), the count and the
// elements packed most significant bit first into little-endian words, the last word shortened
// to its significant bytes.
class BitStuffer {
public:
    virtual ~BitStuffer() = default;
    // Reads a block of exactly expectedCount elements from at most nBytesRemaining bytes; both
    // advance past it.
    static bool read(const Byte** ppByte, std::size_t& nBytesRemaining, std::vector<unsigned int>& dataVec,
                     std::size_t expectedCount);
    // The same, but a block whose elements are all 0 (no bits per element, or no element) sets
    // allZero and leaves dataVec as it is: a tile of one value needs no array of its size.
    static bool read(const Byte** ppByte, std::size_t& nBytesRemaining, std::vector<unsigned int>& dataVec,
                     std::size_t expectedCount, bool& allZero);
};

} // namespace gnrcodecs
} // namespace LercNS
