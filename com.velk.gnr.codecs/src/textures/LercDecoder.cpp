/*
 * Turns a LERC blob into a FLOAT32 texture in which invalid pixels are NaN. The stream is read
 * into memory, the blob's header gives type and dimensions, and these pass the size and budget
 * checks before any pixel memory is allocated. A one-band float LERC1 blob is decoded straight
 * into the output through a small raster adapter; other blobs go through the C decoder in their
 * own data type and are then converted. Rows are reversed unless the URI's query turns that off,
 * and only the first band reaches the texture.
 */
#include "textures/LercEncoder.h"

#include "Icons.h"
#include "textures/DecodeBudget.h"

#include "lerc/Lerc1Tiles.h"
#include "lerc/LercCApi.h"

#include "gnrx/FileExtensions.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/Texture.h"
#include "gnrx/URI.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <istream>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace {

const std::wstring LERC_DECODER_NAME = L"Lerc Decoder";
const std::wstring LERC_DECODER_DESCRIPTION = L"Decodes lerc encoded images and textures";
const std::wstring QUERY_FLIP_H = L"flipH";

// Blob sizes and texture byte counts are 32-bit.
constexpr std::uint64_t MAX_BYTES = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t CHUNK = std::size_t(1) << 20;

[[noreturn]] void metadataFailed() {
    throw std::runtime_error("lerc decoder: failed to decode metadata");
}

// Values of type T (as decoded) to floats: valid ones converted, invalid ones NaN, rows reversed
// when flipped. `out` may be `values` itself when T is float.
template <class T>
void toFloats(const T* values, const unsigned char* valid, std::uint32_t width, std::uint32_t height,
              std::uint32_t bands, bool flip, float* out) {
    // A fixed quiet NaN pattern, so every invalid pixel gets the same bits; the LERC1 raster below
    // uses the same one.
    const float nan = std::bit_cast<float>(std::uint32_t(0x7FC00000));
    const std::size_t pixels = std::size_t(width) * height;
    for (std::uint32_t b = 0; b < bands; ++b) {
        // Bands lie one after the other, width x height values each. The validity bytes are not
        // offset by the band, so one mask serves all bands.
        const T* band = values + b * pixels;
        float* target = out + b * pixels;
        // In place (float), a flip swaps row pairs; otherwise rows go straight to their place.
        const std::uint32_t rowsToVisit = (std::is_same_v<T, float> && flip) ? (height + 1) / 2 : height;
        // With height 5 and a flip in place, y runs over 0, 1 and 2: rows 0 and 4 swap, then 1 and
        // 3, and the middle row takes the plain loop below.
        for (std::uint32_t y = 0; y < rowsToVisit; ++y) {
            const std::uint32_t y2 = flip ? height - 1 - y : y;
            const T* src = band + std::size_t(y) * width;
            const unsigned char* ok = valid + std::size_t(y) * width;
            float* dst = target + std::size_t(y2) * width;
            if constexpr (std::is_same_v<T, float>) {
                if (flip && y2 != y) {
                    const T* src2 = band + std::size_t(y2) * width;
                    const unsigned char* ok2 = valid + std::size_t(y2) * width;
                    float* dst2 = target + std::size_t(y) * width;
                    for (std::uint32_t x = 0; x < width; ++x) {
                        // Both values are read before either is written, because in place each
                        // target row is the other one's source.
                        const float a = ok[x] != 0 ? src[x] : nan;
                        const float c = ok2[x] != 0 ? src2[x] : nan;
                        dst[x] = a;
                        dst2[x] = c;
                    }
                    continue;
                }
            }
            for (std::uint32_t x = 0; x < width; ++x)
                dst[x] = ok[x] != 0 ? static_cast<float>(src[x]) : nan;
        }
    }
}

// A LERC1 band's counts and values written straight into the texture's floats: a valid pixel
// holds its value (0 until the value part sets it), an invalid one NaN. While every count is
// alike (a constant count part, as most blobs have) nothing is stored for the counts, so a
// constant tile costs one fill of its pixels.
struct Lerc1FloatRaster {
    float* out;
    int width;
    int height;
    bool flip;
    bool uniform = true; // every pixel is uniformValid; the floats are not written yet
    bool uniformValid = false;

