/*
 * Turns a material into the plain numbers and GL textures that drawing takes. makeRenderMaterial
 * works through the texture slots twice: the first pass reads and checks them, the second gets the
 * textures and keeps a list of those newly created, so that a failure can take them out again. The
 * scalar values follow, read through small helpers that fill gaps with a fallback, then clamped
 * and rounded last.
 */
#include "rendermaterials/RenderMaterial.h"

#include "gltextures/TextureCache.h"
#include "util/Material.h"
#include "util/Texture.h"
#include "util/base/RuntimeErrorST.h"

#include <cmath>
#include <string>
#include <vector>

namespace renderer {

namespace {

using Keys = util::BuiltinMaterialKeys;

// n values of the key; those the material lacks are fallback.
template <std::size_t N>
std::array<double, N> readFloats(const util::Material& material, std::uint64_t key,
                                 const std::array<double, N>& fallback) {
    std::size_t count = 0;
    const double* values = material.getFloats(key, &count);
    std::array<double, N> r = fallback;
    // A null array leaves r as the fallback, a short one replaces just its first elements, and
    // values past N are ignored: 2, 3 over 1, 1, 0, 0, 0 gives 2, 3, 0, 0, 0.
    for (std::size_t i = 0; values && i < N && i < count; ++i)
        r[i] = values[i];
    return r;
}

float readFloat(const util::Material& material, std::uint64_t key) {
    return static_cast<float>(readFloats<1>(material, key, {0.0})[0]);
}

// Missing components become 0, so a colour stored as one number fills the first component alone.
void readColour(const util::Material& material, std::uint64_t key, float (&out)[3]) {
    const std::array<double, 3> v = readFloats<3>(material, key, {0.0, 0.0, 0.0});
    for (std::size_t i = 0; i < 3; ++i)
        out[i] = static_cast<float>(v[i]);
}

OpacityMode opacityModeOf(const std::wstring* text) {
    if (text) {
        if (*text == L"mask")
            return OpacityMode::Mask;
        if (*text == L"opaque")
            return OpacityMode::Opaque;
    }
    return OpacityMode::Blend;
}

} // namespace

// The slot is signed so that a negative number reaches the range check instead of wrapping to a
// huge index.
TextureSlotKeys textureSlotKeys(std::int64_t slot) {
    if (slot < 0 || slot >= static_cast<std::int64_t>(TEXTURE_SLOT_COUNT))
        throw util::RuntimeErrorST("unknown legacy texture " + std::to_string(slot));
    const auto s = static_cast<std::size_t>(slot);
    return {Keys::UV_SET_TEXTURES[s].slot, Keys::UV_SET_TEXTURES[s].element, Keys::UV_SET_TRAFOS[s]};
}

// The scale is a power of two, so scaling adds no rounding error of its own. 0.3 becomes 153.6,
// then 154, and returns 0.30078125; 0.301 becomes 154.112 and ends at the same value.
float quantizeMaterialValue(float v) {
    return std::nearbyint(v * 512.0f) / 512.0f;
}

std::unique_ptr<RenderMaterial> makeRenderMaterial(StateTracker& tracker, const RenderOptions& options,
                                                   const util::Material& material) {
    const Keys& keys = Keys::get(material.getOwnValues());
    auto m = std::make_unique<RenderMaterial>();

    // Every slot's key first, so that a refused texture fails before anything is uploaded.
    struct Pending {
        std::shared_ptr<const util::Texture> texture;
        // Left unset for an empty slot; the second pass reads it only where texture is set.
        std::array<double, 5> transform;
    };
    std::array<Pending, TEXTURE_SLOT_COUNT> pending;
    for (std::size_t s = 0; s < TEXTURE_SLOT_COUNT; ++s) {
        const TextureSlotKeys slotKeys = textureSlotKeys(static_cast<std::int64_t>(s));
        std::shared_ptr<const util::Texture> texture = material.getTexture(keys[slotKeys.texture], slotKeys.element);
        if (!texture || !texture->isValid())
            continue;
        pending[s].transform = readFloats<5>(material, keys[slotKeys.transform], {1.0, 1.0, 0.0, 0.0, 0.0});
        // A false result leaves the slot empty. An exception here needs no cleanup, since no
        // texture has been requested yet.
        if (validTextureKey(*texture, pending[s].transform.data(), s != NORMAL_SLOT))
            pending[s].texture = std::move(texture);
    }

    std::vector<TextureKey> added;
    try {
        for (std::size_t s = 0; s < TEXTURE_SLOT_COUNT; ++s) {
            if (!pending[s].texture)
                continue;
            bool created = false;
            m->textures[s] = getOrCreateTexture(tracker, options, pending[s].texture, pending[s].transform.data(),
                                                s != NORMAL_SLOT, &created);
            // Textures that were in the cache before are not listed, so a rollback leaves them
            // alone.
            if (created)
                added.push_back(m->textures[s]->key);
        }
    } catch (...) {
        // The material's own references must go first, or it would still hold the textures about
        // to be dropped.
        m.reset();
        for (const TextureKey& key : added)
            dropUnusedTexture(key);
        throw;
    }

    readColour(material, keys[Keys::AMBIENT_COLOR], m->ambient);
    readColour(material, keys[Keys::DIFFUSE_COLOR], m->diffuse);
    readColour(material, keys[Keys::SPECULAR_COLOR], m->specular);
    readColour(material, keys[Keys::EMISSIVE_COLOR], m->emissive);
    m->bumpValue = readFloat(material, keys[Keys::BUMP_VALUE]);
    m->opacity = readFloat(material, keys[Keys::OPACITY]);
    m->shininess = readFloat(material, keys[Keys::SHININESS]);
    m->reflectivity = readFloat(material, keys[Keys::REFLECTIVITY]);
    m->opacityCutoff = readFloat(material, keys[Keys::OPACITY_MAP_CUTOFF]);
    m->metallic = readFloat(material, keys[Keys::METALLIC]);
    m->roughness = readFloat(material, keys[Keys::ROUGHNESS]);
    // Both limits are multiples of 1/512, so the later rounding cannot push the value out of the
    // range.
    if (m->shininess < 0.0f)
        m->shininess = 0.0f;
    else if (m->shininess > 128.0f)
        m->shininess = 128.0f;
    m->opacityMode = static_cast<std::int32_t>(opacityModeOf(material.getStrings(keys[Keys::OPACITY_MAP_MODE])));
    m->isPBR = material.getShader().getName() == L"QuarnelPBRShader" ? 1 : 0;

    for (float(*colour)[3] : {&m->ambient, &m->diffuse, &m->specular, &m->emissive}) {
        for (float& v : *colour)
            v = quantizeMaterialValue(v);
    }
    for (float* v : {&m->bumpValue, &m->opacity, &m->shininess, &m->reflectivity})
        *v = quantizeMaterialValue(*v);
    return m;
}

} // namespace renderer
