#pragma once

// Support of the texture encoder tests: textures made from pixels, an encoder of the library run
// into memory output callbacks, and what it wrote.

#include "textures/TextureTestSupport.h"

#include "gnr/MemoryOutputCallbacks.h"
#include "gnrx/Encoder.h"
#include "gnrx/Texture.h"
#include "gnrx/URI.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace texturetest {

// Starts the runtime with the adaptors (file streams of the data backend) and codecs plug-ins
// once per process; it shuts down when the process ends.
inline void ensureFileRuntime() {
    struct Runtime {
        Runtime() {
            const std::wstring adaptors = std::filesystem::path(GNR_ADAPTORS_PLUGIN).wstring();
            const std::wstring codecs = std::filesystem::path(GNR_CODECS_PLUGIN).wstring();
            const wchar_t* paths[] = {adaptors.c_str(), codecs.c_str()};
            gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
            handle.reset(gnr::init(paths, 2, gnr::LOG_WARNING, &status));
        }
        codecstest::Owned<const gnr::Object> handle;
    };
    static Runtime runtime;
    ASSERT_NE(runtime.handle.get(), nullptr);
}

// A texture of the pixels (copied) under the URI text (none when empty).
inline std::shared_ptr<gnrx::Texture> makeTexture(std::uint32_t w, std::uint32_t h, gnrx::Texture::PixelFormat format,
                                                  const std::vector<std::uint8_t>& pixels, const std::wstring& uri,
                                                  const std::function<void(gnrx::TextureBuilder&)>& metadata = {}) {
    gnrx::TextureBuilder builder;
    if (metadata)
        metadata(builder);
    auto* copy = new std::uint8_t[pixels.size() + 1];
    std::memcpy(copy, pixels.data(), pixels.size());
    return builder.createTexture(uri.empty() ? nullptr : gnrx::URI::create(uri), w, h, format, copy);
}

// Sample (x, y, channel) = fill(x, y, c) as bytes, rows top to bottom.
inline std::vector<std::uint8_t>
bytePixels(std::uint32_t w, std::uint32_t h, int channels,
           const std::function<std::uint8_t(std::uint32_t, std::uint32_t, int)>& fill) {
    std::vector<std::uint8_t> pixels;
    pixels.reserve(static_cast<std::size_t>(w) * h * static_cast<std::size_t>(channels));
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                pixels.push_back(fill(x, y, c));
    return pixels;
}

template <class T> std::vector<std::uint8_t> asBytes(const std::vector<T>& samples) {
    std::vector<std::uint8_t> bytes(samples.size() * sizeof(T));
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

struct Block {
    std::wstring name;
    std::wstring encoderId;
    std::vector<std::uint8_t> bytes;
    std::string text() const { return std::string(bytes.begin(), bytes.end()); }
};

// What an encoder run wrote, or the failure it raised.
struct EncodeRun {
    std::vector<Block> blocks;
};

// Runs a new encoder E (id, validated-like options) over the contents into memory callbacks.
template <class E>
EncodeRun encodeInto(const std::wstring& id, const gnr::AttributeMap* options,
                     const std::vector<std::shared_ptr<gnrx::Content>>& contents,
                     gnr::MemoryOutputCallbacks* callbacks = nullptr) {
    registeredDecoders(); // GDAL's drivers
    codecstest::Owned<gnr::MemoryOutputCallbacks> own;
    if (callbacks == nullptr) {
        own.reset(gnr::MemoryOutputCallbacks::create());
        callbacks = own.get();
    }
    const std::size_t before = callbacks->getNumBlocks();
    E encoder(id, options, callbacks);
    encoder.encode(contents);
    EncodeRun run;
    for (std::size_t i = before; i < callbacks->getNumBlocks(); ++i) {
        std::size_t size = 0;
        const std::uint8_t* data = callbacks->getBlock(i, &size);
        run.blocks.push_back({callbacks->getBlockName(i), callbacks->getBlockEncoderId(i),
                              std::vector<std::uint8_t>(data, data + size)});
    }
    return run;
}

inline std::vector<std::shared_ptr<gnrx::Content>> contentsOf(std::vector<std::shared_ptr<gnrx::Texture>> textures) {
    return std::vector<std::shared_ptr<gnrx::Content>>(textures.begin(), textures.end());
}

} // namespace texturetest
