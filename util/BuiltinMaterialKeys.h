/*
 * Describes the built-in shader's keys as constant rows and gives code a fixed slot number for
 * each key, so that a material's values can be reached without a name lookup each time. The slot
 * enum, the name list and the index array run in parallel: a slot picks its name, build turns the
 * name into the shader's key index, and operator[] reads that index back. The slot order differs
 * from the row order, and rowOf crosses from one to the other by name. Two further tables tie UV
 * set numbers to texture slots and transformation slots.
 */
#pragma once

#include "util/ShaderContainer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace util {

namespace detail {
// Declared only, since get takes it by reference; code that uses the container's members needs its
// full definition.
class MaterialContainer;
}

// Kind of a built-in key definition row: what key it makes and what its values are.
enum class BuiltinKeyKind : std::int32_t {
    NONE = 0,
    INT = 1,
    INT_ARRAY = 2,
    FLOAT = 3,
    FLOAT_ARRAY = 4,
    STRING = 5,
    TEXTURE_ARRAY = 7,
};

// One row of the built-in shader's key definitions; count is 1 for single values.
struct BuiltinShaderKeyDef {
    // Views a string literal in the table below, so the characters live as long as the program and
    // copying a row copies no text.
    std::wstring_view name;
    BuiltinKeyKind kind;
    // The number of values under the key: 3 for the colours, 5 for the transformations, 2 for
    // diffuseMap, and 0 in the "shader" row, which makes no key.
    std::uint32_t count;
};

inline constexpr std::wstring_view BUILTIN_SHADER_NAME = L"QuarnelShader";

// The rows in key order; "shader" makes no key, so the shader has 32 keys.
inline constexpr std::array<BuiltinShaderKeyDef, 33> BUILTIN_SHADER_KEY_DEFS = {{
    {L"bumpValue", BuiltinKeyKind::FLOAT, 1},
    {L"metallic", BuiltinKeyKind::FLOAT, 1},
    {L"opacity", BuiltinKeyKind::FLOAT, 1},
    {L"opacityMap.cutoff", BuiltinKeyKind::FLOAT, 1},
    {L"reflectivity", BuiltinKeyKind::FLOAT, 1},
    {L"roughness", BuiltinKeyKind::FLOAT, 1},
    {L"shininess", BuiltinKeyKind::FLOAT, 1},
    {L"ambientColor", BuiltinKeyKind::FLOAT_ARRAY, 3},
    {L"diffuseColor", BuiltinKeyKind::FLOAT_ARRAY, 3},
    {L"emissiveColor", BuiltinKeyKind::FLOAT_ARRAY, 3},
    {L"specularColor", BuiltinKeyKind::FLOAT_ARRAY, 3},
    {L"bumpmapTrafo", BuiltinKeyKind::FLOAT_ARRAY, 5},
    {L"colormapTrafo", BuiltinKeyKind::FLOAT_ARRAY, 5},
    {L"dirtmapTrafo", BuiltinKeyKind::FLOAT_ARRAY, 5},
    {L"emissivemapTrafo", BuiltinKeyKind::FLOAT_ARRAY, 5},
    {L"metallicmapTrafo", BuiltinKeyKind::FLOAT_ARRAY, 5},
    {L"normalmapTrafo", BuiltinKeyKind::FLOAT_ARRAY, 5},
    {L"occlusionmapTrafo", BuiltinKeyKind::FLOAT_ARRAY, 5},
    {L"opacitymapTrafo", BuiltinKeyKind::FLOAT_ARRAY, 5},
    {L"roughnessmapTrafo", BuiltinKeyKind::FLOAT_ARRAY, 5},
    {L"specularmapTrafo", BuiltinKeyKind::FLOAT_ARRAY, 5},
    {L"name", BuiltinKeyKind::STRING, 1},
    {L"opacityMap.mode", BuiltinKeyKind::STRING, 1},
    {L"shader", BuiltinKeyKind::NONE, 0},
    {L"bumpMap", BuiltinKeyKind::TEXTURE_ARRAY, 1},
    {L"diffuseMap", BuiltinKeyKind::TEXTURE_ARRAY, 2},
    {L"emissiveMap", BuiltinKeyKind::TEXTURE_ARRAY, 1},
    {L"metallicMap", BuiltinKeyKind::TEXTURE_ARRAY, 1},
    {L"normalMap", BuiltinKeyKind::TEXTURE_ARRAY, 1},
    {L"occlusionMap", BuiltinKeyKind::TEXTURE_ARRAY, 1},
    {L"opacityMap", BuiltinKeyKind::TEXTURE_ARRAY, 1},
    {L"roughnessMap", BuiltinKeyKind::TEXTURE_ARRAY, 1},
    {L"specularMap", BuiltinKeyKind::TEXTURE_ARRAY, 1},
}};

