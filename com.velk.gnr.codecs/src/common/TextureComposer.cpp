/*
 * Builds 8-bit textures by picking channels out of several source textures. composeChannels first
 * brings its sources to the composer's size, running the RAW encoder into memory where the size
 * differs, then takes one of two paths: a direct loop over the buffers when the sources are all
 * 8-bit, or a chain of ByteSource functions that convert elements on demand. The finished block
 * goes to a texture builder together with a memory URI created from the same bytes. Width, height
 * and name must be set before composing, while pixelFormat is a result of it. A resize needs a
 * running extension manager.
 */
#include "common/TextureComposer.h"

#include "common/SingleWriteOutputCallbacks.h"

#include "gnr/AttributeMap.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/EncoderInfo.h"
#include "gnrx/Content.h"
#include "gnrx/Encoder.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/GNRUtils.h"
#include "gnrx/StatusException.h"
#include "gnrx/URI.h"
#include "gnrx/URIUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace common {

namespace {

const std::wstring RAW_ENCODER_ID = L"com.velk.gnr.codecs.RAWEncoder";

template <class T> using Owned = gnrx::GNRUtils::ObjectPtr<T>;

// Fetches the instance anew at each call and turns a null one into STATUS_NOT_INITIALIZED, so
// callers need no check of their own.
gnrx::ExtensionManager& manager() {
    gnrx::ExtensionManager* m = gnrx::ExtensionManager::instance();
    if (m == nullptr)
        throw gnrx::StatusException(gnr::STATUS_NOT_INITIALIZED);
    return *m;
}

// Any count other than 3 or 4 gives GREY8.
gnrx::Texture::PixelFormat eightBitFormat(std::uint32_t channels) {
    return channels == 3 ? gnrx::Texture::RGB8 : channels == 4 ? gnrx::Texture::RGBA8 : gnrx::Texture::GREY8;
}

// The nearest byte to a value of 0 to 255 (halves away from zero); NaN gives 0.
std::uint8_t roundToByte(float v) {
    if (!(v == v))
        return 0;
    // The clamp comes before the cast because converting a float that does not fit the integer
    // type is undefined. 127.5 becomes 128 and 300 becomes 255.
    return static_cast<std::uint8_t>(static_cast<std::int32_t>(std::round(std::fmin(std::fmax(v, 0.0f), 255.0f))));
}

bool isEightBit(const gnrx::Texture& t) {
    const gnrx::Texture::PixelFormat f = t.getFormat();
    return f == gnrx::Texture::GREY8 || f == gnrx::Texture::RGB8 || f == gnrx::Texture::RGBA8;
}

// The weights add up to 0.9999, so white comes to 254.97 and reaches 255 only through the
// rounding; pure red comes to 76.22 and gives 76.
std::uint8_t luminance(const std::uint8_t* rgb) {
    const double y = (rgb[0] / 255.0 * 0.2989 + rgb[1] / 255.0 * 0.587 + rgb[2] / 255.0 * 0.114) * 255.0;
    return static_cast<std::uint8_t>(std::round(std::fmin(std::fmax(y, 0.0), 255.0)));
}

} // namespace

