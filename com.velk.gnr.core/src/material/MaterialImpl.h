#pragma once

#include "gnrx/AttributableSetter.h"
#include "gnrx/BuiltinMaterialAttributes.h"
#include "gnrx/Material.h"
#include "gnrx/Shader.h"
#include "gnrx/Texture.h"

#include "util/Material.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace core {

// The one implementation of gnrx::Material: a core material, its shader as a gnrx::Shader, and
// caches of what the interface returns by reference, filled on first request under one mutex.
// Cache entries are never invalidated: a material is written only while one owner holds it
// privately (the material builder), and dropping an entry would break references already handed
// out, so a read followed by a write of the same key on the same object keeps the first answer.
// A shader rename keeps the CoreShader made at construction.
//
// Keys that are not built in resolve through the own shader: a name it lacks throws
// std::invalid_argument "unknown shader key: <name>", getType included (unlike the attributable
// default of PT_UNDEFINED), and nothing is stored.
class MaterialImpl final : public gnrx::Material,
                           public gnrx::AttributableSetter,
                           public gnrx::BuiltinMaterialAttributesBuilder {
public:
    // A material of the default shader without own values.
    MaterialImpl();
    // A material of the given shader, which must be a shader of this runtime
    // (std::invalid_argument otherwise).
    explicit MaterialImpl(const std::shared_ptr<gnrx::Shader>& shader);
    // Shares the other's values and shader; carries its key list and texture caches.
    MaterialImpl(const MaterialImpl& other);
    explicit MaterialImpl(const util::Material& material);
    ~MaterialImpl() override;
    MaterialImpl& operator=(const MaterialImpl&) = delete;

    const util::Material& getCoreMaterial() const { return mMaterial; }

    const std::vector<std::wstring>& getKeys() const override;
    bool hasKey(const std::wstring& key) const override;
    gnr::Attributable::PrimitiveType getType(const std::wstring& key) const override;
    bool getBool(const std::wstring& key) const override;
    std::int32_t getInt(const std::wstring& key) const override;
    double getFloat(const std::wstring& key) const override;
    const std::wstring& getString(const std::wstring& key) const override;
    const std::vector<std::uint8_t>& getBoolArray(const std::wstring& key) const override;
    const std::vector<std::int32_t>& getIntArray(const std::wstring& key) const override;
    const std::vector<double>& getFloatArray(const std::wstring& key) const override;
    const std::vector<std::wstring>& getStringArray(const std::wstring& key) const override;
    // std::invalid_argument "unknown blind data key: <key>" for a key the material lacks.
    void* getBlindData(const std::wstring& key) const override;

    std::shared_ptr<gnrx::Shader> getShader() const override;
    std::shared_ptr<gnrx::Texture> getTexture(const std::wstring& key) const override;
    const std::vector<std::shared_ptr<gnrx::Texture>>& getTextureArray(const std::wstring& key) const override;
    // std::out_of_range "invalid vector subscript" for an index not below the list's length.
    std::shared_ptr<gnrx::Texture> getTextureArrayItem(const std::wstring& key, std::uint64_t index) const override;
    const std::vector<std::wstring>& getBlindDataKeys() const override;

    // Texture writes take textures of this runtime (std::invalid_argument for null or another
    // implementation); the material is unchanged on any failure.
    virtual void setTexture(const std::wstring& key, const std::shared_ptr<gnrx::Texture>& texture,
                            const std::wstring& uri);
    virtual void setTextureArray(const std::wstring& key, const std::vector<std::shared_ptr<gnrx::Texture>>& textures,
                                 const std::vector<std::wstring>& uris);
    // std::out_of_range "invalid vector subscript" for an index not below the declared count.
    virtual void setTextureArrayItem(const std::wstring& key, std::uint64_t index,
                                     const std::shared_ptr<gnrx::Texture>& texture, const std::wstring& uri);

    // Same own values (defaults and caches not compared); false for other content.
    bool equals(const gnrx::ComparableContent& other) const override;
    bool operator==(const gnrx::ComparableContent& other) const override;
    bool operator!=(const gnrx::ComparableContent& other) const override;
    // std::bad_cast for other content.
    bool operator<(const gnrx::ComparableContent& other) const override;

    void setBool(const std::wstring& key, bool value) override;
    void setInt(const std::wstring& key, std::int32_t value) override;
    void setFloat(const std::wstring& key, double value) override;
    void setString(const std::wstring& key, const std::wstring& value) override;
    void setBoolArray(const std::wstring& key, const std::vector<std::uint8_t>& values) override;
    void setIntArray(const std::wstring& key, const std::vector<std::int32_t>& values) override;
    void setFloatArray(const std::wstring& key, const std::vector<double>& values) override;
    void setStringArray(const std::wstring& key, const std::vector<std::wstring>& values) override;
    void setBlindData(const std::wstring& key, void* value) override;

    // Built-in getters.
    double ambient_b() const override;
    double ambient_g() const override;
    double ambient_r() const override;
    double bumpValue() const override;
    double bumpmap_rw() const override;
    double bumpmap_su() const override;
    double bumpmap_sv() const override;
    double bumpmap_tu() const override;
    double bumpmap_tv() const override;
    double color_b() const override;
    double color_g() const override;
    double color_r() const override;
    double colormap_rw() const override;
    double colormap_su() const override;
    double colormap_sv() const override;
    double colormap_tu() const override;
    double colormap_tv() const override;
    double dirtmap_rw() const override;
    double dirtmap_su() const override;
    double dirtmap_sv() const override;
    double dirtmap_tu() const override;
    double dirtmap_tv() const override;
    double emissive_b() const override;
    double emissive_g() const override;
    double emissive_r() const override;
    double emissivemap_rw() const override;
    double emissivemap_su() const override;
    double emissivemap_sv() const override;
    double emissivemap_tu() const override;
    double emissivemap_tv() const override;
    double metallic() const override;
    double metallicmap_rw() const override;
    double metallicmap_su() const override;
    double metallicmap_sv() const override;
    double metallicmap_tu() const override;
    double metallicmap_tv() const override;
    double normalmap_rw() const override;
    double normalmap_su() const override;
    double normalmap_sv() const override;
    double normalmap_tu() const override;
    double normalmap_tv() const override;
    double occlusionmap_rw() const override;
    double occlusionmap_su() const override;
    double occlusionmap_sv() const override;
    double occlusionmap_tu() const override;
    double occlusionmap_tv() const override;
    double opacity() const override;
    double opacitymap_cutoff() const override;
    double opacitymap_rw() const override;
    double opacitymap_su() const override;
    double opacitymap_sv() const override;
    double opacitymap_tu() const override;
    double opacitymap_tv() const override;
    double reflectivity() const override;
    double roughness() const override;
    double roughnessmap_rw() const override;
    double roughnessmap_su() const override;
    double roughnessmap_sv() const override;
    double roughnessmap_tu() const override;
    double roughnessmap_tv() const override;
    double shininess() const override;
    double specular_b() const override;
    double specular_g() const override;
    double specular_r() const override;
    double specularmap_rw() const override;
    double specularmap_su() const override;
    double specularmap_sv() const override;
    double specularmap_tu() const override;
    double specularmap_tv() const override;
    const std::wstring& bumpmap() const override;
    const std::wstring& colormap() const override;
    const std::wstring& dirtmap() const override;
    const std::wstring& emissivemap() const override;
    const std::wstring& metallicmap() const override;
    const std::wstring& name() const override;
    const std::wstring& normalmap() const override;
    const std::wstring& occlusionmap() const override;
    const std::wstring& opacitymap() const override;
    const std::wstring& opacitymap_mode() const override;
    const std::wstring& roughnessmap() const override;
    const std::wstring& shader() const override;
    const std::wstring& specularmap() const override;
    const std::vector<double>& ambientColor() const override;
    const std::vector<double>& diffuseColor() const override;
    const std::vector<double>& emissiveColor() const override;
    const std::vector<double>& specularColor() const override;
    const std::vector<std::shared_ptr<gnrx::Texture>>& bumpMap() const override;
    const std::vector<std::shared_ptr<gnrx::Texture>>& diffuseMap() const override;
    const std::vector<std::shared_ptr<gnrx::Texture>>& emissiveMap() const override;
    const std::vector<std::shared_ptr<gnrx::Texture>>& metallicMap() const override;
    const std::vector<std::shared_ptr<gnrx::Texture>>& normalMap() const override;
    const std::vector<std::shared_ptr<gnrx::Texture>>& occlusionMap() const override;
    const std::vector<std::shared_ptr<gnrx::Texture>>& opacityMap() const override;
    const std::vector<std::shared_ptr<gnrx::Texture>>& roughnessMap() const override;
    const std::vector<std::shared_ptr<gnrx::Texture>>& specularMap() const override;

    // Built-in setters.
    void ambient_b(double value) override;
    void ambient_g(double value) override;
    void ambient_r(double value) override;
    void bumpValue(double value) override;
    void bumpmap_rw(double value) override;
    void bumpmap_su(double value) override;
    void bumpmap_sv(double value) override;
    void bumpmap_tu(double value) override;
    void bumpmap_tv(double value) override;
    void color_b(double value) override;
    void color_g(double value) override;
    void color_r(double value) override;
    void colormap_rw(double value) override;
    void colormap_su(double value) override;
    void colormap_sv(double value) override;
    void colormap_tu(double value) override;
    void colormap_tv(double value) override;
    void dirtmap_rw(double value) override;
    void dirtmap_su(double value) override;
    void dirtmap_sv(double value) override;
    void dirtmap_tu(double value) override;
    void dirtmap_tv(double value) override;
    void emissive_b(double value) override;
    void emissive_g(double value) override;
    void emissive_r(double value) override;
    void emissivemap_rw(double value) override;
    void emissivemap_su(double value) override;
    void emissivemap_sv(double value) override;
    void emissivemap_tu(double value) override;
    void emissivemap_tv(double value) override;
    void metallic(double value) override;
    void metallicmap_rw(double value) override;
    void metallicmap_su(double value) override;
    void metallicmap_sv(double value) override;
    void metallicmap_tu(double value) override;
    void metallicmap_tv(double value) override;
    void normalmap_rw(double value) override;
    void normalmap_su(double value) override;
    void normalmap_sv(double value) override;
    void normalmap_tu(double value) override;
    void normalmap_tv(double value) override;
    void occlusionmap_rw(double value) override;
    void occlusionmap_su(double value) override;
    void occlusionmap_sv(double value) override;
    void occlusionmap_tu(double value) override;
    void occlusionmap_tv(double value) override;
    void opacity(double value) override;
    void opacitymap_cutoff(double value) override;
    void opacitymap_rw(double value) override;
    void opacitymap_su(double value) override;
    void opacitymap_sv(double value) override;
    void opacitymap_tu(double value) override;
    void opacitymap_tv(double value) override;
    void reflectivity(double value) override;
    void roughness(double value) override;
    void roughnessmap_rw(double value) override;
    void roughnessmap_su(double value) override;
    void roughnessmap_sv(double value) override;
    void roughnessmap_tu(double value) override;
    void roughnessmap_tv(double value) override;
    void shininess(double value) override;
    void specular_b(double value) override;
    void specular_g(double value) override;
    void specular_r(double value) override;
    void specularmap_rw(double value) override;
    void specularmap_su(double value) override;
    void specularmap_sv(double value) override;
    void specularmap_tu(double value) override;
    void specularmap_tv(double value) override;
    void name(const std::wstring& value) override;
    void opacitymap_mode(const std::wstring& value) override;
    void shader(const std::wstring& value) override;
    void ambientColor(const std::vector<double>& values) override;
    void diffuseColor(const std::vector<double>& values) override;
    void emissiveColor(const std::vector<double>& values) override;
    void specularColor(const std::vector<double>& values) override;
    void bumpMap(const std::vector<std::shared_ptr<gnrx::Texture>>& textures, const std::vector<std::wstring>& uris) override;
    void diffuseMap(const std::vector<std::shared_ptr<gnrx::Texture>>& textures, const std::vector<std::wstring>& uris) override;
    void emissiveMap(const std::vector<std::shared_ptr<gnrx::Texture>>& textures, const std::vector<std::wstring>& uris) override;
    void metallicMap(const std::vector<std::shared_ptr<gnrx::Texture>>& textures, const std::vector<std::wstring>& uris) override;
    void normalMap(const std::vector<std::shared_ptr<gnrx::Texture>>& textures, const std::vector<std::wstring>& uris) override;
    void occlusionMap(const std::vector<std::shared_ptr<gnrx::Texture>>& textures, const std::vector<std::wstring>& uris) override;
    void opacityMap(const std::vector<std::shared_ptr<gnrx::Texture>>& textures, const std::vector<std::wstring>& uris) override;
    void roughnessMap(const std::vector<std::shared_ptr<gnrx::Texture>>& textures, const std::vector<std::wstring>& uris) override;
    void specularMap(const std::vector<std::shared_ptr<gnrx::Texture>>& textures, const std::vector<std::wstring>& uris) override;

private:
    std::uint64_t keyIndex(const std::wstring& key) const;
    double scalar(std::size_t keyDefRow) const;
    const std::wstring& layerText(std::size_t keyDefRow, std::size_t layer) const;
    template <class F> void edit(const F& write);

    util::Material mMaterial;
    std::shared_ptr<gnrx::Shader> mShader;
    mutable std::mutex mMutex; // guards everything below
    mutable std::vector<std::wstring> mKeys;
    mutable std::vector<std::wstring> mBlindDataKeys;
    mutable std::unordered_map<std::wstring, std::shared_ptr<gnrx::Texture>> mTextures;
    mutable std::unordered_map<std::wstring, std::vector<std::int32_t>> mIntLists;
    mutable std::unordered_map<std::wstring, std::vector<double>> mFloatLists;
    mutable std::unordered_map<std::wstring, std::vector<std::wstring>> mStringLists;
    mutable std::unordered_map<std::wstring, std::vector<std::uint8_t>> mBoolLists;
    mutable std::unordered_map<std::wstring, std::vector<std::shared_ptr<gnrx::Texture>>> mTextureLists;
    mutable std::vector<double> mAmbientColor;
    mutable std::vector<double> mDiffuseColor;
    mutable std::vector<double> mEmissiveColor;
    mutable std::vector<double> mSpecularColor;
};

} // namespace core
