/*
 * Writes single built-in attributes into a core material by turning a key definition row into the
 * shader's key index and calling the material's setter for it. Float setters take their row from
 * util/MaterialAttributes.def, while the text and list setters name it as a literal that must
 * follow the key definitions if those are reordered.
 */
#include "material/BuiltinMaterialSetters.h"

#include "util/MaterialRegistry.h"

#include <stdexcept>

namespace core::builtin {

namespace {

// Looks the index up on each write instead of caching it, because it is filled at run time. The
// row must lie within the index.
std::uint64_t keyOf(std::size_t keyDefRow) {
    return util::detail::builtinShaderKeyIndex()[keyDefRow];
}

// One element of a list key: elements the own values lack come from the defaults, unflagged.
void component(util::Material& material, std::size_t keyDefRow, std::size_t element, double value) {
    material.setFloatAt(keyOf(keyDefRow), element, value);
}

void scalar(util::Material& material, std::size_t keyDefRow, double value) {
    material.setFloat(keyOf(keyDefRow), value);
}

} // namespace

#define GNR_MATERIAL_ATTRIBUTE(name, ident, Camel, kind, key, element, fallback)                                       \
    GNR_MATERIAL_IF_ELEMENT(                                                                                           \
        kind, void ident(util::Material& material, double value) { component(material, key, element, value); })        \
    GNR_MATERIAL_IF_SCALAR(                                                                                            \
        kind, void ident(util::Material& material, double value) { scalar(material, key, value); })
#include "util/MaterialAttributes.def"

void name(util::Material& material, const std::wstring& value) {
    material.setString(keyOf(21), value);
}

void opacitymap_mode(util::Material& material, const std::wstring& value) {
    if (value != L"blend" && value != L"mask" && value != L"opaque")
        throw std::runtime_error("illegal value");
    material.setString(keyOf(22), value);
}

void shader(util::Material& material, const std::wstring& value) {
    // The edits go to a copy of the own values and reach the material only through setContainer.
    // The hash is updated last so that it covers both the new name and the flag.
    util::detail::MaterialContainer working(material.getOwnValues());
    util::Shader& renamed = working;
    renamed.setName(value);
    working.shaderSet = 1;
    working.updateHash();
    material.setContainer(working);
}

void diffuseColor(util::Material& material, const std::vector<double>& values) {
    material.setFloatArray(keyOf(8), values);
}

// Scans the rows in order. The alias "color.a" has no row here, so its callers must ask for
// "opacity".
FloatSetter findFloatSetter(std::wstring_view key) {
    for (const NamedFloatSetter& s : FLOAT_SETTERS) {
        if (s.key == key)
            return s.set;
    }
    return nullptr;
}

StringSetter findStringSetter(std::wstring_view key) {
    for (const NamedStringSetter& s : STRING_SETTERS) {
        if (s.key == key)
            return s.set;
    }
    return nullptr;
}

} // namespace core::builtin
