/*
 * Turns an image file or stream into one texture through GDAL. decode reads the URI's queries, has
 * decodeRasterTexture open and convert the raster, merges an alpha mask stored in the same source
 * if there is one, and lets the builder create the texture. The byte buffer links these steps:
 * once filled, it is opened in place of the file, and the mask is later taken from it. GDAL errors
 * are collected per call by a pushed handler, because they decide whether an opened dataset is
 * used.
 */
#include "textures/GDALTextureDecoder.h"

#include "textures/DecodeBudget.h"
#include "textures/GDALDecodeErrors.h"
#include "textures/GDALMemoryFile.h"
#include "textures/GDALRegistration.h"

#include "gnrx/LogFormatter.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/StatusException.h"

#include "util/base/MimeTypes.h"
#include "util/base/StringConversion.h"

#include <cpl_error.h>
#include <cpl_vsi.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <locale>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace {

const std::wstring QUERY_ALPHA_MASK_OFFSET = L"alphaMaskOffset";
const std::wstring QUERY_FLIP_H = L"flipH";
const std::wstring FRAGMENT_MIMETYPE = L"mimetype";
// 4 MiB, reserved before reading, so that a source smaller than this is read without a
// reallocation.
constexpr std::size_t BUFFER_RESERVE = 4u << 20;
constexpr std::size_t READ_CHUNK = 1u << 20;

// Pushes the decode's handler; on every exit pops it and resets GDAL's error state.
class ScopedDecodeHandler {
public:
    // GDAL keeps the pointer to the state while the handler is pushed, so the state must outlive
    // this object.
    explicit ScopedDecodeHandler(TextureDecodeErrorState& state) {
        CPLPushErrorHandlerEx(textureDecoderErrorHandler, &state);
    }
    // A copy would pop the handler a second time and remove one that belongs to someone else.
    ScopedDecodeHandler(const ScopedDecodeHandler&) = delete;
    ScopedDecodeHandler& operator=(const ScopedDecodeHandler&) = delete;
    ~ScopedDecodeHandler() {
        CPLPopErrorHandler();
        // Without the reset, the next decode on this thread would find this one's error and report
        // it as unexpected.
        CPLErrorReset();
    }
};

struct DatasetCloser {
    void operator()(void* dataset) const { GDALClose(dataset); }
};
using DatasetPtr = std::unique_ptr<void, DatasetCloser>;

DatasetPtr openRaster(const char* name) {
    // Holding the shared pointer keeps the name list alive during the open, even if another thread
    // stores a new list meanwhile.
    const auto allowed = gdalAllowedDecoderDrivers();
    return DatasetPtr(GDALOpenEx(name, GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR, allowed->list.data(),
                                 nullptr, nullptr));
}

// GDAL's TIFF reader hands LERC tiles to a LERC library outside this project.
bool lercCompressed(GDALDatasetH dataset) {
    const char* compression = GDALGetMetadataItem(dataset, "COMPRESSION", "IMAGE_STRUCTURE");
    // Comparing only four characters also catches the combined forms such as LERC_DEFLATE and
    // LERC_ZSTD.
    return compression != nullptr && std::strncmp(compression, "LERC", 4) == 0;
}

const char* const LERC_REFUSAL = "LERC-compressed TIFF is not read through the raster library";

[[noreturn]] void failOpen(const gnrx::URIPtr& uri, const std::string& failures) {
    const std::string text = uri != nullptr ? uri->getTextUTF8() : std::string();
    gnrx::LogFormatter(gnr::LOG_ERROR, "Texture decoder failed to decode %1%: %2%") % text % failures;
    throw std::runtime_error("Texture decoder failed to decode " + text + ": " + failures);
}

// Returns 0, meaning no mask, for a missing value, for text that does not start with a number and
// for a number too large for 64 bits. Trailing text is ignored: "120abc" gives 120. The classic
// locale keeps digit grouping of the global locale out of the parse.
std::uint64_t alphaMaskOffset(const gnrx::URI& uri) {
    const std::wstring text = uri.getQueryValue(QUERY_ALPHA_MASK_OFFSET);
    if (text.empty())
        return 0;
    std::wistringstream in(text);
    in.imbue(std::locale::classic());
    std::uint64_t offset = 0;
    if (!(in >> offset))
        return 0;
    return offset;
}

} // namespace

