/*
 * Builds small inputs with predictable contents for atlas tests and runs a fake encoder in place
 * of the real RAW one. Textures carry a pixel pattern that can be recomputed from coordinates, and
 * materials are written and read back through the same layer table. A RawRuntime publishes a
 * manager whose factory creates the fake encoder, which sends its scaled pixels to the output
 * callbacks. The encoder's behaviour and its call count live in one global state that each new
 * RawRuntime resets, so only one such object should exist at a time.
 */
#pragma once

// Textures, meshes, materials, a statistics recorder and a fake RAW texture encoder for the
// texture atlas tests.

#include "encodeprep/atlas/TextureAtlasBuilder.h"
#include "extension/ExtensionManagerImpl.h"
#include "runtime/RuntimeState.h"

#include "gnr/AttributeMap.h"
#include "gnr/SimpleOutputCallbacks.h"
#include "gnrtest/NullCallbacks.h"
#include "gnrx/EncodeOptionsValidator.h"
#include "gnrx/Encoder.h"
#include "gnrx/EncoderFactory.h"
#include "gnrx/EncoderInfoBuilder.h"
#include "gnrx/StatusException.h"
#include "gnrx/Texture.h"

#include "util/BuiltinMaterialKeys.h"
#include "util/MaterialRegistry.h"
#include "util/SimpleTexture.h"
#include "util/TextureHeader.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace atlastest {

using core::TexturePtr;

inline const util::Shader& shader() {
    return util::detail::builtinShader();
}

inline std::uint64_t key(const wchar_t* name) {
    return shader().getKey(name);
}

// Byte b of pixel (x, y): a value that names the pixel and the byte.
inline std::uint8_t pixelByte(std::uint32_t x, std::uint32_t y, std::uint32_t b) {
    // The sum wraps modulo 256: pixel (2, 1), byte 1 gives 14 + 13 + 101 = 128. Neighbouring
    // pixels differ, but values do repeat farther apart, as (13, 0) and (0, 7) both give 91 for
    // byte 0.
    return static_cast<std::uint8_t>(x * 7 + y * 13 + b * 101);
}

inline TexturePtr texture(const std::wstring& name, std::uint32_t w, std::uint32_t h, std::int32_t format = 3) {
    const std::uint32_t d = util::getBytesPerPixel(format);
    // Rows are packed without padding, so the byte offset is (y * w + x) * d. Widening the width
    // first keeps the product out of 32-bit arithmetic.
    auto pixels = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(w) * h * d);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            for (std::uint32_t b = 0; b < d; ++b)
                pixels[(static_cast<std::size_t>(y) * w + x) * d + b] = pixelByte(x, y, b);
    return std::make_shared<util::SimpleTexture>(name, w, h, format, std::move(pixels));
}

inline const std::uint8_t* pixels(const util::Texture& t) {
    return t.getData()->data;
}

inline util::TextureHeader header(const util::Texture& t) {
    return util::TextureHeader::read(t.getHeader()->data);
}

using Box = std::array<float, 4>; // umin, vmin, umax, vmax

// One quad whose corners carry the box's corners in each listed UV set.
inline std::shared_ptr<util::Mesh> quad(const std::map<std::size_t, Box>& sets) {
    const std::vector<util::Vector3f> vertices = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    std::vector<std::vector<util::Vector2f>> uvs(util::UV_SET_COUNT);
    std::array<std::vector<std::uint32_t>, util::UV_SET_COUNT> uvIndices;
    for (const auto& [set, b] : sets) {
        // The corners run (umin, vmin), (umax, vmin), (umax, vmax), (umin, vmax), so a box {0, 0,
        // 2, 1} gives (0,0), (2,0), (2,1), (0,1). The set number must be below UV_SET_COUNT, as
        // the index is not checked; sets that aren't listed stay empty.
        uvs[set] = {{b[0], b[1]}, {b[2], b[1]}, {b[2], b[3]}, {b[0], b[3]}};
        uvIndices[set] = {0, 1, 2, 3};
    }
    const std::vector<util::Mesh::Polygon> faces = {util::Mesh::Polygon({0, 1, 2, 3}, {0, 1, 0}, uvIndices)};
    return std::make_shared<util::Mesh>("quad", vertices, std::vector<util::Vector3f>{}, uvs, faces,
                                        util::Material(shader()));
}

// A material of the built-in shader with the textures in the given legacy layers.
inline util::Material material(const std::map<std::int32_t, TexturePtr>& layers) {
    util::Material m(shader());
    for (const auto& [layer, t] : layers) {
        // The layer number is used directly as an index, so it must be a valid, non-negative
        // position in the table. The slot selects the shader key and the element selects the entry
        // within that key.
        const auto& use = util::BuiltinMaterialKeys::UV_SET_TEXTURES[static_cast<std::size_t>(layer)];
        m.setValue(key(util::BuiltinMaterialKeys::NAMES[use.slot].data()), use.element, t, t->getName());
    }
    return m;
}

