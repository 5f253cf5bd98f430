#include "gnrx/BuiltinShapeAttributes.h"

#include <array>
#include <unordered_map>

namespace gnrx {

namespace {

template <typename Getter> struct KeyGetter {
    const wchar_t* key;
    Getter getter;
};

using BoolGetter = bool (BuiltinShapeAttributes::*)() const;
using FloatGetter = double (BuiltinShapeAttributes::*)() const;
using StringGetter = const std::wstring& (BuiltinShapeAttributes::*)() const;

// The built-in keys, per type in the slot order of their getters.
const std::array<KeyGetter<BoolGetter>, 2> kBoolKeys = {{
    {L"trim.horizontal", &BuiltinShapeAttributes::getTrimHorizontal},
    {L"trim.vertical", &BuiltinShapeAttributes::getTrimVertical},
}};

const std::array<KeyGetter<FloatGetter>, 95> kFloatKeys = {{
    {L"comp.index", &BuiltinShapeAttributes::getCompIndex},
    {L"comp.total", &BuiltinShapeAttributes::getCompTotal},
    {L"initialShape.origin.ox", &BuiltinShapeAttributes::getInitialShapeOriginOx},
    {L"initialShape.origin.oy", &BuiltinShapeAttributes::getInitialShapeOriginOy},
    {L"initialShape.origin.oz", &BuiltinShapeAttributes::getInitialShapeOriginOz},
    {L"initialShape.origin.px", &BuiltinShapeAttributes::getInitialShapeOriginPx},
    {L"initialShape.origin.py", &BuiltinShapeAttributes::getInitialShapeOriginPy},
    {L"initialShape.origin.pz", &BuiltinShapeAttributes::getInitialShapeOriginPz},
    {L"material.ambient.b", &BuiltinShapeAttributes::getMaterialAmbientB},
    {L"material.ambient.g", &BuiltinShapeAttributes::getMaterialAmbientG},
    {L"material.ambient.r", &BuiltinShapeAttributes::getMaterialAmbientR},
    {L"material.bumpValue", &BuiltinShapeAttributes::getMaterialBumpValue},
    {L"material.bumpmap.rw", &BuiltinShapeAttributes::getMaterialBumpmapRw},
    {L"material.bumpmap.su", &BuiltinShapeAttributes::getMaterialBumpmapSu},
    {L"material.bumpmap.sv", &BuiltinShapeAttributes::getMaterialBumpmapSv},
    {L"material.bumpmap.tu", &BuiltinShapeAttributes::getMaterialBumpmapTu},
    {L"material.bumpmap.tv", &BuiltinShapeAttributes::getMaterialBumpmapTv},
    {L"material.color.b", &BuiltinShapeAttributes::getMaterialColorB},
    {L"material.color.g", &BuiltinShapeAttributes::getMaterialColorG},
    {L"material.color.r", &BuiltinShapeAttributes::getMaterialColorR},
    {L"material.colormap.rw", &BuiltinShapeAttributes::getMaterialColormapRw},
    {L"material.colormap.su", &BuiltinShapeAttributes::getMaterialColormapSu},
    {L"material.colormap.sv", &BuiltinShapeAttributes::getMaterialColormapSv},
    {L"material.colormap.tu", &BuiltinShapeAttributes::getMaterialColormapTu},
    {L"material.colormap.tv", &BuiltinShapeAttributes::getMaterialColormapTv},
    {L"material.dirtmap.rw", &BuiltinShapeAttributes::getMaterialDirtmapRw},
    {L"material.dirtmap.su", &BuiltinShapeAttributes::getMaterialDirtmapSu},
    {L"material.dirtmap.sv", &BuiltinShapeAttributes::getMaterialDirtmapSv},
    {L"material.dirtmap.tu", &BuiltinShapeAttributes::getMaterialDirtmapTu},
    {L"material.dirtmap.tv", &BuiltinShapeAttributes::getMaterialDirtmapTv},
    {L"material.emissive.b", &BuiltinShapeAttributes::getMaterialEmissiveB},
    {L"material.emissive.g", &BuiltinShapeAttributes::getMaterialEmissiveG},
    {L"material.emissive.r", &BuiltinShapeAttributes::getMaterialEmissiveR},
    {L"material.emissivemap.rw", &BuiltinShapeAttributes::getMaterialEmissivemapRw},
    {L"material.emissivemap.su", &BuiltinShapeAttributes::getMaterialEmissivemapSu},
    {L"material.emissivemap.sv", &BuiltinShapeAttributes::getMaterialEmissivemapSv},
    {L"material.emissivemap.tu", &BuiltinShapeAttributes::getMaterialEmissivemapTu},
    {L"material.emissivemap.tv", &BuiltinShapeAttributes::getMaterialEmissivemapTv},
    {L"material.metallic", &BuiltinShapeAttributes::getMaterialMetallic},
    {L"material.metallicmap.rw", &BuiltinShapeAttributes::getMaterialMetallicmapRw},
    {L"material.metallicmap.su", &BuiltinShapeAttributes::getMaterialMetallicmapSu},
    {L"material.metallicmap.sv", &BuiltinShapeAttributes::getMaterialMetallicmapSv},
    {L"material.metallicmap.tu", &BuiltinShapeAttributes::getMaterialMetallicmapTu},
    {L"material.metallicmap.tv", &BuiltinShapeAttributes::getMaterialMetallicmapTv},
    {L"material.normalmap.rw", &BuiltinShapeAttributes::getMaterialNormalmapRw},
    {L"material.normalmap.su", &BuiltinShapeAttributes::getMaterialNormalmapSu},
    {L"material.normalmap.sv", &BuiltinShapeAttributes::getMaterialNormalmapSv},
    {L"material.normalmap.tu", &BuiltinShapeAttributes::getMaterialNormalmapTu},
    {L"material.normalmap.tv", &BuiltinShapeAttributes::getMaterialNormalmapTv},
    {L"material.occlusionmap.rw", &BuiltinShapeAttributes::getMaterialOcclusionmapRw},
    {L"material.occlusionmap.su", &BuiltinShapeAttributes::getMaterialOcclusionmapSu},
    {L"material.occlusionmap.sv", &BuiltinShapeAttributes::getMaterialOcclusionmapSv},
    {L"material.occlusionmap.tu", &BuiltinShapeAttributes::getMaterialOcclusionmapTu},
    {L"material.occlusionmap.tv", &BuiltinShapeAttributes::getMaterialOcclusionmapTv},
    {L"material.opacity", &BuiltinShapeAttributes::getMaterialOpacity},
    {L"material.opacitymap.cutoff", &BuiltinShapeAttributes::getMaterialOpacitymapCutoff},
    {L"material.opacitymap.rw", &BuiltinShapeAttributes::getMaterialOpacitymapRw},
    {L"material.opacitymap.su", &BuiltinShapeAttributes::getMaterialOpacitymapSu},
    {L"material.opacitymap.sv", &BuiltinShapeAttributes::getMaterialOpacitymapSv},
    {L"material.opacitymap.tu", &BuiltinShapeAttributes::getMaterialOpacitymapTu},
    {L"material.opacitymap.tv", &BuiltinShapeAttributes::getMaterialOpacitymapTv},
    {L"material.reflectivity", &BuiltinShapeAttributes::getMaterialReflectivity},
    {L"material.roughness", &BuiltinShapeAttributes::getMaterialRoughness},
    {L"material.roughnessmap.rw", &BuiltinShapeAttributes::getMaterialRoughnessmapRw},
    {L"material.roughnessmap.su", &BuiltinShapeAttributes::getMaterialRoughnessmapSu},
    {L"material.roughnessmap.sv", &BuiltinShapeAttributes::getMaterialRoughnessmapSv},
    {L"material.roughnessmap.tu", &BuiltinShapeAttributes::getMaterialRoughnessmapTu},
    {L"material.roughnessmap.tv", &BuiltinShapeAttributes::getMaterialRoughnessmapTv},
    {L"material.shininess", &BuiltinShapeAttributes::getMaterialShininess},
    {L"material.specular.b", &BuiltinShapeAttributes::getMaterialSpecularB},
    {L"material.specular.g", &BuiltinShapeAttributes::getMaterialSpecularG},
    {L"material.specular.r", &BuiltinShapeAttributes::getMaterialSpecularR},
    {L"material.specularmap.rw", &BuiltinShapeAttributes::getMaterialSpecularmapRw},
    {L"material.specularmap.su", &BuiltinShapeAttributes::getMaterialSpecularmapSu},
    {L"material.specularmap.sv", &BuiltinShapeAttributes::getMaterialSpecularmapSv},
    {L"material.specularmap.tu", &BuiltinShapeAttributes::getMaterialSpecularmapTu},
    {L"material.specularmap.tv", &BuiltinShapeAttributes::getMaterialSpecularmapTv},
    {L"pivot.ox", &BuiltinShapeAttributes::getPivotOx},
    {L"pivot.oy", &BuiltinShapeAttributes::getPivotOy},
    {L"pivot.oz", &BuiltinShapeAttributes::getPivotOz},
    {L"pivot.px", &BuiltinShapeAttributes::getPivotPx},
    {L"pivot.py", &BuiltinShapeAttributes::getPivotPy},
    {L"pivot.pz", &BuiltinShapeAttributes::getPivotPz},
    {L"scope.rx", &BuiltinShapeAttributes::getScopeRx},
    {L"scope.ry", &BuiltinShapeAttributes::getScopeRy},
    {L"scope.rz", &BuiltinShapeAttributes::getScopeRz},
    {L"scope.sx", &BuiltinShapeAttributes::getScopeSx},
    {L"scope.sy", &BuiltinShapeAttributes::getScopeSy},
    {L"scope.sz", &BuiltinShapeAttributes::getScopeSz},
    {L"scope.tx", &BuiltinShapeAttributes::getScopeTx},
    {L"scope.ty", &BuiltinShapeAttributes::getScopeTy},
    {L"scope.tz", &BuiltinShapeAttributes::getScopeTz},
    {L"seedian", &BuiltinShapeAttributes::getSeedian},
    {L"split.index", &BuiltinShapeAttributes::getSplitIndex},
    {L"split.total", &BuiltinShapeAttributes::getSplitTotal},
}};

const std::array<KeyGetter<StringGetter>, 17> kStringKeys = {{
    {L"comp.sel", &BuiltinShapeAttributes::getCompSel},
    {L"initialShape.name", &BuiltinShapeAttributes::getInitialShapeName},
    {L"initialShape.startRule", &BuiltinShapeAttributes::getInitialShapeStartRule},
    {L"material.bumpmap", &BuiltinShapeAttributes::getMaterialBumpmap},
    {L"material.color.rgb", &BuiltinShapeAttributes::getMaterialColorRgb},
    {L"material.colormap", &BuiltinShapeAttributes::getMaterialColormap},
    {L"material.dirtmap", &BuiltinShapeAttributes::getMaterialDirtmap},
    {L"material.emissivemap", &BuiltinShapeAttributes::getMaterialEmissivemap},
    {L"material.metallicmap", &BuiltinShapeAttributes::getMaterialMetallicmap},
    {L"material.name", &BuiltinShapeAttributes::getMaterialName},
    {L"material.normalmap", &BuiltinShapeAttributes::getMaterialNormalmap},
    {L"material.occlusionmap", &BuiltinShapeAttributes::getMaterialOcclusionmap},
    {L"material.opacitymap", &BuiltinShapeAttributes::getMaterialOpacitymap},
    {L"material.opacitymap.mode", &BuiltinShapeAttributes::getMaterialOpacitymapMode},
    {L"material.roughnessmap", &BuiltinShapeAttributes::getMaterialRoughnessmap},
    {L"material.shader", &BuiltinShapeAttributes::getMaterialShader},
    {L"material.specularmap", &BuiltinShapeAttributes::getMaterialSpecularmap},
}};

template <typename Getter> using Table = std::unordered_map<std::wstring, Getter>;

template <typename Getter, std::size_t N> Table<Getter> makeTable(const std::array<KeyGetter<Getter>, N>& entries) {
    Table<Getter> table(N);
    for (const auto& entry : entries)
        table.emplace(entry.key, entry.getter);
    return table;
}

// Function-local statics: each is built exactly once, and a thread arriving while another builds
// it waits until it is complete.
const Table<BoolGetter>& boolTable() {
    static const Table<BoolGetter> table = makeTable(kBoolKeys);
    return table;
}

const Table<FloatGetter>& floatTable() {
    static const Table<FloatGetter> table = makeTable(kFloatKeys);
    return table;
}

const Table<StringGetter>& stringTable() {
    static const Table<StringGetter> table = makeTable(kStringKeys);
    return table;
}

const std::vector<std::wstring>& allKeys() {
    static const std::vector<std::wstring> keys = [] {
        std::vector<std::wstring> all;
        all.reserve(kBoolKeys.size() + kFloatKeys.size() + kStringKeys.size());
        for (const auto& entry : boolTable())
            all.push_back(entry.first);
        for (const auto& entry : floatTable())
            all.push_back(entry.first);
        for (const auto& entry : stringTable())
            all.push_back(entry.first);
        return all;
    }();
    return keys;
}

const std::wstring& emptyString() {
    static const std::wstring empty;
    return empty;
}

template <typename R, typename Getter>
R lookup(const BuiltinShapeAttributes& self, const Table<Getter>& table, const std::wstring& key, bool& found,
         R neutral) {
    const auto it = table.find(key);
    found = it != table.end();
    if (!found)
        return neutral;
    return (self.*(it->second))();
}

} // namespace

void BuiltinShapeAttributes::fillBuiltinKeys(std::vector<std::wstring>& keys) const {
    const auto& all = allKeys();
    keys.insert(keys.end(), all.begin(), all.end());
}

gnr::Attributable::PrimitiveType BuiltinShapeAttributes::getBuiltinType(const std::wstring& key) const {
    if (boolTable().count(key) != 0)
        return gnr::Attributable::PT_BOOL;
    if (floatTable().count(key) != 0)
        return gnr::Attributable::PT_FLOAT;
    if (stringTable().count(key) != 0)
        return gnr::Attributable::PT_STRING;
    return gnr::Attributable::PT_UNDEFINED;
}

bool BuiltinShapeAttributes::getBuiltinBool(const std::wstring& key, bool& found) const {
    return lookup<bool>(*this, boolTable(), key, found, false);
}

double BuiltinShapeAttributes::getBuiltinFloat(const std::wstring& key, bool& found) const {
    return lookup<double>(*this, floatTable(), key, found, 0.0);
}

const std::wstring& BuiltinShapeAttributes::getBuiltinString(const std::wstring& key, bool& found) const {
    return lookup<const std::wstring&>(*this, stringTable(), key, found, emptyString());
}

} // namespace gnrx
