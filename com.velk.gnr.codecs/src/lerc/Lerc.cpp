/*
 * Sizes, encodes and decodes rasters of several bands, storing them as a series of single-band
 * blobs laid end to end. The entry points that take a type code go through byType to typed
 * templates, which check the arguments and then loop over the bands. One Lerc2 object serves all
 * bands of a call, so it is given the shared mask or the plain size once, before the loop.
 * Decoding tries each band as Lerc2 first and falls back to LERC1. getBlobInfo makes the same
 * choice once for the whole blob and reports size, type and value range without returning pixels.
 */
#include "Lerc.h"

#include "CntZImage.h"
#include "Lerc1Scan.h"
#include "Lerc2.h"
#include "Lerc2Tiles.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace LercNS {
// Because the namespace is inline, its name becomes part of each linked symbol while callers can
// still write LercNS::encode without it.
inline namespace gnrcodecs {

namespace {

// The smallest LERC1 blob: a header and an empty part each for counts and values.
constexpr std::size_t LERC1_VOID_BLOB_SIZE = 67;
// A LERC1 band's header and its value part's header: the least a values-only band takes.
constexpr std::size_t LERC1_BAND_HEADERS_SIZE = 34 + 16;
// The caller's largest accepted LERC1 error bound: any.
constexpr double LERC1_MAX_Z_ERROR = 1e12;

// floor(z + 0.5) for integer types (truncated toward zero, low bytes kept; values no 64-bit
// integer holds, NaN included, give 0), z itself for floats.
template <class T> T lerc1Value(float z) {
    if constexpr (std::is_floating_point_v<T>) {
        return T(z);
    } else {
        // Adding 0.5 before floor sends halves upward: 2.5 gives 3 and -2.5 gives -2.
        const double r = std::floor(double(z) + 0.5);
        // The negated test also catches NaN, for which both comparisons are false. Without it the
        // cast to a 64-bit integer below would be undefined for such values.
        if (!(r > -9.2233720368547758e18 && r < 9.2233720368547758e18))
            return T(0);
        // Narrowing from an unsigned 64-bit value keeps the low bits: 300 becomes 44 as unsigned
        // char, and -1 becomes 255.
        return T(static_cast<std::uint64_t>(static_cast<std::int64_t>(r)));
    }
}

// W·H fits an int and N·W·H values of size bytes fit 64 bits.
bool sizesFit(int cols, int rows, int bands, std::size_t typeSize) {
    // Requiring positive sizes first makes the casts to unsigned below exact.
    if (cols <= 0 || rows <= 0 || bands <= 0)
        return false;
    const std::uint64_t numPix = std::uint64_t(cols) * std::uint64_t(rows);
    std::uint64_t total = 0;
    // The pixel count is tested first: once it fits an int, its product with the band count stays
    // below 2^62, so only the multiplication by the value size still needs the overflow check.
    // 40000 x 60000 gives 2.4e9 pixels and is refused.
    return numPix <= std::uint64_t(INT_MAX) &&
           !__builtin_mul_overflow(numPix * std::uint64_t(bands), std::uint64_t(typeSize), &total);
}

// A null mask fits a raster of any size; any other must match it exactly, since pixels are looked
// up by their linear index.
bool maskFits(const BitMask* mask, int cols, int rows) {
    return mask == nullptr || (mask->getWidth() == cols && mask->getHeight() == rows);
}

bool setUp(Lerc2& lerc, const BitMask* mask, int cols, int rows) {
    return mask != nullptr ? lerc.set(*mask) : lerc.set(cols, rows);
}

// Calls f with a null pointer of the type of code dataType (0-7).
template <class F> ResultCode byType(unsigned int dataType, F&& f) {
    // The pointer is never dereferenced; its type alone tells the generic lambda which T to use.
    // The case order has to agree with the sizes in dataTypeSize, where code 6, a float, has 4
    // bytes.
    switch (dataType) {
    case 0:
        return f(static_cast<signed char*>(nullptr));
    case 1:
        return f(static_cast<unsigned char*>(nullptr));
    case 2:
        return f(static_cast<short*>(nullptr));
    case 3:
        return f(static_cast<unsigned short*>(nullptr));
    case 4:
        return f(static_cast<int*>(nullptr));
    case 5:
        return f(static_cast<unsigned int*>(nullptr));
    case 6:
        return f(static_cast<float*>(nullptr));
    case 7:
        return f(static_cast<double*>(nullptr));
    default:
        return ResultCode::BadArgument;
    }
}

} // namespace

std::size_t dataTypeSize(unsigned int dataType) {
    static constexpr std::size_t sizes[] = {1, 1, 2, 2, 4, 4, 4, 8};
    return dataType < 8 ? sizes[dataType] : 0;
}

// Adds up the sizes of the bands, asking Lerc2 for each in the order in which encodeBands writes
// them. A failure in a later band leaves numBytes at the sum of the bands before it, so the result
// code must be looked at first.
template <class T>
ResultCode computeNumBytesNeeded(const T* data, int cols, int rows, int bands, const BitMask* mask, double maxZError,
                                 unsigned int& numBytes) {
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
        // A size of 0 is how Lerc2 reports failure. The sum is kept in 64 bits so that passing
        // UINT_MAX is noticed instead of wrapping.
        if (n == 0 || total + n > UINT_MAX)
            return ResultCode::Failure;
        total += n;
        numBytes = unsigned(total);
    }
    return ResultCode::Success;
}

