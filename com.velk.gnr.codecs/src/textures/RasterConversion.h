#pragma once

// Turns an open GDAL dataset into texture pixels: the pixel format chosen from the band count
// and the first band's type, one interleaved read (flipped through a negative line spacing),
// colour tables expanded, wide multi-band types scaled to bytes, and the raster metadata set on
// the texture builder.

#include "gnr/CacheObject.h"
#include "gnrx/Texture.h"

#include <gdal.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace textures {

// What the decode hands to gnrx::TextureBuilder::createTexture.
struct RasterPixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    gnrx::Texture::PixelFormat format = gnrx::Texture::GREY8;
    std::unique_ptr<std::uint8_t[]> pixels; // width x height x bytes per pixel
};

// One row of the format table.
struct RasterFormat {
    gnrx::Texture::PixelFormat format;
    GDALDataType bufferType; // of the read
    int bandsRead;
    int bytesPerPixel; // of the texture
    bool scaled;       // read as Float32, then scaled to bytes
};

// The row for `bandCount` bands whose first band is of `firstType`; none for one band of a type
// outside the table and for no band. Two bands read as grey plus alpha (bands 1, 1, 1, 2).
std::optional<RasterFormat> chooseRasterFormat(int bandCount, GDALDataType firstType);

// The largest texture the builder takes: 4 GiB - 1 bytes.
inline constexpr std::uint64_t MAX_TEXTURE_BYTES = 0xFFFFFFFFull;

// Reads the whole dataset. std::runtime_error "GDALCodec encountered a raster without bands.",
// "GDALCodec encountered unknown raster data type." or "GDALCodec: raster too large for a
// texture."; a failed read is logged ("detected gdal error: %s") and fails the decode
// ("GDALCodec: the raster could not be read: <GDAL's message>"). Before
// any pixel is allocated, every buffer of the conversion (the read, the colour-table expansion,
// the scaled bytes) is checked against `budget` (DecodeBudgetError, DecodeBudget.h), and then a
// GIF against `streamBytes`, the size of the stream it was opened from: one that cannot hold its
// pixels fails as a read ("... a GIF stream of <N> bytes cannot hold <W> x <H> pixels").
RasterPixels convertRasterDataset(GDALDatasetH dataset, gnrx::TextureBuilder& builder, bool flip,
                                  std::uint64_t budget = gnr::CacheObject::DEFAULT_DECODE_BUDGET,
                                  std::uint64_t streamBytes = UINT64_MAX);

// HSV to bytes in single precision; the integer part of each channel (0 when it is no number or
// does not fit an int), low eight bits kept.
std::array<std::uint8_t, 3> hsvToRGB(float h, float s, float v);

} // namespace textures