    static float hole() { return std::bit_cast<float>(std::uint32_t(0x7FC00000)); }
    // Maps a blob row to its place in the output. The methods below address pixels through it, so
    // they work in blob order and need not know about the flip.
    float* row(int i) { return out + std::size_t(flip ? height - 1 - i : i) * std::size_t(width); }
    void fill(int i0, int i1, int j0, int j1, float v) {
        for (int i = i0; i < i1; ++i)
            std::fill(row(i) + j0, row(i) + j1, v);
    }
    bool whole(int i0, int i1, int j0, int j1) const { return i0 == 0 && j0 == 0 && i1 == height && j1 == width; }
    // Writes the uniform counts out before a pixel's own count is set.
    void materialize() {
        // The whole raster is written, since afterwards validity is read from the floats
        // themselves and each one must hold either 0 or NaN.
        if (uniform)
            fill(0, height, 0, width, uniformValid ? 0.0f : hole());
        uniform = false;
    }

    // Once the counts are written out, a pixel is valid exactly when its float is not NaN.
    bool valid(int i, int j) { return uniform ? uniformValid : !std::isnan(row(i)[j]); }
    std::size_t countValid(int i0, int i1, int j0, int j1) {
        // Ranges are half open, so a uniformly valid block with rows 0 to 8 and columns 8 to 16
        // counts 8 x 8 = 64 without reading a pixel.
        if (uniform)
            return uniformValid ? std::size_t(i1 - i0) * std::size_t(j1 - j0) : 0;
        std::size_t n = 0;
        for (int i = i0; i < i1; ++i) {
            const float* r = row(i);
            for (int j = j0; j < j1; ++j)
                n += std::isnan(r[j]) ? 0 : 1;
        }
        return n;
    }
    void setCount(int i, int j, float cnt) {
        materialize();
        row(i)[j] = cnt > 0 ? 0.0f : hole();
    }
    void fillCounts(int i0, int i1, int j0, int j1, float cnt, bool /*clearValue*/) {
        // A fill of the whole raster replaces all earlier counts, so it can return to the uniform
        // state and write nothing.
        if (whole(i0, i1, j0, j1)) {
            fillAllCounts(cnt);
            return;
        }
        materialize();
        fill(i0, i1, j0, j1, cnt > 0 ? 0.0f : hole());
    }
    void fillAllCounts(float cnt) {
        uniform = true;
        uniformValid = cnt > 0;
    }
    bool setCountsFromMask(const LercNS::Byte* rle, std::size_t nBytes) {
        // The run-length data must expand to exactly the mask's size; a shorter or longer result
        // is refused before any pixel is changed.
        LercNS::BitMask mask;
        std::size_t decoded = 0;
        if (!mask.setSize(width, height) || !LercNS::RLE::decode(rle, nBytes, mask.bits(), mask.size(), &decoded) ||
            decoded != mask.size())
            return false;
        // The uniform counts need no writing out here, because the loop below sets every pixel.
        uniform = false;
        for (int i = 0; i < height; ++i) {
            float* r = row(i);
            const int k0 = i * width;
            for (int j = 0; j < width; ++j)
                r[j] = mask.isValid(k0 + j) ? 0.0f : hole();
        }
        return true;
    }
    void setValue(int i, int j, float z) { row(i)[j] = z; }
    void fillValues(int i0, int i1, int j0, int j1, float z, bool allPixels) {
        // In an all-invalid raster there is nothing to set unless the caller wants all pixels.
        // Then the NaN values are written first, so that pixels outside the block stay invalid.
        if (uniform && !uniformValid) {
            if (!allPixels)
                return;
            materialize();
        }
        // Uniform can only mean all valid at this point, so the block is filled without testing
        // pixels.
        if (uniform || allPixels) {
            fill(i0, i1, j0, j1, z);
            return;
        }
        for (int i = i0; i < i1; ++i) {
            float* r = row(i);
            for (int j = j0; j < j1; ++j)
                if (!std::isnan(r[j]))
                    r[j] = z;
        }
    }
    // The value part sets every valid pixel; invalid ones still uniform are written here.
    void finish() {
        if (uniform && !uniformValid)
            fill(0, height, 0, width, hole());
        uniform = false;
    }
};

