/*
 * Manages the bit array behind a validity mask: sizing, copying, filling and counting. The array
 * pointer and the two dimensions change together, so a mask either has an array that fits its size
 * or is empty with both dimensions 0.
 */
#include "BitMask.h"

#include <climits>
#include <cstring>
#include <new>

namespace LercNS {
inline namespace gnrcodecs {

BitMask::BitMask(const BitMask& src) {
    *this = src;
}

// If setSize fails, the target ends up empty rather than keeping its old bits.
BitMask& BitMask::operator=(const BitMask& src) {
    if (this == &src)
        return *this;
    if (src.m_bits == nullptr) {
        clear();
    } else if (setSize(src.m_cols, src.m_rows)) {
        std::memcpy(m_bits, src.m_bits, size());
    }
    return *this;
}

BitMask::~BitMask() {
    clear();
}

bool BitMask::setSize(int cols, int rows) {
    if (m_bits != nullptr && cols == m_cols && rows == m_rows)
        return true;
    // Clearing before the checks is what leaves the mask empty on failure.
    clear();
    // The product is taken in 64 bits so it cannot overflow; the limit keeps pixel indices and
    // counts within int.
    if (cols <= 0 || rows <= 0 || std::int64_t(cols) * rows > INT_MAX)
        return false;
    m_bits = new (std::nothrow) Byte[numBytes(cols, rows)];
    if (m_bits == nullptr)
        return false;
    m_cols = cols;
    m_rows = rows;
    return true;
}

void BitMask::setAllValid() {
    if (m_bits != nullptr)
        std::memset(m_bits, 0xFF, size());
}

void BitMask::setAllInvalid() {
    if (m_bits != nullptr)
        std::memset(m_bits, 0, size());
}

int BitMask::countValidBits() const {
    static constexpr Byte BITS_OF_NIBBLE[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    if (m_bits == nullptr)
        return 0;

    const std::size_t n = size();
    std::int64_t count = 0;
    for (std::size_t i = 0; i < n; ++i)
        count += BITS_OF_NIBBLE[m_bits[i] & 15] + BITS_OF_NIBBLE[m_bits[i] >> 4];

    // The unused low bits of the last byte belong to no pixel.
    const std::int64_t numPixels = std::int64_t(m_cols) * m_rows;
    // setAllValid also sets the padding bits, so they are taken off again. For 10 pixels in 2
    // bytes the sum is 16, and k = 10 to 15 removes 6, leaving 10.
    for (std::int64_t k = numPixels; k < std::int64_t(n) * 8; ++k)
        if ((m_bits[k >> 3] & (0x80 >> (k & 7))) != 0)
            --count;
    return int(count);
}

void BitMask::clear() {
    delete[] m_bits;
    m_bits = nullptr;
    m_cols = 0;
    m_rows = 0;
}

} // namespace gnrcodecs
} // namespace LercNS
