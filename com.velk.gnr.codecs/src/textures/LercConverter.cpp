/*
 * Turns a single-band texture into a LERC blob: the size is computed first, a buffer is allocated
 * from it, and the raster is written into that buffer. Both converters refuse multi-band formats
 * and rasters that are too large before they touch the pixels, and both derive invalid pixels from
 * the same no-data rule. The LERC1 path turns each sample into a count and value pair and flips
 * while filling. The Lerc2 path hands over the raw samples, reversed beforehand if asked, with a
 * separate validity mask.
 */
#include "textures/LercConverter.h"

#include "lerc/Lerc1Image.h"
#include "lerc/LercCApi.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace {

constexpr unsigned int LERC_UINT8 = 1;
constexpr unsigned int LERC_UINT16 = 3;
constexpr unsigned int LERC_FLOAT32 = 6;

[[noreturn]] void sizeFailed() {
    throw std::runtime_error("lerc encoder: computing the blob size failed");
}

[[noreturn]] void encodingFailed() {
    throw std::runtime_error("lerc encoder: encoding failed");
}

void requireSingleBand(gnrx::Texture::PixelFormat format) {
    switch (format) {
    case gnrx::Texture::GREY8:
    case gnrx::Texture::GREY16:
    case gnrx::Texture::FLOAT32:
        return;
    case gnrx::Texture::RGB8:
    case gnrx::Texture::RGBA8:
        throw std::invalid_argument("Multi band textures are not (yet) supported.");
    }
    // Reached only by a format value that none of the cases above names.
    throw std::invalid_argument("No way to convert texture to lerc format");
}

// The LERC library takes int sizes and at most 2^31 - 1 pixels a band.
void requireLercSize(std::uint32_t width, std::uint32_t height) {
    // The product is taken in 64 bits because it could wrap in 32: 65536 x 65536 would give 0 and
    // pass. 65536 x 32768 is 2^31, one more than INT_MAX, and is refused. Once this has passed,
    // the callers can cast width and height to int.
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX ||
        std::uint64_t(width) * std::uint64_t(height) > std::uint64_t(INT_MAX))
        sizeFailed();
}

template <class T> T sampleAt(const std::uint8_t* data, std::size_t k) {
    T v;
    // Copied bytewise because a byte pointer need not be aligned for T.
    std::memcpy(&v, data + k * sizeof(T), sizeof(T));
    return v;
}

template <class T> bool isInvalid(const textures::LercValidity& validity, T sample) {
    // NaN compares unequal to everything, itself included, so it needs its own test beside the
    // no-data comparison.
    if constexpr (std::is_floating_point_v<T>)
        return std::isnan(sample) || (validity.kind == textures::LercValidity::FLOAT && sample == validity.value);
    else
        return validity.kind == textures::LercValidity::INTEGER && std::uint32_t(sample) == validity.integer;
}

// Validity bytes of the view (1 valid, 0 invalid), or empty when every pixel is valid: the C
// functions then build no mask, and the blob is the same.
template <class T>
std::vector<unsigned char> validityBytes(const std::uint8_t* data, std::size_t count,
                                         const textures::LercValidity& validity) {
    std::vector<unsigned char> bytes;
    for (std::size_t k = 0; k < count; ++k) {
        if (!isInvalid(validity, sampleAt<T>(data, k)))
            continue;
        // The mask is allocated at the first invalid pixel and filled with 1, which also marks the
        // pixels already passed as valid.
        if (bytes.empty())
            bytes.assign(count, 1);
        bytes[k] = 0;
    }
    return bytes;
}

} // namespace

// Without a flip the pointer refers to the texture's buffer, so the texture must outlive this
// object.
TypedPixelCopy::TypedPixelCopy(const gnrx::Texture& texture, bool flip)
    : mWidth(texture.getWidth()), mHeight(texture.getHeight()), mFlip(flip), mData(texture.getBuffer()) {
    if (!flip)
        return;
    const std::size_t size = texture.getBufferSize();
    // The row length comes from the buffer size, so no sample size is needed: a 4 x 3 texture of
    // 16-bit samples has 24 bytes and rows of 8, and its row 0 goes to offset 16. A height of zero
    // would otherwise divide by zero.
    const std::size_t row = mHeight == 0 ? 0 : size / mHeight;
    mCopy.reset(new std::uint8_t[size]());
    for (std::uint32_t i = 0; i < mHeight; ++i)
        std::memcpy(mCopy.get() + std::size_t(mHeight - 1 - i) * row, mData + std::size_t(i) * row, row);
    mData = mCopy.get();
}

namespace textures {

LercValidity lercValidity(const gnrx::Texture& texture) {
    double noData = gnrx::Texture::METADATA_NODATAVALUE_NONE;
    const std::wstring& key = gnrx::Texture::METADATA_KEY_NODATAVALUE;
    // No-data metadata of another type, or an empty array, leaves the value that marks nothing.
    if (texture.getType(key) == gnr::Attributable::PT_FLOAT_ARRAY) {
        const std::vector<double>& values = texture.getFloatArray(key);
        if (!values.empty())
            noData = values.front();
    }
    LercValidity validity;
    switch (texture.getFormat()) {
    case gnrx::Texture::GREY8:
    case gnrx::Texture::GREY16: {
        const double top = texture.getFormat() == gnrx::Texture::GREY8 ? 255.0 : 65535.0;
        // The range is tested before truncation: for GREY8, 254.9 marks sample 254, while 255.5
        // and -0.5 mark nothing. NaN fails both comparisons.
        if (noData >= 0.0 && noData <= top) {
            validity.kind = LercValidity::INTEGER;
            validity.integer = static_cast<std::uint32_t>(noData);
        }
        break;
    }
    case gnrx::Texture::FLOAT32:
        // Checked before the cast, because converting a double beyond the float range is
        // undefined. NaN and infinities fail the test and leave the kind at NONE.
        if (noData >= -double(FLT_MAX) && noData <= double(FLT_MAX)) {
            validity.kind = LercValidity::FLOAT;
            validity.value = static_cast<float>(noData);
        }
        break;
    default:
        break;
    }
    return validity;
}

} // namespace textures

