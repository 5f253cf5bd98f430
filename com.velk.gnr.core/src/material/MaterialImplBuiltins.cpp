// The built-in getters and setters of MaterialImpl: each addresses a key of the built-in shader
// through its key index; the setters are the free setters of BuiltinMaterialSetters.h.
#include "material/MaterialImpl.h"

#include "material/BuiltinMaterialSetters.h"

#include "util/MaterialRegistry.h"

namespace core {

double MaterialImpl::ambient_b() const {
    return mMaterial.ambient_b();
}

double MaterialImpl::ambient_g() const {
    return mMaterial.ambient_g();
}

double MaterialImpl::ambient_r() const {
    return mMaterial.ambient_r();
}

double MaterialImpl::bumpValue() const {
    return scalar(0);
}

double MaterialImpl::bumpmap_rw() const {
    return mMaterial.bumpmap_rw();
}

double MaterialImpl::bumpmap_su() const {
    return mMaterial.bumpmap_su();
}

double MaterialImpl::bumpmap_sv() const {
    return mMaterial.bumpmap_sv();
}

double MaterialImpl::bumpmap_tu() const {
    return mMaterial.bumpmap_tu();
}

double MaterialImpl::bumpmap_tv() const {
    return mMaterial.bumpmap_tv();
}

double MaterialImpl::color_b() const {
    return mMaterial.color_b();
}

double MaterialImpl::color_g() const {
    return mMaterial.color_g();
}

double MaterialImpl::color_r() const {
    return mMaterial.color_r();
}

double MaterialImpl::colormap_rw() const {
    return mMaterial.colormap_rw();
}

double MaterialImpl::colormap_su() const {
    return mMaterial.colormap_su();
}

double MaterialImpl::colormap_sv() const {
    return mMaterial.colormap_sv();
}

double MaterialImpl::colormap_tu() const {
    return mMaterial.colormap_tu();
}

double MaterialImpl::colormap_tv() const {
    return mMaterial.colormap_tv();
}

double MaterialImpl::dirtmap_rw() const {
    return mMaterial.dirtmap_rw();
}

double MaterialImpl::dirtmap_su() const {
    return mMaterial.dirtmap_su();
}

double MaterialImpl::dirtmap_sv() const {
    return mMaterial.dirtmap_sv();
}

double MaterialImpl::dirtmap_tu() const {
    return mMaterial.dirtmap_tu();
}

double MaterialImpl::dirtmap_tv() const {
    return mMaterial.dirtmap_tv();
}

double MaterialImpl::emissive_b() const {
    return mMaterial.emissive_b();
}

double MaterialImpl::emissive_g() const {
    return mMaterial.emissive_g();
}

double MaterialImpl::emissive_r() const {
    return mMaterial.emissive_r();
}

double MaterialImpl::emissivemap_rw() const {
    return mMaterial.emissivemap_rw();
}

double MaterialImpl::emissivemap_su() const {
    return mMaterial.emissivemap_su();
}

double MaterialImpl::emissivemap_sv() const {
    return mMaterial.emissivemap_sv();
}

double MaterialImpl::emissivemap_tu() const {
    return mMaterial.emissivemap_tu();
}

double MaterialImpl::emissivemap_tv() const {
    return mMaterial.emissivemap_tv();
}

double MaterialImpl::metallic() const {
    return scalar(1);
}

double MaterialImpl::metallicmap_rw() const {
    return mMaterial.metallicmap_rw();
}

double MaterialImpl::metallicmap_su() const {
    return mMaterial.metallicmap_su();
}

double MaterialImpl::metallicmap_sv() const {
    return mMaterial.metallicmap_sv();
}

double MaterialImpl::metallicmap_tu() const {
    return mMaterial.metallicmap_tu();
}

double MaterialImpl::metallicmap_tv() const {
    return mMaterial.metallicmap_tv();
}

double MaterialImpl::normalmap_rw() const {
    return mMaterial.normalmap_rw();
}

double MaterialImpl::normalmap_su() const {
    return mMaterial.normalmap_su();
}

double MaterialImpl::normalmap_sv() const {
    return mMaterial.normalmap_sv();
}

double MaterialImpl::normalmap_tu() const {
    return mMaterial.normalmap_tu();
}

double MaterialImpl::normalmap_tv() const {
    return mMaterial.normalmap_tv();
}

double MaterialImpl::occlusionmap_rw() const {
    return mMaterial.occlusionmap_rw();
}

double MaterialImpl::occlusionmap_su() const {
    return mMaterial.occlusionmap_su();
}

double MaterialImpl::occlusionmap_sv() const {
    return mMaterial.occlusionmap_sv();
}

double MaterialImpl::occlusionmap_tu() const {
    return mMaterial.occlusionmap_tu();
}

double MaterialImpl::occlusionmap_tv() const {
    return mMaterial.occlusionmap_tv();
}

double MaterialImpl::opacity() const {
    return scalar(2);
}

double MaterialImpl::opacitymap_cutoff() const {
    return scalar(3);
}

double MaterialImpl::opacitymap_rw() const {
    return mMaterial.opacitymap_rw();
}

double MaterialImpl::opacitymap_su() const {
    return mMaterial.opacitymap_su();
}

double MaterialImpl::opacitymap_sv() const {
    return mMaterial.opacitymap_sv();
}

double MaterialImpl::opacitymap_tu() const {
    return mMaterial.opacitymap_tu();
}

double MaterialImpl::opacitymap_tv() const {
    return mMaterial.opacitymap_tv();
}

double MaterialImpl::reflectivity() const {
    return scalar(4);
}

double MaterialImpl::roughness() const {
    return scalar(5);
}

double MaterialImpl::roughnessmap_rw() const {
    return mMaterial.roughnessmap_rw();
}

double MaterialImpl::roughnessmap_su() const {
    return mMaterial.roughnessmap_su();
}

double MaterialImpl::roughnessmap_sv() const {
    return mMaterial.roughnessmap_sv();
}

double MaterialImpl::roughnessmap_tu() const {
    return mMaterial.roughnessmap_tu();
}

double MaterialImpl::roughnessmap_tv() const {
    return mMaterial.roughnessmap_tv();
}

double MaterialImpl::shininess() const {
    return scalar(6);
}

double MaterialImpl::specular_b() const {
    return mMaterial.specular_b();
}

double MaterialImpl::specular_g() const {
    return mMaterial.specular_g();
}

double MaterialImpl::specular_r() const {
    return mMaterial.specular_r();
}

double MaterialImpl::specularmap_rw() const {
    return mMaterial.specularmap_rw();
}

double MaterialImpl::specularmap_su() const {
    return mMaterial.specularmap_su();
}

double MaterialImpl::specularmap_sv() const {
    return mMaterial.specularmap_sv();
}

double MaterialImpl::specularmap_tu() const {
    return mMaterial.specularmap_tu();
}

double MaterialImpl::specularmap_tv() const {
    return mMaterial.specularmap_tv();
}

const std::wstring& MaterialImpl::bumpmap() const {
    return layerText(24, 0);
}

const std::wstring& MaterialImpl::colormap() const {
    return layerText(25, 0);
}

const std::wstring& MaterialImpl::dirtmap() const {
    return layerText(25, 1);
}

const std::wstring& MaterialImpl::emissivemap() const {
    return layerText(26, 0);
}

const std::wstring& MaterialImpl::metallicmap() const {
    return layerText(27, 0);
}

const std::wstring& MaterialImpl::normalmap() const {
    return layerText(28, 0);
}

const std::wstring& MaterialImpl::occlusionmap() const {
    return layerText(29, 0);
}

const std::wstring& MaterialImpl::opacitymap() const {
    return layerText(30, 0);
}

const std::wstring& MaterialImpl::roughnessmap() const {
    return layerText(31, 0);
}

const std::wstring& MaterialImpl::specularmap() const {
    return layerText(32, 0);
}

const std::wstring& MaterialImpl::name() const {
    return layerText(21, 0);
}

const std::wstring& MaterialImpl::opacitymap_mode() const {
    return layerText(22, 0);
}

const std::wstring& MaterialImpl::shader() const {
    return mMaterial.getShader().getName();
}

const std::vector<double>& MaterialImpl::ambientColor() const {
    std::lock_guard lock(mMutex);
    if (mAmbientColor.empty())
        mAmbientColor = {mMaterial.ambient_r(), mMaterial.ambient_g(), mMaterial.ambient_b()};
    return mAmbientColor;
}

const std::vector<double>& MaterialImpl::diffuseColor() const {
    std::lock_guard lock(mMutex);
    if (mDiffuseColor.empty())
        mDiffuseColor = {mMaterial.color_r(), mMaterial.color_g(), mMaterial.color_b()};
    return mDiffuseColor;
}

const std::vector<double>& MaterialImpl::emissiveColor() const {
    std::lock_guard lock(mMutex);
    if (mEmissiveColor.empty())
        mEmissiveColor = {mMaterial.emissive_r(), mMaterial.emissive_g(), mMaterial.emissive_b()};
    return mEmissiveColor;
}

const std::vector<double>& MaterialImpl::specularColor() const {
    std::lock_guard lock(mMutex);
    if (mSpecularColor.empty())
        mSpecularColor = {mMaterial.specular_r(), mMaterial.specular_g(), mMaterial.specular_b()};
    return mSpecularColor;
}

const std::vector<std::shared_ptr<gnrx::Texture>>& MaterialImpl::bumpMap() const {
    return getTextureArray(L"bumpMap");
}

const std::vector<std::shared_ptr<gnrx::Texture>>& MaterialImpl::diffuseMap() const {
    return getTextureArray(L"diffuseMap");
}

const std::vector<std::shared_ptr<gnrx::Texture>>& MaterialImpl::emissiveMap() const {
    return getTextureArray(L"emissiveMap");
}

const std::vector<std::shared_ptr<gnrx::Texture>>& MaterialImpl::metallicMap() const {
    return getTextureArray(L"metallicMap");
}

const std::vector<std::shared_ptr<gnrx::Texture>>& MaterialImpl::normalMap() const {
    return getTextureArray(L"normalMap");
}

const std::vector<std::shared_ptr<gnrx::Texture>>& MaterialImpl::occlusionMap() const {
    return getTextureArray(L"occlusionMap");
}

const std::vector<std::shared_ptr<gnrx::Texture>>& MaterialImpl::opacityMap() const {
    return getTextureArray(L"opacityMap");
}

const std::vector<std::shared_ptr<gnrx::Texture>>& MaterialImpl::roughnessMap() const {
    return getTextureArray(L"roughnessMap");
}

const std::vector<std::shared_ptr<gnrx::Texture>>& MaterialImpl::specularMap() const {
    return getTextureArray(L"specularMap");
}

void MaterialImpl::ambient_b(double value) {
    core::builtin::ambient_b(mMaterial, value);
}

void MaterialImpl::ambient_g(double value) {
    core::builtin::ambient_g(mMaterial, value);
}

void MaterialImpl::ambient_r(double value) {
    core::builtin::ambient_r(mMaterial, value);
}

void MaterialImpl::bumpValue(double value) {
    core::builtin::bumpValue(mMaterial, value);
}

void MaterialImpl::bumpmap_rw(double value) {
    core::builtin::bumpmap_rw(mMaterial, value);
}

void MaterialImpl::bumpmap_su(double value) {
    core::builtin::bumpmap_su(mMaterial, value);
}

void MaterialImpl::bumpmap_sv(double value) {
    core::builtin::bumpmap_sv(mMaterial, value);
}

void MaterialImpl::bumpmap_tu(double value) {
    core::builtin::bumpmap_tu(mMaterial, value);
}

void MaterialImpl::bumpmap_tv(double value) {
    core::builtin::bumpmap_tv(mMaterial, value);
}

void MaterialImpl::color_b(double value) {
    core::builtin::color_b(mMaterial, value);
}

void MaterialImpl::color_g(double value) {
    core::builtin::color_g(mMaterial, value);
}

void MaterialImpl::color_r(double value) {
    core::builtin::color_r(mMaterial, value);
}

void MaterialImpl::colormap_rw(double value) {
    core::builtin::colormap_rw(mMaterial, value);
}

void MaterialImpl::colormap_su(double value) {
    core::builtin::colormap_su(mMaterial, value);
}

void MaterialImpl::colormap_sv(double value) {
    core::builtin::colormap_sv(mMaterial, value);
}

void MaterialImpl::colormap_tu(double value) {
    core::builtin::colormap_tu(mMaterial, value);
}

void MaterialImpl::colormap_tv(double value) {
    core::builtin::colormap_tv(mMaterial, value);
}

void MaterialImpl::dirtmap_rw(double value) {
    core::builtin::dirtmap_rw(mMaterial, value);
}

void MaterialImpl::dirtmap_su(double value) {
    core::builtin::dirtmap_su(mMaterial, value);
}

void MaterialImpl::dirtmap_sv(double value) {
    core::builtin::dirtmap_sv(mMaterial, value);
}

void MaterialImpl::dirtmap_tu(double value) {
    core::builtin::dirtmap_tu(mMaterial, value);
}

void MaterialImpl::dirtmap_tv(double value) {
    core::builtin::dirtmap_tv(mMaterial, value);
}

void MaterialImpl::emissive_b(double value) {
    core::builtin::emissive_b(mMaterial, value);
}

void MaterialImpl::emissive_g(double value) {
    core::builtin::emissive_g(mMaterial, value);
}

void MaterialImpl::emissive_r(double value) {
    core::builtin::emissive_r(mMaterial, value);
}

void MaterialImpl::emissivemap_rw(double value) {
    core::builtin::emissivemap_rw(mMaterial, value);
}

void MaterialImpl::emissivemap_su(double value) {
    core::builtin::emissivemap_su(mMaterial, value);
}

void MaterialImpl::emissivemap_sv(double value) {
    core::builtin::emissivemap_sv(mMaterial, value);
}

void MaterialImpl::emissivemap_tu(double value) {
    core::builtin::emissivemap_tu(mMaterial, value);
}

void MaterialImpl::emissivemap_tv(double value) {
    core::builtin::emissivemap_tv(mMaterial, value);
}

void MaterialImpl::metallic(double value) {
    core::builtin::metallic(mMaterial, value);
}

void MaterialImpl::metallicmap_rw(double value) {
    core::builtin::metallicmap_rw(mMaterial, value);
}

void MaterialImpl::metallicmap_su(double value) {
    core::builtin::metallicmap_su(mMaterial, value);
}

void MaterialImpl::metallicmap_sv(double value) {
    core::builtin::metallicmap_sv(mMaterial, value);
}

void MaterialImpl::metallicmap_tu(double value) {
    core::builtin::metallicmap_tu(mMaterial, value);
}

void MaterialImpl::metallicmap_tv(double value) {
    core::builtin::metallicmap_tv(mMaterial, value);
}

void MaterialImpl::normalmap_rw(double value) {
    core::builtin::normalmap_rw(mMaterial, value);
}

void MaterialImpl::normalmap_su(double value) {
    core::builtin::normalmap_su(mMaterial, value);
}

void MaterialImpl::normalmap_sv(double value) {
    core::builtin::normalmap_sv(mMaterial, value);
}

void MaterialImpl::normalmap_tu(double value) {
    core::builtin::normalmap_tu(mMaterial, value);
}

void MaterialImpl::normalmap_tv(double value) {
    core::builtin::normalmap_tv(mMaterial, value);
}

void MaterialImpl::occlusionmap_rw(double value) {
    core::builtin::occlusionmap_rw(mMaterial, value);
}

void MaterialImpl::occlusionmap_su(double value) {
    core::builtin::occlusionmap_su(mMaterial, value);
}

void MaterialImpl::occlusionmap_sv(double value) {
    core::builtin::occlusionmap_sv(mMaterial, value);
}

void MaterialImpl::occlusionmap_tu(double value) {
    core::builtin::occlusionmap_tu(mMaterial, value);
}

void MaterialImpl::occlusionmap_tv(double value) {
    core::builtin::occlusionmap_tv(mMaterial, value);
}

void MaterialImpl::opacity(double value) {
    core::builtin::opacity(mMaterial, value);
}

void MaterialImpl::opacitymap_cutoff(double value) {
    core::builtin::opacitymap_cutoff(mMaterial, value);
}

void MaterialImpl::opacitymap_rw(double value) {
    core::builtin::opacitymap_rw(mMaterial, value);
}

void MaterialImpl::opacitymap_su(double value) {
    core::builtin::opacitymap_su(mMaterial, value);
}

void MaterialImpl::opacitymap_sv(double value) {
    core::builtin::opacitymap_sv(mMaterial, value);
}

void MaterialImpl::opacitymap_tu(double value) {
    core::builtin::opacitymap_tu(mMaterial, value);
}

void MaterialImpl::opacitymap_tv(double value) {
    core::builtin::opacitymap_tv(mMaterial, value);
}

void MaterialImpl::reflectivity(double value) {
    core::builtin::reflectivity(mMaterial, value);
}

void MaterialImpl::roughness(double value) {
    core::builtin::roughness(mMaterial, value);
}

void MaterialImpl::roughnessmap_rw(double value) {
    core::builtin::roughnessmap_rw(mMaterial, value);
}

void MaterialImpl::roughnessmap_su(double value) {
    core::builtin::roughnessmap_su(mMaterial, value);
}

void MaterialImpl::roughnessmap_sv(double value) {
    core::builtin::roughnessmap_sv(mMaterial, value);
}

void MaterialImpl::roughnessmap_tu(double value) {
    core::builtin::roughnessmap_tu(mMaterial, value);
}

void MaterialImpl::roughnessmap_tv(double value) {
    core::builtin::roughnessmap_tv(mMaterial, value);
}

void MaterialImpl::shininess(double value) {
    core::builtin::shininess(mMaterial, value);
}

void MaterialImpl::specular_b(double value) {
    core::builtin::specular_b(mMaterial, value);
}

void MaterialImpl::specular_g(double value) {
    core::builtin::specular_g(mMaterial, value);
}

void MaterialImpl::specular_r(double value) {
    core::builtin::specular_r(mMaterial, value);
}

void MaterialImpl::specularmap_rw(double value) {
    core::builtin::specularmap_rw(mMaterial, value);
}

void MaterialImpl::specularmap_su(double value) {
    core::builtin::specularmap_su(mMaterial, value);
}

void MaterialImpl::specularmap_sv(double value) {
    core::builtin::specularmap_sv(mMaterial, value);
}

void MaterialImpl::specularmap_tu(double value) {
    core::builtin::specularmap_tu(mMaterial, value);
}

void MaterialImpl::specularmap_tv(double value) {
    core::builtin::specularmap_tv(mMaterial, value);
}

void MaterialImpl::name(const std::wstring& value) {
    core::builtin::name(mMaterial, value);
}

void MaterialImpl::opacitymap_mode(const std::wstring& value) {
    core::builtin::opacitymap_mode(mMaterial, value);
}

void MaterialImpl::shader(const std::wstring& value) {
    core::builtin::shader(mMaterial, value);
}

void MaterialImpl::ambientColor(const std::vector<double>& values) {
    mMaterial.setFloatArray(util::detail::builtinShaderKeyIndex()[7], values);
}

void MaterialImpl::diffuseColor(const std::vector<double>& values) {
    mMaterial.setFloatArray(util::detail::builtinShaderKeyIndex()[8], values);
}

void MaterialImpl::emissiveColor(const std::vector<double>& values) {
    mMaterial.setFloatArray(util::detail::builtinShaderKeyIndex()[9], values);
}

void MaterialImpl::specularColor(const std::vector<double>& values) {
    mMaterial.setFloatArray(util::detail::builtinShaderKeyIndex()[10], values);
}

void MaterialImpl::bumpMap(const std::vector<std::shared_ptr<gnrx::Texture>>& textures,
                       const std::vector<std::wstring>& uris) {
    setTextureArray(L"bumpMap", textures, uris);
}

void MaterialImpl::diffuseMap(const std::vector<std::shared_ptr<gnrx::Texture>>& textures,
                       const std::vector<std::wstring>& uris) {
    setTextureArray(L"diffuseMap", textures, uris);
}

void MaterialImpl::emissiveMap(const std::vector<std::shared_ptr<gnrx::Texture>>& textures,
                       const std::vector<std::wstring>& uris) {
    setTextureArray(L"emissiveMap", textures, uris);
}

void MaterialImpl::metallicMap(const std::vector<std::shared_ptr<gnrx::Texture>>& textures,
                       const std::vector<std::wstring>& uris) {
    setTextureArray(L"metallicMap", textures, uris);
}

void MaterialImpl::normalMap(const std::vector<std::shared_ptr<gnrx::Texture>>& textures,
                       const std::vector<std::wstring>& uris) {
    setTextureArray(L"normalMap", textures, uris);
}

void MaterialImpl::occlusionMap(const std::vector<std::shared_ptr<gnrx::Texture>>& textures,
                       const std::vector<std::wstring>& uris) {
    setTextureArray(L"occlusionMap", textures, uris);
}

void MaterialImpl::opacityMap(const std::vector<std::shared_ptr<gnrx::Texture>>& textures,
                       const std::vector<std::wstring>& uris) {
    setTextureArray(L"opacityMap", textures, uris);
}

void MaterialImpl::roughnessMap(const std::vector<std::shared_ptr<gnrx::Texture>>& textures,
                       const std::vector<std::wstring>& uris) {
    setTextureArray(L"roughnessMap", textures, uris);
}

void MaterialImpl::specularMap(const std::vector<std::shared_ptr<gnrx::Texture>>& textures,
                       const std::vector<std::wstring>& uris) {
    setTextureArray(L"specularMap", textures, uris);
}

} // namespace core
