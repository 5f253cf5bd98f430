#include "gnrx/BuiltinMaterialAttributes.h"

#include <array>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace gnrx {

namespace {

using FloatGetter = double (BuiltinMaterialAttributes::*)() const;
using StringGetter = const std::wstring& (BuiltinMaterialAttributes::*)() const;
using FloatSetter = void (BuiltinMaterialAttributesBuilder::*)(double);

template <class G> struct Named {
    std::wstring_view key;
    G member;
};

constexpr std::array<Named<FloatGetter>, 69> FLOAT_GETTERS = {{
    {L"ambient.b", &BuiltinMaterialAttributes::ambient_b},
    {L"ambient.g", &BuiltinMaterialAttributes::ambient_g},
    {L"ambient.r", &BuiltinMaterialAttributes::ambient_r},
    {L"bumpValue", &BuiltinMaterialAttributes::bumpValue},
    {L"bumpmap.rw", &BuiltinMaterialAttributes::bumpmap_rw},
    {L"bumpmap.su", &BuiltinMaterialAttributes::bumpmap_su},
    {L"bumpmap.sv", &BuiltinMaterialAttributes::bumpmap_sv},
    {L"bumpmap.tu", &BuiltinMaterialAttributes::bumpmap_tu},
    {L"bumpmap.tv", &BuiltinMaterialAttributes::bumpmap_tv},
    {L"color.b", &BuiltinMaterialAttributes::color_b},
    {L"color.g", &BuiltinMaterialAttributes::color_g},
    {L"color.r", &BuiltinMaterialAttributes::color_r},
    {L"colormap.rw", &BuiltinMaterialAttributes::colormap_rw},
    {L"colormap.su", &BuiltinMaterialAttributes::colormap_su},
    {L"colormap.sv", &BuiltinMaterialAttributes::colormap_sv},
    {L"colormap.tu", &BuiltinMaterialAttributes::colormap_tu},
    {L"colormap.tv", &BuiltinMaterialAttributes::colormap_tv},
    {L"dirtmap.rw", &BuiltinMaterialAttributes::dirtmap_rw},
    {L"dirtmap.su", &BuiltinMaterialAttributes::dirtmap_su},
    {L"dirtmap.sv", &BuiltinMaterialAttributes::dirtmap_sv},
    {L"dirtmap.tu", &BuiltinMaterialAttributes::dirtmap_tu},
    {L"dirtmap.tv", &BuiltinMaterialAttributes::dirtmap_tv},
    {L"emissive.b", &BuiltinMaterialAttributes::emissive_b},
    {L"emissive.g", &BuiltinMaterialAttributes::emissive_g},
    {L"emissive.r", &BuiltinMaterialAttributes::emissive_r},
    {L"emissivemap.rw", &BuiltinMaterialAttributes::emissivemap_rw},
    {L"emissivemap.su", &BuiltinMaterialAttributes::emissivemap_su},
    {L"emissivemap.sv", &BuiltinMaterialAttributes::emissivemap_sv},
    {L"emissivemap.tu", &BuiltinMaterialAttributes::emissivemap_tu},
    {L"emissivemap.tv", &BuiltinMaterialAttributes::emissivemap_tv},
    {L"metallic", &BuiltinMaterialAttributes::metallic},
    {L"metallicmap.rw", &BuiltinMaterialAttributes::metallicmap_rw},
    {L"metallicmap.su", &BuiltinMaterialAttributes::metallicmap_su},
    {L"metallicmap.sv", &BuiltinMaterialAttributes::metallicmap_sv},
    {L"metallicmap.tu", &BuiltinMaterialAttributes::metallicmap_tu},
    {L"metallicmap.tv", &BuiltinMaterialAttributes::metallicmap_tv},
    {L"normalmap.rw", &BuiltinMaterialAttributes::normalmap_rw},
    {L"normalmap.su", &BuiltinMaterialAttributes::normalmap_su},
    {L"normalmap.sv", &BuiltinMaterialAttributes::normalmap_sv},
    {L"normalmap.tu", &BuiltinMaterialAttributes::normalmap_tu},
    {L"normalmap.tv", &BuiltinMaterialAttributes::normalmap_tv},
    {L"occlusionmap.rw", &BuiltinMaterialAttributes::occlusionmap_rw},
    {L"occlusionmap.su", &BuiltinMaterialAttributes::occlusionmap_su},
    {L"occlusionmap.sv", &BuiltinMaterialAttributes::occlusionmap_sv},
    {L"occlusionmap.tu", &BuiltinMaterialAttributes::occlusionmap_tu},
    {L"occlusionmap.tv", &BuiltinMaterialAttributes::occlusionmap_tv},
    {L"opacity", &BuiltinMaterialAttributes::opacity},
    {L"opacitymap.cutoff", &BuiltinMaterialAttributes::opacitymap_cutoff},
    {L"opacitymap.rw", &BuiltinMaterialAttributes::opacitymap_rw},
    {L"opacitymap.su", &BuiltinMaterialAttributes::opacitymap_su},
    {L"opacitymap.sv", &BuiltinMaterialAttributes::opacitymap_sv},
    {L"opacitymap.tu", &BuiltinMaterialAttributes::opacitymap_tu},
    {L"opacitymap.tv", &BuiltinMaterialAttributes::opacitymap_tv},
    {L"reflectivity", &BuiltinMaterialAttributes::reflectivity},
    {L"roughness", &BuiltinMaterialAttributes::roughness},
    {L"roughnessmap.rw", &BuiltinMaterialAttributes::roughnessmap_rw},
    {L"roughnessmap.su", &BuiltinMaterialAttributes::roughnessmap_su},
    {L"roughnessmap.sv", &BuiltinMaterialAttributes::roughnessmap_sv},
    {L"roughnessmap.tu", &BuiltinMaterialAttributes::roughnessmap_tu},
    {L"roughnessmap.tv", &BuiltinMaterialAttributes::roughnessmap_tv},
    {L"shininess", &BuiltinMaterialAttributes::shininess},
    {L"specular.b", &BuiltinMaterialAttributes::specular_b},
    {L"specular.g", &BuiltinMaterialAttributes::specular_g},
    {L"specular.r", &BuiltinMaterialAttributes::specular_r},
    {L"specularmap.rw", &BuiltinMaterialAttributes::specularmap_rw},
    {L"specularmap.su", &BuiltinMaterialAttributes::specularmap_su},
    {L"specularmap.sv", &BuiltinMaterialAttributes::specularmap_sv},
    {L"specularmap.tu", &BuiltinMaterialAttributes::specularmap_tu},
    {L"specularmap.tv", &BuiltinMaterialAttributes::specularmap_tv},
}};

constexpr std::array<Named<StringGetter>, 13> STRING_GETTERS = {{
    {L"bumpmap", &BuiltinMaterialAttributes::bumpmap},
    {L"colormap", &BuiltinMaterialAttributes::colormap},
    {L"dirtmap", &BuiltinMaterialAttributes::dirtmap},
    {L"emissivemap", &BuiltinMaterialAttributes::emissivemap},
    {L"metallicmap", &BuiltinMaterialAttributes::metallicmap},
    {L"name", &BuiltinMaterialAttributes::name},
    {L"normalmap", &BuiltinMaterialAttributes::normalmap},
    {L"occlusionmap", &BuiltinMaterialAttributes::occlusionmap},
    {L"opacitymap", &BuiltinMaterialAttributes::opacitymap},
    {L"opacitymap.mode", &BuiltinMaterialAttributes::opacitymap_mode},
    {L"roughnessmap", &BuiltinMaterialAttributes::roughnessmap},
    {L"shader", &BuiltinMaterialAttributes::shader},
    {L"specularmap", &BuiltinMaterialAttributes::specularmap},
}};

constexpr std::array<Named<FloatSetter>, 69> FLOAT_SETTERS = {{
    {L"ambient.b", &BuiltinMaterialAttributesBuilder::ambient_b},
    {L"ambient.g", &BuiltinMaterialAttributesBuilder::ambient_g},
    {L"ambient.r", &BuiltinMaterialAttributesBuilder::ambient_r},
    {L"bumpValue", &BuiltinMaterialAttributesBuilder::bumpValue},
    {L"bumpmap.rw", &BuiltinMaterialAttributesBuilder::bumpmap_rw},
    {L"bumpmap.su", &BuiltinMaterialAttributesBuilder::bumpmap_su},
    {L"bumpmap.sv", &BuiltinMaterialAttributesBuilder::bumpmap_sv},
    {L"bumpmap.tu", &BuiltinMaterialAttributesBuilder::bumpmap_tu},
    {L"bumpmap.tv", &BuiltinMaterialAttributesBuilder::bumpmap_tv},
    {L"color.b", &BuiltinMaterialAttributesBuilder::color_b},
    {L"color.g", &BuiltinMaterialAttributesBuilder::color_g},
    {L"color.r", &BuiltinMaterialAttributesBuilder::color_r},
    {L"colormap.rw", &BuiltinMaterialAttributesBuilder::colormap_rw},
    {L"colormap.su", &BuiltinMaterialAttributesBuilder::colormap_su},
    {L"colormap.sv", &BuiltinMaterialAttributesBuilder::colormap_sv},
    {L"colormap.tu", &BuiltinMaterialAttributesBuilder::colormap_tu},
    {L"colormap.tv", &BuiltinMaterialAttributesBuilder::colormap_tv},
    {L"dirtmap.rw", &BuiltinMaterialAttributesBuilder::dirtmap_rw},
    {L"dirtmap.su", &BuiltinMaterialAttributesBuilder::dirtmap_su},
    {L"dirtmap.sv", &BuiltinMaterialAttributesBuilder::dirtmap_sv},
    {L"dirtmap.tu", &BuiltinMaterialAttributesBuilder::dirtmap_tu},
    {L"dirtmap.tv", &BuiltinMaterialAttributesBuilder::dirtmap_tv},
    {L"emissive.b", &BuiltinMaterialAttributesBuilder::emissive_b},
    {L"emissive.g", &BuiltinMaterialAttributesBuilder::emissive_g},
    {L"emissive.r", &BuiltinMaterialAttributesBuilder::emissive_r},
    {L"emissivemap.rw", &BuiltinMaterialAttributesBuilder::emissivemap_rw},
    {L"emissivemap.su", &BuiltinMaterialAttributesBuilder::emissivemap_su},
    {L"emissivemap.sv", &BuiltinMaterialAttributesBuilder::emissivemap_sv},
    {L"emissivemap.tu", &BuiltinMaterialAttributesBuilder::emissivemap_tu},
    {L"emissivemap.tv", &BuiltinMaterialAttributesBuilder::emissivemap_tv},
    {L"metallic", &BuiltinMaterialAttributesBuilder::metallic},
    {L"metallicmap.rw", &BuiltinMaterialAttributesBuilder::metallicmap_rw},
    {L"metallicmap.su", &BuiltinMaterialAttributesBuilder::metallicmap_su},
    {L"metallicmap.sv", &BuiltinMaterialAttributesBuilder::metallicmap_sv},
    {L"metallicmap.tu", &BuiltinMaterialAttributesBuilder::metallicmap_tu},
    {L"metallicmap.tv", &BuiltinMaterialAttributesBuilder::metallicmap_tv},
    {L"normalmap.rw", &BuiltinMaterialAttributesBuilder::normalmap_rw},
    {L"normalmap.su", &BuiltinMaterialAttributesBuilder::normalmap_su},
    {L"normalmap.sv", &BuiltinMaterialAttributesBuilder::normalmap_sv},
    {L"normalmap.tu", &BuiltinMaterialAttributesBuilder::normalmap_tu},
    {L"normalmap.tv", &BuiltinMaterialAttributesBuilder::normalmap_tv},
    {L"occlusionmap.rw", &BuiltinMaterialAttributesBuilder::occlusionmap_rw},
    {L"occlusionmap.su", &BuiltinMaterialAttributesBuilder::occlusionmap_su},
    {L"occlusionmap.sv", &BuiltinMaterialAttributesBuilder::occlusionmap_sv},
    {L"occlusionmap.tu", &BuiltinMaterialAttributesBuilder::occlusionmap_tu},
    {L"occlusionmap.tv", &BuiltinMaterialAttributesBuilder::occlusionmap_tv},
    {L"opacity", &BuiltinMaterialAttributesBuilder::opacity},
    {L"opacitymap.cutoff", &BuiltinMaterialAttributesBuilder::opacitymap_cutoff},
    {L"opacitymap.rw", &BuiltinMaterialAttributesBuilder::opacitymap_rw},
    {L"opacitymap.su", &BuiltinMaterialAttributesBuilder::opacitymap_su},
    {L"opacitymap.sv", &BuiltinMaterialAttributesBuilder::opacitymap_sv},
    {L"opacitymap.tu", &BuiltinMaterialAttributesBuilder::opacitymap_tu},
    {L"opacitymap.tv", &BuiltinMaterialAttributesBuilder::opacitymap_tv},
    {L"reflectivity", &BuiltinMaterialAttributesBuilder::reflectivity},
    {L"roughness", &BuiltinMaterialAttributesBuilder::roughness},
    {L"roughnessmap.rw", &BuiltinMaterialAttributesBuilder::roughnessmap_rw},
    {L"roughnessmap.su", &BuiltinMaterialAttributesBuilder::roughnessmap_su},
    {L"roughnessmap.sv", &BuiltinMaterialAttributesBuilder::roughnessmap_sv},
    {L"roughnessmap.tu", &BuiltinMaterialAttributesBuilder::roughnessmap_tu},
    {L"roughnessmap.tv", &BuiltinMaterialAttributesBuilder::roughnessmap_tv},
    {L"shininess", &BuiltinMaterialAttributesBuilder::shininess},
    {L"specular.b", &BuiltinMaterialAttributesBuilder::specular_b},
    {L"specular.g", &BuiltinMaterialAttributesBuilder::specular_g},
    {L"specular.r", &BuiltinMaterialAttributesBuilder::specular_r},
    {L"specularmap.rw", &BuiltinMaterialAttributesBuilder::specularmap_rw},
    {L"specularmap.su", &BuiltinMaterialAttributesBuilder::specularmap_su},
    {L"specularmap.sv", &BuiltinMaterialAttributesBuilder::specularmap_sv},
    {L"specularmap.tu", &BuiltinMaterialAttributesBuilder::specularmap_tu},
    {L"specularmap.tv", &BuiltinMaterialAttributesBuilder::specularmap_tv},
}};

// The string keys that name a texture layer: written only with their texture.
constexpr std::array<std::wstring_view, 10> RESERVED_KEYS = {L"bumpmap",     L"colormap",     L"dirtmap",
                                                             L"emissivemap", L"metallicmap",  L"normalmap",
                                                             L"occlusionmap", L"opacitymap",  L"roughnessmap",
                                                             L"specularmap"};

template <class G> using Table = std::unordered_map<std::wstring_view, G>;

template <class G, std::size_t N> Table<G> tableOf(const std::array<Named<G>, N>& entries) {
    Table<G> table;
    for (const Named<G>& e : entries)
        table.emplace(e.key, e.member);
    return table;
}

const Table<FloatGetter>& floatTable() {
    static const Table<FloatGetter> table = tableOf(FLOAT_GETTERS);
    return table;
}

const Table<StringGetter>& stringTable() {
    static const Table<StringGetter> table = tableOf(STRING_GETTERS);
    return table;
}

// The 82 names, floats first, in the order of the lists above.
const std::vector<std::wstring>& keyNames() {
    static const std::vector<std::wstring> names = [] {
        std::vector<std::wstring> all;
        for (const auto& e : FLOAT_GETTERS)
            all.emplace_back(e.key);
        for (const auto& e : STRING_GETTERS)
            all.emplace_back(e.key);
        return all;
    }();
    return names;
}

const std::wstring& emptyString() {
    static const std::wstring empty;
    return empty;
}

} // namespace