namespace textures {

void readWholeStream(std::istream& stream, std::vector<std::uint8_t>& buffer) {
    // The bytes are appended, so emptiness is judged at the end by what was added, not by the
    // buffer's total size.
    const std::size_t start = buffer.size();
    // A seekable stream tells its size: one allocation for all of it.
    const std::istream::pos_type here = stream.tellg();
    if (here != std::istream::pos_type(-1) && stream.seekg(0, std::ios::end)) {
        const std::istream::pos_type end = stream.tellg();
        // Back to where the caller left the stream; only the bytes from there on are read.
        stream.seekg(here);
        // The extra byte lets the last read run into the end of the stream without growing the
        // buffer: for 10 bytes and an empty buffer with no capacity, 11 are reserved, one read
        // asks for at least 11, gets 10 and ends the loop.
        if (end != std::istream::pos_type(-1) && end > here)
            buffer.reserve(start + static_cast<std::size_t>(end - here) + 1);
    }
    // A stream that cannot seek has its fail bit set by now, which would keep the loop from
    // running at all.
    stream.clear();
    while (stream) {
        const std::size_t size = buffer.size();
        // Fill what is reserved before growing.
        const std::size_t room = buffer.capacity() - size;
        const std::size_t chunk = room > 0 ? std::min(room, READ_CHUNK) : READ_CHUNK;
        buffer.resize(size + chunk);
        stream.read(reinterpret_cast<char*>(buffer.data() + size), static_cast<std::streamsize>(chunk));
        // Drops the part of the chunk that was not filled, so the buffer holds only bytes really
        // read.
        buffer.resize(size + static_cast<std::size_t>(std::max<std::streamsize>(stream.gcount(), 0)));
    }
    if (buffer.size() == start) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "Empty stream, failed to decode texture.");
        throw gnrx::StatusException(gnr::STATUS_EMPTY_FILE);
    }
}

RasterPixels decodeRasterTexture(gnrx::TextureBuilder& builder, const gnrx::URIPtr& uri, std::istream& stream,
                                 std::vector<std::uint8_t>& buffer, std::wstring& warnings, bool flip,
                                 std::uint64_t budget) {
    // An error left over from earlier work on this thread is logged and cleared, so that it is not
    // taken for one of this decode.
    if (CPLGetLastErrorNo() != 0) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "texture decoder: unexpected error detected: '%1%'") % CPLGetLastErrorMsg();
        CPLErrorReset();
    }
    TextureDecodeErrorState state{&warnings, {}};
    // Declared before the memory file and the datasets, so it is destroyed after them and still
    // receives errors raised while they close.
    ScopedDecodeHandler handler(state);
    // Declared before the datasets: closed after them.
    std::optional<GDALMemoryFile> memoryFile;
    DatasetPtr direct;
    DatasetPtr dataset;
    std::uint64_t streamBytes = 0;

    // A file path is opened by name and the stream stays unread. A filled buffer skips this, since
    // the caller needs the bytes in memory and the stream is already consumed.
    if (buffer.empty() && uri != nullptr && uri->isFilePath()) {
        const std::string path = util::toUTF8FromUTF16(uri->getPath());
        // "/vsi" paths would reach GDAL's network and archive file systems.
        if (path.rfind("/vsi", 0) != 0) {
            direct = openRaster(path.c_str());
            // A dataset that opened with recorded errors is not used; the stream then gets its own
            // try. A LERC file, by contrast, is refused at once.
            if (direct != nullptr && state.errors.empty()) {
                if (lercCompressed(direct.get()))
                    failOpen(uri, LERC_REFUSAL);
                VSIStatBufL stat;
                streamBytes = VSIStatL(path.c_str(), &stat) != 0 ? UINT64_MAX
                              : stat.st_size > 0                 ? std::uint64_t(stat.st_size)
                                                                 : 0;
                dataset = std::move(direct);
            }
            // The second attempt is judged by its own errors, so those of the first must not
            // remain.
            state.errors.clear();
        }
    }
    if (dataset == nullptr) {
        if (buffer.empty())
            readWholeStream(stream, buffer);
        std::wstring extension = uri != nullptr ? uri->getExtension() : std::wstring();
        if (uri != nullptr) {
            // GDAL drivers may look at the file name's extension, so a MIME type given in the
            // URI's fragment replaces the URI's own extension.
            const std::wstring mime = uri->getFragmentValue(FRAGMENT_MIMETYPE);
            if (!mime.empty())
                extension = util::toUTF16FromUTF8(util::extensionForMimeType(mime));
        }
        // The memory file points into the buffer, which must not be resized or freed until the
        // dataset is closed.
        memoryFile.emplace(extension, buffer.data(), buffer.size());
        dataset = openRaster(memoryFile->name().c_str());
        direct.reset();
        if (dataset == nullptr || !state.errors.empty())
            failOpen(uri, state.errors);
        if (lercCompressed(dataset.get()))
            failOpen(uri, LERC_REFUSAL);
        streamBytes = buffer.size();
    }
    RasterPixels raster = convertRasterDataset(dataset.get(), builder, flip, budget, streamBytes);
    dataset.reset(); // before the memory file it reads
    return raster;
}

