/*
 * Applies pairs of attribute name and text value to a material. Each known name is looked up in
 * the attribute table, and its text is parsed by kind and queued in a typed ItemWrites list; the
 * queues are then written into a working copy of the material's own values, which is hashed and
 * interned once. Special names wait until after that and go through the setters behind
 * setMaterialStringAttribute. Both routes resolve texture names with materialTextureData, so
 * substitutes are counted the same way.
 */
#include "operations/material/MaterialAttributeEdits.h"

#include "constants/BuiltinAssetNames.h"
#include "material/MaterialAttributes.h"
#include "operations/OperationContext.h"
#include "shape/Shape.h"
#include "values/StringToFloat.h"

#include "util/MaterialContainer.h"
#include "util/Texture.h"

#include <algorithm>
#include <stdexcept>

namespace core {

namespace {

// A null rule string reads as empty text. The empty string is static because the returned
// reference has to outlive the call.
const std::wstring& textOf(const GC::RuleString& s) {
    static const std::wstring empty;
    return s ? *s : empty;
}

// Parallel lists of one element-write step.
template <class T> struct ItemWrites {
    // Index i in the three lists describes one write, so the lists must grow together, as they do
    // in add.
    std::vector<std::uint64_t> keys;
    std::vector<std::size_t> elements;
    std::vector<T> values;

    void add(std::uint64_t key, std::size_t element, T value) {
        keys.push_back(key);
        elements.push_back(element);
        values.push_back(std::move(value));
    }
    bool empty() const { return keys.empty(); }
};

// Copies the whole default list of each key the working map lacks (each key once), unflagged.
template <class T, class M>
void addMissingDefaults(util::detail::MaterialContainer& working, const std::shared_ptr<const M>& workingMap,
                        const M& defaults, const std::vector<std::uint64_t>& keys) {
    std::vector<std::uint64_t> missing;
    std::vector<const T*> runs;
    std::vector<std::size_t> counts;
    // An array attribute set element by element brings its key once per element, which is why keys
    // already collected are skipped.
    for (const std::uint64_t key : keys) {
        if (workingMap->contains(key) || std::find(missing.begin(), missing.end(), key) != missing.end())
            continue;
        std::size_t count = 0;
        // The run points into the defaults, so they must stay alive and unchanged until
        // addDefaultItems has read them. A key without defaults is passed over and left to the
        // later setItems.
        const T* run = defaults.find(key, &count);
        if (run == nullptr)
            continue;
        missing.push_back(key);
        runs.push_back(run);
        counts.push_back(count);
    }
    if (!missing.empty())
        working.addDefaultItems(missing, runs, counts);
}

core::Shape& currentShape(ops::OperationContext& p) {
    core::Shape* shape = p.topShape();
    if (shape == nullptr)
        throw std::runtime_error("SPU: material edit without a current shape");
    return *shape;
}

} // namespace

std::shared_ptr<const util::Texture> materialTextureData(ops::OperationContext& processor, const std::wstring& name) {
    std::shared_ptr<const util::Texture> texture = processor.getTextureData(name);
    // A substitute is recognised by its name. The count goes up per call, so two attributes naming
    // the same unloadable texture count twice.
    if (texture && texture->getName() == *constants::unknownTextureName())
        processor.countSubstitutedTexture();
    return texture;
}

void applyMaterialAttributes(ops::OperationContext& p, util::Material& material,
                             const std::vector<GC::RuleString>& names, const std::vector<GC::RuleString>& values) {
    const auto& keyIndex = builtinShaderKeyIndex();
    ItemWrites<double> floats;
    ItemWrites<double> elements;
    ItemWrites<std::wstring> strings;
    ItemWrites<std::shared_ptr<const util::Texture>> textures;
    ItemWrites<std::wstring> textureNames;
    std::vector<std::pair<std::wstring, std::wstring>> specials;

    // Entries beyond the end of the shorter list are ignored.
    const std::size_t n = std::min(names.size(), values.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::wstring& name = textOf(names[i]);
        const std::wstring& value = textOf(values[i]);
        const MaterialAttributeEntry* entry = findMaterialAttribute(name);
        if (entry == nullptr) {
            if (isSpecialMaterialAttribute(name))
                specials.emplace_back(name, value);
            else
                p.addSRLWarning(L"Material attribute (material.)" + name + L" unknown, ignoring.");
            continue;
        }
        const MaterialAttributeDef& def = MATERIAL_ATTRIBUTE_DEFS[entry->row];
        const std::uint64_t key = keyIndex[def.keyDef];
        switch (def.kind) {
        case BuiltinKeyKind::FLOAT:
            floats.add(key, 0, GC::stringToFloat(value));
            break;
        case BuiltinKeyKind::FLOAT_ARRAY:
            elements.add(key, def.element, GC::stringToFloat(value));
            break;
        case BuiltinKeyKind::STRING:
            // An empty list of allowed values accepts any text. The break after the error leaves
            // just the switch, so the following pairs are still processed.
            if (!entry->allowedValues.empty() && std::find(entry->allowedValues.begin(), entry->allowedValues.end(),
                                                           value) == entry->allowedValues.end()) {
                p.addSRLError(L"Can not set material attribute " + name + L" to '" + value + L"' (illegal value)");
                break;
            }
            strings.add(key, 0, value);
            break;
        case BuiltinKeyKind::TEXTURE_ARRAY:
            // One texture attribute queues two writes with the same key and element, which keeps
            // the texture and its name paired in the container.
            textures.add(key, def.element, materialTextureData(p, value));
            textureNames.add(key, def.element, value);
            break;
        default:
            break;
        }
    }

    // When no ordinary pair was valid, the material keeps its present container and nothing is
    // interned.
    if (!floats.empty() || !elements.empty() || !strings.empty() || !textures.empty()) {
        const util::detail::MaterialContainer& defaults = material.getDefaultValues();
        // A copy, so the material's own values stay as they are while the writes are collected.
        util::detail::MaterialContainer working = material.getOwnValues();
        if (!floats.empty())
            working.setItems(floats.keys, floats.elements, floats.values);
        if (!elements.empty()) {
            // The full default list goes in before the element write. In the other order the key
            // would already exist and its defaults would be skipped: setting element 1 of a
            // three-element list with defaults of 0.5 has to leave elements 0 and 2 at 0.5.
            addMissingDefaults<double>(working, working.floatValues, *defaults.floatValues, elements.keys);
            working.setItems(elements.keys, elements.elements, elements.values);
        }
        if (!strings.empty())
            working.setItems(strings.keys, strings.elements, strings.values);
        if (!textures.empty()) {
            addMissingDefaults<std::shared_ptr<const util::Texture>>(working, working.textureValues,
                                                                     *defaults.textureValues, textures.keys);
            working.setItems(textures.keys, textures.elements, textures.values);
            addMissingDefaults<std::wstring>(working, working.stringValues, *defaults.stringValues, textureNames.keys);
            working.setItems(textureNames.keys, textureNames.elements, textureNames.values);
        }
        // Refreshed after the last write, so that intern gets a hash matching the final contents.
        working.updateHash();
        material.intern(working);
    }

    // These setters act on the material itself, once the interned values are in place. If one
    // throws, the ordinary attributes and the special ones before it stay set.
    for (const auto& [name, value] : specials)
        setMaterialStringAttribute(p, material, L"material." + name, value);
}

void applyMaterialAttributes(ops::OperationContext& p, const std::vector<GC::RuleString>& names,
                             const std::vector<GC::RuleString>& values) {
    applyMaterialAttributes(p, currentShape(p).material, names, values);
}

bool setMaterialStringAttribute(ops::OperationContext& p, util::Material& material, const std::wstring& fullName,
                                const std::wstring& value) {
    // The texture is resolved once a setter has been found, so an unknown name neither requests a
    // texture nor counts a substitute.
    if (const MaterialTextureSetter* setter = findMaterialTextureSetter(fullName)) {
        (*setter)(material, materialTextureData(p, value), value);
        return true;
    }
    if (const MaterialStringSetter* setter = findMaterialStringSetter(fullName)) {
        (*setter)(material, value);
        return true;
    }
    return false;
}

} // namespace core
