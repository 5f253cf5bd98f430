#pragma once

#include "gnrx/AttributableSetter.h"
#include "gnrx/BuiltinMaterialAttributes.h"
#include "gnrx/Material.h"
#include "gnrx/Shader.h"
#include "gnrx/Texture.h"

#include "util/Material.h"
#include "util/MaterialAttributeKinds.h"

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

    // Built-in getters and setters, one per row of util/MaterialAttributes.def that
    // gnrx::BuiltinMaterialAttributes names (MaterialImplBuiltins.cpp).
#define GNR_MATERIAL_ATTRIBUTE(name, ident, Camel, kind, key, element, fallback)                                       \
    GNR_MATERIAL_IF_FLOAT(kind, double ident() const override; void ident(double value) override;)                     \
    GNR_MATERIAL_IF_TEXT(kind, const std::wstring& ident() const override;)                                            \
    GNR_MATERIAL_IF_WRITABLE_TEXT(kind, void ident(const std::wstring& value) override;)
#define GNR_MATERIAL_COLOR(ident, part, key)                                                                           \
    const std::vector<double>& ident() const override;                                                                 \
    void ident(const std::vector<double>& values) override;
#define GNR_MATERIAL_TEXTURES(ident, key)                                                                              \
    const std::vector<std::shared_ptr<gnrx::Texture>>& ident() const override;                                         \
    void ident(const std::vector<std::shared_ptr<gnrx::Texture>>& textures, const std::vector<std::wstring>& uris)     \
        override;
#include "util/MaterialAttributes.def"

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
    // The colour lists, made on first request.
    struct ColourLists {
#define GNR_MATERIAL_COLOR(ident, part, key) std::vector<double> ident;
#include "util/MaterialAttributes.def"
    };
    mutable ColourLists mColours;
};

} // namespace core