void mergeAlphaMask(RasterPixels& raster, const std::uint8_t* mask, std::size_t maskSize, bool flip,
                    std::uint64_t budget) {
    // Widened before multiplying: 65536 x 65536 is 4294967296, which would wrap to 0 in 32 bits.
    const std::uint64_t pixelCount = std::uint64_t(raster.width) * raster.height;
    // Both formats end up as four bytes per pixel, so the size limit and the budget are checked
    // for that result before anything is allocated.
    if (raster.format == gnrx::Texture::GREY8 || raster.format == gnrx::Texture::RGB8) {
        if (pixelCount * 4 > MAX_TEXTURE_BYTES)
            throw std::runtime_error("GDALCodec: raster too large for a texture.");
        checkDecodeBudget("GDALCodec", {{raster.width, raster.height, 4, 1}}, budget);
    }
    if (raster.format == gnrx::Texture::GREY8) {
        std::unique_ptr<std::uint8_t[]> rgb(new std::uint8_t[pixelCount * 3]);
        // Grey is repeated in all three channels, so a value of 7 becomes 7, 7, 7 and the RGB
        // merge below serves both formats.
        for (std::uint64_t p = 0; p < pixelCount; ++p)
            rgb[3 * p] = rgb[3 * p + 1] = rgb[3 * p + 2] = raster.pixels[p];
        raster.pixels = std::move(rgb);
        raster.format = gnrx::Texture::RGB8;
    }
    if (raster.format != gnrx::Texture::RGB8) {
        gnrx::LogFormatter(gnr::LOG_WARNING,
                           "texture decoder: alpha mask ignored for a texture that is neither RGB8 nor GREY8");
        return;
    }
    // The trailing parentheses zero the array: pixels that a short or damaged mask does not reach
    // get alpha 0. Such a mask only logs a warning, and the merge goes on with what was inflated.
    std::unique_ptr<std::uint8_t[]> alpha(new std::uint8_t[pixelCount]());
    uLongf inflated = static_cast<uLongf>(pixelCount);
    const int code = uncompress(alpha.get(), &inflated, mask, static_cast<uLong>(maskSize));
    if (code != Z_OK)
        gnrx::LogFormatter(gnr::LOG_WARNING, "texture decoder: alpha mask inflated with zlib code %1%") % code;
    std::unique_ptr<std::uint8_t[]> rgba(new std::uint8_t[pixelCount * 4]);
    const std::uint32_t width = raster.width;
    const std::uint32_t height = raster.height;
    for (std::uint32_t j = 0; j < height; ++j) {
        const std::uint8_t* in = raster.pixels.get() + std::uint64_t(j) * width * 3;
        // With flip the mask is read from its last row upwards, to match the flipped raster: for a
        // height of 4, output row 0 takes mask row 3.
        const std::uint8_t* a = alpha.get() + std::uint64_t(flip ? height - 1 - j : j) * width;
        std::uint8_t* out = rgba.get() + std::uint64_t(j) * width * 4;
        for (std::uint32_t k = 0; k < width; ++k) {
            out[4 * k] = in[3 * k];
            out[4 * k + 1] = in[3 * k + 1];
            out[4 * k + 2] = in[3 * k + 2];
            out[4 * k + 3] = a[k];
        }
    }
    raster.pixels = std::move(rgba);
    raster.format = gnrx::Texture::RGBA8;
}

} // namespace textures

GDALTextureDecoder::GDALTextureDecoder() = default;
GDALTextureDecoder::~GDALTextureDecoder() = default;

void GDALTextureDecoder::decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream,
                                gnr::Cache* cache, const std::wstring& key, const gnrx::ResolveMap* resolveMap,
                                std::wstring& warnings) {
    const std::uint64_t budget = gnr::CacheObject::decodeBudgetOf(cache);
    const gnrx::URIPtr uri = gnrx::ResolveMap::resolveKeyWithURIFallback(resolveMap, key);
    std::vector<std::uint8_t> buffer;
    buffer.reserve(BUFFER_RESERVE);
    const std::uint64_t maskOffset = uri != nullptr ? alphaMaskOffset(*uri) : 0;
    const bool flip = uri == nullptr || uri->getQueryValue(QUERY_FLIP_H) != L"false";
    gnrx::TextureBuilder builder;
    // A mask needs the raw bytes after the raster is decoded, so the whole source is loaded first;
    // this also makes decodeRasterTexture work from the buffer.
    if (maskOffset != 0)
        textures::readWholeStream(stream, buffer);
    textures::RasterPixels raster = textures::decodeRasterTexture(builder, uri, stream, buffer, warnings, flip, budget);
    // An offset at or beyond the end of the data leaves no mask bytes, and the texture keeps its
    // format without a warning.
    if (maskOffset != 0 && maskOffset < buffer.size())
        textures::mergeAlphaMask(raster, buffer.data() + maskOffset, buffer.size() - maskOffset, flip, budget);
    // The raster gives up its pixels here, so it no longer frees them. Results are added only at
    // this point, so a decode that throws earlier leaves the list unchanged.
    results.push_back(builder.createTexture(uri, raster.width, raster.height, raster.format, raster.pixels.release()));
}
