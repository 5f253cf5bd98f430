/*
 * Builds textures and materials in memory and swaps in an extension manager whose RAW encoder is a
 * fake. A RawRuntime resets the shared RawWorld, registers the factory and publishes its manager.
 * An encoder made by that factory takes its mode from RawWorld, counts its runs there and sends
 * the scaled pixels out through the callbacks it was given. The count stays readable until the
 * next RawRuntime resets it.
 */
#pragma once

// Textures, materials and a fake RAW texture encoder (nearest-neighbour scaling to
// "textureFixedDimensions") for the texture composition and atlas tests.

#include "CodecsTestSupport.h"
#include "extension/ExtensionManagerImpl.h"

#include "gnr/AttributeMap.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/SimpleOutputCallbacks.h"
#include "gnrx/EncodeOptionsValidator.h"
#include "gnrx/Encoder.h"
#include "gnrx/EncoderFactory.h"
#include "gnrx/EncoderInfoBuilder.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/ShaderBuilder.h"
#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"
#include "gnrx/URIUtils.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace atlastest {

using TexturePtr = std::shared_ptr<gnrx::Texture>;

// A texture whose bytes come from fill(x, y, channel), over a memory URI named `name`.
inline TexturePtr makeTexture(std::uint32_t w, std::uint32_t h, gnrx::Texture::PixelFormat format,
                              const std::function<std::uint8_t(std::uint32_t, std::uint32_t, std::uint32_t)>& fill,
                              const std::wstring& name = L"t") {
    // Pixels are interleaved and rows follow each other without padding. In a texture 100 wide
    // with 3 bytes per pixel, channel 1 of pixel (2, 1) is at (1 * 100 + 2) * 3 + 1 = 307.
    const std::uint32_t b = gnrx::Texture::getBytesPerPixel(format);
    // The cast makes the product 64 bits wide on 64-bit platforms; in 32 bits, 65536 by 65536
    // would wrap to 0. The memory URI and the texture both refer to this buffer, so it must not be
    // freed here.
    auto* pixels = new std::uint8_t[static_cast<std::size_t>(w) * h * b];
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            for (std::uint32_t k = 0; k < b; ++k)
                pixels[(static_cast<std::size_t>(y) * w + x) * b + k] = fill(x, y, k);
    const gnrx::URIPtr uri = gnrx::URIUtils::addQuery(
        gnrx::URIUtils::createMemoryURI(pixels, static_cast<std::uint64_t>(w) * h * b, L".raw"),
        gnrx::URI::QUERY_TEXTURE_NAME, name);
    return gnrx::TextureBuilder().createTextureAndReset(uri, w, h, format, pixels);
}

// A texture of raw element bytes (GREY16 or FLOAT32 elements written with memcpy).
template <class T>
TexturePtr makeElementTexture(std::uint32_t w, std::uint32_t h, gnrx::Texture::PixelFormat format,
                              const std::vector<T>& elements) {
    // The size comes from the elements and not from w, h and format, so the caller must pass
    // exactly as many as the format needs: a 4 by 2 GREY16 texture takes 8 elements, 16 bytes.
    // They are copied in the byte order of the machine.
    const std::size_t size = elements.size() * sizeof(T);
    auto* pixels = new std::uint8_t[size];
    std::memcpy(pixels, elements.data(), size);
    return gnrx::TextureBuilder().createTextureAndReset(gnrx::URIUtils::createMemoryURI(pixels, size, L".raw"), w, h,
                                                        format, pixels);
}

// The pixel must hold at least one byte per channel of the format, because it is indexed by
// channel without a check.
inline TexturePtr solid(std::uint32_t w, std::uint32_t h, gnrx::Texture::PixelFormat format,
                        const std::vector<std::uint8_t>& pixel, const std::wstring& name = L"solid") {
    return makeTexture(
        w, h, format, [pixel](std::uint32_t, std::uint32_t, std::uint32_t k) { return pixel[k]; }, name);
}

