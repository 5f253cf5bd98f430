/*
 * Turns a table of attribute rows into maps from a name to the call that writes that attribute
 * into a util::Material, and into flat lists of names with their key and element.
 * buildMaterialAttributeTables walks the rows once and then adds the string setters, which are
 * written out by hand. The lookup functions at the end search the tables that
 * materialAttributeTables() returns. Names come in two spellings: the index and the special set
 * use the short one, the setter maps the one prefixed with "material.".
 */
#include "geometry/MaterialAttributes.h"

#include <stdexcept>

namespace core {

namespace {

constexpr std::wstring_view FULL_NAME_PREFIX = L"material.";

std::wstring fullName(std::wstring_view shortName) {
    return std::wstring(FULL_NAME_PREFIX) + std::wstring(shortName);
}

std::shared_ptr<const std::wstring> shared(std::wstring_view text) {
    return std::make_shared<const std::wstring>(text);
}

void addStringSetters(MaterialAttributeTables& tables, const std::array<std::uint64_t, 33>& keyIndex) {
    // Positions 21 and 22 are fixed here, while the row loop finds its keys through def.keyDef, so
    // a change to the order of keyIndex has to be followed here by hand.
    const std::uint64_t nameKey = keyIndex[21];
    const std::uint64_t modeKey = keyIndex[22];
    tables.stringSetters.emplace(L"material.name", [nameKey](util::Material& material, const std::wstring& value) {
        material.setString(nameKey, value);
    });
    tables.stringSetters.emplace(L"material.opacitymap.mode",
                                 [modeKey](util::Material& material, const std::wstring& value) {
                                     // The comparison is exact, so "Blend" is refused, and it
                                     // comes before setString so that a refused value leaves the
                                     // material as it was.
                                     if (value != L"blend" && value != L"mask" && value != L"opaque")
                                         throw std::runtime_error("illegal value");
                                     material.setString(modeKey, value);
                                 });
    // Renames the material's own shader; the keys and the built-in shader stay as they are.
    tables.stringSetters.emplace(L"material.shader", [](util::Material& material, const std::wstring& value) {
        util::detail::MaterialContainer working(material.getOwnValues());
        util::Shader& shader = working;
        shader.setName(value);
        working.shaderSet = 1;
        // The hash has to follow the new name and the flag: internMaterial finds entries by the
        // stored hash, so a stale one could lead past an equal entry.
        working.updateHash();
        material.setContainer(working);
    });
}

} // namespace

MaterialAttributeTables buildMaterialAttributeTables(const std::array<std::uint64_t, 33>& keyIndex) {
    MaterialAttributeTables tables;
    MaterialAttributeLists& lists = tables.lists;
    for (std::size_t row = 0; row < MATERIAL_ATTRIBUTE_DEFS.size(); ++row) {
        const MaterialAttributeDef& def = MATERIAL_ATTRIBUTE_DEFS[row];
        const std::uint64_t key = keyIndex[def.keyDef];
        const std::size_t element = def.element;
        // The key was already read for this row too, so its keyDef must also be below 33. The row
        // gets no index entry, setter or list entry from this loop; its setter is the
        // material.shader one in addStringSetters.
        if (row == SHADER_ATTRIBUTE_ROW) {
            tables.special.emplace(def.name);
            continue;
        }
        MaterialAttributeEntry entry{row, {}};
        if (def.name == L"opacitymap.mode")
            entry.allowedValues = {L"blend", L"mask", L"opaque"};
        tables.index.emplace(std::wstring(def.name), std::move(entry));

        switch (def.kind) {
        case BuiltinKeyKind::FLOAT:
            tables.floatSetters.emplace(fullName(def.name),
                                        [key](util::Material& material, double value) { material.setFloat(key, value); });
            if (def.name != L"color.a") // a second name of "opacity"
                lists.floats.push_back({shared(def.name), key, 0});
            break;
        case BuiltinKeyKind::FLOAT_ARRAY:
            tables.floatSetters.emplace(fullName(def.name), [key, element](util::Material& material, double value) {
                material.setFloatAt(key, element, value);
            });
            lists.elements.push_back({shared(def.name), key, element});
            break;
        case BuiltinKeyKind::TEXTURE_ARRAY:
            tables.textureSetters.emplace(
                fullName(def.name), [key, element](util::Material& material,
                                                   std::shared_ptr<const util::Texture> texture, const std::wstring& uri) {
                    material.setValue(key, element, texture, uri);
                });
            lists.textures.push_back({shared(def.name), key, element});
            break;
        case BuiltinKeyKind::STRING:
            lists.strings.push_back({shared(def.name), key, 0});
            break;
        default:
            break;
        }
    }
    addStringSetters(tables, keyIndex);
    // The rule language's float text of 0 and 1.
    lists.shaderText = shared(L"shader");
    lists.zeroText = shared(L"0");
    lists.oneText = shared(L"1");
    lists.emptyText = shared(L"");
    return tables;
}

namespace {

// The pointer leads into the map itself, so it holds as long as the entry stays there; null means
// the name is unknown.
template <class M> const typename M::mapped_type* find(const M& map, const std::wstring& name) {
    const auto it = map.find(name);
    return it == map.end() ? nullptr : &it->second;
}

} // namespace

const MaterialAttributeEntry* findMaterialAttribute(const std::wstring& shortName) {
    return find(materialAttributeTables().index, shortName);
}

bool isSpecialMaterialAttribute(const std::wstring& shortName) {
    return materialAttributeTables().special.count(shortName) != 0;
}

// Expects the prefixed name: "color.a" finds nothing, since fullName put the prefix on each key of
// this map.
const MaterialFloatSetter* findMaterialFloatSetter(const std::wstring& fullName) {
    return find(materialAttributeTables().floatSetters, fullName);
}

const MaterialTextureSetter* findMaterialTextureSetter(const std::wstring& fullName) {
    return find(materialAttributeTables().textureSetters, fullName);
}

const MaterialStringSetter* findMaterialStringSetter(const std::wstring& fullName) {
    return find(materialAttributeTables().stringSetters, fullName);
}

const MaterialAttributeLists& materialAttributeLists() {
    return materialAttributeTables().lists;
}

} // namespace core
