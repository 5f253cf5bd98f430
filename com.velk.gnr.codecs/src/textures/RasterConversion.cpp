#include "textures/RasterConversion.h"

#include "textures/DecodeBudget.h"

#include "gnrx/LogFormatter.h"

#include "util/base/StringConversion.h"

#include <cpl_error.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace textures {

namespace {

using PF = gnrx::Texture::PixelFormat;

// Integer part, low eight bits; 0 for a value that is no number or does not fit an int.
template <class Real> std::uint8_t lowByteOf(Real value) {
    if (!(value > static_cast<Real>(std::numeric_limits<std::int32_t>::min()) - 1 &&
          value < static_cast<Real>(std::numeric_limits<std::int32_t>::max()) + 1))
        return 0;
    return static_cast<std::uint8_t>(static_cast<std::int32_t>(value));
}

bool singleBandFloatType(GDALDataType type) {
    switch (type) {
    case GDT_Int16:
    case GDT_UInt32:
    case GDT_Int32:
    case GDT_Float32:
    case GDT_Float64:
    case GDT_CInt16:
    case GDT_CInt32:
    case GDT_CFloat32:
    case GDT_CFloat64:
        return true;
    default:
        return false;
    }
}

struct BandInfo {
    double offset = 0.0;
    double scale = 1.0;
    double noData = gnrx::Texture::METADATA_NODATAVALUE_NONE;
    std::wstring unit;
};

// The channels a colour table expands a single Byte band into: 3, 4 for an RGB table with an
// entry whose alpha is below 255, 0 when the interpretation is none of Gray, RGB, CMYK, HLS (the
// indices stay).
int colourTableChannels(GDALColorTableH table) {
    const GDALPaletteInterp interpretation = GDALGetPaletteInterpretation(table);
    if (interpretation != GPI_Gray && interpretation != GPI_RGB && interpretation != GPI_CMYK &&
        interpretation != GPI_HLS)
        return 0;
    if (interpretation == GPI_RGB)
        for (int i = GDALGetColorEntryCount(table) - 1; i >= 0; --i) {
            const GDALColorEntry* entry = GDALGetColorEntry(table, i);
            if (entry != nullptr && entry->c4 < 255)
                return 4;
        }
    return 3;
}

// Expands the indices of a single Byte band through its colour table into `channels` (3 or 4,
// colourTableChannels) bytes per pixel.
void expandColourTable(GDALColorTableH table, int channels, RasterPixels& raster) {
    const GDALPaletteInterp interpretation = GDALGetPaletteInterpretation(table);
    const int count = GDALGetColorEntryCount(table);
    const bool alpha = channels == 4;
    // One entry per index value, built once.
    std::array<std::array<std::uint8_t, 4>, 256> lookup{};
    for (int index = 0; index < 256; ++index) {
        const auto i = static_cast<std::uint8_t>(index);
        std::array<std::uint8_t, 4>& out = lookup[index];
        out = {i, i, i, 255};
        const GDALColorEntry* entry = index < count ? GDALGetColorEntry(table, index) : nullptr;
        if (entry == nullptr)
            continue;
        switch (interpretation) {
        case GPI_Gray:
            out = {static_cast<std::uint8_t>(entry->c1), static_cast<std::uint8_t>(entry->c1),
                   static_cast<std::uint8_t>(entry->c1), 255};
            break;
        case GPI_RGB:
            out = {static_cast<std::uint8_t>(entry->c1), static_cast<std::uint8_t>(entry->c2),
                   static_cast<std::uint8_t>(entry->c3), static_cast<std::uint8_t>(entry->c4)};
            break;
        case GPI_CMYK: {
            const double k = entry->c4 / 255.0;
            const short components[3] = {entry->c1, entry->c2, entry->c3};
            for (int c = 0; c < 3; ++c)
                out[c] = lowByteOf((1.0 - (components[c] / 255.0 * (1.0 - k) + k)) * 255.0);
            break;
        }
        default: { // GPI_HLS, read by the HSV rule
            const auto rgb = hsvToRGB(entry->c1 / 255.0f, entry->c2 / 255.0f, entry->c3 / 255.0f);
            out = {rgb[0], rgb[1], rgb[2], 255};
            break;
        }
        }
    }
    const std::uint64_t pixelCount = std::uint64_t(raster.width) * raster.height;
    std::unique_ptr<std::uint8_t[]> expanded(new std::uint8_t[pixelCount * channels]);
    const std::uint8_t* indices = raster.pixels.get();
    std::uint8_t* out = expanded.get();
    for (std::uint64_t p = 0; p < pixelCount; ++p, out += channels)
        std::memcpy(out, lookup[indices[p]].data(), channels);
    raster.pixels = std::move(expanded);
    raster.format = alpha ? PF::RGBA8 : PF::RGB8;
}

// A read that fails ends the decode: its pixels would be zeros of the declared size, which a
// raster of a few bytes makes as large as the budget allows.
[[noreturn]] void failedRead() {
    const std::string message = CPLGetLastErrorMsg();
    gnrx::LogFormatter(gnr::LOG_ERROR, "detected gdal error: %s") % message;
    throw std::runtime_error("GDALCodec: the raster could not be read: " + message);
}

// The scaled path's range: fixed for UInt16 and Int16, else scanned over the samples that are
// not within 1e-6 of their band's no-data value (the fourth band has none and always counts).
void sampleRange(GDALDataType type, const float* samples, std::uint64_t count, int bands,
                 const std::array<double, 4>& noData, double& min, double& max) {
    if (type == GDT_UInt16) {
        min = 0.0;
        max = 65535.0;
        return;
    }
    if (type == GDT_Int16 || type == GDT_CInt16) {
        min = -32768.0;
        max = 32767.0;
        return;
    }
    min = std::numeric_limits<double>::max();
    max = -min;
    for (std::uint64_t i = 0; i < count; ++i) {
        const double v = samples[i];
        const int band = static_cast<int>(i % bands);
        if (band < 3 && std::fabs(v - noData[band]) <= 1e-6)
            continue;
        if (v < min)
            min = v;
        if (v > max)
            max = v;
    }
}

} // namespace

