#pragma once

// The Datasmith encoder library's fixed vocabulary: parameter names, name prefixes, the texture-
// transform suffixes, material functions and expression names, and the solid default textures.
// Built when the library loads, never changed, released at exit.

#include "gnrx/Texture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace unreal {

namespace param {
inline const std::wstring TRAFO = L"Trafo";
inline const std::wstring IS_PBR = L"IsPbr";
inline const std::wstring OPACITY = L"Opacity";
inline const std::wstring REFLECTIVITY = L"Reflectivity";
inline const std::wstring BUMP_VALUE = L"BumpValue";
inline const std::wstring SHININESS = L"Shininess";
inline const std::wstring METALLIC = L"Metallic";
inline const std::wstring ROUGHNESS = L"Roughness";
inline const std::wstring OPACITY_SOURCE = L"OpacitySource";
inline const std::wstring COLOR = L"Color";
inline const std::wstring EMISSIVE_COLOR = L"EmissiveColor";
inline const std::wstring SPECULAR = L"Specular";
inline const std::wstring AMBIENT = L"Ambient";
inline const std::wstring COLOR_MAP = L"ColorMap";
inline const std::wstring METALLIC_MAP = L"MetallicMap";
inline const std::wstring ROUGHNESS_MAP = L"RoughnessMap";
inline const std::wstring OCCLUSION_MAP = L"OcclusionMap";
inline const std::wstring OCCLUSION_MAP_CHANNEL = L"OcclusionMapChannel";
inline const std::wstring METALLIC_MAP_CHANNEL = L"MetallicMapChannel";
inline const std::wstring ROUGHNESS_MAP_CHANNEL = L"RoughnessMapChannel";
inline const std::wstring EMISSIVE_MAP = L"EmissiveMap";
inline const std::wstring BUMP_MAP = L"BumpMap";
inline const std::wstring NORMAL_MAP = L"NormalMap";
inline const std::wstring SPECULAR_MAP = L"SpecularMap";
inline const std::wstring OPACITY_MAP = L"OpacityMap";
} // namespace param

inline const std::wstring LANDSCAPE_MATERIAL_PREFIX = L"M_";
inline const std::wstring MATERIAL_PREFIX = L"MI_";
inline const std::wstring TEXTURE_PREFIX = L"T_";
inline const std::wstring HIDDEN_ATTRIBUTE_PREFIX = L"/qn/";

// Component index of a texture transform (su, sv, tu, tv, rw) to its suffix.
const std::unordered_map<std::int32_t, std::wstring>& textureTransformSuffixes();

inline const std::wstring BREAK_OUT_FLOAT2_COMPONENTS =
    L"/Engine/Functions/Engine_MaterialFunctions02/Utility/BreakOutFloat2Components";
inline const std::wstring MAKE_FLOAT2 = L"/Engine/Functions/Engine_MaterialFunctions02/Utility/MakeFloat2";
inline const std::wstring CUSTOM_ROTATOR = L"/Engine/Functions/Engine_MaterialFunctions02/Texturing/CustomRotator";
inline const std::wstring EXPRESSION_ADD = L"Add";
inline const std::wstring EXPRESSION_MULTIPLY = L"Multiply";
inline const std::wstring EXPRESSION_DIVIDE = L"Divide";
inline const std::wstring EXPRESSION_FRAC = L"Frac";
inline const std::wstring EXPRESSION_VERTEX_COLOR = L"VertexColor";
inline const std::wstring EXPRESSION_STATIC_SWITCH = L"StaticSwitch";
inline const std::wstring EXPRESSION_APPEND_VECTOR = L"AppendVector";
inline const std::wstring LANDSCAPE_SIZE_X = L"LandscapeSizeX";
inline const std::wstring LANDSCAPE_SIZE_Y = L"LandscapeSizeY";

// The 64 x 64 solid default textures, in the order they are made: "defaultEmissiveTex" white (the
// base converter's luminance fallback), "defaultDiffuseTex", "defaultNormalTex",
// "defaultMetallicRoughnessTex", "defaultEmissiveTex" black.
struct DefaultTextures {
    std::shared_ptr<gnrx::Texture> whiteEmissive, diffuse, normal, metallicRoughness, blackEmissive;
};
const DefaultTextures& defaultTextures();

} // namespace unreal
