#include "CntZImage.h"

#include "BitMask.h"
#include "RLE.h"

#include <climits>
#include <cstring>
#include <new>

namespace LercNS {
inline namespace gnrcodecs {

namespace {

constexpr char TYPE_STRING[] = "CntZImage ";
constexpr std::size_t TYPE_STRING_SIZE = 10;
constexpr int VERSION = 11;
constexpr int MAX_SIZE = 20000;
constexpr std::size_t HEADER_SIZE = TYPE_STRING_SIZE + 24;
constexpr std::size_t PART_HEADER_SIZE = 16;

float loadF32(const Byte* p) {
    const std::uint32_t bits = detail::loadU32(p);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

} // namespace

template <class Element> bool TImage<Element>::resize(int width, int height) {
    if (width < 1 || height < 1 || std::int64_t(width) * height > INT_MAX)
        return false;
    if (m_data != nullptr && width == m_width && height == m_height)
        return true;
    clear();
    m_data = new (std::nothrow) Element[std::size_t(width) * std::size_t(height)];
    if (m_data == nullptr)
        return false;
    m_width = width;
    m_height = height;
    return true;
}

template <class Element> TImage<Element>& TImage<Element>::operator=(const TImage& other) {
    if (this == &other)
        return *this;
    if (other.m_data == nullptr) {
        clear();
    } else if (resize(other.m_width, other.m_height)) {
        std::memcpy(m_data, other.m_data, std::size_t(m_width) * std::size_t(m_height) * sizeof(Element));
    }
    m_type = other.m_type;
    return *this;
}

template <class Element> void TImage<Element>::clear() {
    delete[] m_data;
    m_data = nullptr;
    m_width = 0;
    m_height = 0;
}

template class TImage<CntZ>;

CntZImage::CntZImage() {
    m_type = CNT_Z;
}

bool CntZImage::resizeFill0(int width, int height) {
    if (!resize(width, height))
        return false;
    std::memset(static_cast<void*>(m_data), 0, std::size_t(width) * std::size_t(height) * sizeof(CntZ));
    return true;
}

bool CntZImage::read(const Byte** ppByte, std::size_t& nBytesRemaining, double maxZError, bool headerOnly,
                     bool valuesOnly) {
    if (ppByte == nullptr || *ppByte == nullptr)
        return false;
    const Byte* p = *ppByte;
    std::size_t left = nBytesRemaining;
    if (left < HEADER_SIZE || std::memcmp(p, TYPE_STRING, TYPE_STRING_SIZE) != 0)
        return false;
    p += TYPE_STRING_SIZE;
    const int version = detail::loadI32(p);
    const int type = detail::loadI32(p + 4);
    const int height = detail::loadI32(p + 8);
    const int width = detail::loadI32(p + 12);
    const double maxZErrorInFile = detail::loadF64(p + 16);
    p += 24;
    left -= HEADER_SIZE;

    if (version != VERSION || type != m_type || width > MAX_SIZE || height > MAX_SIZE ||
        maxZErrorInFile > maxZError)
        return false;
    if (headerOnly) {
        *ppByte = p;
        nBytesRemaining = left;
        return true;
    }

    m_allPixelsValid = false;
    if (!valuesOnly) {
        if (!resizeFill0(width, height))
            return false;
    } else if (m_data == nullptr) {
        return false; // no counts to read values for
    }

    for (int part = valuesOnly ? 1 : 0; part < 2; ++part) {
        const bool zPart = part == 1;
        if (left < PART_HEADER_SIZE)
            return false;
        const int numTilesVert = detail::loadI32(p);
        const int numTilesHori = detail::loadI32(p + 4);
        const int numBytes = detail::loadI32(p + 8);
        const float maxValInImg = loadF32(p + 12);
        p += PART_HEADER_SIZE;
        left -= PART_HEADER_SIZE;
        if (numBytes < 0 || std::size_t(numBytes) > left)
            return false;

        if (!zPart && numTilesVert == 0 && numTilesHori == 0) {
            if (numBytes == 0) {
                const std::size_t n = std::size_t(m_width) * std::size_t(m_height);
                for (std::size_t k = 0; k < n; ++k)
                    m_data[k].cnt = maxValInImg;
                if (maxValInImg > 0)
                    m_allPixelsValid = true;
            } else {
                BitMask mask;
                std::size_t decoded = 0;
                if (!mask.setSize(m_width, m_height) ||
                    !RLE::decode(p, std::size_t(numBytes), mask.bits(), mask.size(), &decoded) ||
                    decoded != mask.size())
                    return false;
                const int n = m_width * m_height;
                for (int k = 0; k < n; ++k)
                    m_data[k].cnt = mask.isValid(k) ? 1.0f : 0.0f;
            }
        } else if (!readTiles(zPart, maxZErrorInFile, numTilesVert, numTilesHori, maxValInImg, p,
                              std::size_t(numBytes))) {
            return false;
        }
        p += numBytes;
        left -= std::size_t(numBytes);
    }

    m_tmpDataVec.clear();
    *ppByte = p;
    nBytesRemaining = left;
    return true;
}

bool CntZImage::readTiles(bool zPart, double maxZErrorInFile, int numTilesVert, int numTilesHori, float maxValInImg,
                          const Byte* bArr, std::size_t nBytes) {
    if (numTilesVert <= 0 || numTilesHori <= 0)
        return false;
    const int tileHeight = m_height / numTilesVert;
    const int tileWidth = m_width / numTilesHori;
    const Byte* p = bArr;
    std::size_t left = nBytes;
    // More tiles than rows or columns leave the nominal tiles empty: only the last tile row or
    // column has pixels, and the loops go straight to it.
    for (std::int64_t iTile = tileHeight == 0 ? numTilesVert : 0; iTile <= numTilesVert; ++iTile) {
        const int i0 = int(iTile * tileHeight);
        const int rows = iTile == numTilesVert ? m_height % numTilesVert : tileHeight;
        if (rows == 0)
            continue;
        for (std::int64_t jTile = tileWidth == 0 ? numTilesHori : 0; jTile <= numTilesHori; ++jTile) {
            const int j0 = int(jTile * tileWidth);
            const int cols = jTile == numTilesHori ? m_width % numTilesHori : tileWidth;
            if (cols == 0)
                continue;
            const bool ok = zPart ? readZTile(&p, left, i0, i0 + rows, j0, j0 + cols, maxZErrorInFile, maxValInImg)
                                  : readCntTile(&p, left, i0, i0 + rows, j0, j0 + cols);
            if (!ok)
                return false;
        }
    }
    return true;
}

bool CntZImage::readCntTile(const Byte** ppByte, std::size_t& nBytesRemaining, int i0, int i1, int j0, int j1) {
    const Byte* p = *ppByte;
    std::size_t left = nBytesRemaining;
    if (left < 1)
        return false;
    const Byte flag = *p++;
    --left;
    const std::size_t numPixel = std::size_t(i1 - i0) * std::size_t(j1 - j0);

    if (flag == 2) {
        // counts stay as they are
    } else if (flag == 3 || flag == 4) {
        const CntZ cz = {flag == 3 ? -1.0f : 1.0f, 0.0f};
        for (int i = i0; i < i1; ++i)
            for (int j = j0; j < j1; ++j)
                (*this)(i, j) = cz;
    } else if (flag == 0) {
        if (numPixel * 4 > left)
            return false;
        for (int i = i0; i < i1; ++i)
            for (int j = j0; j < j1; ++j) {
                (*this)(i, j).cnt = loadF32(p);
                p += 4;
            }
        left -= numPixel * 4;
    } else {
        if ((flag & 63) > 4)
            return false;
        const int bits67 = flag >> 6;
        const int n = bits67 == 0 ? 4 : 3 - bits67;
        float offset = 0;
        if (!readFlt(&p, left, offset, n) || !BitStuffer::read(&p, left, m_tmpDataVec, numPixel))
            return false;
        std::size_t k = 0;
        for (int i = i0; i < i1; ++i)
            for (int j = j0; j < j1; ++j)
                (*this)(i, j).cnt = offset + float(m_tmpDataVec[k++]);
    }
    *ppByte = p;
    nBytesRemaining = left;
    return true;
}

bool CntZImage::readZTile(const Byte** ppByte, std::size_t& nBytesRemaining, int i0, int i1, int j0, int j1,
                          double maxZErrorInFile, float maxZInImg) {
    const Byte* p = *ppByte;
    std::size_t left = nBytesRemaining;
    if (left < 1)
        return false;
    const Byte flag = *p++;
    --left;
    const int m = flag & 63;
    if (m > 3)
        return false;

    std::size_t numValid = 0;
    for (int i = i0; i < i1; ++i)
        for (int j = j0; j < j1; ++j)
            if ((*this)(i, j).cnt > 0)
                ++numValid;

    if (m == 2) {
        for (int i = i0; i < i1; ++i)
            for (int j = j0; j < j1; ++j)
                if ((*this)(i, j).cnt > 0)
                    (*this)(i, j).z = 0;
    } else if (m == 0) {
        if (numValid * 4 > left)
            return false;
        for (int i = i0; i < i1; ++i)
            for (int j = j0; j < j1; ++j)
                if ((*this)(i, j).cnt > 0) {
                    (*this)(i, j).z = loadF32(p);
                    p += 4;
                }
        left -= numValid * 4;
    } else {
        const int bits67 = flag >> 6;
        const int n = bits67 == 0 ? 4 : 3 - bits67;
        float offset = 0;
        if (!readFlt(&p, left, offset, n))
            return false;
        if (m == 3) {
            for (int i = i0; i < i1; ++i)
                for (int j = j0; j < j1; ++j)
                    if ((*this)(i, j).cnt > 0)
                        (*this)(i, j).z = offset;
        } else {
            const std::size_t numElements =
                m_allPixelsValid ? std::size_t(i1 - i0) * std::size_t(j1 - j0) : numValid;
            if (!BitStuffer::read(&p, left, m_tmpDataVec, numElements))
                return false;
            const double invScale = 2 * maxZErrorInFile;
            std::size_t k = 0;
            for (int i = i0; i < i1; ++i)
                for (int j = j0; j < j1; ++j) {
                    CntZ& cz = (*this)(i, j);
                    if (!m_allPixelsValid && !(cz.cnt > 0))
                        continue;
                    const float z = float(double(m_tmpDataVec[k++]) * invScale + double(offset));
                    cz.z = z > maxZInImg ? maxZInImg : z;
                }
        }
    }
    *ppByte = p;
    nBytesRemaining = left;
    return true;
}

bool CntZImage::readFlt(const Byte** ppByte, std::size_t& nBytesRemaining, float& z, int numBytes) {
    const Byte* p = *ppByte;
    if (numBytes != 1 && numBytes != 2 && numBytes != 4)
        return false;
    if (nBytesRemaining < std::size_t(numBytes))
        return false;
    if (numBytes == 1)
        z = float(static_cast<signed char>(p[0]));
    else if (numBytes == 2)
        z = float(static_cast<std::int16_t>(detail::loadU16(p)));
    else
        z = loadF32(p);
    *ppByte = p + numBytes;
    nBytesRemaining -= std::size_t(numBytes);
    return true;
}

bool BitStuffer::read(const Byte** ppByte, std::size_t& nBytesRemaining, std::vector<unsigned int>& dataVec,
                      std::size_t expectedCount) {
    if (ppByte == nullptr || *ppByte == nullptr || nBytesRemaining < 1)
        return false;
    const Byte* p = *ppByte;
    std::size_t left = nBytesRemaining;
    const Byte header = *p++;
    --left;
    const int bits67 = header >> 6;
    const int numBits = header & 63;
    if (bits67 == 3 || numBits >= 32)
        return false;
    const std::size_t countBytes = bits67 == 0 ? 4 : 3 - std::size_t(bits67);
    if (left < countBytes)
        return false;
    std::uint32_t count = 0;
    if (countBytes == 1)
        count = p[0];
    else if (countBytes == 2)
        count = detail::loadU16(p);
    else
        count = detail::loadU32(p);
    p += countBytes;
    left -= countBytes;
    if (count != expectedCount)
        return false;

    dataVec.assign(count, 0);
    if (numBits > 0 && count > 0) {
        const std::uint64_t totalBits = std::uint64_t(count) * std::uint64_t(numBits);
        const std::size_t numWords = std::size_t((totalBits + 31) / 32);
        const unsigned r = unsigned(totalBits % 32);
        const std::size_t tail = r == 0 ? 0 : 4 - (r + 7) / 8;
        const std::size_t numBytes = numWords * 4 - tail;
        if (numBytes > left)
            return false;

        auto word = [&](std::size_t w) -> std::uint32_t {
            if (w + 1 < numWords || tail == 0)
                return detail::loadU32(p + 4 * w);
            std::uint32_t v = 0;
            for (std::size_t b = 0; b < 4 - tail; ++b)
                v |= std::uint32_t(p[4 * w + b]) << (8 * b);
            return v << (8 * tail);
        };

        std::size_t w = 0;
        std::uint32_t cur = word(0);
        int bitPos = 0; // bits of cur already taken
        for (std::uint32_t k = 0; k < count; ++k) {
            std::uint32_t value;
            if (32 - bitPos >= numBits) {
                value = (cur << bitPos) >> (32 - numBits);
                bitPos += numBits;
            } else {
                const int high = 32 - bitPos;
                const int low = numBits - high;
                value = ((cur << bitPos) >> bitPos) << low;
                cur = word(++w);
                value |= cur >> (32 - low);
                bitPos = low;
            }
            if (bitPos == 32 && k + 1 < count) {
                cur = word(++w);
                bitPos = 0;
            }
            dataVec[k] = value;
        }
        p += numBytes;
        left -= numBytes;
    }
    *ppByte = p;
    nBytesRemaining = left;
    return true;
}

} // namespace gnrcodecs
} // namespace LercNS
