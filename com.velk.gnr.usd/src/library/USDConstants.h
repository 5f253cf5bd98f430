#pragma once

// The vocabulary the USD extension shares: file extensions, the member scheme, the encoder's
// tokens, prim paths, attribute keys and namespaces, the names of the output layout, the decoder's
// texture UV-set table and the texture encoders the material writer chooses from. Tokens and prim
// paths are plain narrow strings; a text built from others follows its sources.

#include "gnrx/FileExtensions.h"

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace usd {

inline constexpr int VERSION_MAJOR = 2;
inline constexpr int VERSION_MINOR = 7;

// File extensions.
inline const std::wstring EXT_USD = L".usd";
inline const std::wstring EXT_USDA = L".usda";
inline const std::wstring EXT_USDC = L".usdc";
inline const std::wstring EXT_USDZ = L".usdz";

// What the decoder reads, in this order.
const gnrx::FileExtensions& decoderExtensions(); // .usd, .usda, .usdc, .usdz
// What the encoder writes: item 0 names every layer file, item 1 the package. Layers are written
// as text, so item 0 is ".usda"; every file name and the validator take it from here.
const gnrx::FileExtensions& encoderExtensions(); // .usda, .usdz
inline constexpr std::size_t LAYER_EXTENSION_ITEM = 0;
inline constexpr std::size_t PACKAGE_EXTENSION_ITEM = 1;

// The scheme of the composite URIs that address a member of a USD package.
inline const std::wstring MEMBER_SCHEME = L"usd";

// The preview-surface tokens, in this order.
inline constexpr std::array<std::string_view, 30> PREVIEW_SURFACE_TOKENS{"Xform",
                                                                         "UsdPreviewSurface",
                                                                         "UsdPrimvarReader_float2",
                                                                         "UsdPrimvarReader_float3",
                                                                         "UsdUVTexture",
                                                                         "rgba",
                                                                         "rgb",
                                                                         "r",
                                                                         "g",
                                                                         "b",
                                                                         "a",
                                                                         "diffuseColor",
                                                                         "emissiveColor",
                                                                         "useSpecularWorkflow",
                                                                         "metallic",
                                                                         "roughness",
                                                                         "opacity",
                                                                         "opacityThreshold",
                                                                         "normal",
                                                                         "occlusion",
                                                                         "frame:stPrimvarName",
                                                                         "uv0",
                                                                         "varname",
                                                                         "fallback",
                                                                         "file",
                                                                         "st",
                                                                         "wrapS",
                                                                         "wrapT",
                                                                         "result",
                                                                         "repeat"};

// The encoder's tokens: the subdivision scheme of its meshes and the name of each material's
// shader prim.
inline const std::string TOKEN_NONE = "none";
inline const std::string TOKEN_PBR_SHADER = "PBRShader";

// Prim paths: the absolute root with one child.
inline const std::string ROOT_PRIM_PATH = "/";
inline const std::string GENERATED_PRIM_NAME = "generated";
inline const std::string MATERIALS_PRIM_NAME = "Materials";
inline const std::string GENERATED_PRIM_PATH = ROOT_PRIM_PATH + GENERATED_PRIM_NAME; // non-instanced geometry
inline const std::string MATERIALS_PRIM_PATH = ROOT_PRIM_PATH + MATERIALS_PRIM_NAME; // the materials

// Initial-shape attribute keys under the encoders' reserved prefix.
inline const std::wstring ENCODER_ATTRIBUTE_PREFIX = std::wstring(L"/") + L"enc/";
inline const std::wstring METADATA_ATTRIBUTE_PREFIX = ENCODER_ATTRIBUTE_PREFIX + L"metaData/";
inline const std::wstring OBJECT_ID_ATTRIBUTE_KEY = ENCODER_ATTRIBUTE_PREFIX + L"objectID";

// The rule attributes written for each initial shape.
inline const std::string RANDOM_SEED_ATTRIBUTE = "RandomSeed";
inline const std::string RULE_FILE_ATTRIBUTE = "RuleFile";
inline const std::string START_RULE_ATTRIBUTE = "StartRule";

// Namespace paths of custom prim attributes.
using AttributeNamespace = std::vector<std::string>;
inline const AttributeNamespace ROOT_NAMESPACE{"Quarnel"};
inline const AttributeNamespace OBJECT_NAMESPACE = [] {
    AttributeNamespace path = ROOT_NAMESPACE;
    path.emplace_back("Object");
    return path;
}();
inline const AttributeNamespace ID_NAMESPACE = [] {
    AttributeNamespace path = ROOT_NAMESPACE;
    path.emplace_back("ID");
    return path;
}();
inline const AttributeNamespace REPORTS_NAMESPACE = [] {
    AttributeNamespace path = ROOT_NAMESPACE;
    path.emplace_back("Reports");
    return path;
}();
inline const AttributeNamespace RULE_NAMESPACE = [] {
    AttributeNamespace path = ROOT_NAMESPACE;
    path.emplace_back("Rule");
    return path;
}();
inline const AttributeNamespace RULE_USER_NAMESPACE = [] {
    AttributeNamespace path = RULE_NAMESPACE;
    path.emplace_back("User");
    return path;
}();

// Names of the output layout.
inline const std::wstring ASSETS_FOLDER = L"assets";
inline const std::wstring LAYERS_FOLDER = L"layers";
inline const std::wstring TEXTURES_FOLDER = L"textures";
inline const std::wstring PARENT_FOLDER = L"..";
inline const std::wstring MATERIALS_LAYER_NAME = L"materials";
inline const std::wstring SHARED_ASSET_NAME = L"generated";
inline const std::wstring LAYER_NAME_SEPARATOR = L"/";

// The decoder's UV set per texture key; no key maps to 2.
inline const std::map<std::wstring, int> TEXTURE_UV_SETS{
    {L"diffuseMap", 0},  {L"bumpMap", 1},      {L"specularMap", 3},  {L"opacityMap", 4},  {L"normalMap", 5},
    {L"emissiveMap", 6}, {L"occlusionMap", 7}, {L"roughnessMap", 8}, {L"metallicMap", 9},
};

// The texture encoders among which the material writer's texture output chooses.
inline const std::array<std::wstring, 6> TEXTURE_ENCODER_IDS{
    L"com.velk.gnr.codecs.PNGEncoder", L"com.velk.gnr.codecs.JPGEncoder", L"com.velk.gnr.codecs.TIFFEncoder",
    L"com.velk.gnr.codecs.DxtEncoder", L"com.velk.gnr.codecs.RAWEncoder", L"com.velk.gnr.codecs.JPGAEncoder",
};

// The icon of the encoder and the decoder: Base64 of a 64 x 64 RGBA PNG (USDIcon.cpp).
extern const char* const ICON;

} // namespace usd
