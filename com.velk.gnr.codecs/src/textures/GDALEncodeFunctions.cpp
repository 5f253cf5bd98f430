/*
 * Encodes a texture to JPEG, PNG, TIFF or raw bytes in memory through GDAL. encodeWithDriver
 * checks the target size, copies the pixels into a MEM dataset (flipped on request, and reduced to
 * bytes first where the format needs it) and passes that to createCopyInMemory. There a virtual
 * dataset resizes it if necessary, the driver writes a /vsimem/ file, and the file's buffer
 * becomes the result. RAW leaves this path early and reads the bands straight into its own buffer.
 * Without a dataset, driver or output file the result is empty and the GDAL error is logged,
 * whereas unsupported formats and oversized targets throw.
 */
#include "textures/GDALEncodeFunctions.h"

#include "common/raster/TextureEncoderOptions.h"

#include "gnrx/LogFormatter.h"
#include "util/base/StringConversion.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal_vrt.h>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace GDAL {

namespace {

constexpr std::uint64_t MAX_TEXTURE_BYTES = 0xFFFFFFFFull; // 4 GiB - 1

void logLastGDALError() {
    gnrx::LogFormatter(gnr::LOG_ERROR, "detected gdal error: %1%") % std::string(CPLGetLastErrorMsg());
}

// Channels are interleaved, so a pixel takes channels times bytesPerChannel bytes: 4 for RGBA8, 2
// for GREY16.
struct PixelLayout {
    int channels;
    int bytesPerChannel;
    GDALDataType sampleType;
};

PixelLayout layoutOf(gnrx::Texture::PixelFormat format) {
    switch (format) {
    case gnrx::Texture::GREY8:
        return {1, 1, GDT_Byte};
    case gnrx::Texture::GREY16:
        return {1, 2, GDT_UInt16};
    case gnrx::Texture::RGB8:
        return {3, 1, GDT_Byte};
    case gnrx::Texture::RGBA8:
        return {4, 1, GDT_Byte};
    case gnrx::Texture::FLOAT32:
        return {1, 4, GDT_Float32};
    }
    // The switch has no default, so a value outside the listed formats drops through to this
    // throw.
    throw std::invalid_argument("invalid pixel format detected");
}

// Takes the first entry of the array. A missing key, another attribute type or an empty array all
// give the "none" marker, which floatToByte understands.
double noDataValueOf(const gnrx::Texture& texture) {
    const std::wstring& key = gnrx::Texture::METADATA_KEY_NODATAVALUE;
    if (texture.hasKey(key) && texture.getType(key) == gnr::Attributable::PT_FLOAT_ARRAY) {
        const std::vector<double>& values = texture.getFloatArray(key);
        if (!values.empty())
            return values.front();
    }
    return gnrx::Texture::METADATA_NODATAVALUE_NONE;
}

// GDAL's dataset handle is an untyped pointer, hence the unique_ptr to void with its own deleter.
// Closing also flushes, which createCopyInMemory relies on to get a finished file.
struct DatasetCloser {
    void operator()(void* dataset) const {
        if (dataset != nullptr)
            GDALClose(dataset);
    }
};
using DatasetPtr = std::unique_ptr<void, DatasetCloser>;

struct CSLDeleter {
    void operator()(char** list) const { CSLDestroy(list); }
};
using OptionList = std::unique_ptr<char*, CSLDeleter>;

std::string uriText(const gnrx::Texture& texture) {
    const std::shared_ptr<gnrx::URI> uri = texture.getURI();
    return uri ? uri->getTextUTF8() : std::string();
}

} // namespace