std::optional<RasterFormat> chooseRasterFormat(int bandCount, GDALDataType firstType) {
    if (bandCount <= 0)
        return std::nullopt;
    const bool byte = firstType == GDT_Byte;
    if (bandCount == 1) {
        if (byte)
            return RasterFormat{PF::GREY8, GDT_Byte, 1, 1, false};
        if (firstType == GDT_UInt16)
            return RasterFormat{PF::GREY16, GDT_UInt16, 1, 2, false};
        if (singleBandFloatType(firstType))
            return RasterFormat{PF::FLOAT32, GDT_Float32, 1, 4, false};
        return std::nullopt;
    }
    if (bandCount == 3)
        return RasterFormat{PF::RGB8, byte ? GDT_Byte : GDT_Float32, 3, 3, !byte};
    return RasterFormat{PF::RGBA8, byte ? GDT_Byte : GDT_Float32, 4, 4, !byte};
}

std::array<std::uint8_t, 3> hsvToRGB(float h, float s, float v) {
    const float V = v * 255.0f + 0.5f;
    if (s == 0.0f) {
        const std::uint8_t b = lowByteOf(V);
        return {b, b, b};
    }
    const float H = (h - std::floor(h)) * 6.0f;
    const int sector = static_cast<int>(H);
    const float f = H - std::floor(H);
    const std::uint8_t vb = lowByteOf(V);
    const std::uint8_t p = lowByteOf((1.0f - s) * v * 255.0f + 0.5f);
    const std::uint8_t q = lowByteOf((1.0f - f * s) * v * 255.0f + 0.5f);
    const std::uint8_t t = lowByteOf((1.0f - (1.0f - f) * s) * v * 255.0f + 0.5f);
    switch (sector) {
    case 0:
        return {vb, t, p};
    case 1:
        return {q, vb, p};
    case 2:
        return {p, vb, t};
    case 3:
        return {p, q, vb};
    case 4:
        return {t, p, vb};
    default:
        return {vb, p, q};
    }
}

