// The 114 built-in attribute getters of the shape view: the core shape's own values, the initial
// shape's placement and the view's material.
#include "shapeview/ShapeImpl.h"

#include "rulefile/SRLEnums.h"

#include "util/HexColor.h"
#include "util/RuntimeErrorST.h"

#include <cmath>
#include <string>

namespace core {

std::wstring compSelectorName(std::int32_t selector) {
    if (selector == -1)
        return {};
    const srb::SRLEnums::ValueMap* values = srb::SRLEnums::instance().values("Comp");
    // The table is unordered: of several names of one value the smallest is taken, so that
    // the answer never depends on hashing.
    const std::string* name = nullptr;
    if (values != nullptr) {
        for (const auto& [text, number] : *values) {
            if (number == selector && (name == nullptr || text < *name))
                name = &text;
        }
    }
    if (name == nullptr)
        throw util::RuntimeErrorST("No enum 'Comp' found in map!");
    std::wstring result(name->begin(), name->end()); // one wide character per byte
    if (const auto dollar = result.find(L'$'); dollar != std::wstring::npos)
        result[dollar] = L'.';
    for (wchar_t& c : result)
        c = static_cast<wchar_t>(static_cast<unsigned char>(c));
    return result;
}

std::wstring colorText(const util::Material& material) {
    return *util::toHexColor(material.color_r(), material.color_g(), material.color_b());
}

bool ShapeImpl::getTrimHorizontal() const {
    return mShape->trimHorizontal;
}

bool ShapeImpl::getTrimVertical() const {
    return mShape->trimVertical;
}

double ShapeImpl::getCompIndex() const {
    return mShape->compIndex;
}

double ShapeImpl::getCompTotal() const {
    return mShape->compTotal;
}

double ShapeImpl::getInitialShapeOriginOx() const {
    return mContext->worldOrientation.x;
}

double ShapeImpl::getInitialShapeOriginOy() const {
    return mContext->worldOrientation.y;
}

double ShapeImpl::getInitialShapeOriginOz() const {
    return mContext->worldOrientation.z;
}

double ShapeImpl::getInitialShapeOriginPx() const {
    return mContext->worldOrigin[0];
}

double ShapeImpl::getInitialShapeOriginPy() const {
    return mContext->worldOrigin[1];
}

double ShapeImpl::getInitialShapeOriginPz() const {
    return mContext->worldOrigin[2];
}

double ShapeImpl::getMaterialAmbientB() const {
    return material().ambient_b();
}

double ShapeImpl::getMaterialAmbientG() const {
    return material().ambient_g();
}

double ShapeImpl::getMaterialAmbientR() const {
    return material().ambient_r();
}

double ShapeImpl::getMaterialBumpValue() const {
    return material().bumpValue();
}

double ShapeImpl::getMaterialBumpmapRw() const {
    return material().bumpmap_rw();
}

double ShapeImpl::getMaterialBumpmapSu() const {
    return material().bumpmap_su();
}

double ShapeImpl::getMaterialBumpmapSv() const {
    return material().bumpmap_sv();
}

double ShapeImpl::getMaterialBumpmapTu() const {
    return material().bumpmap_tu();
}

double ShapeImpl::getMaterialBumpmapTv() const {
    return material().bumpmap_tv();
}

double ShapeImpl::getMaterialColorB() const {
    return material().color_b();
}

double ShapeImpl::getMaterialColorG() const {
    return material().color_g();
}

double ShapeImpl::getMaterialColorR() const {
    return material().color_r();
}

double ShapeImpl::getMaterialColormapRw() const {
    return material().colormap_rw();
}

double ShapeImpl::getMaterialColormapSu() const {
    return material().colormap_su();
}

double ShapeImpl::getMaterialColormapSv() const {
    return material().colormap_sv();
}

double ShapeImpl::getMaterialColormapTu() const {
    return material().colormap_tu();
}

double ShapeImpl::getMaterialColormapTv() const {
    return material().colormap_tv();
}

double ShapeImpl::getMaterialDirtmapRw() const {
    return material().dirtmap_rw();
}

double ShapeImpl::getMaterialDirtmapSu() const {
    return material().dirtmap_su();
}

double ShapeImpl::getMaterialDirtmapSv() const {
    return material().dirtmap_sv();
}

double ShapeImpl::getMaterialDirtmapTu() const {
    return material().dirtmap_tu();
}

double ShapeImpl::getMaterialDirtmapTv() const {
    return material().dirtmap_tv();
}

double ShapeImpl::getMaterialEmissiveB() const {
    return material().emissive_b();
}

double ShapeImpl::getMaterialEmissiveG() const {
    return material().emissive_g();
}

double ShapeImpl::getMaterialEmissiveR() const {
    return material().emissive_r();
}

double ShapeImpl::getMaterialEmissivemapRw() const {
    return material().emissivemap_rw();
}

double ShapeImpl::getMaterialEmissivemapSu() const {
    return material().emissivemap_su();
}

double ShapeImpl::getMaterialEmissivemapSv() const {
    return material().emissivemap_sv();
}

double ShapeImpl::getMaterialEmissivemapTu() const {
    return material().emissivemap_tu();
}

double ShapeImpl::getMaterialEmissivemapTv() const {
    return material().emissivemap_tv();
}

double ShapeImpl::getMaterialMetallic() const {
    return material().metallic();
}

double ShapeImpl::getMaterialMetallicmapRw() const {
    return material().metallicmap_rw();
}

double ShapeImpl::getMaterialMetallicmapSu() const {
    return material().metallicmap_su();
}

double ShapeImpl::getMaterialMetallicmapSv() const {
    return material().metallicmap_sv();
}

double ShapeImpl::getMaterialMetallicmapTu() const {
    return material().metallicmap_tu();
}

double ShapeImpl::getMaterialMetallicmapTv() const {
    return material().metallicmap_tv();
}

double ShapeImpl::getMaterialNormalmapRw() const {
    return material().normalmap_rw();
}

double ShapeImpl::getMaterialNormalmapSu() const {
    return material().normalmap_su();
}

double ShapeImpl::getMaterialNormalmapSv() const {
    return material().normalmap_sv();
}

double ShapeImpl::getMaterialNormalmapTu() const {
    return material().normalmap_tu();
}

double ShapeImpl::getMaterialNormalmapTv() const {
    return material().normalmap_tv();
}

double ShapeImpl::getMaterialOcclusionmapRw() const {
    return material().occlusionmap_rw();
}

double ShapeImpl::getMaterialOcclusionmapSu() const {
    return material().occlusionmap_su();
}

double ShapeImpl::getMaterialOcclusionmapSv() const {
    return material().occlusionmap_sv();
}

double ShapeImpl::getMaterialOcclusionmapTu() const {
    return material().occlusionmap_tu();
}

double ShapeImpl::getMaterialOcclusionmapTv() const {
    return material().occlusionmap_tv();
}

double ShapeImpl::getMaterialOpacity() const {
    return material().opacity();
}

double ShapeImpl::getMaterialOpacitymapCutoff() const {
    return material().opacitymap_cutoff();
}

double ShapeImpl::getMaterialOpacitymapRw() const {
    return material().opacitymap_rw();
}

double ShapeImpl::getMaterialOpacitymapSu() const {
    return material().opacitymap_su();
}

double ShapeImpl::getMaterialOpacitymapSv() const {
    return material().opacitymap_sv();
}

double ShapeImpl::getMaterialOpacitymapTu() const {
    return material().opacitymap_tu();
}

double ShapeImpl::getMaterialOpacitymapTv() const {
    return material().opacitymap_tv();
}

double ShapeImpl::getMaterialReflectivity() const {
    return material().reflectivity();
}

double ShapeImpl::getMaterialRoughness() const {
    return material().roughness();
}

double ShapeImpl::getMaterialRoughnessmapRw() const {
    return material().roughnessmap_rw();
}

double ShapeImpl::getMaterialRoughnessmapSu() const {
    return material().roughnessmap_su();
}

double ShapeImpl::getMaterialRoughnessmapSv() const {
    return material().roughnessmap_sv();
}

double ShapeImpl::getMaterialRoughnessmapTu() const {
    return material().roughnessmap_tu();
}

double ShapeImpl::getMaterialRoughnessmapTv() const {
    return material().roughnessmap_tv();
}

double ShapeImpl::getMaterialShininess() const {
    return material().shininess();
}

double ShapeImpl::getMaterialSpecularB() const {
    return material().specular_b();
}

double ShapeImpl::getMaterialSpecularG() const {
    return material().specular_g();
}

double ShapeImpl::getMaterialSpecularR() const {
    return material().specular_r();
}

double ShapeImpl::getMaterialSpecularmapRw() const {
    return material().specularmap_rw();
}

double ShapeImpl::getMaterialSpecularmapSu() const {
    return material().specularmap_su();
}

double ShapeImpl::getMaterialSpecularmapSv() const {
    return material().specularmap_sv();
}

double ShapeImpl::getMaterialSpecularmapTu() const {
    return material().specularmap_tu();
}

double ShapeImpl::getMaterialSpecularmapTv() const {
    return material().specularmap_tv();
}

double ShapeImpl::getPivotOx() const {
    return mShape->pivotRotation.x;
}

double ShapeImpl::getPivotOy() const {
    return mShape->pivotRotation.y;
}

double ShapeImpl::getPivotOz() const {
    return mShape->pivotRotation.z;
}

double ShapeImpl::getPivotPx() const {
    return mShape->pivotPosition.x;
}

double ShapeImpl::getPivotPy() const {
    return mShape->pivotPosition.y;
}

double ShapeImpl::getPivotPz() const {
    return mShape->pivotPosition.z;
}

double ShapeImpl::getScopeRx() const {
    return mShape->scopeRotation.x;
}

double ShapeImpl::getScopeRy() const {
    return mShape->scopeRotation.y;
}

double ShapeImpl::getScopeRz() const {
    return mShape->scopeRotation.z;
}

double ShapeImpl::getScopeSx() const {
    return mShape->scopeSize.x;
}

double ShapeImpl::getScopeSy() const {
    return mShape->scopeSize.y;
}

double ShapeImpl::getScopeSz() const {
    return mShape->scopeSize.z;
}

double ShapeImpl::getScopeTx() const {
    return mShape->scopeTranslation.x;
}

double ShapeImpl::getScopeTy() const {
    return mShape->scopeTranslation.y;
}

double ShapeImpl::getScopeTz() const {
    return mShape->scopeTranslation.z;
}

double ShapeImpl::getSeedian() const {
    return mShape->random.seed;
}

double ShapeImpl::getSplitIndex() const {
    return mShape->splitIndex;
}

double ShapeImpl::getSplitTotal() const {
    return mShape->splitTotal;
}

const std::wstring& ShapeImpl::getCompSel() const {
    return keep(compSelectorName(mShape->compSelector));
}

const std::wstring& ShapeImpl::getInitialShapeName() const {
    return mContext->initialShapeName;
}

const std::wstring& ShapeImpl::getInitialShapeStartRule() const {
    return mStartRule;
}

const std::wstring& ShapeImpl::getMaterialBumpmap() const {
    return material().bumpmap();
}

const std::wstring& ShapeImpl::getMaterialColorRgb() const {
    return keep(colorText(mShape->material));
}

const std::wstring& ShapeImpl::getMaterialColormap() const {
    return material().colormap();
}

const std::wstring& ShapeImpl::getMaterialDirtmap() const {
    return material().dirtmap();
}

const std::wstring& ShapeImpl::getMaterialEmissivemap() const {
    return material().emissivemap();
}

const std::wstring& ShapeImpl::getMaterialMetallicmap() const {
    return material().metallicmap();
}

const std::wstring& ShapeImpl::getMaterialName() const {
    return material().name();
}

const std::wstring& ShapeImpl::getMaterialNormalmap() const {
    return material().normalmap();
}

const std::wstring& ShapeImpl::getMaterialOcclusionmap() const {
    return material().occlusionmap();
}

const std::wstring& ShapeImpl::getMaterialOpacitymap() const {
    return material().opacitymap();
}

const std::wstring& ShapeImpl::getMaterialOpacitymapMode() const {
    return material().opacitymap_mode();
}

const std::wstring& ShapeImpl::getMaterialRoughnessmap() const {
    return material().roughnessmap();
}

const std::wstring& ShapeImpl::getMaterialShader() const {
    return material().shader();
}

const std::wstring& ShapeImpl::getMaterialSpecularmap() const {
    return material().specularmap();
}

} // namespace core