// A fixed size wins over everything else; otherwise the scaling factor applies first and the
// maximum dimension second. Results are truncated to whole pixels.
TargetSize computeTargetSize(const gnrx::Texture& texture, const gnr::AttributeMap* options) {
    const TextureEncoderOptions::TextureOptions o = TextureEncoderOptions::TextureOptions::read(options);
    if (o.hasFixedSize())
        return {static_cast<std::uint32_t>(o.textureFixedDimensions[0]),
                static_cast<std::uint32_t>(o.textureFixedDimensions[1])};
    const std::uint32_t sourceWidth = texture.getWidth();
    const std::uint32_t sourceHeight = texture.getHeight();
    const double s = o.textureScalingFactor;
    auto w = static_cast<std::uint32_t>(sourceWidth * s);
    auto h = static_cast<std::uint32_t>(sourceHeight * s);
    // A negative maximum compares as a huge unsigned number: no limit.
    const auto maximum = static_cast<std::uint32_t>(o.textureMaxDimension);
    if (maximum != 0 && (w > maximum || h > maximum)) {
        // The ratio comes from the source size, so it replaces the scaling factor instead of
        // adding to it. A 4000 x 2000 source with factor 0.5 and maximum 1000 is first 2000 x
        // 1000, then r = 0.25 gives 1000 x 500.
        const double r = static_cast<double>(maximum) / std::max(sourceWidth, sourceHeight);
        w = static_cast<std::uint32_t>(sourceWidth * r);
        h = static_cast<std::uint32_t>(sourceHeight * r);
    }
    // Truncation can erase a thin side: 1000 x 1 at factor 0.5 gives 500 x 0. The source size is
    // then returned, and the maximum is not applied to it.
    if (w == 0 || h == 0) {
        gnrx::LogFormatter(gnr::LOG_WARNING,
                           "texture scaling ignored (at least one dimension would have been zero) for texture: %1%") %
            uriText(texture);
        return {sourceWidth, sourceHeight};
    }
    return {w, h};
}

// The option is a fraction and GDAL's JPEG quality a whole number: 0.5 becomes 50. The cast
// truncates.
int getJPGQuality(const gnr::AttributeMap* options) {
    return static_cast<int>(TextureEncoderOptions::TextureOptions::read(options).textureQuality * 100.0);
}

int getPNGCompressionLevel(const gnr::AttributeMap* options) {
    return TextureEncoderOptions::TextureOptions::read(options).textureCompression;
}

// Bottom first is the default: a texture without a URI, or with any flipH value other than exactly
// "false", counts as such.
bool isStoredBottomFirst(const gnrx::Texture& texture) {
    const std::shared_ptr<gnrx::URI> uri = texture.getURI();
    return !uri || uri->getQueryValue(L"flipH") != L"false";
}

// True when the target has the source's size and the requested flip equals the stored row order.
// Both parts must hold.
bool keepsSourceSizeAndFlip(const gnr::AttributeMap* options, const gnrx::Texture& texture) {
    const TargetSize target = computeTargetSize(texture, options);
    const bool flip = TextureEncoderOptions::TextureOptions::read(options).textureFlipH;
    return target == TargetSize{texture.getWidth(), texture.getHeight()} && flip == isStoredBottomFirst(texture);
}

// Parses a decimal number from the URI's query. A missing value gives 0, "123" gives 123, "12x"
// gives 0 because of the trailing character, and "x12" throws because no digit leads.
std::uint64_t getAlphaMaskOffset(const gnrx::URI& uri) {
    const std::wstring value = uri.getQueryValue(L"alphaMaskOffset");
    if (value.empty())
        return 0;
    std::size_t digits = 0;
    while (digits < value.size() && value[digits] >= L'0' && value[digits] <= L'9')
        ++digits;
    if (digits == 0)
        throw std::invalid_argument("alphaMaskOffset is not a number");
    std::uint64_t result = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const std::uint64_t digit = static_cast<std::uint64_t>(value[i] - L'0');
        // Tested before the multiplication because unsigned arithmetic would wrap silently. The
        // largest 64-bit value, 18446744073709551615, still passes; with a last digit of 6 it
        // throws.
        if (result > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            throw std::out_of_range("alphaMaskOffset out of range");
        result = result * 10 + digit;
    }
    return digits == value.size() ? result : 0;
}