namespace {

// What GDAL allocates for the read, held to the budget as well: one block of every band a block
// read brings in (all of them when the samples of a pixel lie together), and the cached blocks
// of those bands, no more than the block cache holds.
void checkGDALBuffers(GDALDatasetH dataset, int bandCount, int bandsRead, std::uint64_t budget) {
    const char* interleave = GDALGetMetadataItem(dataset, "INTERLEAVE", "IMAGE_STRUCTURE");
    const bool pixelInterleaved = interleave != nullptr && EQUAL(interleave, "PIXEL");
    const int touched = pixelInterleaved ? bandCount : std::min(bandsRead, bandCount);
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    int blockWidth = 0;
    int blockHeight = 0;
    GDALGetBlockSize(band, &blockWidth, &blockHeight);
    const PixelBuffer block{std::uint64_t(std::max(blockWidth, 0)), std::uint64_t(std::max(blockHeight, 0)),
                            std::uint64_t(touched),
                            std::uint64_t(std::max(GDALGetDataTypeSizeBytes(GDALGetRasterDataType(band)), 0))};
    const PixelBuffer raster{std::uint64_t(std::max(GDALGetRasterXSize(dataset), 0)),
                             std::uint64_t(std::max(GDALGetRasterYSize(dataset), 0)), block.bands,
                             block.bytesPerSample};
    const std::uint64_t cacheMax = std::uint64_t(std::max<GIntBig>(GDALGetCacheMax64(), 0));
    if (bufferBytes(raster) <= cacheMax)
        checkDecodeBudget("GDALCodec", {block, raster}, budget);
    else // the cache fills to its limit
        checkDecodeBudget("GDALCodec", {block, {cacheMax, 1, 1, 1}}, budget);
}

// Every pixel of a GIF comes from an LZW code of at least one bit, and one code gives at most
// 4096 pixels: a stream of n bytes holds at most 32768 n pixels. A larger image has lost its data
// (GDAL would give it as zeros); it is refused before anything of its size is allocated.
void checkGIFBytes(GDALDatasetH dataset, std::uint64_t streamBytes) {
    GDALDriverH driver = GDALGetDatasetDriver(dataset);
    const char* name = driver != nullptr ? GDALGetDriverShortName(driver) : nullptr;
    if (name == nullptr || (std::strcmp(name, "GIF") != 0 && std::strcmp(name, "BIGGIF") != 0))
        return;
    const std::uint64_t width = std::uint64_t(std::max(GDALGetRasterXSize(dataset), 0));
    const std::uint64_t height = std::uint64_t(std::max(GDALGetRasterYSize(dataset), 0));
    constexpr std::uint64_t PIXELS_PER_BYTE = 8 * 4096;
    if (streamBytes < UINT64_MAX / PIXELS_PER_BYTE && width * height > streamBytes * PIXELS_PER_BYTE)
        throw std::runtime_error("GDALCodec: the raster could not be read: a GIF stream of " +
                                 std::to_string(streamBytes) + " bytes cannot hold " + std::to_string(width) + " x " +
                                 std::to_string(height) + " pixels");
}

} // namespace