// Uses the same table as material(), so layer(m, k) reads exactly the place where material() put
// the texture for layer k.
inline TexturePtr layer(const util::Material& m, std::size_t k) {
    const auto& use = util::BuiltinMaterialKeys::UV_SET_TEXTURES[k];
    return m.getTexture(key(util::BuiltinMaterialKeys::NAMES[use.slot].data()), use.element);
}

// One logStats call: content type and the map's entries as texts (arrays as lists).
struct Stats {
    gnr::ContentType type = gnr::CT_UNDEFINED;
    // Starting at 99 rather than 0 keeps a field that was never filled in apart from a reported
    // zero.
    std::uint64_t handle = 99;
    std::size_t shapeCount = 99;
    // Keeps the order in which the map lists its keys, which the sorted map of values below loses.
    std::vector<std::wstring> keys;
    std::map<std::wstring, std::vector<std::wstring>> values;
};

class StatsRecorder : public gnrtest::NullOutputCallbacks {
public:
    std::vector<Stats> stats;

    // Copies everything into strings of its own during the call, so a record stays usable after
    // the attribute map is gone. Of the shapes only their number is kept.
    gnr::Status logStats(std::uint64_t handle, const std::uint64_t*, size_t count, gnr::ContentType type,
                         const gnr::AttributeMap* map) override {
        Stats s;
        s.type = type;
        s.handle = handle;
        s.shapeCount = count;
        std::size_t n = 0;
        const wchar_t* const* keys = map->getKeys(&n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::wstring k = keys[i];
            s.keys.push_back(k);
            switch (map->getType(k.c_str())) {
            case gnr::Attributable::PT_INT:
                s.values[k] = {std::to_wstring(map->getInt(k.c_str()))};
                break;
            case gnr::Attributable::PT_STRING:
                s.values[k] = {map->getString(k.c_str())};
                break;
            case gnr::Attributable::PT_STRING_ARRAY: {
                std::size_t m = 0;
                const wchar_t* const* items = map->getStringArray(k.c_str(), &m);
                s.values[k].assign(items, items + m);
                break;
            }
            default:
                // Any other type leaves a visible mark instead of dropping the key, so a
                // comparison of the values still notices it.
                s.values[k] = {L"?"};
            }
        }
        stats.push_back(std::move(s));
        return gnr::STATUS_OK;
    }

    std::uint64_t open(const wchar_t*, gnr::ContentType, const wchar_t*, StringEncoding, OpenMode,
                       gnr::Status* = nullptr) override {
        return 0;
    }
};

// How the fake RAW encoder answers.
enum class RawMode { SCALE, NO_BLOCK, SHORT_BLOCK };

// Tests never hold the encoder themselves, since the factory creates it. They set its behaviour
// and read its call count through this state.
struct RawWorld {
    RawMode mode = RawMode::SCALE;
    int encodes = 0;
};

// A static inside an inline function is one object for the whole program, so every source file
// including this header sees the same state.
inline RawWorld& rawWorld() {
    static RawWorld instance;
    return instance;
}

// Scales the texture by nearest neighbour so that its larger side is "textureMaxDimension" and
// writes the pixels as block 0.
class FakeRawEncoder : public gnrx::TextureEncoder {
public:
    using gnrx::TextureEncoder::TextureEncoder;

