#pragma once

// The material side of the glTF decoder: glTF materials on the physically based shader, their
// textures through the resolve map, KHR_texture_transform and KHR_materials_pbrSpecularGlossiness.

#include "gltf/GLTFDocument.h"

#include "gnrx/MaterialBuilder.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/Texture.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace gnr {
class Cache;
}

namespace gltf {

// Per UV set of the material model (0 colormap ... 9 metallicmap): the glTF texCoord its map
// uses, -1 for no map.
using MaterialUVSets = std::array<std::int32_t, 10>;
inline constexpr MaterialUVSets NO_UV_SETS{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// One decode's textures by the text of their image URI: each image resolves once per decode.
using TextureCache = std::unordered_map<std::wstring, std::shared_ptr<gnrx::Texture>>;

// What the material step reads besides the material: the call's document, asset key, cache,
// resolve map and warnings.
struct MaterialContext {
    const Document& document;
    gnr::Cache* cache;
    const std::wstring& key;
    const gnrx::ResolveMap* resolveMap;
    std::wstring& warnings;
    TextureCache& textures;
};

struct ResolvedTexture {
    std::wstring key; // the key it was resolved under, possibly empty
    std::shared_ptr<gnrx::Texture> texture;
};

struct TextureTransform {
    bool present = false;
    std::vector<double> trafo; // su, sv, tu, tv, rw (degrees) of the material model
    std::int32_t texCoord = 0;
    bool texCoordGiven = false;
};

// Fills the builder from the material; false (with its warning appended) when any step threw.
bool convertMaterial(gnrx::MaterialBuilder& builder, MaterialUVSets& uvSets, const Material& material,
                     const MaterialContext& context);

ResolvedTexture lookupTexture(std::int32_t textureIndex, const MaterialContext& context);

// KHR_texture_transform of a texture reference's extension data, converted for the v flip.
TextureTransform readTextureTransform(const nlohmann::json& extensionsAndExtras);

void setAlphaMode(gnrx::MaterialBuilder& builder, Material::AlphaMode mode, float cutoff, float alpha,
                  std::wstring& warnings);

void readSpecularGlossiness(const nlohmann::json& extensionsAndExtras, gnrx::MaterialBuilder& builder,
                            MaterialUVSets& uvSets, const TextureInfo& baseColorTexture,
                            const MaterialContext& context);

} // namespace gltf
