#pragma once

// The texture decoder over GDAL: one texture per decode, from a local file in place or from the
// stream's bytes through an in-memory GDAL file, with the JPG-with-alpha merge.

#include "textures/RasterConversion.h"

#include "gnrx/Decoder.h"
#include "gnrx/Texture.h"
#include "gnrx/URI.h"

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

class GDALTextureDecoder : public gnrx::TextureDecoder {
public:
    GDALTextureDecoder();
    ~GDALTextureDecoder() override;

    // Query values "alphaMaskOffset" (a zlib alpha mask after the image) and "flipH" ("false"
    // keeps the raster's row order; anything else stores the last row first).
    void decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream, gnr::Cache* cache,
                const std::wstring& key, const gnrx::ResolveMap* resolveMap, std::wstring& warnings) override;
};

namespace textures {

// Reads the rest of the stream into `buffer` (appending, in chunks of at most 1 MiB).
// "Empty stream, failed to decode texture." and gnrx::StatusException 15 when nothing was read.
void readWholeStream(std::istream& stream, std::vector<std::uint8_t>& buffer);

// Opens the dataset and converts it. `buffer` holds the stream's bytes when they were read
// already (empty: not read). A plain local file outside "/vsi" paths opens in place; otherwise,
// or when that open fails or reports a failure, the stream's bytes open as an in-memory file.
// Only the factories' drivers (VRT excluded) may open it; LERC-compressed TIFF is refused. The
// conversion's pixel buffers are held to `budget` (convertRasterDataset).
RasterPixels decodeRasterTexture(gnrx::TextureBuilder& builder, const gnrx::URIPtr& uri, std::istream& stream,
                                 std::vector<std::uint8_t>& buffer, std::wstring& warnings, bool flip,
                                 std::uint64_t budget = gnr::CacheObject::DEFAULT_DECODE_BUDGET);

// Merges a zlib alpha mask (rows top to bottom, one byte per pixel) into RGB8 pixels, widening
// GREY8 to grey RGB first; other formats keep their pixels with a warning. The RGBA8 pixels are
// held to `budget` before anything is allocated (DecodeBudgetError, DecodeBudget.h).
void mergeAlphaMask(RasterPixels& raster, const std::uint8_t* mask, std::size_t maskSize, bool flip,
                    std::uint64_t budget = gnr::CacheObject::DEFAULT_DECODE_BUDGET);

} // namespace textures
