#pragma once

// The built-in material vocabulary: the rule language's "material." attributes, each mapped
// onto a key and element of the built-in shader, and the lookup tables over them.
#include "util/BuiltinMaterialKeys.h"
#include "util/Material.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace core {

using util::BuiltinKeyKind;

// One material attribute: its short name, the row of its key definition, its kind and the
// element (or texture layer) of the key it addresses.
struct MaterialAttributeDef {
    std::wstring_view name;
    std::size_t keyDef;
    BuiltinKeyKind kind;
    std::size_t element;
};

inline constexpr std::size_t SHADER_ATTRIBUTE_ROW = 81;

// Rows 0-69 the float attributes, 70-82 the string, texture and shader attributes, each group
// sorted by UTF-16 code units.
inline constexpr std::array<MaterialAttributeDef, 83> MATERIAL_ATTRIBUTE_DEFS = {{
    {L"ambient.b", 7, BuiltinKeyKind::FLOAT_ARRAY, 2}, // 0
    {L"ambient.g", 7, BuiltinKeyKind::FLOAT_ARRAY, 1}, // 1
    {L"ambient.r", 7, BuiltinKeyKind::FLOAT_ARRAY, 0}, // 2
    {L"bumpValue", 0, BuiltinKeyKind::FLOAT, 0}, // 3
    {L"bumpmap.rw", 11, BuiltinKeyKind::FLOAT_ARRAY, 4}, // 4
    {L"bumpmap.su", 11, BuiltinKeyKind::FLOAT_ARRAY, 0}, // 5
    {L"bumpmap.sv", 11, BuiltinKeyKind::FLOAT_ARRAY, 1}, // 6
    {L"bumpmap.tu", 11, BuiltinKeyKind::FLOAT_ARRAY, 2}, // 7
    {L"bumpmap.tv", 11, BuiltinKeyKind::FLOAT_ARRAY, 3}, // 8
    {L"color.a", 2, BuiltinKeyKind::FLOAT, 0}, // 9
    {L"color.b", 8, BuiltinKeyKind::FLOAT_ARRAY, 2}, // 10
    {L"color.g", 8, BuiltinKeyKind::FLOAT_ARRAY, 1}, // 11
    {L"color.r", 8, BuiltinKeyKind::FLOAT_ARRAY, 0}, // 12
    {L"colormap.rw", 12, BuiltinKeyKind::FLOAT_ARRAY, 4}, // 13
    {L"colormap.su", 12, BuiltinKeyKind::FLOAT_ARRAY, 0}, // 14
    {L"colormap.sv", 12, BuiltinKeyKind::FLOAT_ARRAY, 1}, // 15
    {L"colormap.tu", 12, BuiltinKeyKind::FLOAT_ARRAY, 2}, // 16
    {L"colormap.tv", 12, BuiltinKeyKind::FLOAT_ARRAY, 3}, // 17
    {L"dirtmap.rw", 13, BuiltinKeyKind::FLOAT_ARRAY, 4}, // 18
    {L"dirtmap.su", 13, BuiltinKeyKind::FLOAT_ARRAY, 0}, // 19
    {L"dirtmap.sv", 13, BuiltinKeyKind::FLOAT_ARRAY, 1}, // 20
    {L"dirtmap.tu", 13, BuiltinKeyKind::FLOAT_ARRAY, 2}, // 21
    {L"dirtmap.tv", 13, BuiltinKeyKind::FLOAT_ARRAY, 3}, // 22
    {L"emissive.b", 9, BuiltinKeyKind::FLOAT_ARRAY, 2}, // 23
    {L"emissive.g", 9, BuiltinKeyKind::FLOAT_ARRAY, 1}, // 24
    {L"emissive.r", 9, BuiltinKeyKind::FLOAT_ARRAY, 0}, // 25
    {L"emissivemap.rw", 14, BuiltinKeyKind::FLOAT_ARRAY, 4}, // 26
    {L"emissivemap.su", 14, BuiltinKeyKind::FLOAT_ARRAY, 0}, // 27
    {L"emissivemap.sv", 14, BuiltinKeyKind::FLOAT_ARRAY, 1}, // 28
    {L"emissivemap.tu", 14, BuiltinKeyKind::FLOAT_ARRAY, 2}, // 29
    {L"emissivemap.tv", 14, BuiltinKeyKind::FLOAT_ARRAY, 3}, // 30
    {L"metallic", 1, BuiltinKeyKind::FLOAT, 0}, // 31
    {L"metallicmap.rw", 15, BuiltinKeyKind::FLOAT_ARRAY, 4}, // 32
    {L"metallicmap.su", 15, BuiltinKeyKind::FLOAT_ARRAY, 0}, // 33
    {L"metallicmap.sv", 15, BuiltinKeyKind::FLOAT_ARRAY, 1}, // 34
    {L"metallicmap.tu", 15, BuiltinKeyKind::FLOAT_ARRAY, 2}, // 35
    {L"metallicmap.tv", 15, BuiltinKeyKind::FLOAT_ARRAY, 3}, // 36
    {L"normalmap.rw", 16, BuiltinKeyKind::FLOAT_ARRAY, 4}, // 37
    {L"normalmap.su", 16, BuiltinKeyKind::FLOAT_ARRAY, 0}, // 38
    {L"normalmap.sv", 16, BuiltinKeyKind::FLOAT_ARRAY, 1}, // 39
    {L"normalmap.tu", 16, BuiltinKeyKind::FLOAT_ARRAY, 2}, // 40
    {L"normalmap.tv", 16, BuiltinKeyKind::FLOAT_ARRAY, 3}, // 41
    {L"occlusionmap.rw", 17, BuiltinKeyKind::FLOAT_ARRAY, 4}, // 42
    {L"occlusionmap.su", 17, BuiltinKeyKind::FLOAT_ARRAY, 0}, // 43
    {L"occlusionmap.sv", 17, BuiltinKeyKind::FLOAT_ARRAY, 1}, // 44
    {L"occlusionmap.tu", 17, BuiltinKeyKind::FLOAT_ARRAY, 2}, // 45
    {L"occlusionmap.tv", 17, BuiltinKeyKind::FLOAT_ARRAY, 3}, // 46
    {L"opacity", 2, BuiltinKeyKind::FLOAT, 0}, // 47
    {L"opacitymap.cutoff", 3, BuiltinKeyKind::FLOAT, 0}, // 48
    {L"opacitymap.rw", 18, BuiltinKeyKind::FLOAT_ARRAY, 4}, // 49
    {L"opacitymap.su", 18, BuiltinKeyKind::FLOAT_ARRAY, 0}, // 50
    {L"opacitymap.sv", 18, BuiltinKeyKind::FLOAT_ARRAY, 1}, // 51
    {L"opacitymap.tu", 18, BuiltinKeyKind::FLOAT_ARRAY, 2}, // 52
    {L"opacitymap.tv", 18, BuiltinKeyKind::FLOAT_ARRAY, 3}, // 53
    {L"reflectivity", 4, BuiltinKeyKind::FLOAT, 0}, // 54
    {L"roughness", 5, BuiltinKeyKind::FLOAT, 0}, // 55
    {L"roughnessmap.rw", 19, BuiltinKeyKind::FLOAT_ARRAY, 4}, // 56
    {L"roughnessmap.su", 19, BuiltinKeyKind::FLOAT_ARRAY, 0}, // 57
    {L"roughnessmap.sv", 19, BuiltinKeyKind::FLOAT_ARRAY, 1}, // 58
    {L"roughnessmap.tu", 19, BuiltinKeyKind::FLOAT_ARRAY, 2}, // 59
    {L"roughnessmap.tv", 19, BuiltinKeyKind::FLOAT_ARRAY, 3}, // 60
    {L"shininess", 6, BuiltinKeyKind::FLOAT, 0}, // 61
    {L"specular.b", 10, BuiltinKeyKind::FLOAT_ARRAY, 2}, // 62
    {L"specular.g", 10, BuiltinKeyKind::FLOAT_ARRAY, 1}, // 63
    {L"specular.r", 10, BuiltinKeyKind::FLOAT_ARRAY, 0}, // 64
    {L"specularmap.rw", 20, BuiltinKeyKind::FLOAT_ARRAY, 4}, // 65
    {L"specularmap.su", 20, BuiltinKeyKind::FLOAT_ARRAY, 0}, // 66
    {L"specularmap.sv", 20, BuiltinKeyKind::FLOAT_ARRAY, 1}, // 67
    {L"specularmap.tu", 20, BuiltinKeyKind::FLOAT_ARRAY, 2}, // 68
    {L"specularmap.tv", 20, BuiltinKeyKind::FLOAT_ARRAY, 3}, // 69
    {L"bumpmap", 24, BuiltinKeyKind::TEXTURE_ARRAY, 0}, // 70
    {L"colormap", 25, BuiltinKeyKind::TEXTURE_ARRAY, 0}, // 71
    {L"dirtmap", 25, BuiltinKeyKind::TEXTURE_ARRAY, 1}, // 72
    {L"emissivemap", 26, BuiltinKeyKind::TEXTURE_ARRAY, 0}, // 73
    {L"metallicmap", 27, BuiltinKeyKind::TEXTURE_ARRAY, 0}, // 74
    {L"name", 21, BuiltinKeyKind::STRING, 0}, // 75
    {L"normalmap", 28, BuiltinKeyKind::TEXTURE_ARRAY, 0}, // 76
    {L"occlusionmap", 29, BuiltinKeyKind::TEXTURE_ARRAY, 0}, // 77
    {L"opacitymap", 30, BuiltinKeyKind::TEXTURE_ARRAY, 0}, // 78
    {L"opacitymap.mode", 22, BuiltinKeyKind::STRING, 0}, // 79
    {L"roughnessmap", 31, BuiltinKeyKind::TEXTURE_ARRAY, 0}, // 80
    {L"shader", 23, BuiltinKeyKind::NONE, 0}, // 81
    {L"specularmap", 32, BuiltinKeyKind::TEXTURE_ARRAY, 0}, // 82
}};