// The key type a kind makes; NONE makes no key.
inline constexpr ShaderKeyType builtinKeyType(BuiltinKeyKind kind) {
    // A single value and an array share one key type, so the type alone does not tell them apart;
    // the row's count gives the length.
    switch (kind) {
    case BuiltinKeyKind::FLOAT:
    case BuiltinKeyKind::FLOAT_ARRAY:
        return SKT_FLOAT;
    case BuiltinKeyKind::STRING:
        return SKT_STRING;
    case BuiltinKeyKind::TEXTURE_ARRAY:
        return SKT_TEXTURE;
    // INT and INT_ARRAY end here, and so does NONE. The answer SKT_INT therefore does not prove
    // that a row makes a key: test for NONE before using it.
    default:
        return SKT_INT;
    }
}

// The key indices of the built-in keys by name, looked up once per process.
struct BuiltinMaterialKeys {
    // Unscoped, so that a slot converts to std::size_t and indexes the arrays directly. The order
    // must match NAMES entry for entry; it is not the row order of BUILTIN_SHADER_KEY_DEFS. NAME,
    // for example, is slot 0 but row 21.
    enum Slot : std::size_t {
        NAME,
        DIFFUSE_MAP,
        BUMP_MAP,
        SPECULAR_MAP,
        OPACITY_MAP,
        NORMAL_MAP,
        COLORMAP_TRAFO,
        BUMPMAP_TRAFO,
        DIRTMAP_TRAFO,
        SPECULARMAP_TRAFO,
        OPACITYMAP_TRAFO,
        NORMALMAP_TRAFO,
        AMBIENT_COLOR,
        DIFFUSE_COLOR,
        SPECULAR_COLOR,
        OPACITY,
        SHININESS,
        REFLECTIVITY,
        BUMP_VALUE,
        METALLIC,
        ROUGHNESS,
        EMISSIVE_COLOR,
        EMISSIVE_MAP,
        METALLIC_MAP,
        ROUGHNESS_MAP,
        OCCLUSION_MAP,
        EMISSIVEMAP_TRAFO,
        METALLICMAP_TRAFO,
        ROUGHNESSMAP_TRAFO,
        OCCLUSIONMAP_TRAFO,
        OPACITY_MAP_MODE,
        OPACITY_MAP_CUTOFF,
        // Stays last, as its value is the number of slots (32) and sizes NAMES and keys; a new
        // slot goes before it.
        SLOT_COUNT
    };