// Writes the bands one after another into the caller's buffer. numBytesWritten stays 0 unless all
// bands succeed, even though the buffer may by then hold the earlier ones.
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
        // The size has to be computed right before encode, for the same band and error bound,
        // because encode receives no buffer limit and this number is what the check below relies
        // on.
        const unsigned int n = lerc.computeNumBytesNeededToWrite(band, maxZError, b == 0);
        if (n == 0)
            return ResultCode::Failure;
        // With a 100-byte buffer, a first band of 60 bytes is written; a second of 50 would end at
        // 110, so the call stops with ShortBuffer before touching the rest.
        if (std::uint64_t(p - buffer) + n > bufferSize)
            return ResultCode::ShortBuffer;
        if (!lerc.encode(band, &p))
            return ResultCode::Failure;
    }
    numBytesWritten = unsigned(p - buffer);
    return ResultCode::Success;
}

// Decodes band by band, choosing the format anew for each. zImg lives outside the loop because
// later LERC1 bands carry values only and depend on the size and counts that the first one left
// there.
template <class T>
ResultCode decodeBands(T* data, const Byte* blob, unsigned int blobSize, int cols, int rows, int bands, BitMask* mask) {
    if (data == nullptr || !sizesFit(cols, rows, bands, sizeof(T)) || blob == nullptr || blobSize == 0 ||
        !maskFits(mask, cols, rows))
        return ResultCode::BadArgument;

    Lerc2 lerc;
    CntZImage zImg;
    // Each format advances its own pointer, so the bytes left are worked out again from it for
    // every band.
    const Byte* p2 = blob; // read position of Lerc2 bands
    const Byte* p1 = blob; // read position of LERC1 bands
    const Byte* const end = blob + blobSize;
    const std::size_t bandSize = std::size_t(cols) * std::size_t(rows);
    for (int b = 0; b < bands; ++b) {
        T* q = data + std::size_t(b) * bandSize;
        std::size_t left2 = std::size_t(end - p2);
        Lerc2::Header h;
        // A header that Lerc2 does not accept is no error yet: the band is then tried as LERC1.
        if (left2 >= Lerc2::minNumBytesHeader() && Lerc2::getHeaderInfo(p2, left2, h)) {
            if (h.cols != cols || h.rows != rows)
                return ResultCode::Failure;
            // The declared size must end inside the blob before any pixel is decoded.
            if (std::uint64_t(p2 - blob) + std::uint64_t(h.blobSize) > blobSize)
                return ResultCode::ShortBuffer;
            // Only the first band gets the mask's bits to fill; later bands pass null, so the
            // caller's mask keeps what the first one reported.
            if (!lerc.decode(&p2, left2, q, mask != nullptr && b == 0 ? mask->bits() : nullptr))
                return ResultCode::Failure;
            continue;
        }
        // A LERC1 band: the first with its counts, later ones values only (as small as their
        // two headers and a tile).
        std::size_t left1 = std::size_t(end - p1);
        if (left1 < (b == 0 ? LERC1_VOID_BLOB_SIZE : LERC1_BAND_HEADERS_SIZE))
            return ResultCode::ShortBuffer;
        if (!zImg.read(&p1, left1, LERC1_MAX_Z_ERROR, false, b > 0))
            return ResultCode::Failure;
        // The size can only be compared after the read, since the read is what sets it.
        if (zImg.getWidth() != cols || zImg.getHeight() != rows || zImg.getSize() == 0)
            return ResultCode::Failure;
        // The mask starts all valid, and the loop below clears the pixels whose count is not
        // positive. Their values in data are left untouched.
        if (mask != nullptr)
            mask->setAllValid();
        const CntZ* src = zImg.getData();
        for (std::size_t k = 0; k < bandSize; ++k) {
            if (src[k].cnt > 0)
                q[k] = lerc1Value<T>(src[k].z);
            else if (mask != nullptr)
                mask->setInvalid(int(k));
        }
    }
    return ResultCode::Success;
}

// Walks upward through all bands. In place, with 4 shorts in bytes 24 to 31 of a 32-byte output,
// double 0 fills bytes 0 to 7 and double 3 fills 24 to 31, over shorts that have all been read by
// then; walking downward would destroy shorts 0 to 2 first.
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
        // The remainder maps all bands onto the one mask: with 6 pixels a band, value 8 is pixel 2
        // of the second band. Skipped outputs keep the bytes they had.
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
    // The lambda recovers T from the tag's type and casts the untyped pointer to it. The pointer,
    // size and mask checks happen in the typed function, so an unknown type code is refused before
    // them.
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