// (attribute row, value) applied after the zero defaults; every float row but "color.a".
inline constexpr std::array<std::pair<std::size_t, double>, 69> MATERIAL_FLOAT_DEFAULTS = {{{0, 0.0}, {1, 0.0}, {2, 0.0}, {3, 1.0}, {4, 0.0}, {5, 1.0}, {6, 1.0}, {7, 0.0}, {8, 0.0}, {10, 1.0}, {11, 1.0}, {12, 1.0}, {13, 0.0}, {14, 1.0}, {15, 1.0}, {16, 0.0}, {17, 0.0}, {18, 0.0}, {19, 1.0}, {20, 1.0}, {21, 0.0}, {22, 0.0}, {23, 0.0}, {24, 0.0}, {25, 0.0}, {26, 0.0}, {27, 1.0}, {28, 1.0}, {29, 0.0}, {30, 0.0}, {31, 0.0}, {32, 0.0}, {33, 1.0}, {34, 1.0}, {35, 0.0}, {36, 0.0}, {37, 0.0}, {38, 1.0}, {39, 1.0}, {40, 0.0}, {41, 0.0}, {42, 0.0}, {43, 1.0}, {44, 1.0}, {45, 0.0}, {46, 0.0}, {47, 1.0}, {48, 0.5}, {49, 0.0}, {50, 1.0}, {51, 1.0}, {52, 0.0}, {53, 0.0}, {54, 0.0}, {55, 1.0}, {56, 0.0}, {57, 1.0}, {58, 1.0}, {59, 0.0}, {60, 0.0}, {61, 1.0}, {62, 0.0}, {63, 0.0}, {64, 0.0}, {65, 0.0}, {66, 1.0}, {67, 1.0}, {68, 0.0}, {69, 0.0}}};
inline constexpr std::array<std::pair<std::size_t, std::wstring_view>, 2> MATERIAL_STRING_DEFAULTS = {{
    {75, L"QuarnelMaterial"},
    {79, L"blend"},
}};