namespace V1 {

namespace {

template <class T>
void fillCntZ(CntZImage& image, const std::uint8_t* data, std::uint32_t width, std::uint32_t height, bool flip,
              const textures::LercValidity& validity) {
    CntZ* pixels = image.getData();
    for (std::uint32_t i = 0; i < height; ++i) {
        // Only the target row is mirrored; the source is read in its own order. With height 3 and
        // a flip, source row 0 fills image row 2.
        CntZ* row = pixels + std::size_t(flip ? height - 1 - i : i) * width;
        const std::size_t first = std::size_t(i) * width;
        for (std::uint32_t j = 0; j < width; ++j) {
            const T sample = sampleAt<T>(data, first + j);
            // A count of 0 marks the pixel invalid and a count of 1 marks it valid. Every 16-bit
            // sample converts to a float exactly.
            row[j] = isInvalid(validity, sample) ? CntZ{0.0f, 0.0f} : CntZ{1.0f, static_cast<float>(sample)};
        }
    }
}

} // namespace

ByteBuffer Lerc1Converter::convert(const gnrx::Texture& texture, const LercEncoderOptions& options) const {
    const gnrx::Texture::PixelFormat format = texture.getFormat();
    requireSingleBand(format);
    const std::uint32_t width = texture.getWidth();
    const std::uint32_t height = texture.getHeight();
    requireLercSize(width, height);
    CntZImage image;
    if (!image.resize(int(width), int(height)))
        sizeFailed();
    const textures::LercValidity validity = textures::lercValidity(texture);
    const std::uint8_t* data = texture.getBuffer();
    if (format == gnrx::Texture::GREY8)
        fillCntZ<std::uint8_t>(image, data, width, height, options.flip, validity);
    else if (format == gnrx::Texture::GREY16)
        fillCntZ<std::uint16_t>(image, data, width, height, options.flip, validity);
    else
        fillCntZ<float>(image, data, width, height, options.flip, validity);

    const unsigned int blobSize = image.computeNumBytesNeededToWrite(options.maxError, false);
    if (blobSize == 0)
        sizeFailed();
    ByteBuffer buffer(std::size_t(blobSize) + CntZImage::numExtraBytesToAllocate());
    LercNS::Byte* position = buffer.data();
    // The writer moves position past the bytes it wrote, so its distance from the start is the
    // written length, which must not exceed the computed size.
    if (!image.write(&position, options.maxError, true, false) ||
        std::size_t(position - buffer.data()) > std::size_t(blobSize))
        encodingFailed();
    return buffer;
}

} // namespace V1

namespace V2 {

ByteBuffer Lerc2Converter::convert(const gnrx::Texture& texture, const LercEncoderOptions& options) const {
    const gnrx::Texture::PixelFormat format = texture.getFormat();
    requireSingleBand(format);
    requireLercSize(texture.getWidth(), texture.getHeight());
    // Holds the reversed rows when flipping, so it has to stay alive until the encode call has
    // returned.
    const TypedPixelCopy view(texture, options.flip);
    const int cols = int(view.width());
    const int rows = int(view.height());
    const std::size_t count = std::size_t(view.width()) * view.height();
    const textures::LercValidity validity = textures::lercValidity(texture);
    unsigned int type = LERC_FLOAT32;
    // The mask is built from the view and not from the texture, so its rows follow the same order
    // as the samples when flipped.
    std::vector<unsigned char> valid;
    if (format == gnrx::Texture::GREY8) {
        type = LERC_UINT8;
        valid = validityBytes<std::uint8_t>(view.data(), count, validity);
    } else if (format == gnrx::Texture::GREY16) {
        type = LERC_UINT16;
        valid = validityBytes<std::uint16_t>(view.data(), count, validity);
    } else {
        valid = validityBytes<float>(view.data(), count, validity);
    }
    const unsigned char* validBytes = valid.empty() ? nullptr : valid.data();

    unsigned int blobSize = 0;
    // Sizing and encoding get the same samples, mask and error bound; the size computed here is
    // the buffer's capacity and must match the written count exactly.
    if (gnr_lerc_computeCompressedSize(view.data(), type, cols, rows, 1, validBytes, options.maxError, &blobSize) !=
            0 ||
        blobSize == 0)
        sizeFailed();
    ByteBuffer buffer(blobSize);
    unsigned int written = 0;
    if (gnr_lerc_encode(view.data(), type, cols, rows, 1, validBytes, options.maxError, buffer.data(), blobSize,
                        &written) != 0 ||
        written != blobSize)
        encodingFailed();
    return buffer;
}

} // namespace V2