ResultCode convertToDouble(const void* data, const BitMask* mask, int cols, int rows, int bands, unsigned int dataType,
                           double* out) {
    // Code 7 is double already and is refused here, although the typed template is instantiated
    // for it as well.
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
    // Ten bytes are the 6-byte key and the 4-byte version, the least needed to choose the header
    // size.
    if (left < 10 || std::memcmp(p, "Lerc2 ", 6) != 0)
        return 0;
    const int version = detail::loadI32(p + 6);
    if (version > Lerc2::CURRENT_VERSION)
        return 0;
    // From version 3 on the header is longer. A header cut off by the end of the blob therefore
    // counts as trailing bytes (0), not as a refused one (-1).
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
        // The fields are filled before this check, so a caller that holds just the header still
        // learns the blob's size along with ShortBuffer.
        if (unsigned(h.blobSize) > blobSize)
            return ResultCode::ShortBuffer;
        std::uint64_t total = unsigned(h.blobSize);
        while (total < blobSize) {
            Lerc2::Header next;
            const int found = readSeriesHeader(blob + total, blobSize - total, next);
            if (found == 0)
                break; // trailing bytes
            // A further band must agree with the first in size, valid count, type and error bound.
            // NaN never equals itself, so two NaN bounds are matched by a test of their own.
            if (found < 0 || next.cols != info.cols || next.rows != info.rows || next.validCount != info.validCount ||
                int(next.dataType) != info.dataType ||
                !(next.maxZError == info.maxZError ||
                  (next.maxZError != next.maxZError && info.maxZError != info.maxZError)))
                return ResultCode::Failure;
            total += unsigned(next.blobSize);
            if (total > blobSize)
                return ResultCode::ShortBuffer;
            // info.blobSize is an int, so a series longer than that is refused before the cast.
            if (total > UINT_MAX || total > INT_MAX)
                return ResultCode::Failure;
            info.blobSize = int(total);
            ++info.bands;
            info.zMin = std::min(info.zMin, next.zMin);
            info.zMax = std::max(info.zMax, next.zMax);
        }
        return ResultCode::Success;
    }

    // A LERC1 series.
    info.zMin = FLT_MAX;
    // The reversed limits let the first band's range replace them in the min and max below. They
    // remain in the result when no band is scanned.
    info.zMax = -FLT_MAX;
    if (blobSize < LERC1_VOID_BLOB_SIZE)
        return ResultCode::Failure;
    CntZImage zImg;
    const Byte* p = blob;
    std::size_t left = blobSize;
    // Only the header is read here. It is 34 bytes long and ends with height at offset 18, width
    // at 22 and the error bound, a double, at 26.
    if (!zImg.read(&p, left, LERC1_MAX_Z_ERROR, true, false) || p - blob < 34)
        return ResultCode::Failure;
    const int height = detail::loadI32(blob + 18);
    const int width = detail::loadI32(blob + 22);
    if (height > 20000 || width > 20000)
        return ResultCode::Failure;
    info.cols = width;
    info.rows = height;
    info.dataType = int(DataType::Float32);
    info.maxZError = detail::loadF64(blob + 26);
    // A blob of exactly 67 bytes succeeds with its header fields filled and bands and blobSize
    // still 0.
    if (blobSize <= LERC1_VOID_BLOB_SIZE)
        return ResultCode::Success;

    p = blob;
    left = blobSize;
    // A further band is read wherever its headers fit; its own sizes are checked by the read.
    // The scan keeps no raster of the bands' pixels: what a blob declares allocates at most one
    // validity bit per pixel.
    detail::Lerc1Scan scan;
    while (left >= (info.bands == 0 ? LERC1_VOID_BLOB_SIZE : LERC1_BAND_HEADERS_SIZE)) {
        // A first band that cannot be read fails the query; after that, unreadable bytes simply
        // end the series, and info describes the bands before them.
        if (!scan.readBand(&p, left, LERC1_MAX_Z_ERROR, info.bands > 0))
            return info.bands == 0 ? ResultCode::Failure : ResultCode::Success;
        ++info.bands;
        info.blobSize = int(p - blob);
        info.validCount = scan.validCount();
        info.zMin = std::min(info.zMin, double(scan.zMin()));
        info.zMax = std::max(info.zMax, double(scan.zMax()));
    }
    return ResultCode::Success;
}

#define LERC_BANDS(T)                                                                                                  \
    template ResultCode encodeBands<T>(const T*, int, int, int, const BitMask*, double, Byte*, unsigned int,           \
                                       unsigned int&);                                                                 \
    template ResultCode computeNumBytesNeeded<T>(const T*, int, int, int, const BitMask*, double, unsigned int&);      \
    template ResultCode decodeBands<T>(T*, const Byte*, unsigned int, int, int, int, BitMask*);                        \
    template ResultCode convertToDouble<T>(const T*, const BitMask*, int, int, int, double*);
// The template bodies live in this source file, so callers elsewhere link against these explicit
// instantiations. A new typed function needs its own line in the macro.
LERC_INSTANTIATE(LERC_BANDS)
#undef LERC_BANDS

} // namespace gnrcodecs
} // namespace LercNS
