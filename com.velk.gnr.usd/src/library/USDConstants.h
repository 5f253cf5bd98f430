#pragma once

// The vocabulary the USD extension shares: file extensions, the member scheme, the encoder's
// tokens, prim paths, attribute keys and namespaces, the names of the output layout, the decoder's
// texture UV-set table and the texture encoders the material writer chooses from.
//
// Each is built once, while the library loads, in USDConstants.cpp: a constant built from
// others is defined after them there, and none reads a constant of another file. Constants built
// on first use sit behind accessors (option texts in the option table, value lists, character
// sets) or in the function that uses them (the cube tables, the default material).

#include "gnrx/FileExtensions.h"

#include "usdl/Path.h"
#include "usdl/Token.h"

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct AssetKey;

namespace usd {

inline constexpr int VERSION_MAJOR = 2;
inline constexpr int VERSION_MINOR = 7;

// The four factories' ids, names and descriptions.
extern const std::wstring ENCODER_ID;           // "com.velk.gnr.codecs.USDEncoder"
extern const std::wstring ENCODER_NAME;         // "Universal Scene Description (USD)"
extern const std::wstring ENCODER_DESCRIPTION;  // "Encodes geometry into the Universal Scene Description."
extern const std::wstring DECODER_ID;           // "com.velk.gnr.codecs.USDDecoder"
extern const std::wstring DECODER_NAME;         // "Universal Scene Description (USD)"
extern const std::wstring DECODER_DESCRIPTION;  // "Decodes geometry from the Universal Scene Description."
extern const std::wstring PROVIDER_ID;          // "com.velk.gnr.codecs.USDResolveMapProvider"
extern const std::wstring PROVIDER_NAME;        // "USDResolveMapProvider"
extern const std::wstring PROVIDER_DESCRIPTION; // "Resolves URIs for embedded files in USD/USDZ archives."
extern const std::wstring ADAPTOR_ID;           // "com.velk.gnr.codecs.USDAdaptor"
extern const std::wstring ADAPTOR_NAME;         // "USD Adaptor"
extern const std::wstring ADAPTOR_DESCRIPTION;  // "Resolves embedded resources within USD archives."

// File extensions.
extern const std::wstring EXT_USD;  // ".usd"
extern const std::wstring EXT_USDA; // ".usda"
extern const std::wstring EXT_USDC; // ".usdc"
extern const std::wstring EXT_USDZ; // ".usdz"

// What the decoder reads, in this order.
const gnrx::FileExtensions& decoderExtensions(); // .usd, .usda, .usdc, .usdz
// What the encoder writes: item 0 names every layer file (saved as a crate file), item 1 the
// package; every file name and the validator take it from here.
const gnrx::FileExtensions& encoderExtensions(); // .usdc, .usdz
inline constexpr std::size_t LAYER_EXTENSION_ITEM = 0;
inline constexpr std::size_t PACKAGE_EXTENSION_ITEM = 1;

// The scheme of the composite URIs that address a member of a USD package ("usd").
extern const std::wstring MEMBER_SCHEME;
// The runtime's annotation key of mandatory options ("@Mandatory").
extern const std::wstring MANDATORY_ANNOTATION;

// The tokens of the preview-surface network and of geometry.
extern const usdl::TfToken TOKEN_PREVIEW_SURFACE;       // "UsdPreviewSurface"
extern const usdl::TfToken TOKEN_UV_TEXTURE;            // "UsdUVTexture"
extern const usdl::TfToken TOKEN_PRIMVAR_READER_FLOAT2; // "UsdPrimvarReader_float2"
extern const usdl::TfToken TOKEN_PRIMVAR_READER_FLOAT3; // "UsdPrimvarReader_float3"
extern const usdl::TfToken TOKEN_DIFFUSE_COLOR;         // "diffuseColor"
extern const usdl::TfToken TOKEN_EMISSIVE_COLOR;        // "emissiveColor"
extern const usdl::TfToken TOKEN_USE_SPECULAR_WORKFLOW; // "useSpecularWorkflow"
extern const usdl::TfToken TOKEN_METALLIC;              // "metallic"
extern const usdl::TfToken TOKEN_ROUGHNESS;             // "roughness"
extern const usdl::TfToken TOKEN_OPACITY;               // "opacity"
extern const usdl::TfToken TOKEN_OPACITY_THRESHOLD;     // "opacityThreshold"
extern const usdl::TfToken TOKEN_NORMAL;                // "normal"
extern const usdl::TfToken TOKEN_OCCLUSION;             // "occlusion"
extern const usdl::TfToken TOKEN_FILE;                  // "file"
extern const usdl::TfToken TOKEN_ST;                    // "st"
extern const usdl::TfToken TOKEN_WRAP_S;                // "wrapS"
extern const usdl::TfToken TOKEN_WRAP_T;                // "wrapT"
extern const usdl::TfToken TOKEN_REPEAT;                // "repeat"
extern const usdl::TfToken TOKEN_FALLBACK;              // "fallback"
extern const usdl::TfToken TOKEN_R;                     // "r"
extern const usdl::TfToken TOKEN_G;                     // "g"
extern const usdl::TfToken TOKEN_B;                     // "b"
extern const usdl::TfToken TOKEN_A;                     // "a"
extern const usdl::TfToken TOKEN_RGB;                   // "rgb"
extern const usdl::TfToken TOKEN_RGBA;                  // "rgba"
extern const usdl::TfToken TOKEN_VARNAME;               // "varname"
extern const usdl::TfToken TOKEN_RESULT;                // "result"
extern const usdl::TfToken TOKEN_ST_PRIMVAR_NAME;       // "frame:stPrimvarName"
extern const usdl::TfToken TOKEN_XFORM;                 // "Xform"
// The texture-coordinate primvar of each UV set written: {"uv0"}.
extern const std::vector<usdl::TfToken> UV_SET_PRIMVARS;

// The encoder's tokens: the subdivision scheme of its meshes and the name of each material's
// shader prim.
extern const usdl::TfToken TOKEN_NONE;       // "none"
extern const usdl::TfToken TOKEN_PBR_SHADER; // "PBRShader"

// Prim paths: the absolute root as text, and with one child.
extern const std::string ROOT_PRIM_PATH;        // "/"
extern const usdl::SdfPath GENERATED_PRIM_PATH; // "/generated": non-instanced geometry
extern const usdl::SdfPath MATERIALS_PRIM_PATH; // "/Materials": the materials

// Initial-shape attribute keys under the encoders' reserved prefix.
extern const std::wstring ATTRIBUTE_KEY_SEPARATOR;   // "/"
extern const std::wstring METADATA_ATTRIBUTE_PREFIX; // "/enc/metaData/"
extern const std::wstring OBJECT_ID_ATTRIBUTE_KEY;   // "/enc/objectID"

// The rule attributes written for each initial shape.
extern const std::string RANDOM_SEED_ATTRIBUTE; // "RandomSeed"
extern const std::string RULE_FILE_ATTRIBUTE;   // "RuleFile"
extern const std::string START_RULE_ATTRIBUTE;  // "StartRule"

// Namespace paths of custom prim attributes, each its parent and one element.
using AttributeNamespace = std::vector<std::string>;
extern const AttributeNamespace ROOT_NAMESPACE;      // Quarnel
extern const AttributeNamespace OBJECT_NAMESPACE;    // Quarnel:Object
extern const AttributeNamespace ID_NAMESPACE;        // Quarnel:ID
extern const AttributeNamespace REPORTS_NAMESPACE;   // Quarnel:Reports
extern const AttributeNamespace RULE_NAMESPACE;      // Quarnel:Rule
extern const AttributeNamespace RULE_USER_NAMESPACE; // Quarnel:Rule:User

// The texture coordinates of a mesh without a UV set: none.
extern const std::vector<double> EMPTY_TEXTURE_COORDINATES;

// The prototype key of the shared asset of non-instanced geometry: no geometry, no materials.
extern const std::shared_ptr<const AssetKey> EMPTY_PROTOTYPE_KEY;

// The empty narrow string, built on first use.
const std::string& emptyString();

// Names of the output layout.
extern const std::filesystem::path ASSETS_FOLDER;   // "assets"
extern const std::filesystem::path LAYERS_FOLDER;   // "layers"
extern const std::filesystem::path TEXTURES_FOLDER; // "textures"
extern const std::filesystem::path PARENT_FOLDER;   // ".."
extern const std::wstring MATERIALS_LAYER_NAME;     // "materials"
extern const std::wstring SHARED_ASSET_NAME;        // "generated"
extern const std::wstring LAYER_NAME_SEPARATOR;     // "/"

// The decoder's UV set per texture key; no key maps to 2.
extern const std::map<std::wstring, int> TEXTURE_UV_SETS;

// The texture encoders among which the material writer's texture output chooses.
extern const std::array<std::wstring, 6> TEXTURE_ENCODER_IDS;

// The icon of the encoder and the decoder: Base64 of a 64 x 64 RGBA PNG (USDIcon.cpp).
extern const char* const ICON;

} // namespace usd
