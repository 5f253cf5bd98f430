/*
 * Walks one LERC1 band and keeps only which pixels are valid and the range of the values. readBand
 * checks the header, then runs Lerc1Decoder over the counts part, if wanted, and the values part;
 * the decoder reports through Raster, which forwards to setCounts, setAll, setFromRLE and
 * addValue. Validity is a single flag while uniform and a bit mask otherwise. It outlives the
 * call, so a band with counts must precede values-only bands, while the value range restarts with
 * each band.
 */
#include "Lerc1Scan.h"

#include "CntZImage.h"
#include "Lerc1Tiles.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cstring>

namespace LercNS {
inline namespace gnrcodecs {
namespace detail {

namespace {

// Bits [from, to) of a mask whose pixel k owns bit 128 >> (k mod 8) of byte k / 8.
std::size_t countBits(const Byte* bits, std::size_t from, std::size_t to) {
    // Single bits up to a byte boundary, then whole bytes, then the tail: [5, 18) tests bits 5 to
    // 7, counts byte 1 at once and tests bits 16 and 17.
    std::size_t n = 0;
    for (; from < to && (from & 7) != 0; ++from)
        n += (bits[from >> 3] >> (7 - (from & 7))) & 1;
    for (; from + 8 <= to; from += 8)
        n += std::size_t(std::popcount(unsigned(bits[from >> 3])));
    for (; from < to; ++from)
        n += (bits[from >> 3] >> (7 - (from & 7))) & 1;
    return n;
}

void fillBits(Byte* bits, std::size_t from, std::size_t to, bool set) {
    for (; from < to && (from & 7) != 0; ++from) {
        const Byte bit = Byte(0x80 >> (from & 7));
        bits[from >> 3] = set ? Byte(bits[from >> 3] | bit) : Byte(bits[from >> 3] & ~bit);
    }
    // Here from is byte-aligned or the range is used up, so memset touches only bytes wholly
    // inside it; edge bytes may hold bits of neighbouring pixels.
    if (from + 8 <= to) {
        const std::size_t bytes = (to - from) / 8;
        std::memset(bits + (from >> 3), set ? 0xFF : 0, bytes);
        from += bytes * 8;
    }
    for (; from < to; ++from) {
        const Byte bit = Byte(0x80 >> (from & 7));
        bits[from >> 3] = set ? Byte(bits[from >> 3] | bit) : Byte(bits[from >> 3] & ~bit);
    }
}

// The largest mask a run-length stream of n bytes can give: blocks of a 2-byte count and at
// least one byte, each at most 32767 bytes long, and a 2-byte end marker.
std::size_t rleCapacity(std::size_t n) {
    // Below 2 bytes n - 2 would wrap. For n = 8 two blocks fit, giving 2 * 32767 = 65534 mask
    // bytes.
    return n < 2 ? 0 : (n - 2) / 3 * 32767;
}

} // namespace

// The raster interface of Lerc1Decoder over the scan: counts become validity bits, values the
// range of the valid ones.
struct Lerc1Scan::Raster {
    Lerc1Scan* scan;
    int width;
    int height;

    bool whole(int i0, int i1, int j0, int j1) const { return i0 == 0 && j0 == 0 && i1 == height && j1 == width; }

    bool valid(int i, int j) { return scan->valid(std::size_t(i) * std::size_t(width) + std::size_t(j)); }
    std::size_t countValid(int i0, int i1, int j0, int j1) { return scan->countValid(i0, i1, j0, j1); }
    void setCount(int i, int j, float cnt) { scan->setCounts(i, i + 1, j, j + 1, cnt > 0); }
    // A block covering the raster goes to setAll, which drops the mask instead of filling it. No
    // values are stored, so clearValue has nothing to act on.
    void fillCounts(int i0, int i1, int j0, int j1, float cnt, bool /*clearValue*/) {
        if (whole(i0, i1, j0, j1))
            scan->setAll(cnt > 0);
        else
            scan->setCounts(i0, i1, j0, j1, cnt > 0);
    }
    void fillAllCounts(float cnt) { scan->setAll(cnt > 0); }
    bool setCountsFromMask(const Byte* rle, std::size_t nBytes) { return scan->setFromRLE(rle, nBytes); }
    void setValue(int /*i*/, int /*j*/, float z) { scan->addValue(z); }
    // One addValue stands for the whole block, since repeating a value cannot change the range.
    void fillValues(int i0, int i1, int j0, int j1, float z, bool allPixels) {
        if (allPixels || scan->countValid(i0, i1, j0, j1) > 0)
            scan->addValue(z);
    }
};

bool Lerc1Scan::valid(std::size_t k) const {
    if (m_uniform)
        return m_uniformValid;
    return m_mask.isValid(int(k));
}

std::size_t Lerc1Scan::countValid(int i0, int i1, int j0, int j1) const {
    if (m_uniform)
        return m_uniformValid ? std::size_t(i1 - i0) * std::size_t(j1 - j0) : 0;
    std::size_t n = 0;
    for (int i = i0; i < i1; ++i) {
        const std::size_t row = std::size_t(i) * std::size_t(m_width);
        n += countBits(m_mask.bits(), row + std::size_t(j0), row + std::size_t(j1));
    }
    return n;
}

// Replaces the uniform flag by an equivalent mask. A failed allocation stays in m_failed, so later
// calls in the same band do not retry it.
bool Lerc1Scan::ensureMask() {
    if (!m_uniform)
        return true;
    if (m_failed || !m_mask.setSize(m_width, m_height)) {
        m_failed = true;
        return false;
    }
    std::memset(m_mask.bits(), m_uniformValid ? 0xFF : 0, m_mask.size());
    m_uniform = false;
    return true;
}

void Lerc1Scan::setCounts(int i0, int i1, int j0, int j1, bool isValid) {
    // Blocks that agree with the uniform state need no mask; only the first differing one
    // allocates it.
    if (m_uniform && m_uniformValid == isValid)
        return;
    if (!ensureMask())
        return;
    for (int i = i0; i < i1; ++i) {
        const std::size_t row = std::size_t(i) * std::size_t(m_width);
        fillBits(m_mask.bits(), row + std::size_t(j0), row + std::size_t(j1), isValid);
    }
}

void Lerc1Scan::setAll(bool isValid) {
    m_uniform = true;
    m_uniformValid = isValid;
    m_mask.clear();
}

bool Lerc1Scan::setFromRLE(const Byte* rle, std::size_t nBytes) {
    // A stream that cannot fill the mask fails before the mask is allocated.
    if (BitMask::numBytes(m_width, m_height) > rleCapacity(nBytes))
        return false;
    // Makes ensureMask size the mask anew even if one exists. Its fill does not matter, because
    // decoding must deliver exactly m_mask.size() bytes.
    m_uniform = true;
    if (!ensureMask())
        return false;
    std::size_t decoded = 0;
    return RLE::decode(rle, nBytes, m_mask.bits(), m_mask.size(), &decoded) && decoded == m_mask.size();
}

void Lerc1Scan::addValue(float z) {
    // The argument order matters: with z second, a NaN compares false and the old bound is kept.
    m_zMin = std::min(m_zMin, z);
    m_zMax = std::max(m_zMax, z);
}

int Lerc1Scan::validCount() const {
    // Fits an int because readBand limits width * height to INT_MAX.
    return int(countValid(0, m_height, 0, m_width));
}

// On failure the caller's pointer and byte count stay put, but the size, validity and range held
// here may already have changed.
bool Lerc1Scan::readBand(const Byte** ppByte, std::size_t& nBytesRemaining, double maxZError, bool valuesOnly) {
    if (ppByte == nullptr || *ppByte == nullptr)
        return false;
    const Byte* p = *ppByte;
    std::size_t left = nBytesRemaining;
    if (left < LERC1_HEADER_SIZE || std::memcmp(p, LERC1_TYPE_STRING, LERC1_TYPE_STRING_SIZE) != 0)
        return false;
    Lerc1Header h;
    h.load(p + LERC1_TYPE_STRING_SIZE);
    p += LERC1_HEADER_SIZE;
    left -= LERC1_HEADER_SIZE;
    if (h.version != LERC1_VERSION || h.imageType != Image::CNT_Z || h.width > LERC1_MAX_SIZE ||
        h.height > LERC1_MAX_SIZE || h.maxZError > maxZError)
        return false;

    if (!valuesOnly) {
        // As the image's resize: at least one pixel, at most 2^31 - 1; every count 0.
        if (h.width < 1 || h.height < 1 || std::int64_t(h.width) * h.height > INT_MAX)
            return false;
        m_width = h.width;
        m_height = h.height;
        m_sized = true;
        setAll(false);
    } else if (!m_sized) {
        return false; // no counts to read values for
    }
    m_failed = false;
    m_zMin = FLT_MAX;
    m_zMax = -FLT_MAX;

    Lerc1Decoder<Raster> decoder{{this, m_width, m_height}, m_scratch, false, nullptr};
    for (int part = valuesOnly ? 1 : 0; part < 2; ++part) {
        Lerc1PartHeader ph;
        if (left < LERC1_PART_HEADER_SIZE)
            return false;
        ph.load(p);
        p += LERC1_PART_HEADER_SIZE;
        left -= LERC1_PART_HEADER_SIZE;
        // m_failed is tested after decodePart because setCounts returns nothing, so a mask
        // allocation that failed during this part shows only here.
        if (ph.dataBytes < 0 || std::size_t(ph.dataBytes) > left ||
            !decoder.decodePart(part == 1, ph, h.maxZError, p, std::size_t(ph.dataBytes)) || m_failed)
            return false;
        p += ph.dataBytes;
        left -= std::size_t(ph.dataBytes);
    }
    // Clearing keeps the vector's capacity for the next band.
    m_scratch.clear();
    *ppByte = p;
    nBytesRemaining = left;
    return true;
}

} // namespace detail
} // namespace gnrcodecs
} // namespace LercNS
