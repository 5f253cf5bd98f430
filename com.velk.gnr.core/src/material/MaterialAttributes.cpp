/*
 * Builds and queries the lookup tables for the rule language's material attributes. One pass over
 * MATERIAL_ATTRIBUTE_DEFS sorts the rows into an index by short name, setter maps by full name and
 * listing groups. The find functions then read the process-wide tables, so a caller must pass the
 * right form: "opacity" to findMaterialAttribute, but "material.opacity" to
 * findMaterialFloatSetter.
 */
#include "material/MaterialAttributes.h"

#include "material/BuiltinMaterialSetters.h"

namespace core {

namespace {

constexpr std::wstring_view FULL_NAME_PREFIX = L"material.";

std::wstring fullName(std::wstring_view shortName) {
    return std::wstring(FULL_NAME_PREFIX) + std::wstring(shortName);
}

std::shared_ptr<const std::wstring> shared(std::wstring_view text) {
    return std::make_shared<const std::wstring>(text);
}

} // namespace

// Works only on its argument and a local result, so the tables can be completed before they are
// installed. keyIndex is indexed by key definition row, not by attribute row.
MaterialAttributeTables buildMaterialAttributeTables(const std::array<std::uint64_t, 33>& keyIndex) {
    MaterialAttributeTables tables;
    MaterialAttributeLists& lists = tables.lists;
    for (std::size_t row = 0; row < MATERIAL_ATTRIBUTE_DEFS.size(); ++row) {
        const MaterialAttributeDef& def = MATERIAL_ATTRIBUTE_DEFS[row];
        const std::uint64_t key = keyIndex[def.keyDef];
        const std::size_t element = def.element;
        // The shader row gets a setter but no index entry and no listing member.
        // findMaterialAttribute therefore returns null for "shader", and
        // isSpecialMaterialAttribute has to be asked as well.
        if (row == SHADER_ATTRIBUTE_ROW) {
            tables.special.emplace(def.name);
            tables.stringSetters.emplace(fullName(def.name), builtin::findStringSetter(def.name));
            continue;
        }
        MaterialAttributeEntry entry{row, {}};
        if (def.name == L"opacitymap.mode")
            entry.allowedValues = {L"blend", L"mask", L"opaque"};
        tables.index.emplace(std::wstring(def.name), std::move(entry));

        switch (def.kind) {
        case BuiltinKeyKind::FLOAT:
            // The alias has an index entry and a setter of its own but is left out of
            // lists.floats, so the value is not listed under two names. Looking up its own name
            // would give a null setter.
            if (def.name == L"color.a") { // a second name of "opacity"
                tables.floatSetters.emplace(fullName(def.name), builtin::findFloatSetter(L"opacity"));
                break;
            }
            tables.floatSetters.emplace(fullName(def.name), builtin::findFloatSetter(def.name));
            lists.floats.push_back({shared(def.name), key, 0});
            break;
        case BuiltinKeyKind::FLOAT_ARRAY:
            tables.floatSetters.emplace(fullName(def.name), builtin::findFloatSetter(def.name));
            lists.elements.push_back({shared(def.name), key, element});
            break;
        case BuiltinKeyKind::TEXTURE_ARRAY:
            // The lambda captures key and element by value because it outlives this loop pass.
            // Carrying that state is also why texture setters are std::function and not plain
            // function pointers like the others.
            tables.textureSetters.emplace(
                fullName(def.name),
                [key, element](util::Material& material, std::shared_ptr<const util::Texture> texture,
                               const std::wstring& uri) { material.setValue(key, element, texture, uri); });
            lists.textures.push_back({shared(def.name), key, element});
            break;
        case BuiltinKeyKind::STRING:
            tables.stringSetters.emplace(fullName(def.name), builtin::findStringSetter(def.name));
            lists.strings.push_back({shared(def.name), key, 0});
            break;
        default:
            break;
        }
    }
    // The rule language's float text of 0 and 1.
    lists.shaderText = shared(L"shader");
    lists.zeroText = shared(L"0");
    lists.oneText = shared(L"1");
    lists.emptyText = shared(L"");
    return tables;
}

namespace {

// Returns a pointer into the map, which the caller does not own, or null for an unknown name. For
// float and string setters the result points to a function pointer, so it is dereferenced to get
// the function.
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
