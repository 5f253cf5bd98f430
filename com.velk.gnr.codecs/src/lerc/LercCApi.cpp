/*
 * Exposes the LercNS encoder and decoder as plain C functions that return a ResultCode as an
 * unsigned number, 0 for success. Each function checks its arguments, converts between the
 * caller's validity bytes (one per pixel) and a BitMask, and hands the work to the C++ call of the
 * same purpose. A null validity pointer means that no mask is passed on. Every entry point is a
 * function try block, since an exception must not leave through a C interface, and answers Failure
 * instead. No state is kept between calls.
 */
#include "LercCApi.h"

#include "BitMask.h"
#include "Lerc.h"

#include <cmath>
#include <cstddef>

using namespace LercNS;

namespace {

constexpr unsigned int toCode(ResultCode rc) {
    return static_cast<unsigned int>(rc);
}
constexpr unsigned int FAILURE = toCode(ResultCode::Failure);
constexpr unsigned int BAD_ARGUMENT = toCode(ResultCode::BadArgument);

// A bit cleared for every validity byte 0; the bits past the last pixel stay set. Byte by byte
// through a local pointer, which the byte stores cannot alias.
bool maskFromBytes(const unsigned char* validBytes, int cols, int rows, BitMask& mask) {
    if (!mask.setSize(cols, rows))
        return false;
    LercNS::Byte* const bits = mask.bits();
    const std::size_t n = std::size_t(cols) * std::size_t(rows);
    for (std::size_t k = 0; k < n; k += 8) {
        unsigned int byte = 0;
        // The range test comes first and short-circuits, so validBytes is not read past its n
        // entries when n is not a multiple of 8.
        for (std::size_t t = 0; t < 8; ++t)
            byte |= unsigned(k + t >= n || validBytes[k + t] != 0) << (7 - t);
        bits[k >> 3] = LercNS::Byte(byte);
    }
    return true;
}

// The inverse of maskFromBytes, writing exactly 0 or 1 for each pixel. Pixel 10 is read from byte
// 1, bit 5.
void maskToBytes(const BitMask& mask, unsigned char* validBytes) {
    const LercNS::Byte* const bits = mask.bits();
    const std::size_t n = std::size_t(mask.getWidth()) * std::size_t(mask.getHeight());
    for (std::size_t k = 0; k < n; ++k)
        validBytes[k] = (bits[k >> 3] >> (7 - (k & 7))) & 1;
}

bool sizeArgsBad(int cols, int rows, int bands) {
    // The product is formed in 64 bits, since 50000 x 50000 would overflow an int; here it is
    // rejected for exceeding INT32_MAX. The limit applies to one band, and the number of bands is
    // not part of it.
    return cols <= 0 || rows <= 0 || bands <= 0 || std::int64_t(cols) * rows > INT32_MAX;
}

} // namespace