struct MaterialAttributeEntry {
    std::size_t row = 0;
    std::vector<std::wstring> allowedValues; // empty: any value
};

// The writable built-in keys' free setters (material/BuiltinMaterialSetters.h).
using MaterialFloatSetter = void (*)(util::Material&, double);
using MaterialTextureSetter =
    std::function<void(util::Material&, std::shared_ptr<const util::Texture>, const std::wstring&)>;
using MaterialStringSetter = void (*)(util::Material&, const std::wstring&);

// The listing groups, in attribute-table order, and the shared texts.
struct MaterialAttributeLists {
    using Member = util::MaterialListingMember;
    std::vector<Member> floats;
    std::vector<Member> elements;
    std::vector<Member> strings;
    std::vector<Member> textures;
    std::shared_ptr<const std::wstring> shaderText;
    std::shared_ptr<const std::wstring> zeroText;
    std::shared_ptr<const std::wstring> oneText;
    std::shared_ptr<const std::wstring> emptyText;
};

// The name tables, filled by defineBuiltinShader.
struct MaterialAttributeTables {
    std::unordered_map<std::wstring, MaterialAttributeEntry> index; // by short name
    std::unordered_set<std::wstring> special;                       // short names
    std::unordered_map<std::wstring, MaterialFloatSetter> floatSetters; // by full name
    std::unordered_map<std::wstring, MaterialTextureSetter> textureSetters;
    std::unordered_map<std::wstring, MaterialStringSetter> stringSetters;
    MaterialAttributeLists lists;
};

// Builds the tables for the key indices of the built-in shader.
MaterialAttributeTables buildMaterialAttributeTables(const std::array<std::uint64_t, 33>& keyIndex);

// Defines the built-in shader, its defaults and the attribute tables, and installs them as the
// process-wide default shader and default values. Everything is built before anything is
// published: a throw installs nothing and the next call builds again. Once installed, later
// calls return at once.
void defineBuiltinShader();

// Read access; before defineBuiltinShader the key indices are 33 zeros and the tables empty.
const std::array<std::uint64_t, 33>& builtinShaderKeyIndex();
const MaterialAttributeTables& materialAttributeTables();
const MaterialAttributeEntry* findMaterialAttribute(const std::wstring& shortName);
bool isSpecialMaterialAttribute(const std::wstring& shortName);
const MaterialFloatSetter* findMaterialFloatSetter(const std::wstring& fullName);
const MaterialTextureSetter* findMaterialTextureSetter(const std::wstring& fullName);
const MaterialStringSetter* findMaterialStringSetter(const std::wstring& fullName);
const MaterialAttributeLists& materialAttributeLists();

} // namespace core
