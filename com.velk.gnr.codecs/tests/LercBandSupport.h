#pragma once

// Helpers of the tile section tests and seeds: a Lerc2 object set up as the encode driver sets
// it, the two passes of writeTiles, and whole band blobs (header, mask, flag byte, section).

#include "LercTestSupport.h"

#include "lerc/Lerc2.h"
#include "lerc/Lerc2Tiles.h"

#include <algorithm>
#include <vector>

namespace lerctest {

template <class T> constexpr LercNS::DataType typeOf() {
    return LercNS::detail::typeCode<T>();
}

// Header fields, mask and quantisation ceiling as the driver sets them before the passes. A null
// mask means all pixels valid.
template <class T>
void setUpBand(LercNS::Lerc2& lerc, int cols, int rows, const Bytes* mask, double maxZError, int blockSize = 8,
               int version = 3) {
    lerc.set(cols, rows, mask != nullptr ? mask->data() : nullptr);
    LercNS::Lerc2::Header h = lerc.getHeader();
    h.dataType = typeOf<T>();
    h.maxZError = maxZError;
    h.microBlockSize = blockSize;
    h.version = version;
    lerc.setHeader(h);
    lerc.setQuantCeiling(int(typeOf<T>()) <= 3 ? 32767 : 1073741823);
}

struct Section {
    bool counted = false;
    bool written = false;
    int numBytes = 0; // of the counting pass
    std::ptrdiff_t numWritten = 0;
    double zMin = 0;
    double zMax = 0;
    Bytes bytes;
};

// The counting pass, then the writing pass into a buffer of the counted size.
template <class T> Section writeSection(LercNS::Lerc2& lerc, const std::vector<T>& data) {
    Section s;
    LercNS::Byte* none = nullptr;
    s.counted = lerc.writeTiles(data.data(), &none, s.numBytes, s.zMin, s.zMax);
    if (!s.counted || s.numBytes < 0)
        return s;
    s.bytes.assign(std::size_t(s.numBytes), 0xCD);
    LercNS::Byte* p = s.bytes.data();
    int unused = 0;
    double zMin = 0, zMax = 0;
    s.written = lerc.writeTiles(data.data(), &p, unused, zMin, zMax);
    s.numWritten = p - s.bytes.data();
    return s;
}

// A whole version-3 band blob as the encode driver writes it; empty on failure.
template <class T>
Bytes writeBand(int cols, int rows, const Bytes* mask, const std::vector<T>& data, double maxZError,
                int blockSize = 8) {
    LercNS::Lerc2 lerc;
    setUpBand<T>(lerc, cols, rows, mask, maxZError, blockSize);
    LercNS::Byte* none = nullptr;
    int numBytes = 0;
    double zMin = 0, zMax = 0;
    if (!lerc.writeTiles(data.data(), &none, numBytes, zMin, zMax))
        return {};
    LercNS::Lerc2::Header h = lerc.getHeader();
    h.zMin = zMin;
    h.zMax = zMax;
    const bool hasSection = h.validCount > 0 && !(zMin == zMax);
    Bytes blob(62 + 4 + 2 * std::size_t(cols) * std::size_t(rows) / 8 + 64 + std::size_t(numBytes));
    LercNS::Byte* p = blob.data() + 62;
    lerc.setHeader(h);
    if (!lerc.writeMask(&p))
        return {};
    if (hasSection) {
        *p++ = 0;
        if (!lerc.writeTiles(data.data(), &p, numBytes, zMin, zMax))
            return {};
    }
    h.blobSize = int(p - blob.data());
    lerc.setHeader(h);
    LercNS::Byte* q = blob.data();
    LercNS::Lerc2::writeHeader(&q, h);
    if (!lerc.finishBlob(blob.data(), p))
        return {};
    blob.resize(std::size_t(h.blobSize));
    return blob;
}

// Mask bytes of cols x rows pixels, valid where valid(k) holds.
template <class Valid> Bytes makeMask(int cols, int rows, Valid&& valid) {
    Bytes mask((std::size_t(cols) * std::size_t(rows) + 7) / 8, 0);
    for (int k = 0; k < cols * rows; ++k)
        if (valid(k))
            mask[std::size_t(k) >> 3] |= LercNS::Byte(0x80 >> (k & 7));
    return mask;
}

} // namespace lerctest