// A one-band LERC1 blob of width x height into floats, accepted or refused as the library's
// decode accepts or refuses it.
bool decodeLerc1Band(const std::uint8_t* blob, std::size_t size, std::uint32_t width, std::uint32_t height, bool flip,
                     float* out) {
    namespace d = LercNS::detail;
    constexpr std::size_t VOID_BLOB_SIZE = 67; // a header and two empty parts
    constexpr double MAX_Z_ERROR = 1e12;
    // The size is tested first, so that the type string and the header are read inside the blob.
    if (size < VOID_BLOB_SIZE || std::memcmp(blob, d::LERC1_TYPE_STRING, d::LERC1_TYPE_STRING_SIZE) != 0)
        return false;
    d::Lerc1Header h;
    h.load(blob + d::LERC1_TYPE_STRING_SIZE);
    // The dimensions must equal the caller's because the output was allocated from those; a larger
    // header size would write past its end.
    if (h.version != d::LERC1_VERSION || h.imageType != LercNS::CntZImage::CNT_Z || h.width <= 0 || h.height <= 0 ||
        h.width > d::LERC1_MAX_SIZE || h.height > d::LERC1_MAX_SIZE || h.maxZError > MAX_Z_ERROR ||
        std::uint32_t(h.width) != width || std::uint32_t(h.height) != height)
        return false;
    const std::uint8_t* p = blob + d::LERC1_HEADER_SIZE;
    std::size_t left = size - d::LERC1_HEADER_SIZE;
    std::vector<unsigned int> scratch;
    d::Lerc1Decoder<Lerc1FloatRaster> decoder{{out, h.width, h.height, flip}, scratch, false, nullptr};
    // The count part comes first and the value part second. The order matters: the value part
    // relies on the validity that the counts have set.
    for (int part = 0; part < 2; ++part) {
        if (left < d::LERC1_PART_HEADER_SIZE)
            return false;
        d::Lerc1PartHeader ph;
        ph.load(p);
        p += d::LERC1_PART_HEADER_SIZE;
        left -= d::LERC1_PART_HEADER_SIZE;
        // The length is signed in the header, so a negative one is refused before the cast would
        // turn it into a huge size.
        if (ph.dataBytes < 0 || std::size_t(ph.dataBytes) > left ||
            !decoder.decodePart(part == 1, ph, h.maxZError, p, std::size_t(ph.dataBytes)))
            return false;
        // Moves on by the declared length, whatever the decoder consumed of it. Bytes after the
        // second part are not looked at.
        p += ph.dataBytes;
        left -= std::size_t(ph.dataBytes);
    }
    // Must come last: an all-invalid raster may not have been written at all until now, and the
    // output memory was allocated uninitialised.
    decoder.raster.finish();
    return true;
}

// Decodes into values of T, the blob's own data type `type`.
template <class T>
void decodeTyped(const std::uint8_t* blob, std::size_t size, unsigned int type, textures::LercFloats& result,
                 bool flip) {
    // One validity byte is needed per pixel but one value per pixel and band, hence the two
    // counts.
    const std::size_t pixels = std::size_t(result.width) * result.height;
    const std::size_t count = pixels * result.bands;
    // The decoder writes every validity byte and every valid value; toFloats writes every float.
    const std::unique_ptr<unsigned char[]> valid(new unsigned char[pixels]);
    float* out = reinterpret_cast<float*>(result.floats.get());
    std::unique_ptr<T[]> own;
    T* values = nullptr;
    if constexpr (std::is_same_v<T, float>) {
        values = out; // decoded in place
    } else {
        own.reset(new T[count]);
        values = own.get();
    }
    // The cast keeps the full size because decodeLercFloats refuses blobs above the 32-bit limit
    // before calling this.
    if (gnr_lerc_decode(blob, unsigned(size), valid.get(), int(result.width), int(result.height), int(result.bands),
                        type, values) != 0)
        throw std::runtime_error("lerc decoder: failed to decode encoded lerc data");
    // For float data source and target are the same array, which toFloats allows.
    toFloats(values, valid.get(), result.width, result.height, result.bands, flip, out);
}

} // namespace

