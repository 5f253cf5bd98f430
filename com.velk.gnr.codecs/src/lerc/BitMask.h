#pragma once

// One validity bit per pixel: pixel k = row·cols + col owns bit 128 >> (k mod 8) of byte k / 8;
// a set bit marks the pixel valid.

#include "Defines.h"

#include <cstddef>

namespace LercNS {
inline namespace gnrcodecs {

class BitMask {
public:
    BitMask() = default;
    BitMask(const BitMask& src);
    BitMask& operator=(const BitMask& src);
    virtual ~BitMask();

    // Keeps the bits when the size is unchanged; otherwise makes a new, uninitialised array.
    // False when the mask has no array afterwards (no pixels, a negative size or more than
    // 2^31 - 1 pixels, or no memory).
    bool setSize(int cols, int rows);
    void setAllValid();
    void setAllInvalid();
    int countValidBits() const;

    bool isValid(int k) const { return (m_bits[k >> 3] & (0x80 >> (k & 7))) != 0; }
    void setInvalid(int k) { m_bits[k >> 3] &= Byte(~(0x80 >> (k & 7))); }
    void clear();

    int getWidth() const { return m_cols; }
    int getHeight() const { return m_rows; }
    std::size_t size() const { return numBytes(m_cols, m_rows); }
    Byte* bits() { return m_bits; }
    const Byte* bits() const { return m_bits; }

    static std::size_t numBytes(int cols, int rows) {
        return cols > 0 && rows > 0 ? (std::size_t(cols) * std::size_t(rows) + 7) / 8 : 0;
    }

private:
    Byte* m_bits = nullptr;
    int m_cols = 0;
    int m_rows = 0;
};

} // namespace gnrcodecs
} // namespace LercNS
