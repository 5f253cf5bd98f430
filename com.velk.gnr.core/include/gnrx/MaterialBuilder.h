#pragma once

#include "gnr/Export.h"
#include "gnrx/AttributableSetter.h"
#include "gnrx/Builder.h"
#include "gnrx/BuiltinMaterialAttributes.h"
#include "gnrx/Material.h"
#include "gnrx/Shader.h"
#include "gnrx/Texture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gnrx {

// Makes materials: typed values set by key (built-in keys first for setFloat and setString,
// then the keys of the material's shader) or through the named setters of the built-in keys,
// textures by key, then shared immutable materials. A key that is neither built in nor a key of
// the shader throws std::invalid_argument "unknown shader key: <key>"; a failing write leaves the
// material under construction as it was.
class GNR_API MaterialBuilder : public SharedPtrBuilder<Material>,
                                public AttributableSetter,
                                public BuiltinMaterialAttributesBuilder {
public:
    // From the default shader and the process-wide defaults.
    MaterialBuilder();
    // From a shader of this runtime (std::invalid_argument for null or another implementation).
    explicit MaterialBuilder(const std::shared_ptr<Shader>& shader);
    // From the values of a material of this runtime (std::invalid_argument otherwise).
    explicit MaterialBuilder(const std::shared_ptr<Material>& material);
    ~MaterialBuilder() override;
    MaterialBuilder(const MaterialBuilder&) = delete;
    MaterialBuilder& operator=(const MaterialBuilder&) = delete;

    // A copy of the material under construction; the builder goes on unchanged.
    std::shared_ptr<Material> createShared(std::wstring* warnings = nullptr) const override;
    // Hands out the material under construction and starts again on its shader, without values.
    std::shared_ptr<Material> createSharedAndReset(std::wstring* warnings = nullptr) override;

    // Textures of this runtime (std::invalid_argument otherwise).
    virtual void setTexture(const std::wstring& key, const std::shared_ptr<Texture>& texture, const std::wstring& uri);
    virtual void setTextureArray(const std::wstring& key, const std::vector<std::shared_ptr<Texture>>& textures,
                                 const std::vector<std::wstring>& uris);
    // std::out_of_range "invalid vector subscript" for an index not below the key's length.
    virtual void setTextureArrayItem(const std::wstring& key, std::uint64_t index,
                                     const std::shared_ptr<Texture>& texture, const std::wstring& uri);

    void setBool(const std::wstring& key, bool value) override;
    void setInt(const std::wstring& key, std::int32_t value) override;
    void setFloat(const std::wstring& key, double value) override;
    void setString(const std::wstring& key, const std::wstring& value) override;
    void setBoolArray(const std::wstring& key, const std::vector<std::uint8_t>& values) override;
    void setIntArray(const std::wstring& key, const std::vector<std::int32_t>& values) override;
    void setFloatArray(const std::wstring& key, const std::vector<double>& values) override;
    void setStringArray(const std::wstring& key, const std::vector<std::wstring>& values) override;
    // Any key, any pointer (null included); the material neither owns nor releases the data.
    void setBlindData(const std::wstring& key, void* value) override;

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
    void bumpMap(const std::vector<std::shared_ptr<Texture>>& textures, const std::vector<std::wstring>& uris) override;
    void diffuseMap(const std::vector<std::shared_ptr<Texture>>& textures,
                    const std::vector<std::wstring>& uris) override;
    void emissiveMap(const std::vector<std::shared_ptr<Texture>>& textures,
                     const std::vector<std::wstring>& uris) override;
    void metallicMap(const std::vector<std::shared_ptr<Texture>>& textures,
                     const std::vector<std::wstring>& uris) override;
    void normalMap(const std::vector<std::shared_ptr<Texture>>& textures,
                   const std::vector<std::wstring>& uris) override;
    void occlusionMap(const std::vector<std::shared_ptr<Texture>>& textures,
                      const std::vector<std::wstring>& uris) override;
    void opacityMap(const std::vector<std::shared_ptr<Texture>>& textures,
                    const std::vector<std::wstring>& uris) override;
    void roughnessMap(const std::vector<std::shared_ptr<Texture>>& textures,
                      const std::vector<std::wstring>& uris) override;
    void specularMap(const std::vector<std::shared_ptr<Texture>>& textures,
                     const std::vector<std::wstring>& uris) override;

private:
    Material* mMaterial; // the runtime's implementation, owned
};

} // namespace gnrx
