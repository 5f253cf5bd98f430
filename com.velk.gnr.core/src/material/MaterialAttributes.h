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

// The kinds of util/MaterialAttributes.def.
enum class MaterialAttributeKind : std::int32_t { ELEMENT, SCALAR, ALIAS, TEXTURE, STRING, SHADER, DERIVED };

// One row of util/MaterialAttributes.def.
struct MaterialAttributeRow {
    std::wstring_view name;
    MaterialAttributeKind kind;
    std::size_t keyDef;
    std::size_t element;
    double floatDefault;             // ELEMENT and SCALAR rows
    std::wstring_view stringDefault; // STRING rows
};

#define GNR_MATERIAL_ROW_DEFAULTS_ELEMENT(fallback)                                                                    \
    fallback, {}
#define GNR_MATERIAL_ROW_DEFAULTS_SCALAR(fallback)                                                                     \
    fallback, {}
#define GNR_MATERIAL_ROW_DEFAULTS_ALIAS(fallback)                                                                      \
    0.0, {}
#define GNR_MATERIAL_ROW_DEFAULTS_TEXTURE(fallback)                                                                    \
    0.0, {}
#define GNR_MATERIAL_ROW_DEFAULTS_STRING(fallback) 0.0, fallback
#define GNR_MATERIAL_ROW_DEFAULTS_SHADER(fallback)                                                                     \
    0.0, {}
#define GNR_MATERIAL_ROW_DEFAULTS_DERIVED(fallback)                                                                    \
    0.0, {}
#define GNR_MATERIAL_ATTRIBUTE(name, ident, Camel, kind, key, element, fallback)                                       \
    MaterialAttributeRow{L"" name, MaterialAttributeKind::kind, key, element,                                          \
                         GNR_MATERIAL_ROW_DEFAULTS_##kind(fallback)},
inline constexpr MaterialAttributeRow MATERIAL_ATTRIBUTE_ROWS[] = {
#include "util/MaterialAttributes.def"
};
#undef GNR_MATERIAL_ROW_DEFAULTS_ELEMENT
#undef GNR_MATERIAL_ROW_DEFAULTS_SCALAR
#undef GNR_MATERIAL_ROW_DEFAULTS_ALIAS
#undef GNR_MATERIAL_ROW_DEFAULTS_TEXTURE
#undef GNR_MATERIAL_ROW_DEFAULTS_STRING
#undef GNR_MATERIAL_ROW_DEFAULTS_SHADER
#undef GNR_MATERIAL_ROW_DEFAULTS_DERIVED

namespace material_detail {

constexpr BuiltinKeyKind keyKind(MaterialAttributeKind kind) {
    switch (kind) {
    case MaterialAttributeKind::ELEMENT:
        return BuiltinKeyKind::FLOAT_ARRAY;
    case MaterialAttributeKind::SCALAR:
    case MaterialAttributeKind::ALIAS:
        return BuiltinKeyKind::FLOAT;
    case MaterialAttributeKind::TEXTURE:
        return BuiltinKeyKind::TEXTURE_ARRAY;
    case MaterialAttributeKind::STRING:
        return BuiltinKeyKind::STRING;
    default:
        return BuiltinKeyKind::NONE;
    }
}

// Rows of MATERIAL_ATTRIBUTE_DEFS: all but the derived ones.
constexpr bool isDefRow(const MaterialAttributeRow& row) {
    return row.kind != MaterialAttributeKind::DERIVED;
}
constexpr bool hasFloatDefault(const MaterialAttributeRow& row) {
    return row.kind == MaterialAttributeKind::ELEMENT || row.kind == MaterialAttributeKind::SCALAR;
}
constexpr bool hasStringDefault(const MaterialAttributeRow& row) {
    return row.kind == MaterialAttributeKind::STRING;
}

template <bool (*Keep)(const MaterialAttributeRow&)> constexpr std::size_t rowCount() {
    std::size_t n = 0;
    for (const MaterialAttributeRow& row : MATERIAL_ATTRIBUTE_ROWS)
        n += Keep(row) ? 1 : 0;
    return n;
}

// (MATERIAL_ATTRIBUTE_DEFS row, value) of the rows that `Keep` selects, in row order.
template <bool (*Keep)(const MaterialAttributeRow&), class V, class Value>
constexpr std::array<std::pair<std::size_t, V>, rowCount<Keep>()> defaultsOf(Value value) {
    std::array<std::pair<std::size_t, V>, rowCount<Keep>()> out{};
    std::size_t n = 0;
    std::size_t defRow = 0;
    for (const MaterialAttributeRow& row : MATERIAL_ATTRIBUTE_ROWS) {
        if (!isDefRow(row))
            continue;
        if (Keep(row))
            out[n++] = {defRow, value(row)};
        ++defRow;
    }
    return out;
}

} // namespace material_detail

// The attribute rows: util/MaterialAttributes.def without the derived rows (the float
// attributes, then the string, texture and shader attributes, each group sorted by UTF-16 code
// units).
inline constexpr auto MATERIAL_ATTRIBUTE_DEFS = [] {
    std::array<MaterialAttributeDef, material_detail::rowCount<material_detail::isDefRow>()> defs{};
    std::size_t n = 0;
    for (const MaterialAttributeRow& row : MATERIAL_ATTRIBUTE_ROWS) {
        if (material_detail::isDefRow(row))
            defs[n++] = {row.name, row.keyDef, material_detail::keyKind(row.kind), row.element};
    }
    return defs;
}();

// The row of "shader".
inline constexpr std::size_t SHADER_ATTRIBUTE_ROW = [] {
    std::size_t defRow = 0;
    for (const MaterialAttributeRow& row : MATERIAL_ATTRIBUTE_ROWS) {
        if (row.kind == MaterialAttributeKind::SHADER)
            break;
        defRow += material_detail::isDefRow(row) ? 1 : 0;
    }
    return defRow;
}();

// (attribute row, value) applied after the zero defaults: every float row but the aliases, and
// the string rows.
inline constexpr auto MATERIAL_FLOAT_DEFAULTS = material_detail::defaultsOf<material_detail::hasFloatDefault, double>(
    [](const MaterialAttributeRow& row) { return row.floatDefault; });
inline constexpr auto MATERIAL_STRING_DEFAULTS =
    material_detail::defaultsOf<material_detail::hasStringDefault, std::wstring_view>(
        [](const MaterialAttributeRow& row) { return row.stringDefault; });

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
    std::unordered_map<std::wstring, MaterialAttributeEntry> index;     // by short name
    std::unordered_set<std::wstring> special;                           // short names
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