// The index counts elements, not pixels: channel c of pixel p is element channels * p + c. The
// functions that read the buffer capture the texture too, so the shared pointer keeps the memory
// behind the raw pointer alive as long as the source exists. The texture must not be null.
ByteSource makePixelSource(const TexturePtr& texture) {
    const std::uint8_t* buffer = texture->getBuffer();
    switch (texture->getFormat()) {
    case gnrx::Texture::GREY8:
    case gnrx::Texture::RGB8:
    case gnrx::Texture::RGBA8:
        return [texture, buffer](std::uint32_t i) { return buffer[i]; };
    case gnrx::Texture::GREY16:
        return [texture, buffer](std::uint32_t i) {
            std::uint16_t v = 0;
            // memcpy reads the two bytes without asking for an aligned address, and the index is
            // widened first so that doubling it cannot wrap at 32 bits. A stored 257 gives 1, and
            // 65535 gives 255.
            std::memcpy(&v, buffer + 2 * static_cast<std::size_t>(i), sizeof(v));
            return roundToByte(static_cast<float>(v) / 65535.0f * 255.0f);
        };
    case gnrx::Texture::FLOAT32: {
        // The limits start reversed so that the first ordinary value sets both. NaN fails both
        // comparisons and so does not affect the range. The scan runs once, when the source is
        // made, and covers the elements of all channels together, so the channels keep their
        // relation to each other.
        float lo = std::numeric_limits<float>::max();
        float hi = -std::numeric_limits<float>::max();
        const std::uint64_t count = texture->getBufferSize() / 4;
        for (std::uint64_t i = 0; i < count; ++i) {
            float v = 0.0f;
            std::memcpy(&v, buffer + 4 * i, sizeof(v));
            if (v < lo)
                lo = v;
            if (v > hi)
                hi = v;
        }
        const float range = hi - lo;
        return [texture, buffer, lo, range](std::uint32_t i) -> std::uint8_t {
            float v = 0.0f;
            std::memcpy(&v, buffer + 4 * static_cast<std::size_t>(i), sizeof(v));
            // A single value (or none finite) has no range: every pixel is 0.
            if (!(range > 0.0f))
                return 0;
            // With values from -1 to 3 the range is 4, so an element of 1 gives 2 / 4 * 255 =
            // 127.5 and is stored as 128.
            return roundToByte((v - lo) / range * 255.0f);
        };
    }
    default:
        return [](std::uint32_t) -> std::uint8_t { return 0; };
    }
}

ByteSource makeChannelSource(ByteSource source, std::uint32_t channels, std::uint32_t channel) {
    // A one-channel source yields its only channel whatever is asked for, which spreads grey over
    // red, green and blue. With 3 channels and channel 1, pixel 2 reads element 3 * 2 + 1 = 7. The
    // channel count must be at least 1.
    const std::uint32_t k = std::min(channel, channels - 1);
    return [source = std::move(source), channels, k](std::uint32_t p) { return source(channels * p + k); };
}

ByteSource makeLuminanceSource(ByteSource source) {
    return [source = std::move(source)](std::uint32_t p) {
        const std::uint8_t rgb[3] = {source(3 * p), source(3 * p + 1), source(3 * p + 2)};
        return luminance(rgb);
    };
}

ByteSource makeConstantSource(std::uint8_t value) {
    return [value](std::uint32_t) { return value; };
}

// Needs at least `channels` entries in sources, none of them empty, since each is called once per
// pixel.
TexturePtr buildEightBitTexture(std::uint32_t width, std::uint32_t height, std::uint32_t channels,
                                gnrx::Texture::PixelFormat format, const std::vector<ByteSource>& sources,
                                const std::wstring& name) {
    const std::size_t size = static_cast<std::size_t>(width) * height * channels;
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size]());
    const std::uint32_t pixels = width * height;
    for (std::uint32_t p = 0; p < pixels; ++p)
        for (std::uint32_t j = 0; j < channels; ++j)
            bytes[j + static_cast<std::size_t>(p) * channels] = sources[j](p);
    // The URI is created after the pixels are filled in and before release() below, while the
    // block is still held here; the builder is then given the raw pointer.
    gnrx::URIPtr uri = gnrx::URIUtils::createMemoryURI(bytes.get(), size, L".raw");
    if (!name.empty())
        uri = gnrx::URIUtils::addQuery(uri, gnrx::URI::QUERY_TEXTURE_NAME, name);
    gnrx::TextureBuilder builder;
    return builder.createTextureAndReset(uri, width, height, format, bytes.release());
}

TexturePtr toEightBitTexture(const TexturePtr& texture) {
    if (!texture)
        return texture;
    const gnrx::Texture::PixelFormat format = texture->getFormat();
    if (format == gnrx::Texture::GREY8 || format == gnrx::Texture::RGB8 || format == gnrx::Texture::RGBA8)
        return texture;
    const std::uint32_t channels = gnrx::Texture::getChannelCount(format);
    // One element source serves all the channel sources, so a FLOAT32 texture is scanned for its
    // range once. The channel count stays the same; only the element size changes.
    const ByteSource pixels = makePixelSource(texture);
    std::vector<ByteSource> sources;
    for (std::uint32_t j = 0; j < channels; ++j)
        sources.push_back(makeChannelSource(pixels, channels, j));
    return buildEightBitTexture(texture->getWidth(), texture->getHeight(), channels, eightBitFormat(channels), sources,
                                std::wstring());
}