// Stretches the range of the counted samples linearly to 0..255. Samples 10, 20, 30 have the range
// 20 and the scale 12.75, which gives 0, 127 (from 127.5) and 255. Samples that are not finite or
// equal the no-data value become 0, the same byte as the minimum.
void floatToByte(const float* samples, std::uint8_t* out, std::size_t count, double noDataValue) {
    const bool everyValue = noDataValue == gnrx::Texture::METADATA_NODATAVALUE_NONE;
    const auto counted = [&](float v) {
        return std::isfinite(v) && (everyValue || static_cast<double>(v) != noDataValue);
    };
    // The limits start inverted so that the first counted sample replaces both. If none is
    // counted, the range stays negative and the scale below is 0.
    double minimum = std::numeric_limits<double>::max();
    double maximum = -std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < count; ++i) {
        if (!counted(samples[i]))
            continue;
        minimum = std::min(minimum, static_cast<double>(samples[i]));
        maximum = std::max(maximum, static_cast<double>(samples[i]));
    }
    const double range = maximum - minimum;
    // A flat image has range 0; scale 0 avoids the division and turns all its samples into 0.
    const double scale = range > 0.0 && std::isfinite(range) ? 255.0 / range : 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!counted(samples[i])) {
            out[i] = 0;
            continue;
        }
        const double t = (samples[i] - minimum) * scale;
        // Rounding may push t slightly past 255, and converting an out-of-range double to a byte
        // is undefined, hence the clamp.
        out[i] = static_cast<std::uint8_t>(std::clamp(t, 0.0, 255.0));
    }
}

// Copies the pixels into a new MEM dataset that the caller must close. The source buffer is no
// longer needed once this returns. Null means that the driver or the dataset could not be had; a
// failed pixel write is logged and the dataset is returned all the same.
GDALDatasetH createMemDataset(const void* pixels, GDALDataType bufferType, GDALDataType datasetType, int width,
                              int height, int bytesPerPixel, int bandCount, int bytesPerChannel, bool flip) {
    GDALDriverH driver = GDALGetDriverByName("MEM");
    if (driver == nullptr) {
        logLastGDALError();
        return nullptr;
    }
    // Pixel-interleaved like the texture and like the drivers read it: both copies are plain.
    const char* interleaved[] = {"INTERLEAVE=PIXEL", nullptr};
    GDALDatasetH dataset =
        GDALCreate(driver, "/vsimem/tmp.dat", width, height, bandCount, datasetType, const_cast<char**>(interleaved));
    if (dataset == nullptr) {
        logLastGDALError();
        return nullptr;
    }
    // Computed in GDAL's 64-bit spacing type, since width times bytesPerPixel could exceed an int,
    // and signed because a flip negates it.
    const GSpacing lineSpacing = static_cast<GSpacing>(width) * bytesPerPixel;
    // GDAL uses one non-const pointer for both directions; with GF_Write it just reads from it, so
    // the const_cast changes no pixels.
    auto* start = static_cast<std::uint8_t*>(const_cast<void*>(pixels));
    // A flip starts at the last row and walks backwards. With 3 rows of 8 bytes the start is
    // offset 16 and the step -8, so rows 2, 1, 0 are stored as 0, 1, 2.
    if (flip && height > 0)
        start += lineSpacing * (height - 1);
    // GDAL numbers bands from 1.
    std::vector<int> bands(static_cast<std::size_t>(bandCount));
    for (int i = 0; i < bandCount; ++i)
        bands[static_cast<std::size_t>(i)] = i + 1;
    const CPLErr error =
        GDALDatasetRasterIOEx(dataset, GF_Write, 0, 0, width, height, start, width, height, bufferType, bandCount,
                              bands.data(), bytesPerPixel, flip ? -lineSpacing : lineSpacing, bytesPerChannel, nullptr);
    if (error != CE_None)
        logLastGDALError();
    return dataset;
}

