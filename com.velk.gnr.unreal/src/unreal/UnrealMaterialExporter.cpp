/*
 * Turns a material into an element of the Datasmith scene and returns the element's name. A plain
 * request goes through the name cache first; on a miss, and for atlas and landscape requests, a
 * short-lived converter builds the element, which joins the scene only once it is complete. The
 * converters share the exporter's texture cache and texture namespaces, so texture reuse carries
 * over from one conversion to the next. The comparators decide which requests count as equal.
 */
#include "unreal/UnrealMaterialExporter.h"

#include "unreal/UnrealConstants.h"
#include "unreal/UnrealNamePreparator.h"
#include "unreal/UnrealTextures.h"

#include <stdexcept>

namespace unreal {

namespace {

// Orders by the pointed-to values, so two pointers to equal content make one key. Null against
// non-null gives true, non-null against null and null against null give false, which makes two
// nulls equal and keeps the order strict, as std::map requires.
template <class T> bool contentLess(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
    if (!a || !b)
        return !a && b;
    return *a < *b;
}

} // namespace

bool MaterialKeyLess::operator()(const MaterialKey& a, const MaterialKey& b) const {
    // Two less-than tests find out whether the sets differ: {0} sorts before {0, 1}, and {0, 1}
    // before {1}. Only equal sets fall through to the materials.
    if (a.uvChannels < b.uvChannels)
        return true;
    if (b.uvChannels < a.uvChannels)
        return false;
    return contentLess(a.material, b.material);
}

bool TextureKeyLess::operator()(const TextureKey& a, const TextureKey& b) const {
    if (a.mode != b.mode)
        return a.mode < b.mode;
    return contentLess(a.texture, b.texture);
}

AbstractUnrealMaterialConverter::AbstractUnrealMaterialConverter(
    const TSharedRef<IDatasmithScene>& scene, TextureNameCache* textureNameCache, const std::wstring& assetsOutputPath,
    const std::shared_ptr<gnrx::NamePreparator>& namePreparator,
    const gnrx::NamePreparator::NamespaceInfoPtr& textureNamespace,
    const gnrx::NamePreparator::NamespaceInfoPtr& textureFileNamespace)
    : mScene(scene), mTextureNameCache(textureNameCache), mNamePreparator(namePreparator),
      mTextureNamespace(textureNamespace), mTextureFileNamespace(textureFileNamespace),
      mAssetsOutputPath(assetsOutputPath) {}

UnrealMaterialExporter::UnrealMaterialExporter(const TSharedRef<IDatasmithScene>& scene,
                                               const std::shared_ptr<gnrx::NamePreparator>& namePreparator,
                                               const std::wstring& assetsOutputPath, bool useUnrealBaseMaterials)
    : mScene(scene), mNamePreparator(namePreparator), mUseUnrealBaseMaterials(useUnrealBaseMaterials),
      mAssetsOutputPath(assetsOutputPath) {
    // Created once per exporter, since names are made unique within a namespace: a fresh one for
    // each conversion would not know the names already given.
    mMaterialNamespace = mNamePreparator->newNamespace();
    mTextureNamespace = mNamePreparator->newNamespace();
    mTextureFileNamespace = mNamePreparator->newNamespace();
}

std::wstring UnrealMaterialExporter::elementName(const std::wstring& prefix, const gnrx::Material& material) {
    return prefix + mNamePreparator->legalizedAndUniquified(material.name(), NAME_KIND_MATERIAL, mMaterialNamespace);
}

template <class Converter> std::shared_ptr<Converter> UnrealMaterialExporter::makeConverter() {
    // The converter gets the address of the texture cache, so it must not outlive this exporter;
    // the callers here drop it at the end of the converting statement.
    return std::make_shared<Converter>(mScene, &mTextureNameCache, mAssetsOutputPath, mNamePreparator,
                                       mTextureNamespace, mTextureFileNamespace);
}

std::wstring UnrealMaterialExporter::exportMaterial(const MaterialPtr& material, const UVChannels& uvChannels,
                                                    bool atlas, OpacityMode requestedMode) {
    // The atlas flag is no part of MaterialKey, so a cached atlas element would also be handed to
    // a plain request for an equal material.
    if (atlas)
        return convertMaterial(material, uvChannels, true, requestedMode);
    return exportCachedMaterial(MaterialKey{material, uvChannels, requestedMode});
}

std::wstring UnrealMaterialExporter::exportCachedMaterial(const MaterialKey& key) {
    if (const auto found = mMaterialElementCache.find(key); found != mMaterialElementCache.end())
        return found->second;
    // Runs before the entry is made, so a conversion that throws leaves the cache unchanged and
    // the next request tries again.
    const std::wstring name = convertMaterial(key.material, key.uvChannels, false, key.requestedMode);
    mMaterialElementCache.emplace(key, name);
    return name;
}

std::wstring UnrealMaterialExporter::convertMaterial(const MaterialPtr& material, const UVChannels& uvChannels,
                                                     bool atlas, OpacityMode requestedMode) {
    if (!material)
        throw std::invalid_argument("unreal material exporter: no material");
    const std::wstring name = elementName(MATERIAL_PREFIX, *material);
    TSharedPtr<IDatasmithBaseMaterialElement> element;
    const std::wstring& shader = material->shader();
    // The base material setting wins over the shader; the shader name only matters without it.
    if (mUseUnrealBaseMaterials)
        element =
            makeConverter<UnrealBaseMaterialConverter>()->convert(material, uvChannels, name, atlas, requestedMode);
    else if (shader != L"QuarnelPBRShader" && shader != L"QuarnelShader")
        element =
            makeConverter<UnrealMasterMaterialConverter>()->convert(material, uvChannels, name, atlas, requestedMode);
    else
        element =
            makeConverter<UnrealPBRMaterialConverter>()->convert(material, uvChannels, name, atlas, requestedMode);
    mScene->AddMaterial(element);
    return name;
}

std::wstring UnrealMaterialExporter::exportLandscapeMaterial(const MaterialPtr& material, double sizeX, double sizeY) {
    if (!material)
        throw std::invalid_argument("unreal material exporter: no material");
    const std::wstring name = elementName(LANDSCAPE_MATERIAL_PREFIX, *material);
    // Takes the PBR converter whatever the shader or the base material setting says.
    mScene->AddMaterial(makeConverter<UnrealPBRMaterialConverter>()->convertLandscape(name, material, sizeX, sizeY));
    return name;
}

} // namespace unreal