    // Entry i is the key name of slot i. The compiler rejects too many entries, but two swapped
    // names compile and make both slots read the wrong key, and a forgotten one leaves an empty
    // view at the end. Each name must also be spelled as in BUILTIN_SHADER_KEY_DEFS, or rowOf does
    // not find it.
    static constexpr std::array<std::wstring_view, SLOT_COUNT> NAMES = {L"name",
                                                                        L"diffuseMap",
                                                                        L"bumpMap",
                                                                        L"specularMap",
                                                                        L"opacityMap",
                                                                        L"normalMap",
                                                                        L"colormapTrafo",
                                                                        L"bumpmapTrafo",
                                                                        L"dirtmapTrafo",
                                                                        L"specularmapTrafo",
                                                                        L"opacitymapTrafo",
                                                                        L"normalmapTrafo",
                                                                        L"ambientColor",
                                                                        L"diffuseColor",
                                                                        L"specularColor",
                                                                        L"opacity",
                                                                        L"shininess",
                                                                        L"reflectivity",
                                                                        L"bumpValue",
                                                                        L"metallic",
                                                                        L"roughness",
                                                                        L"emissiveColor",
                                                                        L"emissiveMap",
                                                                        L"metallicMap",
                                                                        L"roughnessMap",
                                                                        L"occlusionMap",
                                                                        L"emissivemapTrafo",
                                                                        L"metallicmapTrafo",
                                                                        L"roughnessmapTrafo",
                                                                        L"occlusionmapTrafo",
                                                                        L"opacityMap.mode",
                                                                        L"opacityMap.cutoff"};

    // The texture (slot and element) each UV set 0 to 9 belongs to.
    struct UVSetTexture {
        Slot slot;
        // Position within the texture array key; 0 except for UV set 2, which uses the second
        // diffuseMap texture.
        std::size_t element;
    };
    // The index is the UV set number, and UV_SET_TRAFOS below must keep the same order. UV set 2,
    // for example, gives DIFFUSE_MAP element 1 here and DIRTMAP_TRAFO there, so the two textures
    // of diffuseMap have separate transformations.
    static constexpr std::array<UVSetTexture, 10> UV_SET_TEXTURES = {{
        {DIFFUSE_MAP, 0},
        {BUMP_MAP, 0},
        {DIFFUSE_MAP, 1},
        {SPECULAR_MAP, 0},
        {OPACITY_MAP, 0},
        {NORMAL_MAP, 0},
        {EMISSIVE_MAP, 0},
        {OCCLUSION_MAP, 0},
        {ROUGHNESS_MAP, 0},
        {METALLIC_MAP, 0},
    }};

    // The transformation key (su, sv, tu, tv, rw) of the texture of each UV set 0 to 9.
    static constexpr std::array<Slot, 10> UV_SET_TRAFOS = {
        COLORMAP_TRAFO,  BUMPMAP_TRAFO,     DIRTMAP_TRAFO,      SPECULARMAP_TRAFO,  OPACITYMAP_TRAFO,
        NORMALMAP_TRAFO, EMISSIVEMAP_TRAFO, OCCLUSIONMAP_TRAFO, ROUGHNESSMAP_TRAFO, METALLICMAP_TRAFO};

    // The table, built on the first call from the container's shader; later calls get the same
    // table whatever they pass. A shader lacking a name throws std::invalid_argument "unknown
    // shader key: <name>" and leaves the table unbuilt for the next call.
    static const BuiltinMaterialKeys& get(const detail::MaterialContainer& container);

    // Looks all names up in the shader.
    static BuiltinMaterialKeys build(const detail::ShaderContainer& shader);

    // The shader's key index for a slot. There is no range check: SLOT_COUNT is not a valid
    // argument.
    std::uint64_t operator[](Slot slot) const { return keys[slot]; }

    // The key definition row (BUILTIN_SHADER_KEY_DEFS) of a slot.
    static constexpr std::size_t rowOf(Slot slot) {
        // A linear search over 33 rows, which can also run at compile time. DIFFUSE_MAP, for
        // example, has the name "diffuseMap" and gives row 25. The result is a row number and not
        // a key index, because the "shader" row (23) is counted here but makes no key.
        for (std::size_t row = 0; row < BUILTIN_SHADER_KEY_DEFS.size(); ++row) {
            if (BUILTIN_SHADER_KEY_DEFS[row].name == NAMES[slot])
                return row;
        }
        // One past the last row means that no row has the name; check for it before indexing the
        // table with the result.
        return BUILTIN_SHADER_KEY_DEFS.size();
    }

    // Indexed by Slot. A default-constructed table holds zeros until build fills it, so a zero
    // does not mark a missing key.
    std::array<std::uint64_t, SLOT_COUNT> keys{};
};

} // namespace util