// The virtual dataset holds no pixels of its own: it reads from the source when it is read itself,
// so the source must stay open until then. The caller closes the result. "near" picks existing
// pixels without blending neighbours.
GDALDatasetH createResizedVRT(GDALDatasetH source, int width, int height, int maxBandCount) {
    VRTDatasetH vrt = VRTCreate(width, height);
    // This limit is what drops alpha for JPG: at most 3 bands of a 4-band source gives 3.
    const int bands = std::min(maxBandCount, GDALGetRasterCount(source));
    const int sourceWidth = GDALGetRasterXSize(source);
    const int sourceHeight = GDALGetRasterYSize(source);
    for (int i = 1; i <= bands; ++i) {
        GDALRasterBandH sourceBand = GDALGetRasterBand(source, i);
        if (GDALAddBand(vrt, GDALGetRasterDataType(sourceBand), nullptr) != CE_None) {
            logLastGDALError();
            continue;
        }
        // Looked up by the current count and not by i, because a band that could not be added
        // above shifts the numbers of those after it.
        GDALRasterBandH band = GDALGetRasterBand(vrt, GDALGetRasterCount(vrt));
        if (VRTAddSimpleSource(band, sourceBand, 0, 0, sourceWidth, sourceHeight, 0, 0, width, height, "near",
                               VRT_NODATA_UNSET) != CE_None)
            logLastGDALError();
        // The band's common information (the MEM bands carry only their colour interpretation).
        if (GDALSetRasterColorInterpretation(band, GDALGetRasterColorInterpretation(sourceBand)) != CE_None)
            logLastGDALError();
    }
    return vrt;
}

// /vsimem/ is shared by the whole process, so the thread id keeps parallel encodes from
// overwriting each other's file. Prefix "tmp" and driver "PNG" on thread 123 give
// "/vsimem/tmp_123.PNG".
std::string makeMemFileName(const std::string& prefix, const std::string& driverName) {
    return "/vsimem/" + prefix + "_" + std::to_string(static_cast<long long>(gettid())) + "." + driverName;
}

// The source stays the caller's. A non-null texture asks for its metadata to be written to the
// copy as well.
EncodedBytes createCopyInMemory(GDALDatasetH source, const std::string& driverName, char** creationOptions, int width,
                                int height, int maxBandCount, const gnrx::Texture* texture) {
    // At the source size with all its bands the virtual dataset would change nothing: the driver
    // reads the MEM dataset directly (far fewer copies per line).
    const bool unchanged = width == GDALGetRasterXSize(source) && height == GDALGetRasterYSize(source) &&
                           maxBandCount >= GDALGetRasterCount(source);
    // Owned at function scope so that it outlives the copy below, which reads its pixels through
    // it.
    const DatasetPtr vrt(unchanged ? nullptr : createResizedVRT(source, width, height, maxBandCount));
    GDALDatasetH input = unchanged ? source : vrt.get();
    GDALDriverH driver = GDALGetDriverByName(driverName.c_str());
    if (driver == nullptr) {
        logLastGDALError();
        return {};
    }
    const std::string name = makeMemFileName("tmp", driverName);
    {
        // FALSE selects GDAL's non-strict copy: the driver may approximate what it cannot store
        // exactly instead of failing.
        const DatasetPtr created(
            GDALCreateCopy(driver, name.c_str(), input, FALSE, creationOptions, GDALDummyProgress, nullptr));
        if (!created) {
            logLastGDALError();
            VSIUnlink(name.c_str());
            return {};
        }
        // Has to happen while the dataset is still open, as closing it writes out the file.
        if (texture != nullptr)
            writeTextureMetadata(*texture, created.get());
    } // closing the dataset completes the file
    vsi_l_offset length = 0;
    // Takes the file's buffer over and removes the file: the bytes are not copied again.
    GByte* buffer = VSIGetMemFileBuffer(name.c_str(), &length, TRUE);
    // An empty file can still come with a buffer, which belongs to this function by now and must
    // be freed. VSIFree accepts null, so both cases share this path.
    if (buffer == nullptr || length == 0) {
        VSIFree(buffer);
        VSIUnlink(name.c_str());
        logLastGDALError();
        return {};
    }
    // The buffer comes from GDAL's allocator, so it needs the matching deleter and not delete.
    return {std::unique_ptr<std::uint8_t, VSIFreeDeleter>(buffer), static_cast<std::size_t>(length)};
}

