#pragma once

// The multi-band drivers of the LERC library: pixel arrays of one of eight types to Lerc2 blob
// series and back, the blob information query and the conversion of decoded pixels to double.
// A raster of N bands is one array of N·H·W values (band b from element b·H·W) and one optional
// validity mask of W x H bits that all bands share.

#include "BitMask.h"
#include "Defines.h"

#include <cstddef>

namespace LercNS {
inline namespace gnrcodecs {

enum class ResultCode : unsigned int { Success = 0, Failure = 1, BadArgument = 2, ShortBuffer = 3 };

struct BlobInfo {
    int version = 0; // 0 for LERC1
    int cols = 0;
    int rows = 0;
    int validCount = 0;
    int bands = 0;
    int blobSize = 0; // bytes of all bands found
    int dataType = 0;
    double zMin = 0;
    double zMax = 0;
    double maxZError = 0;
};

// Typed members, T one of signed char, unsigned char, short, unsigned short, int, unsigned int,
// float, double.
template <class T>
ResultCode encodeBands(const T* data, int cols, int rows, int bands, const BitMask* mask, double maxZError,
                       Byte* buffer, unsigned int bufferSize, unsigned int& numBytesWritten);
template <class T>
ResultCode computeNumBytesNeeded(const T* data, int cols, int rows, int bands, const BitMask* mask, double maxZError,
                                 unsigned int& numBytes);
// Bands stored as Lerc2 decode into their own type only; LERC1 bands into any type. With a mask,
// the first band's mask is reported.
template <class T>
ResultCode decodeBands(T* data, const Byte* blob, unsigned int blobSize, int cols, int rows, int bands, BitMask* mask);
// Widens cols·rows·bands values; with a mask only the valid pixels' outputs are written.
template <class T>
ResultCode convertToDouble(const T* data, const BitMask* mask, int cols, int rows, int bands, double* out);

// Entry points by type code (0-7): a code above 7 gives BadArgument.
ResultCode computeCompressedSize(const void* data, unsigned int dataType, int cols, int rows, int bands,
                                 const BitMask* mask, double maxZError, unsigned int& numBytes);
ResultCode encode(const void* data, unsigned int dataType, int cols, int rows, int bands, const BitMask* mask,
                  double maxZError, Byte* buffer, unsigned int bufferSize, unsigned int& numBytesWritten);
ResultCode decode(const Byte* blob, unsigned int blobSize, BitMask* mask, int cols, int rows, int bands,
                  unsigned int dataType, void* data);
// Type codes 0 to 6 only.
ResultCode convertToDouble(const void* data, const BitMask* mask, int cols, int rows, int bands, unsigned int dataType,
                           double* out);

// Size of a type code's values (0 for codes above 7).
std::size_t dataTypeSize(unsigned int dataType);

ResultCode getBlobInfo(const Byte* blob, unsigned int blobSize, BlobInfo& info);

} // namespace gnrcodecs
} // namespace LercNS