    void encode(const std::vector<std::shared_ptr<gnrx::Content>>& contents) override {
        // Counted before anything else, so calls that end without a block are included.
        ++rawWorld().encodes;
        // Expects callbacks derived from SimpleOutputCallbacks and a texture as the first content;
        // neither cast is checked before use.
        auto* out = dynamic_cast<gnr::SimpleOutputCallbacks*>(getCallbacks());
        const auto* t = dynamic_cast<const gnrx::Texture*>(contents.at(0).get());
        const std::int32_t m = getOptions()->getInt(L"textureMaxDimension");
        const std::uint32_t w = t->getWidth(), h = t->getHeight();
        const std::uint32_t d = gnrx::Texture::getBytesPerPixel(t->getFormat());
        // The larger side becomes m and the other is truncated: 8 by 4 with m = 2 gives f = 0.25
        // and 2 by 1. A very narrow texture can truncate to 0, as 8 by 1 does here; the loops then
        // never run, so their divisions by nw and nh are not reached.
        const double f = static_cast<double>(m) / std::max(w, h);
        const auto nw = static_cast<std::uint32_t>(static_cast<std::int32_t>(w * f));
        const auto nh = static_cast<std::uint32_t>(static_cast<std::int32_t>(h * f));
        std::vector<std::uint8_t> scaled(static_cast<std::size_t>(nw) * nh * d);
        // Integer division picks the source pixel: going from 8 columns to 2, x = 1 reads column 1
        // * 8 / 2 = 4. Pixels are copied and not blended, so the expected result can be computed
        // from pixelByte().
        for (std::uint32_t y = 0; y < nh; ++y)
            for (std::uint32_t x = 0; x < nw; ++x)
                for (std::uint32_t b = 0; b < d; ++b)
                    scaled[(static_cast<std::size_t>(y) * nw + x) * d + b] =
                        t->getBuffer()[((static_cast<std::size_t>(y) * h / nh) * w + x * w / nw) * d + b];
        if (rawWorld().mode == RawMode::NO_BLOCK)
            return;
        // Keeps the first half of the bytes, so the block is delivered but is too small for the
        // scaled size: 6 bytes become 3.
        if (rawWorld().mode == RawMode::SHORT_BLOCK)
            scaled.resize(scaled.size() / 2);
        const std::uint64_t handle =
            out->open(getID().c_str(), gnr::CT_TEXTURE, L"scaled.raw", gnr::SimpleOutputCallbacks::SE_NATIVE,
                      gnr::SimpleOutputCallbacks::ALWAYS);
        out->write(handle, scaled.data(), scaled.size());
        out->close(handle);
    }
};

// Throws the status it was made with from every validation.
class FailingValidator : public gnrx::EncodeOptionsValidator {
public:
    // Attached by rawInfo() only when a status other than STATUS_OK is asked for, which lets a
    // test choose the error that validation raises.
    explicit FailingValidator(gnr::Status s) : status(s) {}
    void validate(gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap>&,
                  gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder>&, std::shared_ptr<gnrx::OptionStates>&) override {
        throw gnrx::StatusException(status);
    }
    gnr::Status status;
};

inline const gnr::EncoderInfo* rawInfo(const std::wstring& id, gnr::Status failValidation) {
    gnrx::EncoderInfoBuilder builder;
    builder.setType(gnr::CT_TEXTURE);
    builder.setID(id);
    builder.setName(L"Fake RAW encoder");
    builder.setDescription(L"scales textures by nearest neighbour");
    // The options builder comes from create() and is given back with destroy(), once the finished
    // map has been handed to the encoder info.
    gnr::AttributeMapBuilder* options = gnr::AttributeMapBuilder::create();
    options->setInt(L"textureMaxDimension", 0);
    builder.setDefaultOptions(options->createAttributeMap());
    options->destroy();
    if (failValidation != gnr::STATUS_OK)
        builder.setValidator(std::make_shared<FailingValidator>(failValidation));
    return builder.create();
}

class FakeRawFactory : public gnrx::EncoderFactory {
public:
    FakeRawFactory(const std::wstring& id, gnr::Status failValidation)
        : gnrx::EncoderFactory(rawInfo(id, failValidation)) {}
    gnrx::Encoder* create(const gnr::AttributeMap* options, gnr::Callbacks* callbacks) const override {
        return new FakeRawEncoder(getID(), options, callbacks);
    }
};

// A manager holding the fake RAW encoder (under another id when `id` is given), published as the
// instance while the object lives, with the runtime state set to initialised for that time.
class RawRuntime {
public:
    explicit RawRuntime(RawMode mode = RawMode::SCALE, const std::wstring& id = L"com.velk.gnr.codecs.RAWEncoder",
                        gnr::Status failValidation = gnr::STATUS_OK) {
        // Replaces the whole state, so the encode count starts at 0 whatever an earlier test left
        // behind.
        rawWorld() = RawWorld{mode, 0};
        manager.addFactory(new FakeRawFactory(id, failValidation));
        manager.addExtensionLibraries(nullptr, 0);
        // The instance is published before the state turns to initialized, so that state is never
        // set without a manager behind it. The destructor undoes the two steps in reverse order.
        gnrx::ExtensionManager::setInstance(&manager);
        runtime::writeState(runtime::State::INITIALIZED);
    }
    ~RawRuntime() {
        // The manager is a member and is destroyed only after this body has run, so the published
        // pointer is cleared while its target still exists.
        runtime::writeState(runtime::State::NEW);
        gnrx::ExtensionManager::setInstance(nullptr);
    }
    // Copying is ruled out because the published instance points at this object's own manager, and
    // the destructor of a copy would clear it while the first object is still in use.
    RawRuntime(const RawRuntime&) = delete;
    RawRuntime& operator=(const RawRuntime&) = delete;

    core::ExtensionManagerImpl manager;
};

} // namespace atlastest
