#pragma once

// The one way from a material to a Datasmith material element: its "MI_" name, the converter its
// shader chooses (base, master or PBR), and the caches that let equal materials share one element
// and a texture used in one mode one texture element.

#include "unreal/UnrealOpacity.h"

#include "datasmith/DatasmithElements.h"
#include "gnrx/NamePreparator.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace unreal {

using UVChannels = std::set<std::uint32_t>;

struct MaterialKey {
    MaterialPtr material;
    UVChannels uvChannels;
    OpacityMode requestedMode = Undecided;
};

// UV channel sets first (lexicographically), then the materials by content (an empty one first);
// the requested mode takes no part.
struct MaterialKeyLess {
    bool operator()(const MaterialKey& a, const MaterialKey& b) const;
};

// A texture in one texture mode (3 for normal maps, 0 otherwise).
struct TextureKey {
    TexturePtr texture;
    std::uint8_t mode = 0;
};

// The mode first, then the textures by content (an empty one first).
struct TextureKeyLess {
    bool operator()(const TextureKey& a, const TextureKey& b) const;
};

using TextureNameCache = std::map<TextureKey, std::wstring, TextureKeyLess>;

// The base of the three converters: one conversion each, then dropped.
class AbstractUnrealMaterialConverter {
public:
    AbstractUnrealMaterialConverter(const TSharedRef<IDatasmithScene>& scene, TextureNameCache* textureNameCache,
                                    const std::wstring& assetsOutputPath,
                                    const std::shared_ptr<gnrx::NamePreparator>& namePreparator,
                                    const gnrx::NamePreparator::NamespaceInfoPtr& textureNamespace,
                                    const gnrx::NamePreparator::NamespaceInfoPtr& textureFileNamespace);

    // A new element of the given name, textures included, not yet in the scene.
    virtual TSharedRef<IDatasmithBaseMaterialElement> convert(const MaterialPtr& material, const UVChannels& uvChannels,
                                                              const std::wstring& elementName, bool atlas,
                                                              OpacityMode requestedMode) = 0;

    const TSharedRef<IDatasmithScene>& scene() const { return mScene; }
    TextureNameCache& textureNameCache() const { return *mTextureNameCache; }
    gnrx::NamePreparator& namePreparator() const { return *mNamePreparator; }
    const gnrx::NamePreparator::NamespaceInfoPtr& textureNamespace() const { return mTextureNamespace; }
    const gnrx::NamePreparator::NamespaceInfoPtr& textureFileNamespace() const { return mTextureFileNamespace; }
    const std::wstring& assetsOutputPath() const { return mAssetsOutputPath; }

protected:
    // Converters are held by shared pointers of their own type.
    ~AbstractUnrealMaterialConverter() = default;

private:
    TSharedRef<IDatasmithScene> mScene;
    TextureNameCache* mTextureNameCache;
    std::shared_ptr<gnrx::NamePreparator> mNamePreparator;
    gnrx::NamePreparator::NamespaceInfoPtr mTextureNamespace;
    gnrx::NamePreparator::NamespaceInfoPtr mTextureFileNamespace;
    std::wstring mAssetsOutputPath;
};

// Materials of any shader but the two built-in ones become master materials whose path is their
// shader: every value a key-value property (41 floats, 4 colours, one texture per map that has a
// valid texture).
class UnrealMasterMaterialConverter final : public AbstractUnrealMaterialConverter {
public:
    using AbstractUnrealMaterialConverter::AbstractUnrealMaterialConverter;
    TSharedRef<IDatasmithBaseMaterialElement> convert(const MaterialPtr& material, const UVChannels& uvChannels,
                                                      const std::wstring& elementName, bool atlas,
                                                      OpacityMode requestedMode) override;
};

// Materials of the built-in shaders become PBR materials with an expression graph: texture
// samples times their factors, each sample's coordinates through its map's transform (or, for
// atlas materials, into the atlas region); and the landscape material.
class UnrealPBRMaterialConverter final : public AbstractUnrealMaterialConverter {
public:
    using AbstractUnrealMaterialConverter::AbstractUnrealMaterialConverter;
    TSharedRef<IDatasmithBaseMaterialElement> convert(const MaterialPtr& material, const UVChannels& uvChannels,
                                                      const std::wstring& elementName, bool atlas,
                                                      OpacityMode requestedMode) override;
    // "M_LandscapeMaster": the colour map spread once over the terrain's size, roughness 1.
    TSharedRef<IDatasmithBaseMaterialElement> convertLandscape(const std::wstring& elementName,
                                                               const MaterialPtr& material, double sizeX, double sizeY);

    // The material key of a texture kind (0 "bumpMap" ... 8 "metallicMap"), else "s<kind>Map".
    static std::wstring textureKindToKey(std::uint32_t kind);
};

class UnrealMaterialExporter {
public:
    UnrealMaterialExporter(const TSharedRef<IDatasmithScene>& scene,
                           const std::shared_ptr<gnrx::NamePreparator>& namePreparator,
                           const std::wstring& assetsOutputPath, bool useUnrealBaseMaterials);

    // Atlas requests are converted anew every time; the others pass through the cache.
    std::wstring exportMaterial(const MaterialPtr& material, const UVChannels& uvChannels, bool atlas,
                                OpacityMode requestedMode);
    // The cached element of an equal key, else a new one (no entry when the conversion fails).
    std::wstring exportCachedMaterial(const MaterialKey& key);
    // A new element in the scene, without the cache; std::invalid_argument for no material.
    std::wstring convertMaterial(const MaterialPtr& material, const UVChannels& uvChannels, bool atlas,
                                 OpacityMode requestedMode);
    // A new "M_" PBR landscape element every time.
    std::wstring exportLandscapeMaterial(const MaterialPtr& material, double sizeX, double sizeY);

    const std::map<MaterialKey, std::wstring, MaterialKeyLess>& materialElementCache() const {
        return mMaterialElementCache;
    }
    const TextureNameCache& textureNameCache() const { return mTextureNameCache; }

private:
    std::wstring elementName(const std::wstring& prefix, const gnrx::Material& material);
    template <class Converter> std::shared_ptr<Converter> makeConverter();

    std::map<MaterialKey, std::wstring, MaterialKeyLess> mMaterialElementCache;
    TextureNameCache mTextureNameCache;
    TSharedRef<IDatasmithScene> mScene;
    std::shared_ptr<gnrx::NamePreparator> mNamePreparator;
    bool mUseUnrealBaseMaterials;
    std::wstring mAssetsOutputPath;
    gnrx::NamePreparator::NamespaceInfoPtr mMaterialNamespace;
    gnrx::NamePreparator::NamespaceInfoPtr mTextureNamespace;
    gnrx::NamePreparator::NamespaceInfoPtr mTextureFileNamespace;
};

} // namespace unreal
