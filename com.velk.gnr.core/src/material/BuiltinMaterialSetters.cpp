#include "material/BuiltinMaterialSetters.h"

#include "util/MaterialRegistry.h"

#include <stdexcept>

namespace core::builtin {

namespace {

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

void ambient_b(util::Material& material, double value) {
    component(material, 7, 2, value);
}

void ambient_g(util::Material& material, double value) {
    component(material, 7, 1, value);
}

void ambient_r(util::Material& material, double value) {
    component(material, 7, 0, value);
}

void bumpValue(util::Material& material, double value) {
    scalar(material, 0, value);
}

void bumpmap_rw(util::Material& material, double value) {
    component(material, 11, 4, value);
}

void bumpmap_su(util::Material& material, double value) {
    component(material, 11, 0, value);
}

void bumpmap_sv(util::Material& material, double value) {
    component(material, 11, 1, value);
}

void bumpmap_tu(util::Material& material, double value) {
    component(material, 11, 2, value);
}

void bumpmap_tv(util::Material& material, double value) {
    component(material, 11, 3, value);
}

void color_b(util::Material& material, double value) {
    component(material, 8, 2, value);
}

void color_g(util::Material& material, double value) {
    component(material, 8, 1, value);
}

void color_r(util::Material& material, double value) {
    component(material, 8, 0, value);
}

void colormap_rw(util::Material& material, double value) {
    component(material, 12, 4, value);
}

void colormap_su(util::Material& material, double value) {
    component(material, 12, 0, value);
}

void colormap_sv(util::Material& material, double value) {
    component(material, 12, 1, value);
}

void colormap_tu(util::Material& material, double value) {
    component(material, 12, 2, value);
}

void colormap_tv(util::Material& material, double value) {
    component(material, 12, 3, value);
}

void dirtmap_rw(util::Material& material, double value) {
    component(material, 13, 4, value);
}

void dirtmap_su(util::Material& material, double value) {
    component(material, 13, 0, value);
}

void dirtmap_sv(util::Material& material, double value) {
    component(material, 13, 1, value);
}

void dirtmap_tu(util::Material& material, double value) {
    component(material, 13, 2, value);
}

void dirtmap_tv(util::Material& material, double value) {
    component(material, 13, 3, value);
}

void emissive_b(util::Material& material, double value) {
    component(material, 9, 2, value);
}

void emissive_g(util::Material& material, double value) {
    component(material, 9, 1, value);
}

void emissive_r(util::Material& material, double value) {
    component(material, 9, 0, value);
}

void emissivemap_rw(util::Material& material, double value) {
    component(material, 14, 4, value);
}

void emissivemap_su(util::Material& material, double value) {
    component(material, 14, 0, value);
}

void emissivemap_sv(util::Material& material, double value) {
    component(material, 14, 1, value);
}

void emissivemap_tu(util::Material& material, double value) {
    component(material, 14, 2, value);
}

void emissivemap_tv(util::Material& material, double value) {
    component(material, 14, 3, value);
}

void metallic(util::Material& material, double value) {
    scalar(material, 1, value);
}

void metallicmap_rw(util::Material& material, double value) {
    component(material, 15, 4, value);
}

void metallicmap_su(util::Material& material, double value) {
    component(material, 15, 0, value);
}

void metallicmap_sv(util::Material& material, double value) {
    component(material, 15, 1, value);
}

void metallicmap_tu(util::Material& material, double value) {
    component(material, 15, 2, value);
}

void metallicmap_tv(util::Material& material, double value) {
    component(material, 15, 3, value);
}

void normalmap_rw(util::Material& material, double value) {
    component(material, 16, 4, value);
}

void normalmap_su(util::Material& material, double value) {
    component(material, 16, 0, value);
}

void normalmap_sv(util::Material& material, double value) {
    component(material, 16, 1, value);
}

void normalmap_tu(util::Material& material, double value) {
    component(material, 16, 2, value);
}

void normalmap_tv(util::Material& material, double value) {
    component(material, 16, 3, value);
}

void occlusionmap_rw(util::Material& material, double value) {
    component(material, 17, 4, value);
}

void occlusionmap_su(util::Material& material, double value) {
    component(material, 17, 0, value);
}

void occlusionmap_sv(util::Material& material, double value) {
    component(material, 17, 1, value);
}

void occlusionmap_tu(util::Material& material, double value) {
    component(material, 17, 2, value);
}

void occlusionmap_tv(util::Material& material, double value) {
    component(material, 17, 3, value);
}

void opacity(util::Material& material, double value) {
    scalar(material, 2, value);
}

void opacitymap_cutoff(util::Material& material, double value) {
    scalar(material, 3, value);
}

void opacitymap_rw(util::Material& material, double value) {
    component(material, 18, 4, value);
}

void opacitymap_su(util::Material& material, double value) {
    component(material, 18, 0, value);
}

void opacitymap_sv(util::Material& material, double value) {
    component(material, 18, 1, value);
}

void opacitymap_tu(util::Material& material, double value) {
    component(material, 18, 2, value);
}

void opacitymap_tv(util::Material& material, double value) {
    component(material, 18, 3, value);
}

void reflectivity(util::Material& material, double value) {
    scalar(material, 4, value);
}

void roughness(util::Material& material, double value) {
    scalar(material, 5, value);
}

void roughnessmap_rw(util::Material& material, double value) {
    component(material, 19, 4, value);
}

void roughnessmap_su(util::Material& material, double value) {
    component(material, 19, 0, value);
}

void roughnessmap_sv(util::Material& material, double value) {
    component(material, 19, 1, value);
}

void roughnessmap_tu(util::Material& material, double value) {
    component(material, 19, 2, value);
}

void roughnessmap_tv(util::Material& material, double value) {
    component(material, 19, 3, value);
}

void shininess(util::Material& material, double value) {
    scalar(material, 6, value);
}

void specular_b(util::Material& material, double value) {
    component(material, 10, 2, value);
}

void specular_g(util::Material& material, double value) {
    component(material, 10, 1, value);
}

void specular_r(util::Material& material, double value) {
    component(material, 10, 0, value);
}

void specularmap_rw(util::Material& material, double value) {
    component(material, 20, 4, value);
}

void specularmap_su(util::Material& material, double value) {
    component(material, 20, 0, value);
}

void specularmap_sv(util::Material& material, double value) {
    component(material, 20, 1, value);
}

void specularmap_tu(util::Material& material, double value) {
    component(material, 20, 2, value);
}

void specularmap_tv(util::Material& material, double value) {
    component(material, 20, 3, value);
}

void name(util::Material& material, const std::wstring& value) {
    material.setString(keyOf(21), value);
}

void opacitymap_mode(util::Material& material, const std::wstring& value) {
    if (value != L"blend" && value != L"mask" && value != L"opaque")
        throw std::runtime_error("illegal value");
    material.setString(keyOf(22), value);
}

void shader(util::Material& material, const std::wstring& value) {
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