extern "C" {

unsigned int gnr_lerc_computeCompressedSize(const void* pData, unsigned int dataType, int nCols, int nRows, int nBands,
                                            const unsigned char* pValidBytes, double maxZErr,
                                            unsigned int* numBytes) try {
    if (pData == nullptr || dataType >= 8 || sizeArgsBad(nCols, nRows, nBands) || maxZErr < 0 || numBytes == nullptr)
        return BAD_ARGUMENT;
    BitMask mask;
    if (pValidBytes != nullptr && !maskFromBytes(pValidBytes, nCols, nRows, mask))
        return FAILURE;
    // The mask's address is passed only when the caller gave validity bytes; otherwise the mask is
    // an unsized placeholder.
    return toCode(LercNS::computeCompressedSize(pData, dataType, nCols, nRows, nBands,
                                                pValidBytes != nullptr ? &mask : nullptr, maxZErr, *numBytes));
} catch (...) {
    return FAILURE;
}

unsigned int gnr_lerc_encode(const void* pData, unsigned int dataType, int nCols, int nRows, int nBands,
                             const unsigned char* pValidBytes, double maxZErr, unsigned char* pOutBuffer,
                             unsigned int outBufferSize, unsigned int* nBytesWritten) try {
    if (pData == nullptr || dataType >= 8 || sizeArgsBad(nCols, nRows, nBands) || maxZErr < 0 ||
        pOutBuffer == nullptr || outBufferSize == 0 || nBytesWritten == nullptr)
        return BAD_ARGUMENT;
    *nBytesWritten = 0;
    BitMask mask;
    if (pValidBytes != nullptr && !maskFromBytes(pValidBytes, nCols, nRows, mask))
        return FAILURE;
    return toCode(LercNS::encode(pData, dataType, nCols, nRows, nBands, pValidBytes != nullptr ? &mask : nullptr,
                                 maxZErr, pOutBuffer, outBufferSize, *nBytesWritten));
} catch (...) {
    // The exception may have come midway through encoding, so the count is reset and does not
    // describe partial output. The null test is repeated because the handler covers the whole
    // body.
    if (nBytesWritten != nullptr)
        *nBytesWritten = 0;
    return FAILURE;
}

unsigned int gnr_lerc_getBlobInfo(const unsigned char* pLercBlob, unsigned int blobSize, unsigned int* infoArray,
                                  double* dataRangeArray, int infoArraySize, int dataRangeArraySize) try {
    // One of the two arrays may be missing, but not both, and at least one size must be positive.
    if (pLercBlob == nullptr || blobSize == 0 || (infoArray == nullptr && dataRangeArray == nullptr) ||
        (infoArraySize <= 0 && dataRangeArraySize <= 0))
        return BAD_ARGUMENT;
    BlobInfo info;
    const ResultCode rc = LercNS::getBlobInfo(pLercBlob, blobSize, info);
    if (rc != ResultCode::Success)
        return toCode(rc);
    if (infoArray != nullptr && infoArraySize > 0) {
        // The order of these values is part of the interface. A shorter array gets the leading
        // ones, so a size of 4 yields version, data type, columns and rows; entries past the
        // seventh are left untouched.
        const unsigned int values[7] = {unsigned(info.version), unsigned(info.dataType), unsigned(info.cols),
                                        unsigned(info.rows),    unsigned(info.bands),    unsigned(info.validCount),
                                        unsigned(info.blobSize)};
        for (int i = 0; i < infoArraySize && i < 7; ++i)
            infoArray[i] = values[i];
    }
    if (dataRangeArray != nullptr && dataRangeArraySize > 0) {
        // Filled by the same rule, in the order minimum, maximum, error bound.
        const double values[3] = {info.zMin, info.zMax, info.maxZError};
        for (int i = 0; i < dataRangeArraySize && i < 3; ++i)
            dataRangeArray[i] = values[i];
    }
    return 0;
} catch (...) {
    return FAILURE;
}

unsigned int gnr_lerc_decode(const unsigned char* pLercBlob, unsigned int blobSize, unsigned char* pValidBytes,
                             int nCols, int nRows, int nBands, unsigned int dataType, void* pData) try {
    if (pLercBlob == nullptr || blobSize == 0 || pData == nullptr || dataType >= 8 || sizeArgsBad(nCols, nRows, nBands))
        return BAD_ARGUMENT;
    BitMask mask;
    if (pValidBytes != nullptr) {
        if (!mask.setSize(nCols, nRows))
            return FAILURE;
        // Starts with every pixel invalid, so only pixels that the decoder marks are reported as
        // valid.
        mask.setAllInvalid();
    }
    const ResultCode rc = LercNS::decode(pLercBlob, blobSize, pValidBytes != nullptr ? &mask : nullptr, nCols, nRows,
                                         nBands, dataType, pData);
    // The validity bytes are written after success only, so a failed call leaves them as they
    // were.
    if (rc == ResultCode::Success && pValidBytes != nullptr)
        maskToBytes(mask, pValidBytes);
    return toCode(rc);
} catch (...) {
    return FAILURE;
}

// Decodes a blob of any pixel type to doubles without a second pixel buffer. The type comes from
// the blob's own header, so getBlobInfo must run before anything can be placed in pData.
unsigned int gnr_lerc_decodeToDouble(const unsigned char* pLercBlob, unsigned int blobSize, unsigned char* pValidBytes,
                                     int nCols, int nRows, int nBands, double* pData) try {
    if (pLercBlob == nullptr || blobSize == 0 || pData == nullptr || sizeArgsBad(nCols, nRows, nBands))
        return BAD_ARGUMENT;
    BlobInfo info;
    const ResultCode infoRc = LercNS::getBlobInfo(pLercBlob, blobSize, info);
    if (infoRc != ResultCode::Success)
        return toCode(infoRc);
    // Checked before t is used, because the type decides the element size and with it where the
    // typed values are placed.
    if (info.dataType < 0 || info.dataType > 7)
        return FAILURE;
    const unsigned int t = unsigned(info.dataType);

    BitMask mask;
    BitMask* pMask = nullptr;
    if (pValidBytes != nullptr) {
        if (!mask.setSize(nCols, nRows))
            return FAILURE;
        mask.setAllInvalid();
        pMask = &mask;
    }

    ResultCode rc;
    // Type 7 is already double, so it is decoded straight into pData with no widening.
    if (t == 7) {
        rc = LercNS::decode(pLercBlob, blobSize, pMask, nCols, nRows, nBands, 7, pData);
    } else {
        // Typed values into the upper part of the array, then widened in place from the front:
        // value i is read before double i is written, and double i ends before value i + 1.
        const std::size_t n = std::size_t(nBands) * std::size_t(nCols) * std::size_t(nRows);
        const std::size_t s = dataTypeSize(t);
        // With 4 values of 2 bytes the typed data starts at byte 24 of 32. Double 2 then fills
        // bytes 16 to 23 while value 3 still waits at byte 30. Widening from the back would
        // overwrite values not yet read.
        unsigned char* typed = reinterpret_cast<unsigned char*>(pData) + (8 - s) * n;
        rc = LercNS::decode(pLercBlob, blobSize, pMask, nCols, nRows, nBands, t, typed);
        if (rc == ResultCode::Success) {
            // Every pixel is widened, so invalid pixels of Lerc2 bands read 0 as their typed values.
            rc = LercNS::convertToDouble(typed, nullptr, nCols, nRows, nBands, t, pData);
        }
    }
    // rc covers the widening as well as the decoding, so the validity bytes are filled only when
    // pData is complete.
    if (rc == ResultCode::Success && pValidBytes != nullptr)
        maskToBytes(mask, pValidBytes);
    return toCode(rc);
} catch (...) {
    return FAILURE;
}

} // extern "C"