namespace textures {

std::vector<std::uint8_t> readLercStream(std::istream& stream) {
    std::vector<std::uint8_t> bytes;
    // A position of -1 means the stream cannot tell where it is; the chunked loop further down
    // handles that case.
    const std::istream::pos_type start = stream.tellg();
    if (start != std::istream::pos_type(-1) && stream.seekg(0, std::ios::end)) {
        const std::istream::pos_type end = stream.tellg();
        stream.seekg(start);
        // Tested after seeking back, so the sized read starts only if the stream has returned to
        // its start position.
        if (end != std::istream::pos_type(-1) && stream && end >= start) {
            const std::uint64_t size = std::uint64_t(end - start);
            if (size > MAX_BYTES)
                metadataFailed();
            bytes.resize(std::size_t(size));
            std::size_t done = 0;
            // A short read sets the stream's fail state, which ends the loop even if fewer bytes
            // arrive than the measured size.
            while (done < bytes.size() && stream) {
                const std::size_t n = std::min(CHUNK, bytes.size() - done);
                stream.read(reinterpret_cast<char*>(bytes.data() + done), std::streamsize(n));
                done += std::size_t(stream.gcount());
            }
            // Drops the zero bytes that were reserved but never read.
            bytes.resize(done);
            return bytes;
        }
    }
    // A stream that cannot tell its size is read to its end in chunks.
    stream.clear();
    while (stream) {
        const std::size_t done = bytes.size();
        // Checked before each growth, so an endless stream stops at most about one chunk above the
        // limit. The test after the loop catches an excess in the last chunk.
        if (done > MAX_BYTES)
            metadataFailed();
        bytes.resize(done + CHUNK);
        stream.read(reinterpret_cast<char*>(bytes.data() + done), std::streamsize(CHUNK));
        // Keeps only what arrived. The final read is short or empty and sets the fail state that
        // ends the loop.
        bytes.resize(done + std::size_t(stream.gcount()));
    }
    if (bytes.size() > MAX_BYTES)
        metadataFailed();
    return bytes;
}

// The order is header, type, 32-bit size limits, budget, then allocation, so a small blob that
// claims a huge raster is refused before memory is taken for it.
LercFloats decodeLercFloats(const std::uint8_t* blob, std::size_t size, bool flip, std::uint64_t budget) {
    unsigned int info[7] = {};
    double range[3] = {};
    if (size == 0 || size > MAX_BYTES || gnr_lerc_getBlobInfo(blob, unsigned(size), info, range, 7, 3) != 0)
        metadataFailed();
    const unsigned int type = info[1];
    // Leaves the types 0 to 7, so the default case of the switch below can only be 7, double.
    if (type > 7)
        throw std::runtime_error("lerc decoder: unsupported datatype");
    LercFloats result;
    result.width = info[2];
    result.height = info[3];
    result.bands = info[4];
    // The texture (W x H floats) and the decoded floats (W x H x b) must stay below 4 GiB.
    const std::uint64_t pixels = std::uint64_t(result.width) * result.height;
    // Zero bands count as one, because such a blob still yields a width x height raster. A 32768 x
    // 32768 raster needs 2^32 bytes as floats, one more than the limit, and is refused.
    const std::uint64_t floats = pixels * std::max<std::uint64_t>(result.bands, 1);
    if (pixels * 4 > MAX_BYTES || floats * 4 > MAX_BYTES)
        metadataFailed();
    // info[0] is the format version, 0 for LERC1.
    const std::uint64_t bands = std::max<std::uint64_t>(result.bands, 1);
    const std::uint64_t typeSize = type == 0 || type == 1 ? 1 : type < 4 ? 2 : type < 7 ? 4 : 8;
    // The entries are the output floats, the values in the blob's own type, and 8 bytes per pixel
    // for LERC1 blobs that have a band. A 1000 x 1000 one-band unsigned short blob of a later
    // version gives 4,000,000, 2,000,000 and 0 bytes.
    checkDecodeBudget("lerc decoder",
                      {{result.width, result.height, bands, 4},
                       {result.width, result.height, result.bands, typeSize},
                       {result.width, result.height, info[0] == 0 && result.bands > 0 ? 1u : 0u, 8}},
                      budget);
    // There is nothing to decode without bands; the trailing parentheses zero the array, so the
    // texture is all 0 and not NaN.
    if (result.bands == 0) {
        result.floats.reset(new std::uint8_t[std::size_t(floats) * 4]());
        return result;
    }
    // Left uninitialised on purpose, since both decoding paths below write every float.
    result.floats.reset(new std::uint8_t[std::size_t(floats) * 4]);
    // This path needs no validity array and no conversion pass. LERC1 blobs with more bands take
    // the general path.
    if (info[0] == 0 && type == 6 && result.bands == 1) {
        if (!decodeLerc1Band(blob, size, result.width, result.height, flip,
                             reinterpret_cast<float*>(result.floats.get())))
            throw std::runtime_error("lerc decoder: failed to decode encoded lerc data");
        return result;
    }
    // The template type must have the size and meaning of the blob's type code, as the C decoder
    // writes that type into the array.
    switch (type) {
    case 0:
        decodeTyped<signed char>(blob, size, type, result, flip);
        break;
    case 1:
        decodeTyped<unsigned char>(blob, size, type, result, flip);
        break;
    case 2:
        decodeTyped<short>(blob, size, type, result, flip);
        break;
    case 3:
        decodeTyped<unsigned short>(blob, size, type, result, flip);
        break;
    case 4:
        decodeTyped<int>(blob, size, type, result, flip);
        break;
    case 5:
        decodeTyped<unsigned int>(blob, size, type, result, flip);
        break;
    case 6:
        decodeTyped<float>(blob, size, type, result, flip);
        break;
    default:
        decodeTyped<double>(blob, size, type, result, flip);
        break;
    }
    return result;
}

} // namespace textures

