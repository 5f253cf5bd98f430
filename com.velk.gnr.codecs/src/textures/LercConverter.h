#pragma once

// Texture to LERC blob: one single-band raster of the texture's width and height, in the LERC1
// format (the global CntZImage writer) or the Lerc2 format (the gnr_lerc_* C functions). Both
// take a pixel's validity from the texture's no-data value (lercValidity below).

#include "textures/ByteBuffer.h"

#include "gnr/SimpleOutputCallbacks.h"
#include "gnrx/Texture.h"

#include <cstdint>
#include <memory>
#include <string>

// The options of one LercEncoder::encode call, read once.
struct LercEncoderOptions {
    gnr::SimpleOutputCallbacks* callbacks = nullptr;
    std::wstring outputName = L"texture.ext";
    double maxError = static_cast<double>(0.1f); // at least 0 (a negative or NaN option gives 0)
    bool lerc2 = false;
    bool flip = false; // rows written last row first
    bool skipExisting = false;
};

// A texture's samples as they are (bytes, 16-bit or 32-bit values), rows reversed when flipped.
// Unflipped it points into the texture's own buffer and copies nothing.
class TypedPixelCopy {
public:
    TypedPixelCopy(const gnrx::Texture& texture, bool flip);

    std::uint32_t width() const { return mWidth; }
    std::uint32_t height() const { return mHeight; }
    bool flipped() const { return mFlip; }
    const std::uint8_t* data() const { return mData; }

private:
    std::uint32_t mWidth;
    std::uint32_t mHeight;
    bool mFlip;
    std::unique_ptr<std::uint8_t[]> mCopy;
    const std::uint8_t* mData;
};

class Converter {
public:
    virtual ~Converter() = default;
    // The blob of the texture in one buffer of exactly its size. std::invalid_argument "Multi
    // band textures are not (yet) supported." for RGB8 and RGBA8, "No way to convert texture to
    // lerc format" for any other format but GREY8, GREY16 and FLOAT32; std::runtime_error "lerc
    // encoder: computing the blob size failed" or "lerc encoder: encoding failed" when the LERC
    // writer refuses the raster (no blob is handed on then).
    virtual ByteBuffer convert(const gnrx::Texture& texture, const LercEncoderOptions& options) const = 0;
};

namespace V1 {

// The LERC1 blob followed by CntZImage::numExtraBytesToAllocate() spare bytes (0).
class Lerc1Converter : public Converter {
public:
    ByteBuffer convert(const gnrx::Texture& texture, const LercEncoderOptions& options) const override;
};

} // namespace V1

namespace V2 {

// A one-band Lerc2 blob of data type 1 (GREY8), 3 (GREY16) or 6 (FLOAT32).
class Lerc2Converter : public Converter {
public:
    ByteBuffer convert(const gnrx::Texture& texture, const LercEncoderOptions& options) const override;
};

} // namespace V2

namespace textures {

// Which pixels of a single-band texture are invalid: GREY8 and GREY16 those equal to the no-data
// value truncated toward zero, when it lies within the sample range; FLOAT32 the NaN ones and
// those equal to the no-data value rounded to a float, when it lies within the float range.
// The no-data value is the first of the texture's "noDataValue" metadata, else
// gnrx::Texture::METADATA_NODATAVALUE_NONE, which marks nothing.
struct LercValidity {
    enum Kind { NONE, INTEGER, FLOAT } kind = NONE;
    std::uint32_t integer = 0; // INTEGER: the invalid sample
    float value = 0.0f;        // FLOAT: the invalid value (NaN pixels are invalid as well)
};
LercValidity lercValidity(const gnrx::Texture& texture);

} // namespace textures
