#include "gnrx/MaterialBuilder.h"

#include "material/MaterialImpl.h"

#include <stdexcept>
#include <utility>

namespace gnrx {

namespace {

core::MaterialImpl& impl(Material* material) {
    return static_cast<core::MaterialImpl&>(*material);
}

const core::MaterialImpl& materialOf(const std::shared_ptr<Material>& material) {
    const auto* m = dynamic_cast<const core::MaterialImpl*>(material.get());
    if (m == nullptr)
        throw std::invalid_argument("not a material of this runtime");
    return *m;
}

} // namespace

MaterialBuilder::MaterialBuilder() : mMaterial(new core::MaterialImpl()) {}

MaterialBuilder::MaterialBuilder(const std::shared_ptr<Shader>& shader) : mMaterial(new core::MaterialImpl(shader)) {}

MaterialBuilder::MaterialBuilder(const std::shared_ptr<Material>& material)
    : mMaterial(new core::MaterialImpl(materialOf(material).getCoreMaterial())) {}

MaterialBuilder::~MaterialBuilder() {
    delete mMaterial;
}

std::shared_ptr<Material> MaterialBuilder::createShared(std::wstring* /*warnings*/) const {
    return std::make_shared<core::MaterialImpl>(impl(mMaterial));
}

std::shared_ptr<Material> MaterialBuilder::createSharedAndReset(std::wstring* /*warnings*/) {
    auto fresh = std::make_unique<core::MaterialImpl>(impl(mMaterial).getShader());
    // The builder holds the fresh material before the handed-out one is wrapped.
    return std::shared_ptr<Material>(std::exchange(mMaterial, fresh.release()));
}

void MaterialBuilder::setTexture(const std::wstring& key, const std::shared_ptr<Texture>& texture,
                                 const std::wstring& uri) {
    impl(mMaterial).setTexture(key, texture, uri);
}

void MaterialBuilder::setTextureArray(const std::wstring& key, const std::vector<std::shared_ptr<Texture>>& textures,
                                      const std::vector<std::wstring>& uris) {
    impl(mMaterial).setTextureArray(key, textures, uris);
}

void MaterialBuilder::setTextureArrayItem(const std::wstring& key, std::uint64_t index,
                                          const std::shared_ptr<Texture>& texture, const std::wstring& uri) {
    impl(mMaterial).setTextureArrayItem(key, index, texture, uri);
}

void MaterialBuilder::setBool(const std::wstring& key, bool value) {
    if (!setBuiltinBool(key, value))
        impl(mMaterial).setBool(key, value);
}

void MaterialBuilder::setInt(const std::wstring& key, std::int32_t value) {
    impl(mMaterial).setInt(key, value);
}

void MaterialBuilder::setFloat(const std::wstring& key, double value) {
    if (!setBuiltinFloat(key, value))
        impl(mMaterial).setFloat(key, value);
}

void MaterialBuilder::setString(const std::wstring& key, const std::wstring& value) {
    if (!setBuiltinString(key, value))
        impl(mMaterial).setString(key, value);
}

void MaterialBuilder::setBoolArray(const std::wstring& key, const std::vector<std::uint8_t>& values) {
    impl(mMaterial).setBoolArray(key, values);
}

void MaterialBuilder::setIntArray(const std::wstring& key, const std::vector<std::int32_t>& values) {
    impl(mMaterial).setIntArray(key, values);
}

void MaterialBuilder::setFloatArray(const std::wstring& key, const std::vector<double>& values) {
    impl(mMaterial).setFloatArray(key, values);
}

void MaterialBuilder::setStringArray(const std::wstring& key, const std::vector<std::wstring>& values) {
    impl(mMaterial).setStringArray(key, values);
}

void MaterialBuilder::setBlindData(const std::wstring& key, void* value) {
    impl(mMaterial).setBlindData(key, value);
}

void MaterialBuilder::ambient_b(double value) {
    impl(mMaterial).ambient_b(value);
}

void MaterialBuilder::ambient_g(double value) {
    impl(mMaterial).ambient_g(value);
}

void MaterialBuilder::ambient_r(double value) {
    impl(mMaterial).ambient_r(value);
}

void MaterialBuilder::bumpValue(double value) {
    impl(mMaterial).bumpValue(value);
}

void MaterialBuilder::bumpmap_rw(double value) {
    impl(mMaterial).bumpmap_rw(value);
}

void MaterialBuilder::bumpmap_su(double value) {
    impl(mMaterial).bumpmap_su(value);
}

void MaterialBuilder::bumpmap_sv(double value) {
    impl(mMaterial).bumpmap_sv(value);
}

void MaterialBuilder::bumpmap_tu(double value) {
    impl(mMaterial).bumpmap_tu(value);
}

void MaterialBuilder::bumpmap_tv(double value) {
    impl(mMaterial).bumpmap_tv(value);
}

void MaterialBuilder::color_b(double value) {
    impl(mMaterial).color_b(value);
}

void MaterialBuilder::color_g(double value) {
    impl(mMaterial).color_g(value);
}

void MaterialBuilder::color_r(double value) {
    impl(mMaterial).color_r(value);
}

void MaterialBuilder::colormap_rw(double value) {
    impl(mMaterial).colormap_rw(value);
}

void MaterialBuilder::colormap_su(double value) {
    impl(mMaterial).colormap_su(value);
}

void MaterialBuilder::colormap_sv(double value) {
    impl(mMaterial).colormap_sv(value);
}

void MaterialBuilder::colormap_tu(double value) {
    impl(mMaterial).colormap_tu(value);
}

void MaterialBuilder::colormap_tv(double value) {
    impl(mMaterial).colormap_tv(value);
}

void MaterialBuilder::dirtmap_rw(double value) {
    impl(mMaterial).dirtmap_rw(value);
}

void MaterialBuilder::dirtmap_su(double value) {
    impl(mMaterial).dirtmap_su(value);
}

void MaterialBuilder::dirtmap_sv(double value) {
    impl(mMaterial).dirtmap_sv(value);
}

void MaterialBuilder::dirtmap_tu(double value) {
    impl(mMaterial).dirtmap_tu(value);
}

void MaterialBuilder::dirtmap_tv(double value) {
    impl(mMaterial).dirtmap_tv(value);
}

void MaterialBuilder::emissive_b(double value) {
    impl(mMaterial).emissive_b(value);
}

void MaterialBuilder::emissive_g(double value) {
    impl(mMaterial).emissive_g(value);
}

void MaterialBuilder::emissive_r(double value) {
    impl(mMaterial).emissive_r(value);
}

void MaterialBuilder::emissivemap_rw(double value) {
    impl(mMaterial).emissivemap_rw(value);
}

void MaterialBuilder::emissivemap_su(double value) {
    impl(mMaterial).emissivemap_su(value);
}

void MaterialBuilder::emissivemap_sv(double value) {
    impl(mMaterial).emissivemap_sv(value);
}

void MaterialBuilder::emissivemap_tu(double value) {
    impl(mMaterial).emissivemap_tu(value);
}

void MaterialBuilder::emissivemap_tv(double value) {
    impl(mMaterial).emissivemap_tv(value);
}

void MaterialBuilder::metallic(double value) {
    impl(mMaterial).metallic(value);
}

void MaterialBuilder::metallicmap_rw(double value) {
    impl(mMaterial).metallicmap_rw(value);
}

void MaterialBuilder::metallicmap_su(double value) {
    impl(mMaterial).metallicmap_su(value);
}

void MaterialBuilder::metallicmap_sv(double value) {
    impl(mMaterial).metallicmap_sv(value);
}

void MaterialBuilder::metallicmap_tu(double value) {
    impl(mMaterial).metallicmap_tu(value);
}

void MaterialBuilder::metallicmap_tv(double value) {
    impl(mMaterial).metallicmap_tv(value);
}

void MaterialBuilder::normalmap_rw(double value) {
    impl(mMaterial).normalmap_rw(value);
}

void MaterialBuilder::normalmap_su(double value) {
    impl(mMaterial).normalmap_su(value);
}

void MaterialBuilder::normalmap_sv(double value) {
    impl(mMaterial).normalmap_sv(value);
}

void MaterialBuilder::normalmap_tu(double value) {
    impl(mMaterial).normalmap_tu(value);
}

void MaterialBuilder::normalmap_tv(double value) {
    impl(mMaterial).normalmap_tv(value);
}

void MaterialBuilder::occlusionmap_rw(double value) {
    impl(mMaterial).occlusionmap_rw(value);
}

void MaterialBuilder::occlusionmap_su(double value) {
    impl(mMaterial).occlusionmap_su(value);
}

void MaterialBuilder::occlusionmap_sv(double value) {
    impl(mMaterial).occlusionmap_sv(value);
}

void MaterialBuilder::occlusionmap_tu(double value) {
    impl(mMaterial).occlusionmap_tu(value);
}

void MaterialBuilder::occlusionmap_tv(double value) {
    impl(mMaterial).occlusionmap_tv(value);
}

void MaterialBuilder::opacity(double value) {
    impl(mMaterial).opacity(value);
}

void MaterialBuilder::opacitymap_cutoff(double value) {
    impl(mMaterial).opacitymap_cutoff(value);
}

void MaterialBuilder::opacitymap_rw(double value) {
    impl(mMaterial).opacitymap_rw(value);
}

void MaterialBuilder::opacitymap_su(double value) {
    impl(mMaterial).opacitymap_su(value);
}

void MaterialBuilder::opacitymap_sv(double value) {
    impl(mMaterial).opacitymap_sv(value);
}

void MaterialBuilder::opacitymap_tu(double value) {
    impl(mMaterial).opacitymap_tu(value);
}

void MaterialBuilder::opacitymap_tv(double value) {
    impl(mMaterial).opacitymap_tv(value);
}

void MaterialBuilder::reflectivity(double value) {
    impl(mMaterial).reflectivity(value);
}

void MaterialBuilder::roughness(double value) {
    impl(mMaterial).roughness(value);
}

void MaterialBuilder::roughnessmap_rw(double value) {
    impl(mMaterial).roughnessmap_rw(value);
}

void MaterialBuilder::roughnessmap_su(double value) {
    impl(mMaterial).roughnessmap_su(value);
}

void MaterialBuilder::roughnessmap_sv(double value) {
    impl(mMaterial).roughnessmap_sv(value);
}

void MaterialBuilder::roughnessmap_tu(double value) {
    impl(mMaterial).roughnessmap_tu(value);
}

void MaterialBuilder::roughnessmap_tv(double value) {
    impl(mMaterial).roughnessmap_tv(value);
}

void MaterialBuilder::shininess(double value) {
    impl(mMaterial).shininess(value);
}

void MaterialBuilder::specular_b(double value) {
    impl(mMaterial).specular_b(value);
}

void MaterialBuilder::specular_g(double value) {
    impl(mMaterial).specular_g(value);
}

void MaterialBuilder::specular_r(double value) {
    impl(mMaterial).specular_r(value);
}

void MaterialBuilder::specularmap_rw(double value) {
    impl(mMaterial).specularmap_rw(value);
}

void MaterialBuilder::specularmap_su(double value) {
    impl(mMaterial).specularmap_su(value);
}

void MaterialBuilder::specularmap_sv(double value) {
    impl(mMaterial).specularmap_sv(value);
}

void MaterialBuilder::specularmap_tu(double value) {
    impl(mMaterial).specularmap_tu(value);
}

void MaterialBuilder::specularmap_tv(double value) {
    impl(mMaterial).specularmap_tv(value);
}

void MaterialBuilder::name(const std::wstring& value) {
    impl(mMaterial).name(value);
}

void MaterialBuilder::opacitymap_mode(const std::wstring& value) {
    impl(mMaterial).opacitymap_mode(value);
}

void MaterialBuilder::shader(const std::wstring& value) {
    impl(mMaterial).shader(value);
}

void MaterialBuilder::ambientColor(const std::vector<double>& values) {
    impl(mMaterial).ambientColor(values);
}

void MaterialBuilder::diffuseColor(const std::vector<double>& values) {
    impl(mMaterial).diffuseColor(values);
}

void MaterialBuilder::emissiveColor(const std::vector<double>& values) {
    impl(mMaterial).emissiveColor(values);
}

void MaterialBuilder::specularColor(const std::vector<double>& values) {
    impl(mMaterial).specularColor(values);
}

void MaterialBuilder::bumpMap(const std::vector<std::shared_ptr<Texture>>& textures,
                          const std::vector<std::wstring>& uris) {
    impl(mMaterial).bumpMap(textures, uris);
}

void MaterialBuilder::diffuseMap(const std::vector<std::shared_ptr<Texture>>& textures,
                          const std::vector<std::wstring>& uris) {
    impl(mMaterial).diffuseMap(textures, uris);
}

void MaterialBuilder::emissiveMap(const std::vector<std::shared_ptr<Texture>>& textures,
                          const std::vector<std::wstring>& uris) {
    impl(mMaterial).emissiveMap(textures, uris);
}

void MaterialBuilder::metallicMap(const std::vector<std::shared_ptr<Texture>>& textures,
                          const std::vector<std::wstring>& uris) {
    impl(mMaterial).metallicMap(textures, uris);
}

void MaterialBuilder::normalMap(const std::vector<std::shared_ptr<Texture>>& textures,
                          const std::vector<std::wstring>& uris) {
    impl(mMaterial).normalMap(textures, uris);
}

void MaterialBuilder::occlusionMap(const std::vector<std::shared_ptr<Texture>>& textures,
                          const std::vector<std::wstring>& uris) {
    impl(mMaterial).occlusionMap(textures, uris);
}

void MaterialBuilder::opacityMap(const std::vector<std::shared_ptr<Texture>>& textures,
                          const std::vector<std::wstring>& uris) {
    impl(mMaterial).opacityMap(textures, uris);
}

void MaterialBuilder::roughnessMap(const std::vector<std::shared_ptr<Texture>>& textures,
                          const std::vector<std::wstring>& uris) {
    impl(mMaterial).roughnessMap(textures, uris);
}

void MaterialBuilder::specularMap(const std::vector<std::shared_ptr<Texture>>& textures,
                          const std::vector<std::wstring>& uris) {
    impl(mMaterial).specularMap(textures, uris);
}

} // namespace gnrx
