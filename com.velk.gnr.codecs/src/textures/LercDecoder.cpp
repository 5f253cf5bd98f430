#include "textures/LercEncoder.h"

#include "Icons.h"
#include "textures/DecodeBudget.h"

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
    const float nan = std::bit_cast<float>(std::uint32_t(0x7FC00000));
    const std::size_t pixels = std::size_t(width) * height;
    for (std::uint32_t b = 0; b < bands; ++b) {
        const T* band = values + b * pixels;
        float* target = out + b * pixels;
        // In place (float), a flip swaps row pairs; otherwise rows go straight to their place.
        const std::uint32_t rowsToVisit = (std::is_same_v<T, float> && flip) ? (height + 1) / 2 : height;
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

// Decodes into values of T, the blob's own data type `type`.
template <class T>
void decodeTyped(const std::uint8_t* blob, std::size_t size, unsigned int type, textures::LercFloats& result,
                 bool flip) {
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
    if (gnr_lerc_decode(blob, unsigned(size), valid.get(), int(result.width), int(result.height), int(result.bands),
                        type, values) != 0)
        throw std::runtime_error("lerc decoder: failed to decode encoded lerc data");
    toFloats(values, valid.get(), result.width, result.height, result.bands, flip, out);
}

} // namespace

namespace textures {

std::vector<std::uint8_t> readLercStream(std::istream& stream) {
    std::vector<std::uint8_t> bytes;
    const std::istream::pos_type start = stream.tellg();
    if (start != std::istream::pos_type(-1) && stream.seekg(0, std::ios::end)) {
        const std::istream::pos_type end = stream.tellg();
        stream.seekg(start);
        if (end != std::istream::pos_type(-1) && stream && end >= start) {
            const std::uint64_t size = std::uint64_t(end - start);
            if (size > MAX_BYTES)
                metadataFailed();
            bytes.resize(std::size_t(size));
            std::size_t done = 0;
            while (done < bytes.size() && stream) {
                const std::size_t n = std::min(CHUNK, bytes.size() - done);
                stream.read(reinterpret_cast<char*>(bytes.data() + done), std::streamsize(n));
                done += std::size_t(stream.gcount());
            }
            bytes.resize(done);
            return bytes;
        }
    }
    // A stream that cannot tell its size is read to its end in chunks.
    stream.clear();
    while (stream) {
        const std::size_t done = bytes.size();
        if (done > MAX_BYTES)
            metadataFailed();
        bytes.resize(done + CHUNK);
        stream.read(reinterpret_cast<char*>(bytes.data() + done), std::streamsize(CHUNK));
        bytes.resize(done + std::size_t(stream.gcount()));
    }
    if (bytes.size() > MAX_BYTES)
        metadataFailed();
    return bytes;
}

LercFloats decodeLercFloats(const std::uint8_t* blob, std::size_t size, bool flip, std::uint64_t budget) {
    unsigned int info[7] = {};
    double range[3] = {};
    if (size == 0 || size > MAX_BYTES || gnr_lerc_getBlobInfo(blob, unsigned(size), info, range, 7, 3) != 0)
        metadataFailed();
    const unsigned int type = info[1];
    if (type > 7)
        throw std::runtime_error("lerc decoder: unsupported datatype");
    LercFloats result;
    result.width = info[2];
    result.height = info[3];
    result.bands = info[4];
    // The texture (W x H floats) and the decoded floats (W x H x b) must stay below 4 GiB.
    const std::uint64_t pixels = std::uint64_t(result.width) * result.height;
    const std::uint64_t floats = pixels * std::max<std::uint64_t>(result.bands, 1);
    if (pixels * 4 > MAX_BYTES || floats * 4 > MAX_BYTES)
        metadataFailed();
    // info[0] is the format version, 0 for LERC1.
    const std::uint64_t bands = std::max<std::uint64_t>(result.bands, 1);
    const std::uint64_t typeSize = type == 0 || type == 1 ? 1 : type < 4 ? 2 : type < 7 ? 4 : 8;
    checkDecodeBudget("lerc decoder",
                      {{result.width, result.height, bands, 4},
                       {result.width, result.height, result.bands, typeSize},
                       {result.width, result.height, info[0] == 0 && result.bands > 0 ? 1u : 0u, 8}},
                      budget);
    if (result.bands == 0) {
        result.floats.reset(new std::uint8_t[std::size_t(floats) * 4]());
        return result;
    }
    result.floats.reset(new std::uint8_t[std::size_t(floats) * 4]);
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

void LercDecoder::decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream,
                         gnr::Cache* cache, const std::wstring& key, const gnrx::ResolveMap* resolveMap,
                         std::wstring& /*warnings*/) {
    const gnrx::URIPtr uri = gnrx::ResolveMap::resolveKeyWithURIFallback(resolveMap, key);
    const bool flip = uri->getQueryValue(QUERY_FLIP_H) != L"false";
    const std::vector<std::uint8_t> blob = textures::readLercStream(stream);
    textures::LercFloats floats =
        textures::decodeLercFloats(blob.data(), blob.size(), flip, gnr::CacheObject::decodeBudgetOf(cache));
    if (floats.bands > 1) {
        // The texture shows the first band; the other bands are not kept.
        const std::size_t bytes = std::size_t(floats.width) * floats.height * 4;
        std::unique_ptr<std::uint8_t[]> first(new std::uint8_t[bytes]);
        std::memcpy(first.get(), floats.floats.get(), bytes);
        floats.floats = std::move(first);
    }
    gnrx::TextureBuilder builder;
    results.push_back(
        builder.createTexture(uri, floats.width, floats.height, gnrx::Texture::FLOAT32, floats.floats.release()));
}

LercDecoderFactory::LercDecoderFactory()
    : gnrx::DecoderFactory(gnr::CT_TEXTURE, textures::LERC_DECODER_ID, LERC_DECODER_NAME, LERC_DECODER_DESCRIPTION,
                           gnrx::FileExtensions(std::vector<std::wstring>{L".lerc", L".lerc2"}),
                           codecs::ICON_LERC_DXT_SHAPEBUFFER, NO_EMBEDDED_RESOURCES) {}

LercDecoderFactory::~LercDecoderFactory() = default;

gnrx::Extension* LercDecoderFactory::create() const {
    return new LercDecoder();
}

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