void encodeFixedDimensionsRaw(gnr::SimpleOutputCallbacks* callbacks, const TexturePtr& texture,
                              const TextureComposer& composer) {
    const TexturePtr eightBit = toEightBitTexture(texture);
    Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
    // Plain bytes are asked for because resize checks the block against width x height x channels,
    // for example 12 bytes for 2 x 2 in RGB8.
    builder->setBool(L"textureBase64", false);
    builder->setBool(L"textureFlipH", false);
    const std::int32_t dimensions[] = {static_cast<std::int32_t>(composer.width),
                                       static_cast<std::int32_t>(composer.height)};
    builder->setIntArray(L"textureFixedDimensions", dimensions, 2);
    const Owned<const gnr::AttributeMap> given(builder->createAttributeMap());
    const Owned<const gnr::EncoderInfo> info(manager().createEncoderInfo(RAW_ENCODER_ID));
    if (!info)
        throw gnrx::StatusException(gnr::STATUS_ENCODER_NOT_FOUND);
    const gnr::AttributeMap* validated = nullptr;
    const gnr::Status status = info->createValidatedOptionsAndStates(given.get(), &validated, nullptr);
    // The map gets its owner before the status is looked at, so the throw that follows does not
    // leave it behind.
    const Owned<const gnr::AttributeMap> options(validated);
    if (status != gnr::STATUS_OK)
        throw gnrx::StatusException(status);
    const std::shared_ptr<gnrx::Encoder> encoder = manager().createEncoder(RAW_ENCODER_ID, options.get(), callbacks);
    if (!encoder)
        throw gnrx::StatusException(gnr::STATUS_ENCODER_NOT_FOUND);
    encoder->encode(std::vector<std::shared_ptr<gnrx::Content>>{eightBit});
}

// A texture that already has the right size keeps its format, so GREY16 stays 16-bit here, while a
// scaled texture comes back with 8 bits per channel. composeChannels therefore still has to deal
// with wider formats.
TexturePtr TextureComposer::resize(const TexturePtr& texture) const {
    if (!texture || (texture->getWidth() == width && texture->getHeight() == height))
        return texture;
    SingleWriteOutputCallbacks callbacks;
    encodeFixedDimensionsRaw(&callbacks, texture, *this);
    // The conversion to 8 bits keeps the number of channels, so the count of the original format
    // also describes the encoded block.
    const std::uint32_t channels = gnrx::Texture::getChannelCount(texture->getFormat());
    // The texture builder reads width x height x channels bytes: a shorter block is a failed encode.
    if (callbacks.bytes() == nullptr || callbacks.size() != static_cast<std::uint64_t>(width) * height * channels)
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
    // Pointer and count are read here, ahead of release(), which clears both.
    const gnrx::URIPtr uri = gnrx::URIUtils::createMemoryURI(callbacks.bytes(), callbacks.size(), L".raw");
    gnrx::TextureBuilder builder;
    return builder.createTextureAndReset(uri, width, height, eightBitFormat(channels), callbacks.release());
}

TexturePtr TextureComposer::composeChannels(const std::vector<TexturePtr>& sources,
                                            const std::array<std::uint8_t, 3>& defaults) {
    std::vector<TexturePtr> resized(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        // A source given more than once is resized only at its first place, and later places share
        // that result. For (colour, colour, colour, opacity) the second and third entries find the
        // first, so at most two resizes run.
        std::size_t earlier = 0;
        while (earlier < i && sources[earlier] != sources[i])
            ++earlier;
        resized[i] = earlier < i ? resized[earlier] : resize(sources[i]);
    }
    if (std::all_of(resized.begin(), resized.end(), [](const TexturePtr& t) { return !t || isEightBit(*t); }))
        return composeEightBit(resized, defaults);
    const auto channelSource = [](const TexturePtr& t, std::uint32_t k) {
        return makeChannelSource(makePixelSource(t), gnrx::Texture::getChannelCount(t->getFormat()), k);
    };
    std::vector<ByteSource> channels;
    // k selects both the source and the channel within it: blue is channel 2 of source 2, or the
    // only channel if that source is grey.
    for (std::uint32_t k = 0; k < 3; ++k)
        channels.push_back(k < resized.size() && resized[k] ? channelSource(resized[k], k)
                                                            : makeConstantSource(defaults[k]));
    pixelFormat = gnrx::Texture::RGB8;
    // A null fourth source counts as absent and the result is RGB8. For alpha, channel count - 1
    // is the value itself in a grey source and the alpha channel in an RGBA one.
    if (resized.size() > 3 && resized[3]) {
        pixelFormat = gnrx::Texture::RGBA8;
        const std::uint32_t count = gnrx::Texture::getChannelCount(resized[3]->getFormat());
        channels.push_back(count == 3 ? makeLuminanceSource(makePixelSource(resized[3]))
                                      : channelSource(resized[3], count - 1));
    }
    return buildEightBitTexture(width, height, pixelFormat == gnrx::Texture::RGBA8 ? 4 : 3,
                                static_cast<gnrx::Texture::PixelFormat>(pixelFormat), channels, name);
}

