#pragma once

// A util::Material as the shaders take it: the values as floats (most rounded to multiples of
// 1/512, so that materials that look the same share one material group), the opacity-map mode,
// the shader-model switch and the GL texture of each of the ten texture slots.

#include "glstate/ShaderLocs.h"
#include "gltextures/GLTexture.h"
#include "util/BuiltinMaterialKeys.h"

#include <array>
#include <cstdint>
#include <memory>

class RenderOptions;

namespace util {
class Material;
}

namespace renderer {

class StateTracker;

enum class OpacityMode : std::int32_t { Blend = 0, Mask = 1, Opaque = 2 };

struct RenderMaterial {
    std::array<std::shared_ptr<GLTexture>, TEXTURE_SLOT_COUNT> textures;
    float ambient[3] = {};
    float diffuse[3] = {};
    float specular[3] = {};
    float emissive[3] = {};
    float bumpValue = 0.0f;
    float opacity = 0.0f;
    float shininess = 0.0f;
    float reflectivity = 0.0f;
    float opacityCutoff = 0.0f; // not rounded
    float metallic = 0.0f;      // not rounded
    float roughness = 0.0f;     // not rounded
    std::int32_t opacityMode = static_cast<std::int32_t>(OpacityMode::Blend);
    std::int32_t isPBR = 0;
};

// The material keys of a texture slot: its texture key and element, and its transform key.
struct TextureSlotKeys {
    util::BuiltinMaterialKeys::Slot texture;
    std::size_t element;
    util::BuiltinMaterialKeys::Slot transform;
};

// The keys of slot 0 to 9 (BuiltinMaterialKeys::UV_SET_TEXTURES and UV_SET_TRAFOS); any other
// slot throws util::RuntimeErrorST "unknown legacy texture <slot>".
TextureSlotKeys textureSlotKeys(std::int64_t slot);

// The render material of a material (own values first, then the shader's defaults). A slot gets
// the texture (getOrCreateTexture, compressible but in the normal-map slot) when the material
// holds one with valid content there; shininess is clamped to 0 to 128 (a NaN stays); the
// "opacityMap.mode" texts "blend", "mask" and "opaque" (exactly) give their modes and any other
// Blend; isPBR is 1 for the shader "QuarnelPBRShader". A shader that lacks a built-in key throws
// std::invalid_argument "unknown shader key: <name>"; a texture failure ("invalid pixel format")
// propagates. On any failure the cache holds no texture this call added. GL thread.
std::unique_ptr<RenderMaterial> makeRenderMaterial(StateTracker& tracker, const RenderOptions& options,
                                                   const util::Material& material);

// v rounded in float to the nearest multiple of 1/512, ties to even.
float quantizeMaterialValue(float v);

} // namespace renderer