// Copies georeferencing and band values from the texture's attributes to an open dataset. An
// attribute that is absent or of an unexpected type is skipped, and a setter that fails is logged
// without stopping the rest.
void writeTextureMetadata(const gnrx::Texture& texture, GDALDatasetH dataset) {
    const auto floats = [&](const std::wstring& key) -> const std::vector<double>* {
        if (!texture.hasKey(key) || texture.getType(key) != gnr::Attributable::PT_FLOAT_ARRAY)
            return nullptr;
        return &texture.getFloatArray(key);
    };
    const auto text = [&](const std::wstring& key) -> const std::wstring* {
        if (!texture.hasKey(key) || texture.getType(key) != gnr::Attributable::PT_STRING)
            return nullptr;
        return &texture.getString(key);
    };
    const int bandCount = GDALGetRasterCount(dataset);
    if (const std::vector<double>* values = floats(gnrx::Texture::METADATA_KEY_GEOTRANSFORM)) {
        // GDAL reads exactly six coefficients: a shorter array is padded with zeros, a longer one
        // cut.
        double transform[6] = {0, 0, 0, 0, 0, 0};
        std::copy_n(values->begin(), std::min<std::size_t>(6, values->size()), transform);
        if (GDALSetGeoTransform(dataset, transform) != CE_None)
            logLastGDALError();
    }
    if (const std::wstring* projection = text(gnrx::Texture::METADATA_KEY_PROJECTIONREF);
        projection && !projection->empty())
        if (GDALSetProjection(dataset, util::toUTF8FromUTF16(*projection).c_str()) != CE_None)
            logLastGDALError();
    // The key must remain a reference: the loop below recognises the no-data entry by the address
    // of its key, which a copied string would not share.
    struct BandValues {
        const std::wstring& key;
        CPLErr (*set)(GDALRasterBandH, double);
    };
    const BandValues perBand[] = {
        {gnrx::Texture::METADATA_KEY_OFFSET, &GDALSetRasterOffset},
        {gnrx::Texture::METADATA_KEY_SCALE, &GDALSetRasterScale},
        {gnrx::Texture::METADATA_KEY_NODATAVALUE, &GDALSetRasterNoDataValue},
    };
    for (const BandValues& b : perBand) {
        const std::vector<double>* values = floats(b.key);
        if (values == nullptr)
            continue;
        const bool noData = &b.key == &gnrx::Texture::METADATA_KEY_NODATAVALUE;
        // Stops at the shorter of the two: surplus values are ignored, and bands without a value
        // are left untouched.
        for (int i = 0; i < bandCount && static_cast<std::size_t>(i) < values->size(); ++i) {
            const double v = (*values)[static_cast<std::size_t>(i)];
            // The texture's "no no-data value" is not a value to store.
            if (noData && v == gnrx::Texture::METADATA_NODATAVALUE_NONE)
                continue;
            if (b.set(GDALGetRasterBand(dataset, i + 1), v) != CE_None)
                logLastGDALError();
        }
    }
    // One text holds the units of all bands, separated by ";". With three bands, "m;ft" sets band
    // 1 to "m" and band 2 to "ft" and leaves band 3 alone; an empty piece sets an empty unit.
    if (const std::wstring* units = text(gnrx::Texture::METADATA_KEY_UNIT); units && !units->empty()) {
        const std::string all = util::toUTF8FromUTF16(*units);
        std::size_t begin = 0;
        for (int i = 0; i < bandCount; ++i) {
            const std::size_t end = all.find(';', begin);
            const std::string part = all.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
            if (GDALSetRasterUnitType(GDALGetRasterBand(dataset, i + 1), part.c_str()) != CE_None)
                logLastGDALError();
            if (end == std::string::npos)
                break;
            begin = end + 1;
        }
    }
}

