#pragma once

// The pixel work of the texture encoders, done by GDAL: target sizes, the source tests of the
// copy path, and the pipeline that fills a MEM dataset from a texture, resizes it through a
// virtual dataset (nearest neighbour) and copies it with a driver into an in-memory file.

#include "gnr/AttributeMap.h"
#include "gnrx/Texture.h"
#include "gnrx/URI.h"

#include <gdal.h>

#include <cpl_vsi.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace GDAL {

enum class TargetFormat { JPG = 0, PNG = 1, TIFF = 2, RAW = 3 };

struct TargetSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const TargetSize&) const = default;
};

// Bytes GDAL allocated (VSIMalloc), freed with VSIFree.
struct VSIFreeDeleter {
    void operator()(void* p) const { VSIFree(p); }
};
struct EncodedBytes {
    std::unique_ptr<std::uint8_t, VSIFreeDeleter> bytes;
    std::size_t size = 0;
};

// A valid fixed size (two elements, both > 0) wins; else the scaling factor, and a maximum size
// that the scaled size exceeds scales the source's longer side to it. A zero side logs
// "texture scaling ignored (at least one dimension would have been zero) for texture: <URI>" and
// keeps the source size.
TargetSize computeTargetSize(const gnrx::Texture& texture, const gnr::AttributeMap* options);

// The rows are stored bottom row first: the URI's query "flipH" is not "false", or no URI.
bool isStoredBottomFirst(const gnrx::Texture& texture);

// The target size is the source size and "textureFlipH" equals the stored flip state.
bool keepsSourceSizeAndFlip(const gnr::AttributeMap* options, const gnrx::Texture& texture);

// The URI's query "alphaMaskOffset" as an unsigned decimal: 0 for none, empty or trailing
// non-digits; std::invalid_argument without digits, std::out_of_range on overflow.
std::uint64_t getAlphaMaskOffset(const gnrx::URI& uri);

// The JPEG driver's "QUALITY": trunc(100 q), q = "textureQuality" clamped to [0.1, 1], 1 when
// absent (10 to 100).
int getJPGQuality(const gnr::AttributeMap* options);
// The PNG driver's "ZLEVEL": "textureCompression" clamped to [1, 9], 6 when absent.
int getPNGCompressionLevel(const gnr::AttributeMap* options);

// The texture encoded for the target. std::invalid_argument "invalid pixel format detected",
// "unsupported texture format", or "texture target size too large" (more than 4 GiB - 1 bytes).
// An empty result when GDAL made no file.
EncodedBytes encodeWithDriver(const gnrx::Texture& texture, TargetFormat format, const gnr::AttributeMap* options);

// Stretches the counted samples (all but those equal to the no-data value, unless it is
// gnrx::Texture::METADATA_NODATAVALUE_NONE, and all but non-finite ones) over 0 to 255; samples
// left out and a constant range give 0.
void floatToByte(const float* samples, std::uint8_t* out, std::size_t count, double noDataValue);

// A MEM dataset of the given type filled from the interleaved buffer; with flip its first row is
// the buffer's last. GDAL failures are logged; the dataset is returned all the same (null only
// when it could not be created). The caller closes it.
GDALDatasetH createMemDataset(const void* pixels, GDALDataType bufferType, GDALDataType datasetType, int width,
                              int height, int bytesPerPixel, int bandCount, int bytesPerChannel, bool flip);

// A virtual dataset of the target size over the first bands of the source (nearest neighbour).
GDALDatasetH createResizedVRT(GDALDatasetH source, int width, int height, int maxBandCount);

// "/vsimem/" + prefix + "_" + the calling thread's id + "." + the driver name.
std::string makeMemFileName(const std::string& prefix, const std::string& driverName);

// The source copied by the driver into an in-memory file at the target size, and the file's
// bytes (the file is gone afterwards). With a texture its metadata is written into the file.
// "detected gdal error: ..." is logged when no file is made.
EncodedBytes createCopyInMemory(GDALDatasetH source, const std::string& driverName, char** creationOptions, int width,
                                int height, int maxBandCount, const gnrx::Texture* texture);

// Geotransform, projection, offsets, scales, no-data values and units of the texture.
void writeTextureMetadata(const gnrx::Texture& texture, GDALDatasetH dataset);

} // namespace GDAL
