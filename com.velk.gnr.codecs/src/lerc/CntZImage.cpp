/*
 * Decodes LERC1 blobs into a grid of count and value pixels. CntZImage::read checks the blob
 * header, sizes and zeroes the grid, then passes the count part and the value part, in that order,
 * to a decoder that works on the grid's buffer. BitStuffer unpacks single blocks of bit-packed
 * integers and keeps no state. The readers work on local copies of the position and remaining byte
 * count and hand them back only on success.
 */
#include "CntZImage.h"

#include "Lerc1Tiles.h"

#include <climits>
#include <cstring>
#include <new>

namespace LercNS {
inline namespace gnrcodecs {

// An unchanged size keeps the buffer and its old pixels. The product is formed in 64 bits so that
// the limit test itself cannot overflow.
template <class Element> bool TImage<Element>::resize(int width, int height) {
    if (width < 1 || height < 1 || std::int64_t(width) * height > INT_MAX)
        return false;
    if (m_data != nullptr && width == m_width && height == m_height)
        return true;
    // The old buffer is released first, so the two never exist together, and a failed allocation
    // leaves an empty image of size 0 by 0.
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
        // A byte copy is valid only for trivially copyable elements, such as CntZ with its two
        // floats.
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

// The member definitions above are visible only in this source, so an element type used elsewhere
// needs its own instantiation here.
template class TImage<CntZ>;

// read compares the blob's image type with m_type, so the type has to be set before the first
// read.
CntZImage::CntZImage() {
    m_type = CNT_Z;
}

bool CntZImage::resizeFill0(int width, int height) {
    if (!resize(width, height))
        return false;
    // Needed even when resize kept the buffer, since that still holds the previous pixels.
    std::memset(static_cast<void*>(m_data), 0, std::size_t(width) * std::size_t(height) * sizeof(CntZ));
    return true;
}

// With valuesOnly, the existing counts stay in place and just the value part is decoded. A failure
// leaves the caller's position alone, but the image may already have been resized and zeroed.
bool CntZImage::read(const Byte** ppByte, std::size_t& nBytesRemaining, double maxZError, bool headerOnly,
                     bool valuesOnly) {
    if (ppByte == nullptr || *ppByte == nullptr)
        return false;
    const Byte* p = *ppByte;
    std::size_t left = nBytesRemaining;
    if (left < detail::LERC1_HEADER_SIZE ||
        std::memcmp(p, detail::LERC1_TYPE_STRING, detail::LERC1_TYPE_STRING_SIZE) != 0)
        return false;
    detail::Lerc1Header h;
    h.load(p + detail::LERC1_TYPE_STRING_SIZE);
    p += detail::LERC1_HEADER_SIZE;
    left -= detail::LERC1_HEADER_SIZE;

    if (h.version != detail::LERC1_VERSION || h.imageType != m_type || h.width > detail::LERC1_MAX_SIZE ||
        h.height > detail::LERC1_MAX_SIZE || h.maxZError > maxZError)
        return false;
    if (headerOnly) {
        *ppByte = p;
        nBytesRemaining = left;
        return true;
    }

    m_allPixelsValid = false;
    if (!valuesOnly) {
        if (!resizeFill0(h.width, h.height))
            return false;
    } else if (m_data == nullptr) {
        return false; // no counts to read values for
    }

    detail::Lerc1PixelDecoder<CntZ> decoder{{m_data, m_width, m_height}, m_tmpDataVec, false, nullptr};
    for (int part = valuesOnly ? 1 : 0; part < 2; ++part) {
        detail::Lerc1PartHeader ph;
        if (left < detail::LERC1_PART_HEADER_SIZE)
            return false;
        ph.load(p);
        p += detail::LERC1_PART_HEADER_SIZE;
        left -= detail::LERC1_PART_HEADER_SIZE;
        // The sign is tested before the cast, which would turn a negative size into a huge
        // unsigned one.
        if (ph.dataBytes < 0 || std::size_t(ph.dataBytes) > left ||
            !decoder.decodePart(part == 1, ph, h.maxZError, p, std::size_t(ph.dataBytes)))
            return false;
        m_allPixelsValid = decoder.allPixelsValid;
        p += ph.dataBytes;
        left -= std::size_t(ph.dataBytes);
    }

    m_tmpDataVec.clear();
    *ppByte = p;
    nBytesRemaining = left;
    return true;
}

bool BitStuffer::read(const Byte** ppByte, std::size_t& nBytesRemaining, std::vector<unsigned int>& dataVec,
                      std::size_t expectedCount) {
    bool allZero = false;
    if (!read(ppByte, nBytesRemaining, dataVec, expectedCount, allZero))
        return false;
    // The other overload leaves dataVec untouched for such a block, so the zeros are written here.
    if (allZero)
        dataVec.assign(expectedCount, 0);
    return true;
}

bool BitStuffer::read(const Byte** ppByte, std::size_t& nBytesRemaining, std::vector<unsigned int>& dataVec,
                      std::size_t expectedCount, bool& allZero) {
    allZero = false;
    if (ppByte == nullptr || *ppByte == nullptr || nBytesRemaining < 1)
        return false;
    const Byte* p = *ppByte;
    std::size_t left = nBytesRemaining;
    const Byte header = *p++;
    --left;
    const int bits67 = header >> 6;
    const int numBits = header & 63;
    // Six bits can state a width of up to 63, but the elements are 32-bit and the shifts below
    // need a width under 32.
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

    if (numBits == 0 || count == 0) {
        allZero = true;
    } else {
        const std::uint64_t totalBits = std::uint64_t(count) * std::uint64_t(numBits);
        const std::size_t numWords = std::size_t((totalBits + 31) / 32);
        const unsigned r = unsigned(totalBits % 32);
        // Counts the bytes of the last word that are not stored. Five elements of 9 bits make 45
        // bits: 2 words with r = 13, so 2 bytes of the last word are present, tail is 2 and
        // numBytes is 6.
        const std::size_t tail = r == 0 ? 0 : 4 - (r + 7) / 8;
        const std::size_t numBytes = numWords * 4 - tail;
        if (numBytes > left)
            return false;
        dataVec.assign(count, 0);

        auto word = [&](std::size_t w) -> std::uint32_t {
            if (w + 1 < numWords || tail == 0)
                return detail::loadU32(p + 4 * w);
            std::uint32_t v = 0;
            for (std::size_t b = 0; b < 4 - tail; ++b)
                v |= std::uint32_t(p[4 * w + b]) << (8 * b);
            // The stored bytes are the word's upper ones, so they move up and the absent low bytes
            // become 0.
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
                // The shift pair clears the bits already taken. In the 9-bit example the fourth
                // element starts at bitPos 27: high = 5 bits come from here and low = 4 from the
                // top of the next word.
                value = ((cur << bitPos) >> bitPos) << low;
                cur = word(++w);
                value |= cur >> (32 - low);
                bitPos = low;
            }
            // Loads a word only if another element follows. Eight elements of 4 bits end exactly
            // at the word end, and there is no second word to load.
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
