#pragma once

// The blob information of a LERC1 series, band by band, without a raster of its pixels: a band
// is accepted or refused exactly as LercNS::CntZImage::read accepts or refuses it, but its counts
// are kept as one validity bit per pixel (none while every pixel's count is alike) and its values
// only as the range of the valid ones.

#include "BitMask.h"
#include "Defines.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace LercNS {
inline namespace gnrcodecs {
namespace detail {

class Lerc1Scan {
public:
    // Reads one band from at most nBytesRemaining bytes; on success both advance past it. The
    // first band (valuesOnly false) sets the size and the validity that later, values-only bands
    // are read over. The band's maxZError may not exceed maxZError.
    bool readBand(const Byte** ppByte, std::size_t& nBytesRemaining, double maxZError, bool valuesOnly);

    // Of the band read last: its valid pixels, and the smallest and largest of their values
    // (the largest finite float and its negative when there is none).
    int validCount() const;
    float zMin() const { return m_zMin; }
    float zMax() const { return m_zMax; }

    // The decoder's view of the scan (Lerc1Tiles.h).
    struct Raster;

private:
    friend struct Raster;

    bool valid(std::size_t k) const;
    std::size_t countValid(int i0, int i1, int j0, int j1) const;
    void setCounts(int i0, int i1, int j0, int j1, bool valid);
    void setAll(bool valid);
    bool setFromRLE(const Byte* rle, std::size_t nBytes);
    void addValue(float z);
    bool ensureMask();

    int m_width = 0;
    int m_height = 0;
    bool m_sized = false;
    bool m_uniform = true; // every pixel is m_uniformValid; no mask
    bool m_uniformValid = false;
    BitMask m_mask;        // the validity bits otherwise
    bool m_failed = false; // the mask could not be allocated
    float m_zMin = 0;
    float m_zMax = 0;
    std::vector<unsigned int> m_scratch;
};

} // namespace detail
} // namespace gnrcodecs
} // namespace LercNS