// The order matters: format and size are checked before any pixel memory is allocated, and RAW
// returns before the conversion to bytes.
EncodedBytes encodeWithDriver(const gnrx::Texture& texture, TargetFormat format, const gnr::AttributeMap* options) {
    const PixelLayout layout = layoutOf(texture.getFormat());
    const int bytesPerPixel = layout.channels * layout.bytesPerChannel;
    const TargetSize target = computeTargetSize(texture, options);
    const TextureEncoderOptions::TextureOptions o = TextureEncoderOptions::TextureOptions::read(options);
    const bool flip = o.textureFlipH;
    const double noData = noDataValueOf(texture);
    const int width = static_cast<int>(texture.getWidth());
    const int height = static_cast<int>(texture.getHeight());
    const std::size_t pixelCount = static_cast<std::size_t>(texture.getWidth()) * texture.getHeight();

    int bandsOut = layout.channels;
    switch (format) {
    case TargetFormat::JPG:
        // JPG stores grey or RGB here, so RGBA loses its alpha while one-channel textures keep
        // their single band.
        bandsOut = layout.channels >= 3 ? 3 : 1;
        break;
    case TargetFormat::PNG:
    case TargetFormat::TIFF:
    case TargetFormat::RAW:
        break;
    default:
        throw std::invalid_argument("unsupported texture format");
    }
    // Bytes per sample of the target: RAW and JPG write bytes, PNG bytes or 16 bits, TIFF the samples.
    std::uint64_t sampleBytes = 1;
    if (format == TargetFormat::TIFF || (format == TargetFormat::PNG && texture.getFormat() == gnrx::Texture::GREY16))
        sampleBytes = static_cast<std::uint64_t>(layout.bytesPerChannel);
    // Widened before multiplying, because 32 bits would wrap. A 40000 x 40000 RGBA8 texture as PNG
    // needs 6,400,000,000 bytes and is rejected; 30000 x 30000 needs 3,600,000,000 and passes.
    // Each side must also fit an int, as GDAL takes signed sizes.
    const std::uint64_t targetBytes =
        static_cast<std::uint64_t>(target.width) * target.height * static_cast<std::uint64_t>(bandsOut) * sampleBytes;
    if (targetBytes > MAX_TEXTURE_BYTES || target.width > static_cast<std::uint32_t>(std::numeric_limits<int>::max()) ||
        target.height > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
        throw std::invalid_argument("texture target size too large");

    const std::uint8_t* pixels = texture.getBuffer();
    if (format == TargetFormat::RAW) {
        const DatasetPtr dataset(createMemDataset(pixels, layout.sampleType, layout.sampleType, width, height,
                                                  bytesPerPixel, layout.channels, layout.bytesPerChannel, flip));
        if (!dataset)
            return {};
        const int bands = GDALGetRasterCount(dataset.get());
        gnrx::LogFormatter(gnr::LOG_DEBUG, "width %1%, height %2%, rasterCount %3%") % target.width % target.height %
            bands;
        const std::size_t size =
            static_cast<std::size_t>(target.width) * target.height * static_cast<std::size_t>(bands);
        // Allocated with VSIMalloc to match the deleter of EncodedBytes; it reports failure by
        // null, which is turned into an exception below.
        EncodedBytes result{std::unique_ptr<std::uint8_t, VSIFreeDeleter>(static_cast<std::uint8_t*>(VSIMalloc(size))),
                            size};
        if (!result.bytes)
            throw std::bad_alloc();
        for (int i = 1; i <= bands; ++i) {
            // Reading the full source window into a buffer of the target size makes GDAL resize.
            // Band i starts at byte i - 1 and advances by the band count, so with 3 bands band 2
            // fills bytes 1, 4, 7 and the output is interleaved. GDAL clamps wider samples to the
            // byte range; they are not stretched as for JPG and PNG.
            if (GDALRasterIO(GDALGetRasterBand(dataset.get(), i), GF_Read, 0, 0, width, height,
                             result.bytes.get() + (i - 1), static_cast<int>(target.width),
                             static_cast<int>(target.height), GDT_Byte, bands,
                             bands * static_cast<int>(target.width)) != CE_None)
                logLastGDALError();
        }
        return result;
    }

    // JPG takes bytes only and PNG no floats: such samples become one band of bytes first.
    std::vector<std::uint8_t> converted;
    // The high byte of each 16-bit sample is kept, so 0x1234 becomes 0x12. This preserves absolute
    // brightness, unlike the stretch used for floats.
    const bool highBytes = format == TargetFormat::JPG && texture.getFormat() == gnrx::Texture::GREY16;
    // RAW has already returned, so this means float samples for JPG or PNG; TIFF stores the floats
    // themselves.
    const bool stretched = format != TargetFormat::TIFF && texture.getFormat() == gnrx::Texture::FLOAT32;
    if (highBytes) {
        converted.resize(pixelCount);
        const auto* samples = reinterpret_cast<const std::uint16_t*>(pixels);
        for (std::size_t i = 0; i < pixelCount; ++i)
            converted[i] = static_cast<std::uint8_t>(samples[i] >> 8);
    } else if (stretched) {
        converted.resize(pixelCount);
        floatToByte(reinterpret_cast<const float*>(pixels), converted.data(), pixelCount, noData);
    }
    DatasetPtr dataset;
    if (!converted.empty() || pixelCount == 0) {
        dataset.reset(createMemDataset(converted.data(), GDT_Byte, GDT_Byte, width, height, 1, 1, 1, flip));
        // The dataset has its own copy by now, so the converted bytes are released before the
        // driver needs memory.
        converted = {};
    } else {
        dataset.reset(createMemDataset(pixels, layout.sampleType, layout.sampleType, width, height, bytesPerPixel,
                                       layout.channels, layout.bytesPerChannel, flip));
    }
    if (!dataset)
        return {};

    OptionList creationOptions(nullptr);
    std::string driver;
    switch (format) {
    case TargetFormat::JPG: {
        if (layout.channels > 3)
            gnrx::LogFormatter(gnr::LOG_WARNING, "JPG encoder: ignoring texture channels other than the first 3.");
        // CSLSetNameValue may reallocate the list and returns its new head. Releasing first and
        // resetting with the result keeps exactly one owner; otherwise the old list could be freed
        // twice.
        creationOptions.reset(
            CSLSetNameValue(creationOptions.release(), "QUALITY", std::to_string(getJPGQuality(options)).c_str()));
        creationOptions.reset(CSLSetNameValue(creationOptions.release(), "PROGRESSIVE", "OFF"));
        driver = "JPEG";
        break;
    }
    case TargetFormat::PNG:
        creationOptions.reset(CSLSetNameValue(creationOptions.release(), "ZLEVEL",
                                              std::to_string(getPNGCompressionLevel(options)).c_str()));
        driver = "PNG";
        break;
    // TIFF is what remains, since RAW has returned and unknown formats have thrown.
    default:
        driver = "GTiff";
        break;
    }
    // The dataset and the option list stay owned here and are freed after the copy. TIFF alone
    // receives the texture's metadata.
    return createCopyInMemory(dataset.get(), driver, creationOptions.get(), static_cast<int>(target.width),
                              static_cast<int>(target.height), bandsOut,
                              format == TargetFormat::TIFF ? &texture : nullptr);
}

} // namespace GDAL
