#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// Key tables of the shape-tree extraction and the material key constants.
namespace constants {

// Type codes of key-table entries.
enum KeyTypeCode : std::int32_t {
    KEY_TYPE_TREE_FIELD = -1, // an integer field of the shape tree itself
    KEY_TYPE_STRING = 0,
    KEY_TYPE_FLOAT = 1,
    KEY_TYPE_BOOL = 2,
    KEY_TYPE_STRING_ARRAY = 3,
    KEY_TYPE_FLOAT_ARRAY = 4,
    KEY_TYPE_BOOL_ARRAY = 5,
};

struct KeyTableEntry {
    std::wstring_view key;
    std::int32_t code; // a KeyTypeCode
};

inline constexpr std::array<KeyTableEntry, 2> INTERNAL_KEYS = {{
    {L"_internal_mShapeSymbol", KEY_TYPE_STRING},
    {L"_internal_mBBox", KEY_TYPE_FLOAT},
}};

inline constexpr std::array<KeyTableEntry, 8> INITIAL_SHAPE_KEYS = {{
    {L"initialShape.origin.ox", KEY_TYPE_FLOAT},
    {L"initialShape.origin.oy", KEY_TYPE_FLOAT},
    {L"initialShape.origin.oz", KEY_TYPE_FLOAT},
    {L"initialShape.origin.px", KEY_TYPE_FLOAT},
    {L"initialShape.origin.py", KEY_TYPE_FLOAT},
    {L"initialShape.origin.pz", KEY_TYPE_FLOAT},
    {L"initialShape.name", KEY_TYPE_STRING},
    {L"initialShape.startRule", KEY_TYPE_STRING},
}};

// The float keys, then the string keys, each block in ascending order of UTF-16 code units.
inline constexpr std::array<KeyTableEntry, 83> MATERIAL_KEYS = {{
    {L"material.ambient.b", 1},       {L"material.ambient.g", 1},
    {L"material.ambient.r", 1},       {L"material.bumpValue", 1},
    {L"material.bumpmap.rw", 1},      {L"material.bumpmap.su", 1},
    {L"material.bumpmap.sv", 1},      {L"material.bumpmap.tu", 1},
    {L"material.bumpmap.tv", 1},      {L"material.color.b", 1},
    {L"material.color.g", 1},         {L"material.color.r", 1},
    {L"material.colormap.rw", 1},     {L"material.colormap.su", 1},
    {L"material.colormap.sv", 1},     {L"material.colormap.tu", 1},
    {L"material.colormap.tv", 1},     {L"material.dirtmap.rw", 1},
    {L"material.dirtmap.su", 1},      {L"material.dirtmap.sv", 1},
    {L"material.dirtmap.tu", 1},      {L"material.dirtmap.tv", 1},
    {L"material.emissive.b", 1},      {L"material.emissive.g", 1},
    {L"material.emissive.r", 1},      {L"material.emissivemap.rw", 1},
    {L"material.emissivemap.su", 1},  {L"material.emissivemap.sv", 1},
    {L"material.emissivemap.tu", 1},  {L"material.emissivemap.tv", 1},
    {L"material.metallic", 1},        {L"material.metallicmap.rw", 1},
    {L"material.metallicmap.su", 1},  {L"material.metallicmap.sv", 1},
    {L"material.metallicmap.tu", 1},  {L"material.metallicmap.tv", 1},
    {L"material.normalmap.rw", 1},    {L"material.normalmap.su", 1},
    {L"material.normalmap.sv", 1},    {L"material.normalmap.tu", 1},
    {L"material.normalmap.tv", 1},    {L"material.occlusionmap.rw", 1},
    {L"material.occlusionmap.su", 1}, {L"material.occlusionmap.sv", 1},
    {L"material.occlusionmap.tu", 1}, {L"material.occlusionmap.tv", 1},
    {L"material.opacity", 1},         {L"material.opacitymap.cutoff", 1},
    {L"material.opacitymap.rw", 1},   {L"material.opacitymap.su", 1},
    {L"material.opacitymap.sv", 1},   {L"material.opacitymap.tu", 1},
    {L"material.opacitymap.tv", 1},   {L"material.reflectivity", 1},
    {L"material.roughness", 1},       {L"material.roughnessmap.rw", 1},
    {L"material.roughnessmap.su", 1}, {L"material.roughnessmap.sv", 1},
    {L"material.roughnessmap.tu", 1}, {L"material.roughnessmap.tv", 1},
    {L"material.shininess", 1},       {L"material.specular.b", 1},
    {L"material.specular.g", 1},      {L"material.specular.r", 1},
    {L"material.specularmap.rw", 1},  {L"material.specularmap.su", 1},
    {L"material.specularmap.sv", 1},  {L"material.specularmap.tu", 1},
    {L"material.specularmap.tv", 1},  {L"material.bumpmap", 0},
    {L"material.color.rgb", 0},       {L"material.colormap", 0},
    {L"material.dirtmap", 0},         {L"material.emissivemap", 0},
    {L"material.metallicmap", 0},     {L"material.name", 0},
    {L"material.normalmap", 0},       {L"material.occlusionmap", 0},
    {L"material.opacitymap", 0},      {L"material.opacitymap.mode", 0},
    {L"material.roughnessmap", 0},    {L"material.shader", 0},
    {L"material.specularmap", 0},
}};

inline constexpr std::array<KeyTableEntry, 23> SHAPE_KEYS = {{
    {L"trim.horizontal", KEY_TYPE_BOOL}, {L"trim.vertical", KEY_TYPE_BOOL}, {L"comp.index", KEY_TYPE_FLOAT},
    {L"comp.total", KEY_TYPE_FLOAT},     {L"pivot.ox", KEY_TYPE_FLOAT},     {L"pivot.oy", KEY_TYPE_FLOAT},
    {L"pivot.oz", KEY_TYPE_FLOAT},       {L"pivot.px", KEY_TYPE_FLOAT},     {L"pivot.py", KEY_TYPE_FLOAT},
    {L"pivot.pz", KEY_TYPE_FLOAT},       {L"scope.rx", KEY_TYPE_FLOAT},     {L"scope.ry", KEY_TYPE_FLOAT},
    {L"scope.rz", KEY_TYPE_FLOAT},       {L"scope.sx", KEY_TYPE_FLOAT},     {L"scope.sy", KEY_TYPE_FLOAT},
    {L"scope.sz", KEY_TYPE_FLOAT},       {L"scope.tx", KEY_TYPE_FLOAT},     {L"scope.ty", KEY_TYPE_FLOAT},
    {L"scope.tz", KEY_TYPE_FLOAT},       {L"seedian", KEY_TYPE_FLOAT},      {L"split.index", KEY_TYPE_FLOAT},
    {L"split.total", KEY_TYPE_FLOAT},    {L"comp.sel", KEY_TYPE_STRING},
}};

inline constexpr std::array<KeyTableEntry, 6> SHAPE_TREE_FIELDS = {{
    {L".ID", KEY_TYPE_TREE_FIELD},
    {L".parentID", KEY_TYPE_TREE_FIELD},
    {L".shapeSymbol", KEY_TYPE_TREE_FIELD},
    {L".attributesUsageTree", KEY_TYPE_STRING},
    {L".perChildAttributeUsagePath", KEY_TYPE_STRING},
    {L".attributesCoverage", KEY_TYPE_STRING},
}};

// The tables with the group number under which the extraction files their keys. Group 4 is no
// table: it holds the shape tree's rule attributes, added after group 3.
struct KeyTable {
    std::int32_t group;
    std::span<const KeyTableEntry> entries;
};

inline constexpr std::array<KeyTable, 5> KEY_TABLES = {{
    {0, INTERNAL_KEYS},
    {1, INITIAL_SHAPE_KEYS},
    {2, MATERIAL_KEYS},
    {3, SHAPE_KEYS},
    {5, SHAPE_TREE_FIELDS},
}};

// Material attribute names used by the built-ins and operations.
inline constexpr std::wstring_view MATERIAL_PREFIX = L"material.";
inline constexpr std::wstring_view MATERIAL_COLOR = L"material.color";
inline constexpr std::wstring_view MATERIAL_OPACITY = L"material.opacity";
inline constexpr std::wstring_view MATERIAL_COLORMAP = L"material.colormap";
inline constexpr std::wstring_view MATERIAL_OPACITYMAP = L"material.opacitymap";

// Characters that make a one-character pattern a regular expression.
inline constexpr std::wstring_view REGEX_CHARACTERS = L".$|()[^?*+\\";

// A pattern is a regular expression (the text after its leading "$") when it begins with "$"
// and that text is longer than one character or is one of REGEX_CHARACTERS.
constexpr bool isRegularExpressionPattern(std::wstring_view pattern) {
    if (!pattern.starts_with(L'$')) {
        return false;
    }
    const std::wstring_view expression = pattern.substr(1);
    return expression.size() > 1 ||
           (expression.size() == 1 && REGEX_CHARACTERS.find(expression.front()) != std::wstring_view::npos);
}

} // namespace constants