LercDecoder::LercDecoder() = default;
LercDecoder::~LercDecoder() = default;

void LercDecoder::decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream, gnr::Cache* cache,
                         const std::wstring& key, const gnrx::ResolveMap* resolveMap, std::wstring& /*warnings*/) {
    const gnrx::URIPtr uri = gnrx::ResolveMap::resolveKeyWithURIFallback(resolveMap, key);
    // The comparison is case-sensitive, so only the exact text false keeps the blob's row order.
    const bool flip = uri->getQueryValue(QUERY_FLIP_H) != L"false";
    const std::vector<std::uint8_t> blob = textures::readLercStream(stream);
    textures::LercFloats floats =
        textures::decodeLercFloats(blob.data(), blob.size(), flip, gnr::CacheObject::decodeBudgetOf(cache));
    // Band 0 occupies the first width x height floats, so copying the start of the array is
    // enough; replacing the pointer frees the larger array.
    if (floats.bands > 1) {
        // The texture shows the first band; the other bands are not kept.
        const std::size_t bytes = std::size_t(floats.width) * floats.height * 4;
        std::unique_ptr<std::uint8_t[]> first(new std::uint8_t[bytes]);
        std::memcpy(first.get(), floats.floats.get(), bytes);
        floats.floats = std::move(first);
    }
    gnrx::TextureBuilder builder;
    // Releasing the pointer gives up ownership here, so the pixel array is no longer freed by this
    // function.
    results.push_back(
        builder.createTexture(uri, floats.width, floats.height, gnrx::Texture::FLOAT32, floats.floats.release()));
}

LercDecoderFactory::LercDecoderFactory()
    : gnrx::DecoderFactory(gnr::CT_TEXTURE, textures::LERC_DECODER_ID, LERC_DECODER_NAME, LERC_DECODER_DESCRIPTION,
                           gnrx::FileExtensions(std::vector<std::wstring>{L".lerc", L".lerc2"}),
                           codecs::ICON_LERC_DXT_SHAPEBUFFER, NO_EMBEDDED_RESOURCES) {}

LercDecoderFactory::~LercDecoderFactory() = default;

gnrx::Extension* LercDecoderFactory::create() const {
    // Every call gives a new decoder; the factory keeps no pointer to it.
    return new LercDecoder();
}

// Returns the same constant that the constructor passed to the base class, as do the getters that
// follow.
const std::wstring& LercDecoderFactory::getID() const {
    return textures::LERC_DECODER_ID;
}

const std::wstring& LercDecoderFactory::getName() const {
    return LERC_DECODER_NAME;
}

const std::wstring& LercDecoderFactory::getDescription() const {
    return LERC_DECODER_DESCRIPTION;
}

gnr::ContentType LercDecoderFactory::getContentType() const {
    return gnr::CT_TEXTURE;
}
