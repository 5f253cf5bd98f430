#include "Lerc.h"

#include "Lerc2.h"
#include "Lerc2Tiles.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace LercNS {
inline namespace gnrcodecs {

namespace {

// The smallest LERC1 blob: a header and an empty part each for counts and values.
constexpr std::size_t LERC1_VOID_BLOB_SIZE = 67;

// W·H fits an int and N·W·H values of size bytes fit 64 bits.
bool sizesFit(int cols, int rows, int bands, std::size_t typeSize) {
    if (cols <= 0 || rows <= 0 || bands <= 0)
        return false;
    const std::uint64_t numPix = std::uint64_t(cols) * std::uint64_t(rows);
    std::uint64_t total = 0;
    return numPix <= std::uint64_t(INT_MAX) &&
           !__builtin_mul_overflow(numPix * std::uint64_t(bands), std::uint64_t(typeSize), &total);
}

bool maskFits(const BitMask* mask, int cols, int rows) {
    return mask == nullptr || (mask->getWidth() == cols && mask->getHeight() == rows);
}

bool setUp(Lerc2& lerc, const BitMask* mask, int cols, int rows) {
    return mask != nullptr ? lerc.set(*mask) : lerc.set(cols, rows);
}

// Calls f with a null pointer of the type of code dataType (0-7).
template <class F> ResultCode byType(unsigned int dataType, F&& f) {
    switch (dataType) {
    case 0: return f(static_cast<signed char*>(nullptr));
    case 1: return f(static_cast<unsigned char*>(nullptr));
    case 2: return f(static_cast<short*>(nullptr));
    case 3: return f(static_cast<unsigned short*>(nullptr));
    case 4: return f(static_cast<int*>(nullptr));
    case 5: return f(static_cast<unsigned int*>(nullptr));
    case 6: return f(static_cast<float*>(nullptr));
    case 7: return f(static_cast<double*>(nullptr));
    default: return ResultCode::BadArgument;
    }
}

} // namespace

std::size_t dataTypeSize(unsigned int dataType) {
    static constexpr std::size_t sizes[] = {1, 1, 2, 2, 4, 4, 4, 8};
    return dataType < 8 ? sizes[dataType] : 0;
}

template <class T>
ResultCode computeNumBytesNeeded(const T* data, int cols, int rows, int bands, const BitMask* mask,
                                 double maxZError, unsigned int& numBytes) {
    numBytes = 0;
    if (data == nullptr || !sizesFit(cols, rows, bands, sizeof(T)) || maxZError < 0 || !maskFits(mask, cols, rows))
        return ResultCode::BadArgument;
    Lerc2 lerc;
    if (!setUp(lerc, mask, cols, rows))
        return ResultCode::Failure;
    const std::size_t bandSize = std::size_t(cols) * std::size_t(rows);
    std::uint64_t total = 0;
    for (int b = 0; b < bands; ++b) {
        const unsigned int n = lerc.computeNumBytesNeededToWrite(data + std::size_t(b) * bandSize, maxZError, b == 0);
        if (n == 0 || total + n > UINT_MAX)
            return ResultCode::Failure;
        total += n;
        numBytes = unsigned(total);
    }
    return ResultCode::Success;
}

template <class T>
ResultCode encodeBands(const T* data, int cols, int rows, int bands, const BitMask* mask, double maxZError,
                       Byte* buffer, unsigned int bufferSize, unsigned int& numBytesWritten) {
    numBytesWritten = 0;
    if (data == nullptr || !sizesFit(cols, rows, bands, sizeof(T)) || maxZError < 0 || buffer == nullptr ||
        bufferSize == 0 || !maskFits(mask, cols, rows))
        return ResultCode::BadArgument;
    Lerc2 lerc;
    if (!setUp(lerc, mask, cols, rows))
        return ResultCode::Failure;
    const std::size_t bandSize = std::size_t(cols) * std::size_t(rows);
    Byte* p = buffer;
    for (int b = 0; b < bands; ++b) {
        const T* band = data + std::size_t(b) * bandSize;
        const unsigned int n = lerc.computeNumBytesNeededToWrite(band, maxZError, b == 0);
        if (n == 0)
            return ResultCode::Failure;
        if (std::uint64_t(p - buffer) + n > bufferSize)
            return ResultCode::ShortBuffer;
        if (!lerc.encode(band, &p))
            return ResultCode::Failure;
    }
    numBytesWritten = unsigned(p - buffer);
    return ResultCode::Success;
}

template <class T>
ResultCode decodeBands(T* data, const Byte* blob, unsigned int blobSize, int cols, int rows, int bands,
                       BitMask* mask) {
    if (data == nullptr || !sizesFit(cols, rows, bands, sizeof(T)) || blob == nullptr || blobSize == 0 ||
        !maskFits(mask, cols, rows))
        return ResultCode::BadArgument;

    Lerc2 lerc;
    const Byte* p2 = blob; // read position of Lerc2 bands
    const Byte* p1 = blob; // read position of LERC1 bands
    const Byte* const end = blob + blobSize;
    const std::size_t bandSize = std::size_t(cols) * std::size_t(rows);
    for (int b = 0; b < bands; ++b) {
        T* q = data + std::size_t(b) * bandSize;
        std::size_t left2 = std::size_t(end - p2);
        Lerc2::Header h;
        if (left2 >= Lerc2::minNumBytesHeader() && Lerc2::getHeaderInfo(p2, left2, h)) {
            if (h.cols != cols || h.rows != rows)
                return ResultCode::Failure;
            if (std::uint64_t(p2 - blob) + std::uint64_t(h.blobSize) > blobSize)
                return ResultCode::ShortBuffer;
            if (!lerc.decode(&p2, left2, q, mask != nullptr && b == 0 ? mask->bits() : nullptr))
                return ResultCode::Failure;
            continue;
        }
        // LERC1 bands: not read by this library yet.
        if (std::size_t(end - p1) < LERC1_VOID_BLOB_SIZE)
            return ResultCode::ShortBuffer;
        return ResultCode::Failure;
    }
    return ResultCode::Success;
}

template <class T>
ResultCode convertToDouble(const T* data, const BitMask* mask, int cols, int rows, int bands, double* out) {
    if (data == nullptr || out == nullptr || !sizesFit(cols, rows, bands, sizeof(double)) ||
        !maskFits(mask, cols, rows))
        return ResultCode::BadArgument;
    // Byte-wise access: the source may lie in the upper part of the output itself (widening in
    // place), value k being read before double k is written.
    const auto* src = reinterpret_cast<const unsigned char*>(data);
    auto* dst = reinterpret_cast<unsigned char*>(out);
    const std::size_t bandSize = std::size_t(cols) * std::size_t(rows);
    const std::size_t n = bandSize * std::size_t(bands);
    for (std::size_t i = 0; i < n; ++i) {
        if (mask != nullptr && !mask->isValid(int(i % bandSize)))
            continue;
        T v;
        std::memcpy(&v, src + i * sizeof(T), sizeof(T));
        const double d = double(v);
        std::memcpy(dst + i * sizeof(double), &d, sizeof(double));
    }
    return ResultCode::Success;
}

ResultCode computeCompressedSize(const void* data, unsigned int dataType, int cols, int rows, int bands,
                                 const BitMask* mask, double maxZError, unsigned int& numBytes) {
    return byType(dataType, [&](auto* tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        return computeNumBytesNeeded(static_cast<const T*>(data), cols, rows, bands, mask, maxZError, numBytes);
    });
}

ResultCode encode(const void* data, unsigned int dataType, int cols, int rows, int bands, const BitMask* mask,
                  double maxZError, Byte* buffer, unsigned int bufferSize, unsigned int& numBytesWritten) {
    return byType(dataType, [&](auto* tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        return encodeBands(static_cast<const T*>(data), cols, rows, bands, mask, maxZError, buffer, bufferSize,
                           numBytesWritten);
    });
}

ResultCode decode(const Byte* blob, unsigned int blobSize, BitMask* mask, int cols, int rows, int bands,
                  unsigned int dataType, void* data) {
    return byType(dataType, [&](auto* tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        return decodeBands(static_cast<T*>(data), blob, blobSize, cols, rows, bands, mask);
    });
}

ResultCode convertToDouble(const void* data, const BitMask* mask, int cols, int rows, int bands,
                           unsigned int dataType, double* out) {
    if (dataType > 6)
        return ResultCode::BadArgument;
    return byType(dataType, [&](auto* tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        return convertToDouble(static_cast<const T*>(data), mask, cols, rows, bands, out);
    });
}

namespace {

// Reads a further Lerc2 header of a series at p when all its bytes lie inside: 1 when there is
// one, 0 when there is none (the bytes are not a header or not all inside), -1 when its fields
// are refused.
int readSeriesHeader(const Byte* p, std::size_t left, Lerc2::Header& h) {
    if (left < 10 || std::memcmp(p, "Lerc2 ", 6) != 0)
        return 0;
    const int version = detail::loadI32(p + 6);
    if (version > Lerc2::CURRENT_VERSION)
        return 0;
    const std::size_t size = version >= 3 ? Lerc2::numBytesHeader() : Lerc2::minNumBytesHeader();
    if (left < size)
        return 0;
    return Lerc2::getHeaderInfo(p, left, h) ? 1 : -1;
}

} // namespace

ResultCode getBlobInfo(const Byte* blob, unsigned int blobSize, BlobInfo& info) {
    info = BlobInfo{};
    if (blob == nullptr)
        return ResultCode::BadArgument;

    Lerc2::Header h;
    if (blobSize >= Lerc2::minNumBytesHeader() && Lerc2::getHeaderInfo(blob, blobSize, h)) {
        info.version = h.version;
        info.cols = h.cols;
        info.rows = h.rows;
        info.validCount = h.validCount;
        info.blobSize = h.blobSize;
        info.dataType = int(h.dataType);
        info.zMin = h.zMin;
        info.zMax = h.zMax;
        info.maxZError = h.maxZError;
        info.bands = 1;
        if (unsigned(h.blobSize) > blobSize)
            return ResultCode::ShortBuffer;
        std::uint64_t total = unsigned(h.blobSize);
        while (total < blobSize) {
            Lerc2::Header next;
            const int found = readSeriesHeader(blob + total, blobSize - total, next);
            if (found == 0)
                break; // trailing bytes
            if (found < 0 || next.cols != info.cols || next.rows != info.rows || next.validCount != info.validCount ||
                int(next.dataType) != info.dataType || !(next.maxZError == info.maxZError ||
                                                         (next.maxZError != next.maxZError && info.maxZError != info.maxZError)))
                return ResultCode::Failure;
            total += unsigned(next.blobSize);
            if (total > blobSize)
                return ResultCode::ShortBuffer;
            if (total > UINT_MAX || total > INT_MAX)
                return ResultCode::Failure;
            info.blobSize = int(total);
            ++info.bands;
            info.zMin = std::min(info.zMin, next.zMin);
            info.zMax = std::max(info.zMax, next.zMax);
        }
        return ResultCode::Success;
    }

    // LERC1 series: not read by this library yet.
    return ResultCode::Failure;
}

#define LERC_BANDS(T)                                                                                                  \
    template ResultCode encodeBands<T>(const T*, int, int, int, const BitMask*, double, Byte*, unsigned int,         \
                                       unsigned int&);                                                                 \
    template ResultCode computeNumBytesNeeded<T>(const T*, int, int, int, const BitMask*, double, unsigned int&);    \
    template ResultCode decodeBands<T>(T*, const Byte*, unsigned int, int, int, int, BitMask*);                      \
    template ResultCode convertToDouble<T>(const T*, const BitMask*, int, int, int, double*);
LERC_INSTANTIATE(LERC_BANDS)
#undef LERC_BANDS

} // namespace gnrcodecs
} // namespace LercNS
