#pragma once

#include "util/MaterialAttributeKinds.h"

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

// The float keys, then the string keys, each block in ascending order of UTF-16 code units: the
// rows of util/MaterialAttributes.def but the aliases.
#define GNR_MATERIAL_ATTRIBUTE(name, ident, Camel, kind, key, element, fallback)                                       \
    GNR_MATERIAL_IF_FLOAT(kind, KeyTableEntry{L"material." name, KEY_TYPE_FLOAT}, )                                    \
    GNR_MATERIAL_IF_SHAPE_TEXT(kind, KeyTableEntry{L"material." name, KEY_TYPE_STRING}, )
inline constexpr auto MATERIAL_KEYS = std::to_array<KeyTableEntry>({
#include "util/MaterialAttributes.def"
});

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