BuiltinMaterialAttributes::BuiltinMaterialAttributes() = default;
BuiltinMaterialAttributes::~BuiltinMaterialAttributes() = default;

void BuiltinMaterialAttributes::fillBuiltinKeys(std::vector<std::wstring>& keys) const {
    const std::vector<std::wstring>& names = keyNames();
    keys.insert(keys.end(), names.begin(), names.end());
}

gnr::Attributable::PrimitiveType BuiltinMaterialAttributes::getBuiltinType(const std::wstring& key) const {
    if (floatTable().count(key) != 0)
        return gnr::Attributable::PT_FLOAT;
    if (stringTable().count(key) != 0)
        return gnr::Attributable::PT_STRING;
    return gnr::Attributable::PT_UNDEFINED;
}

bool BuiltinMaterialAttributes::getBuiltinBool(const std::wstring& /*key*/, bool& found) const {
    found = false;
    return false;
}

double BuiltinMaterialAttributes::getBuiltinFloat(const std::wstring& key, bool& found) const {
    const auto it = floatTable().find(key);
    found = it != floatTable().end();
    return found ? (this->*(it->second))() : 0.0;
}

const std::wstring& BuiltinMaterialAttributes::getBuiltinString(const std::wstring& key, bool& found) const {
    const auto it = stringTable().find(key);
    found = it != stringTable().end();
    return found ? (this->*(it->second))() : emptyString();
}

BuiltinMaterialAttributesBuilder::BuiltinMaterialAttributesBuilder() = default;
BuiltinMaterialAttributesBuilder::~BuiltinMaterialAttributesBuilder() = default;

bool BuiltinMaterialAttributesBuilder::setBuiltinBool(const std::wstring& /*key*/, bool /*value*/) {
    return false;
}

bool BuiltinMaterialAttributesBuilder::setBuiltinFloat(const std::wstring& key, double value) {
    for (const auto& e : FLOAT_SETTERS) {
        if (e.key == key) {
            (this->*(e.member))(value);
            return true;
        }
    }
    return false;
}

bool BuiltinMaterialAttributesBuilder::setBuiltinString(const std::wstring& key, const std::wstring& value) {
    if (key == L"name")
        name(value);
    else if (key == L"opacitymap.mode")
        opacitymap_mode(value);
    else if (key == L"shader")
        shader(value);
    else {
        for (const std::wstring_view reserved : RESERVED_KEYS) {
            if (reserved == key)
                throw std::domain_error("Key " + std::string(reserved.begin(), reserved.end()) + " reserved.");
        }
        return false;
    }
    return true;
}

} // namespace gnrx