// A pattern whose bytes differ by position and channel.
inline TexturePtr pattern(std::uint32_t w, std::uint32_t h, gnrx::Texture::PixelFormat format,
                          const std::wstring& name = L"pattern", std::uint32_t seed = 0) {
    return makeTexture(
        w, h, format,
        [seed](std::uint32_t x, std::uint32_t y, std::uint32_t k) {
            // The cast keeps the sum modulo 256: x 30, y 10, channel 2 and seed 0 give 210 + 130 +
            // 122 = 462, stored as 206. Another seed shifts all the bytes by the same amount.
            return static_cast<std::uint8_t>(x * 7 + y * 13 + k * 61 + seed * 29);
        },
        name);
}

// Materials need the runtime's built-in shader: the runtime runs once per process.
inline std::shared_ptr<gnrx::Material> makeMaterial(const std::function<void(gnrx::MaterialBuilder&)>& fill,
                                                    bool pbr = false);

// Each call builds a new shader object that is given nothing but its name.
inline std::shared_ptr<gnrx::Shader> pbrShader() {
    gnrx::ShaderBuilder builder;
    builder.setName(L"QuarnelPBRShader");
    return builder.createSharedAndReset();
}

// The runtime has to be up before the builder is constructed, and fill has to set its values
// before the material is created from the builder.
inline std::shared_ptr<gnrx::Material> makeMaterial(const std::function<void(gnrx::MaterialBuilder&)>& fill, bool pbr) {
    codecstest::ensureRuntime();
    std::unique_ptr<gnrx::MaterialBuilder> builder =
        pbr ? std::make_unique<gnrx::MaterialBuilder>(pbrShader()) : std::make_unique<gnrx::MaterialBuilder>();
    fill(*builder);
    return builder->createSharedAndReset();
}

// Supplies one empty string per texture, so that both arrays have the same length.
inline void setTextures(gnrx::MaterialBuilder& b, const wchar_t* key, const std::vector<TexturePtr>& textures) {
    b.setTextureArray(key, textures, std::vector<std::wstring>(textures.size(), L""));
}

// How the fake RAW encoder answers.
enum class RawMode { SCALE, THROW };

// Kept outside the encoder because the factory creates encoders out of the test's reach. The test
// chooses the mode and reads the count here.
struct RawWorld {
    RawMode mode = RawMode::SCALE;
    int encodes = 0;
};

// A static local of an inline function is one object for the whole program, so the encoder and the
// tests see the same state across source files.
inline RawWorld& rawWorld() {
    static RawWorld instance;
    return instance;
}

// Scales the texture by nearest neighbour to "textureFixedDimensions" and writes its pixels as
// one block.
class FakeRawEncoder : public gnrx::TextureEncoder {
public:
    using gnrx::TextureEncoder::TextureEncoder;