RasterPixels convertRasterDataset(GDALDatasetH dataset, gnrx::TextureBuilder& builder, bool flip, std::uint64_t budget,
                                  std::uint64_t streamBytes) {
    const int bandCount = GDALGetRasterCount(dataset);
    if (bandCount <= 0)
        throw std::runtime_error("GDALCodec encountered a raster without bands.");
    GDALRasterBandH first = GDALGetRasterBand(dataset, 1);
    const std::optional<RasterFormat> format = chooseRasterFormat(bandCount, GDALGetRasterDataType(first));
    if (!format)
        throw std::runtime_error("GDALCodec encountered unknown raster data type.");

    RasterPixels raster;
    const int width = GDALGetRasterXSize(dataset);
    const int height = GDALGetRasterYSize(dataset);
    raster.width = static_cast<std::uint32_t>(std::max(width, 0));
    raster.height = static_cast<std::uint32_t>(std::max(height, 0));
    raster.format = format->format;
    const std::uint64_t pixelCount = std::uint64_t(raster.width) * raster.height;
    const std::uint64_t bytes = pixelCount * static_cast<std::uint64_t>(format->bytesPerPixel);
    // Every pixel buffer of the conversion, checked before the first is allocated: the read, and
    // the colour-table expansion of a single Byte band (or the scaled path's Float32 read).
    const std::uint64_t bandsRead = std::uint64_t(format->bandsRead);
    GDALColorTableH table = nullptr;
    int expandedChannels = 0;
    if (!format->scaled && bandsRead == 1 && format->bytesPerPixel == 1) {
        table = GDALGetRasterColorTable(first);
        expandedChannels = table != nullptr ? colourTableChannels(table) : 0;
    }
    if (pixelCount * std::uint64_t(std::max(format->bytesPerPixel, expandedChannels)) > MAX_TEXTURE_BYTES)
        throw std::runtime_error("GDALCodec: raster too large for a texture.");
    if (format->scaled)
        checkDecodeBudget("GDALCodec", {{raster.width, raster.height, bandsRead, 4}}, budget);
    else
        checkDecodeBudget("GDALCodec",
                          {{raster.width, raster.height, bandsRead, std::uint64_t(format->bytesPerPixel) / bandsRead},
                           {raster.width, raster.height, std::uint64_t(expandedChannels), 1}},
                          budget);

    checkGDALBuffers(dataset, bandCount, format->bandsRead, budget);
    checkGIFBytes(dataset, streamBytes);

    std::array<BandInfo, 3> info;
    std::array<double, 4> noData{};
    noData.fill(gnrx::Texture::METADATA_NODATAVALUE_NONE);
    for (int b = 0; b < std::min(bandCount, 3); ++b) {
        GDALRasterBandH band = GDALGetRasterBand(dataset, b + 1);
        info[b].offset = GDALGetRasterOffset(band, nullptr);
        info[b].scale = GDALGetRasterScale(band, nullptr);
        info[b].noData = GDALGetRasterNoDataValue(band, nullptr);
        const char* unit = GDALGetRasterUnitType(band);
        info[b].unit = util::toUTF16FromUTF8(unit != nullptr ? unit : "");
    }

    // Two bands are grey plus alpha; otherwise bands 1 to b in order.
    int bandMap[4] = {1, 2, 3, 4};
    if (bandCount == 2) {
        bandMap[1] = bandMap[2] = 1;
        bandMap[3] = 2;
    }
    for (int b = 0; b < format->bandsRead; ++b)
        noData[b] = b < 3 ? info[bandMap[b] - 1].noData : gnrx::Texture::METADATA_NODATAVALUE_NONE;

    const int b = format->bandsRead;
    if (!format->scaled) {
        const GSpacing p = format->bytesPerPixel;
        const GSpacing line = p * width;
        // A successful read writes every byte.
        raster.pixels.reset(new std::uint8_t[bytes]);
        std::uint8_t* start = raster.pixels.get();
        if (flip && height > 0)
            start += (std::uint64_t(raster.height) - 1) * static_cast<std::uint64_t>(line);
        if (pixelCount > 0 &&
            GDALDatasetRasterIOEx(dataset, GF_Read, 0, 0, width, height, start, width, height, format->bufferType, b,
                                  bandMap, p, flip ? -line : line, p / b, nullptr) != CE_None)
            failedRead();
        if (expandedChannels != 0)
            expandColourTable(table, expandedChannels, raster);
    } else {
        const std::uint64_t samples = pixelCount * b;
        std::unique_ptr<float[]> values(new float[samples]);
        const GSpacing p = GSpacing(4) * b;
        const GSpacing line = p * width;
        auto* start = reinterpret_cast<std::uint8_t*>(values.get());
        if (flip && height > 0)
            start += (std::uint64_t(raster.height) - 1) * static_cast<std::uint64_t>(line);
        if (pixelCount > 0 &&
            GDALDatasetRasterIOEx(dataset, GF_Read, 0, 0, width, height, start, width, height, GDT_Float32, b, bandMap,
                                  p, flip ? -line : line, 4, nullptr) != CE_None)
            failedRead();
        double min = 0.0;
        double max = 0.0;
        sampleRange(GDALGetRasterDataType(first), values.get(), samples, b, noData, min, max);
        const double factor = 255.0 / (max - min);
        raster.pixels.reset(new std::uint8_t[bytes]);
        std::uint8_t* out = raster.pixels.get();
        for (std::uint64_t i = 0; i < samples; ++i)
            out[i] = lowByteOf((values[i] - min) * factor);
    }

    double transform[6] = {0, 1, 0, 0, 0, 1};
    GDALGetGeoTransform(dataset, transform);
    std::vector<double> offsets{0.0, 0.0, 0.0};
    std::vector<double> scales{1.0, 1.0, 1.0};
    std::vector<double> noDataValues(3, gnrx::Texture::METADATA_NODATAVALUE_NONE);
    std::wstring units;
    for (int i = 0; i < 3; ++i) {
        if (i < bandCount) {
            offsets[i] = info[i].offset;
            scales[i] = info[i].scale;
            noDataValues[i] = info[i].noData;
            units += info[i].unit;
            units += L';';
        }
    }
    builder.setFloatArray(gnrx::Texture::METADATA_KEY_OFFSET, offsets);
    builder.setFloatArray(gnrx::Texture::METADATA_KEY_SCALE, scales);
    builder.setFloatArray(gnrx::Texture::METADATA_KEY_NODATAVALUE, noDataValues);
    builder.setFloatArray(gnrx::Texture::METADATA_KEY_GEOTRANSFORM, std::vector<double>(transform, transform + 6));
    builder.setString(gnrx::Texture::METADATA_KEY_UNIT, units);
    const char* projection = GDALGetProjectionRef(dataset);
    builder.setString(gnrx::Texture::METADATA_KEY_PROJECTIONREF,
                      util::toUTF16FromUTF8(projection != nullptr ? projection : ""));
    return raster;
}

} // namespace textures