// Must give the same bytes as the function-based path in composeChannels, so a change to the
// channel or alpha rules belongs in both. Sources that are present must already have the
// composer's size, because the loop indexes their buffers by the composer's pixel count.
TexturePtr TextureComposer::composeEightBit(const std::vector<TexturePtr>& resized,
                                            const std::array<std::uint8_t, 3>& defaults) {
    // The byte sources of composeChannels read straight from the buffers: channel k of pixel p is
    // base[stride * p + offset], or a constant where base is null.
    struct Plan {
        const std::uint8_t* base = nullptr;
        std::uint32_t stride = 0;
        std::uint32_t offset = 0;
        std::uint8_t constant = 0;
    };
    Plan plans[3];
    for (std::uint32_t k = 0; k < 3; ++k) {
        if (k < resized.size() && resized[k]) {
            const std::uint32_t c = gnrx::Texture::getChannelCount(resized[k]->getFormat());
            // For source 1 in RGB8 the stride is 3 and the offset 1, so pixel 2 reads byte 7; in
            // GREY8 they are 1 and 0, and it reads byte 2.
            plans[k] = {resized[k]->getBuffer(), c, std::min(k, c - 1), 0};
        } else {
            plans[k].constant = defaults[k];
        }
    }
    const TexturePtr alpha = resized.size() > 3 ? resized[3] : TexturePtr();
    const std::uint32_t alphaChannels = alpha ? gnrx::Texture::getChannelCount(alpha->getFormat()) : 0;
    const std::uint8_t* alphaBytes = alpha ? alpha->getBuffer() : nullptr;
    pixelFormat = alpha ? gnrx::Texture::RGBA8 : gnrx::Texture::RGB8;
    const std::uint32_t channels = alpha ? 4 : 3;
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    // Left uninitialised, as the loop writes 3 or 4 bytes for each pixel and so fills the whole
    // block.
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[pixels * channels]);
    std::uint8_t* out = bytes.get();
    for (std::size_t p = 0; p < pixels; ++p, out += channels) {
        for (int k = 0; k < 3; ++k)
            out[k] = plans[k].base ? plans[k].base[plans[k].stride * p + plans[k].offset] : plans[k].constant;
        // Pixel 2 takes byte 4 * 2 + 4 - 1 = 11 of an RGBA8 source, byte 2 of a GREY8 one, and the
        // luminance of bytes 6 to 8 of an RGB8 one.
        if (alpha)
            out[3] =
                alphaChannels == 3 ? luminance(alphaBytes + 3 * p) : alphaBytes[alphaChannels * p + alphaChannels - 1];
    }
    gnrx::URIPtr uri = gnrx::URIUtils::createMemoryURI(bytes.get(), pixels * channels, L".raw");
    if (!name.empty())
        uri = gnrx::URIUtils::addQuery(uri, gnrx::URI::QUERY_TEXTURE_NAME, name);
    gnrx::TextureBuilder builder;
    return builder.createTextureAndReset(uri, width, height, static_cast<gnrx::Texture::PixelFormat>(pixelFormat),
                                         bytes.release());
}

// White appears only when the colour texture is null; a null opacity gives an RGB8 result without
// alpha.
TexturePtr TextureComposer::composeWithOpacity(const TexturePtr& color, const TexturePtr& opacity) {
    return composeChannels({color, color, color, opacity}, {255, 255, 255});
}

} // namespace common