    // Only the first content is encoded. The run is counted before the mode is looked at, so a run
    // that throws counts too.
    void encode(const std::vector<std::shared_ptr<gnrx::Content>>& contents) override {
        ++rawWorld().encodes;
        if (rawWorld().mode == RawMode::THROW)
            throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED, "no RAW encoder here");
        auto* out = dynamic_cast<gnr::SimpleOutputCallbacks*>(getCallbacks());
        const auto* t = dynamic_cast<const gnrx::Texture*>(contents.at(0).get());
        std::size_t count = 0;
        const std::int32_t* size = getOptions()->getIntArray(L"textureFixedDimensions", &count);
        const std::uint32_t nw = static_cast<std::uint32_t>(size[0]), nh = static_cast<std::uint32_t>(size[1]);
        // An empty size is an error of the calling code, so it raises std::logic_error and not the
        // StatusException that stands for a failed encode.
        if (count != 2 || nw == 0 || nh == 0)
            throw std::logic_error("the RAW encoder was asked for an empty size");
        const std::uint32_t w = t->getWidth(), h = t->getHeight();
        const std::uint32_t d = gnrx::Texture::getBytesPerPixel(t->getFormat());
        std::vector<std::uint8_t> scaled(static_cast<std::size_t>(nw) * nh * d);
        // The source index is x * w / nw rounded down: from 4 to 2 pixels it picks 0 and 2, from 2
        // to 4 it picks 0, 0, 1, 1. As x is below nw, the result is below w and stays inside the
        // row; the same holds for y. Bytes are copied unchanged, so the format is kept.
        for (std::uint32_t y = 0; y < nh; ++y)
            for (std::uint32_t x = 0; x < nw; ++x)
                for (std::uint32_t b = 0; b < d; ++b)
                    scaled[(static_cast<std::size_t>(y) * nw + x) * d + b] =
                        t->getBuffer()[((static_cast<std::size_t>(y) * h / nh) * w + x * w / nw) * d + b];
        // The handle from open() ties the write and the close to one entity.
        const std::uint64_t handle =
            out->open(getID().c_str(), gnr::CT_TEXTURE, L"scaled.raw", gnr::SimpleOutputCallbacks::SE_NATIVE,
                      gnr::SimpleOutputCallbacks::ALWAYS);
        out->write(handle, scaled.data(), scaled.size());
        out->close(handle);
    }
};

inline const gnr::EncoderInfo* rawInfo() {
    gnrx::EncoderInfoBuilder builder;
    builder.setType(gnr::CT_TEXTURE);
    builder.setID(L"com.velk.gnr.codecs.RAWEncoder");
    builder.setName(L"Fake RAW encoder");
    builder.setDescription(L"scales textures by nearest neighbour");
    gnr::AttributeMapBuilder* options = gnr::AttributeMapBuilder::create();
    // encode() refuses zero by zero, so a request that arrives with this default unchanged ends in
    // an exception.
    const std::int32_t none[] = {0, 0};
    options->setIntArray(L"textureFixedDimensions", none, 2);
    options->setBool(L"textureBase64", false);
    options->setBool(L"textureFlipH", false);
    builder.setDefaultOptions(options->createAttributeMap());
    // The map has to be created before the builder is destroyed; the builder comes from create()
    // and is released through destroy(), not delete.
    options->destroy();
    return builder.create();
}

class FakeRawFactory : public gnrx::EncoderFactory {
public:
    FakeRawFactory() : gnrx::EncoderFactory(rawInfo()) {}
    gnrx::Encoder* create(const gnr::AttributeMap* options, gnr::Callbacks* callbacks) const override {
        return new FakeRawEncoder(getID(), options, callbacks);
    }
};

// A manager holding the fake RAW encoder, published as the instance while the object lives; the
// previous instance comes back afterwards.
class RawRuntime {
public:
    // The manager is published last, when the factory is already registered. The previous instance
    // is read in the initialiser, before the body replaces it. The world is reset too, so counts
    // from an earlier RawRuntime do not carry over.
    explicit RawRuntime(RawMode mode = RawMode::SCALE) : mPrevious(gnrx::ExtensionManager::instance()) {
        rawWorld() = RawWorld{mode, 0};
        manager.addFactory(new FakeRawFactory());
        manager.addExtensionLibraries(nullptr, 0);
        gnrx::ExtensionManager::setInstance(&manager);
    }
    // The body runs before the members are destroyed, so the published instance no longer points
    // to manager when it goes away. Nested objects must end in reverse order, as scopes do, for
    // each to restore the right instance.
    ~RawRuntime() { gnrx::ExtensionManager::setInstance(mPrevious); }
    // A copy would restore the previous instance a second time, so copying is ruled out.
    RawRuntime(const RawRuntime&) = delete;
    RawRuntime& operator=(const RawRuntime&) = delete;

    core::ExtensionManagerImpl manager;

private:
    // Not owned, only remembered: it must still be alive when this object ends.
    gnrx::ExtensionManager* mPrevious;
};

} // namespace atlastest
