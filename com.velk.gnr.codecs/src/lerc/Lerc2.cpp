/*
 * Reads and writes the frame around a band's pixels: a fixed header, a mask section made of a byte
 * count and run-length coded bits, and a checksum that is stored last. The header and the bit mask
 * are members shared by the readers and writers, so readMask relies on m_header already describing
 * the same blob, and finishBlob runs after the body is written. The mask outlives a band: a later
 * partial band of the same size may carry no mask bytes and use the one held here.
 */
#include "Lerc2.h"

#include "RLE.h"

#include <climits>
#include <memory>

namespace LercNS {
inline namespace gnrcodecs {

namespace {

constexpr char FILE_KEY[] = "Lerc2 ";
constexpr std::size_t FILE_KEY_SIZE = 6;
constexpr int MIN_RUN = 5;
// The largest run of one stream byte: 3 bytes give 32767.
constexpr std::uint64_t MAX_RLE_EXPANSION = 32767;

std::int64_t numPixels(const Lerc2::Header& h) {
    return std::int64_t(h.cols) * std::int64_t(h.rows);
}

} // namespace

Lerc2::Lerc2() {
    m_header.version = CURRENT_VERSION;
    m_header.microBlockSize = m_microBlockSize;
}

bool Lerc2::set(const BitMask& mask) {
    m_bitMask = mask;
    if (m_bitMask.bits() == nullptr)
        return false;
    m_maskDefined = true;
    m_header.cols = m_bitMask.getWidth();
    m_header.rows = m_bitMask.getHeight();
    m_header.validCount = m_bitMask.countValidBits();
    return true;
}

bool Lerc2::set(int cols, int rows, const Byte* maskBits) {
    if (!m_bitMask.setSize(cols, rows))
        return false;
    if (maskBits != nullptr) {
        // The caller's buffer must hold m_bitMask.size() bytes. The valid count is taken from the
        // copied bits, so header and mask agree.
        std::memcpy(m_bitMask.bits(), maskBits, m_bitMask.size());
        m_header.validCount = m_bitMask.countValidBits();
    } else {
        m_bitMask.setAllValid();
        m_header.validCount = cols * rows;
    }
    m_maskDefined = true;
    m_header.cols = cols;
    m_header.rows = rows;
    return true;
}

bool Lerc2::readHeader(const Byte** ppByte, std::size_t& nBytesRemaining, Header& header) {
    if (ppByte == nullptr || *ppByte == nullptr)
        return false;

    const Byte* p = *ppByte;
    header = Header{};
    // Ten bytes, the key and the version, are enough to learn how long the header is; the full
    // length is checked once the version is known.
    if (nBytesRemaining < FILE_KEY_SIZE + 4 || std::memcmp(p, FILE_KEY, FILE_KEY_SIZE) != 0)
        return false;

    header.version = detail::loadI32(p + FILE_KEY_SIZE);
    if (header.version > CURRENT_VERSION)
        return false;
    // From version 3 a 4-byte checksum follows the version: 6 + 4 + 4 + 24 + 24 = 62 bytes,
    // against 58 without it.
    const std::size_t size = header.version >= 3 ? numBytesHeader() : minNumBytesHeader();
    if (nBytesRemaining < size)
        return false;
    p += FILE_KEY_SIZE + 4;

    if (header.version >= 3) {
        header.checksum = detail::loadU32(p);
        p += 4;
    }
    header.rows = detail::loadI32(p);
    header.cols = detail::loadI32(p + 4);
    header.validCount = detail::loadI32(p + 8);
    header.microBlockSize = detail::loadI32(p + 12);
    header.blobSize = detail::loadI32(p + 16);
    header.dataType = DataType(detail::loadI32(p + 20));
    header.maxZError = detail::loadF64(p + 24);
    header.zMin = detail::loadF64(p + 32);
    header.zMax = detail::loadF64(p + 40);

    // The pixel count is a 64-bit product, so 65536 x 65536 is refused instead of wrapping to 0.
    // On refusal the header is already overwritten, but the position has not moved.
    if (header.rows < 0 || header.cols < 0 || header.validCount < 0 || numPixels(header) > INT_MAX ||
        std::int64_t(header.blobSize) < std::int64_t(size) + 4)
        return false;

    *ppByte += size;
    nBytesRemaining -= size;
    return true;
}

bool Lerc2::getHeaderInfo(const Byte* pByte, std::size_t nBytesRemaining, Header& header) {
    if (pByte == nullptr)
        return false;
    return readHeader(&pByte, nBytesRemaining, header);
}

// The buffer needs room for 62 bytes, as no length is passed in. The field offsets mirror those of
// readHeader, so a field moved here must move there too.
bool Lerc2::writeHeader(Byte** ppByte, const Header& header) {
    if (ppByte == nullptr || *ppByte == nullptr)
        return false;

    Byte* p = *ppByte;
    std::memcpy(p, FILE_KEY, FILE_KEY_SIZE);
    p += FILE_KEY_SIZE;
    detail::storeI32(p, CURRENT_VERSION);
    detail::storeU32(p + 4, 0);
    detail::storeI32(p + 8, header.rows);
    detail::storeI32(p + 12, header.cols);
    detail::storeI32(p + 16, header.validCount);
    detail::storeI32(p + 20, header.microBlockSize);
    detail::storeI32(p + 24, header.blobSize);
    detail::storeI32(p + 28, int(header.dataType));
    detail::storeF64(p + 32, header.maxZError);
    detail::storeF64(p + 40, header.zMin);
    detail::storeF64(p + 48, header.zMax);
    *ppByte = p + 56;
    return true;
}

bool Lerc2::writeMask(Byte** ppByte) {
    if (ppByte == nullptr || *ppByte == nullptr)
        return false;

    const std::int64_t n = numPixels(m_header);
    Byte* p = *ppByte;
    // Mask bytes are stored just for a partly valid band, since 0 or n valid pixels can be rebuilt
    // from the header's count. A zero length in a partial band tells readMask to keep the mask it
    // has.
    if (m_header.validCount > 0 && m_header.validCount < n && m_encodeMask) {
        if (m_bitMask.bits() == nullptr || m_bitMask.getWidth() != m_header.cols ||
            m_bitMask.getHeight() != m_header.rows)
            return false;
        std::unique_ptr<Byte[]> stream;
        std::size_t numBytesRLE = 0;
        RLE rle(MIN_RUN);
        if (!rle.encode(m_bitMask.bits(), m_bitMask.size(), stream, numBytesRLE, false) || numBytesRLE > INT_MAX)
            return false;
        detail::storeI32(p, int(numBytesRLE));
        std::memcpy(p + 4, stream.get(), numBytesRLE);
        p += 4 + numBytesRLE;
    } else {
        detail::storeI32(p, 0);
        p += 4;
    }
    *ppByte = p;
    return true;
}

bool Lerc2::readMask(const Byte** ppByte, std::size_t& nBytesRemaining) {
    if (ppByte == nullptr || *ppByte == nullptr || nBytesRemaining < 4)
        return false;

    const Byte* p = *ppByte;
    std::size_t left = nBytesRemaining;
    const int numBytesMask = detail::loadI32(p);
    p += 4;
    left -= 4;

    const int w = m_header.cols;
    const int h = m_header.rows;
    const std::int64_t n = numPixels(m_header);
    if (w <= 0 || h <= 0 || n > INT_MAX || m_header.validCount < 0)
        return false;
    const bool partial = m_header.validCount != 0 && m_header.validCount != n;
    if (!partial && numBytesMask != 0)
        return false;
    if (partial && numBytesMask > 0) {
        // A stream of this length cannot fill more bytes than this: refuse before allocating.
        const std::uint64_t maxDecoded = std::uint64_t(numBytesMask) / 3 * MAX_RLE_EXPANSION;
        // A 6-byte stream gives at most 2 * 32767 = 65534 bytes, so it is refused for a 1000 x
        // 1000 mask, which takes 125000.
        if (std::size_t(numBytesMask) > left || BitMask::numBytes(w, h) > maxDecoded)
            return false;
    }

    // Compared before setSize replaces the old dimensions. Bits from a band of another size must
    // not serve this one.
    const bool sizeChanged = m_bitMask.getWidth() != w || m_bitMask.getHeight() != h;
    if (!m_bitMask.setSize(w, h)) {
        m_maskDefined = false;
        return false;
    }
    if (sizeChanged)
        m_maskDefined = false;

    if (m_header.validCount == 0) {
        m_bitMask.setAllInvalid();
        m_maskDefined = true;
    } else if (m_header.validCount == n) {
        m_bitMask.setAllValid();
        m_maskDefined = true;
    } else if (numBytesMask > 0) {
        std::size_t decoded = 0;
        // The stream has to fill the mask exactly. A failed or short decoding may already have
        // overwritten earlier bits, so the mask no longer counts as defined.
        if (!RLE::decode(p, std::size_t(numBytesMask), m_bitMask.bits(), m_bitMask.size(), &decoded) ||
            decoded != m_bitMask.size()) {
            m_maskDefined = false;
            return false;
        }
        m_maskDefined = true;
        p += numBytesMask;
        left -= std::size_t(numBytesMask);
    } else if (!m_maskDefined) {
        // A partial band that carries no mask bytes needs the mask of an earlier band.
        return false;
    }

    *ppByte = p;
    nBytesRemaining = left;
    return true;
}

// For the bytes 01 02 the word is 0x0102, sum1 becomes 0x10101 and sum2 0x20100; folding the
// carries back gives 0x0102 for both, and the result is 0x01020102. Empty input gives 0xFFFFFFFF.
std::uint32_t Lerc2::computeChecksum(const Byte* pByte, int len) {
    std::uint32_t sum1 = 0xFFFF;
    std::uint32_t sum2 = 0xFFFF;
    if (pByte == nullptr || len < 0)
        len = 0;

    int words = len / 2;
    while (words > 0) {
        // Folding waits for up to 359 words, few enough for sum2 to stay within 32 bits: words of
        // 0xFFFF add 65535 * (359 * 360 / 2), about 4.23e9, which leaves room for the sums carried
        // in.
        const int block = words < 359 ? words : 359;
        words -= block;
        for (int i = 0; i < block; ++i) {
            sum1 += std::uint32_t(pByte[0]) << 8 | pByte[1];
            sum2 += sum1;
            pByte += 2;
        }
        sum1 = (sum1 & 0xFFFF) + (sum1 >> 16);
        sum2 = (sum2 & 0xFFFF) + (sum2 >> 16);
    }
    // An odd last byte counts as the high half of a word whose low half is 0.
    if ((len & 1) != 0) {
        sum1 += std::uint32_t(*pByte) << 8;
        sum2 += sum1;
    }
    sum1 = (sum1 & 0xFFFF) + (sum1 >> 16);
    sum2 = (sum2 & 0xFFFF) + (sum2 >> 16);
    return sum2 << 16 | sum1;
}

bool Lerc2::finishBlob(Byte* begin, const Byte* end) const {
    if (begin == nullptr || end == nullptr || end < begin)
        return false;
    const std::ptrdiff_t size = end - begin;
    // Ties the bytes written to the size announced beforehand, so a writing pass that diverged
    // from the counting pass fails here.
    if (size != m_header.blobSize || size < 14)
        return false;
    // Key, version and the checksum itself take the first 14 bytes and stay outside the sum. The
    // other header fields are inside it, so they must be final by now.
    detail::storeU32(begin + 10, computeChecksum(begin + 14, int(size - 14)));
    return true;
}

} // namespace gnrcodecs
} // namespace LercNS
