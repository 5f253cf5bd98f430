#pragma once

// Everything the USD encoder keeps for one generation: the stages it created, the output
// locations, the asset cache, the material and texture tables, the options it read, the encode
// preparator and the eight name namespaces; the layer model (which layer file each initial shape
// goes into); and the output (setupOutput at init, deliver at finish, USDOutput.cpp).

#include "encoder/USDNamePreparator.h"
#include "library/USDConstants.h"
#include "resolver/USDTempFiles.h"

#include "common/OutputCallbacksCast.h"

#include "gnr/Callbacks.h"
#include "gnr/ContentType.h"
#include "gnr/FileOutputCallbacks.h"
#include "gnrx/EncodePreparator.h"
#include "gnrx/GNRUtils.h"
#include "gnrx/Geometry.h"
#include "gnrx/InitialShape.h"
#include "gnrx/Material.h"
#include "gnrx/Mesh.h"
#include "gnrx/Reports.h"
#include "gnrx/Texture.h"

#include "usdl/Path.h"
#include "usdl/Schemas.h"
#include "usdl/Stage.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gnr {
class AttributeMap;
}

namespace usd {

// The name entities and the namespaces of the same keys.
enum NameEntity : std::uint32_t {
    ENTITY_MATERIAL = 0,
    ENTITY_MESH = 1,
    ENTITY_SHAPE = 2,
    ENTITY_PRIM = 3,
    ENTITY_TEXTURE = 4,
    ENTITY_BASE_NAME = 5,
    ENTITY_INITIAL_SHAPE = 6,
    ENTITY_FILE_PATH = 7,
};
// The order the namespaces are created in.
inline constexpr std::array<std::int32_t, NAME_ENTITY_COUNT> NAMESPACE_CREATION_ORDER{6, 2, 3, 0, 4, 1, 5, 7};

// A file of the output and what it holds.
struct FileEntry {
    std::filesystem::path path; // absolute
    gnr::ContentType contentType = gnr::CT_GEOMETRY;
    bool referenced = true; // other files of the output name it (all but the root layer and the package)
};

// The value of fileType is "USDZ".
bool isUSDZ(const gnr::AttributeMap* options);

} // namespace usd

// A prototype: its geometry (none for the shared asset of non-instanced geometry) and materials.
struct AssetKey {
    std::shared_ptr<gnrx::Geometry> geometry;
    std::vector<std::shared_ptr<gnrx::Material>> materials;
};

// The shared key first (all shared keys alike); then the geometries' URI texts; then the shorter
// material list; then the first differing material, an absent one before a present one, present
// ones by their content.
struct AssetKeyLess {
    bool operator()(const AssetKey& a, const AssetKey& b) const;
};

struct AssetRef {
    usdl::UsdStageRefPtr stage;
    usdl::SdfPath primPath; // empty for the shared asset
};

// The geometry of one instance as written: the faces of each material and the asset prim.
struct WrittenMesh {
    std::map<std::shared_ptr<gnrx::Material>, usdl::VtArray<std::int32_t>, common::ContentLess> materialFaces;
    usdl::UsdPrim shapePrim;
};

namespace usd {

// Values as single-precision vectors appended to the array; std::invalid_argument "input vector
// size must be multiple of 3" (or 2).
void appendVec3f(usdl::VtArray<usdl::GfVec3f>& target, const std::vector<double>& values);
void appendVec2f(usdl::VtArray<usdl::GfVec2f>& target, const std::vector<double>& values);

// Custom uniform attributes below a namespace ("Quarnel", ...).
void writeStringAttribute(const usdl::UsdPrim& prim, const AttributeNamespace& name, const wchar_t* value);
void writeArrayAttribute(const usdl::UsdPrim& prim, const AttributeNamespace& name,
                         const std::vector<std::int32_t>& values);
void writeArrayAttribute(const usdl::UsdPrim& prim, const AttributeNamespace& name, const std::vector<double>& values);
void writeArrayAttribute(const usdl::UsdPrim& prim, const AttributeNamespace& name,
                         const std::vector<std::wstring>& values);
void writeArrayAttribute(const usdl::UsdPrim& prim, const AttributeNamespace& name, const std::vector<bool>& values);
// Quarnel:Reports:<key> per report key, string, then float, then bool reports; nothing without
// reports.
void writeReportAttributes(const usdl::UsdPrim& prim, const std::shared_ptr<gnrx::Reports>& reports);

enum class AttributeMode { INCLUDE, EXCLUDE };
// The map's entries below the namespace: with INCLUDE and a prefix, those starting with it
// (without it); with EXCLUDE, those not starting with it. Empty arrays are not written; a
// std::exception of one entry is a warning.
void writeAttributes(const usdl::UsdPrim& prim, const AttributeNamespace& space, const gnr::AttributeMap& map,
                     const std::wstring& prefix, AttributeMode mode);
// A key as a property name component: characters outside [A-Za-z0-9_] become "_", a leading
// digit gets "_".
std::string legalizeAttributeKey(const std::wstring& key);

// The output of a texture that gives the requested channels ("r", "g", "b", "a", "rgb",
// "rgba"), by its pixel format; empty when it has none.
std::string selectOutputChannel(const gnrx::Texture& texture, const std::string& requested);
// "a", or "r" with a warning for a valid first map without an alpha channel.
std::string getOpacityChannel(const std::vector<std::shared_ptr<gnrx::Texture>>& maps);

} // namespace usd

class USDEncoderState {
public:
    using NamespacePtr = std::shared_ptr<gnrx::NamePreparator::NamespaceInfo>;
    using TextureOutputPtr = std::unique_ptr<gnr::FileOutputCallbacks, gnrx::GNRUtils::ObjectDestroyer>;

    // The eight namespaces are created here, in their creation order.
    explicit USDEncoderState(gnr::Callbacks* callbacks = nullptr);
    USDEncoderState(const USDEncoderState&) = delete;
    USDEncoderState& operator=(const USDEncoderState&) = delete;
    ~USDEncoderState();

    // The stage of the file, created when missing ("Unable to create USD layer at <path>" and
    // gnrx::StatusException 8 when it cannot be); its meters per unit are set to 1 on every call.
    usdl::UsdStageRefPtr getStage(const std::filesystem::path& path);

    // Names legalized for their entity and made unique in its namespace, as UTF-8.
    std::string makeShapeName(const std::wstring& name);
    std::string makeMaterialName(const std::wstring& name);
    std::string makePrimName(const std::wstring& name);
    std::string makeInitialShapeName(const std::wstring& name);
    // The relative path (its folders included) made unique among all file paths of the
    // generation; "\" becomes "/", the extension stays.
    std::wstring makeUniqueFilePath(const std::wstring& relativePath);

    // The layer options: layerMapping and layerNames ("unknown" when empty), legalized.
    void readLayers(const gnr::AttributeMap* options);
    void legalizeLayerNames(const std::vector<std::wstring>& names);
    std::size_t getLayerCount() const { return layerComponents.size(); }
    // The mapping's layer of the initial shape; 0 with a warning outside the mapping.
    std::int32_t getLayerIndex(std::size_t initialShapeIndex) const;
    // The index, or 0 with a warning when it names no layer.
    std::int32_t checkLayerIndex(std::int32_t layer) const;
    const std::vector<std::string>& getLayerComponents(std::int32_t layer) const;
    // "/" and the layer's last component.
    usdl::SdfPath getLayerRootPath(std::int32_t layer) const;
    // The layer's stage, its file layers/<last component> made when first asked for.
    usdl::UsdStageRefPtr getLayerStage(std::int32_t layer);

    // The options, the preparation, the output and the layers (init).
    void readOptions(const gnr::AttributeMap* options);
    void setupPreparation();

    // One initial shape below its layer; its finalized instances as assets and instance prims.
    void encodeInitialShape(const gnrx::InitialShape& initialShape, std::size_t initialShapeIndex);
    std::vector<gnrx::EncodePreparator::FinalizedInstance> prepareInstances();
    AssetRef getAsset(const gnrx::EncodePreparator::FinalizedInstance& instance);
    static std::wstring getAssetName(const std::shared_ptr<gnrx::Geometry>& geometry);
    void writeAsset(const AssetRef& asset, const gnrx::EncodePreparator::FinalizedInstance& instance);
    void writeInstancePrim(const usdl::UsdStageRefPtr& stage, const usdl::SdfPath& path, const AssetRef& asset,
                           const std::vector<double>& transformation, const std::shared_ptr<gnrx::Reports>& reports);
    void writeInitialShapeAttributes(const usdl::UsdPrim& prim, const gnrx::InitialShape& initialShape);
    // The root prim and one reference per layer (finish).
    void writeRootStage();

    // The mesh writer.
    WrittenMesh writeMesh(const AssetRef& asset, const std::vector<std::shared_ptr<gnrx::Mesh>>& meshes,
                          const std::vector<std::shared_ptr<gnrx::Material>>& materials);
    void writeMaterialBindings(const AssetRef& asset, const WrittenMesh& written);

    // The material writer.
    void prepareMaterials(const std::vector<std::shared_ptr<gnrx::Material>>& materials);
    usdl::UsdShadeMaterial getMaterial(const std::shared_ptr<gnrx::Material>& material);
    std::wstring getTextureFile(const std::shared_ptr<gnrx::Texture>& texture);

    // Output (USDOutput.cpp). setupOutput throws std::invalid_argument for a missing output
    // folder or, writing into it directly, an existing content folder.
    void setupOutput(const gnr::AttributeMap* options);
    // Saves every stage, packs the package, copies the files into the callbacks; throws
    // gnrx::StatusException.
    void deliver(const gnr::AttributeMap* options);
    // The files of the stages created and the textures written, in delivery order.
    std::vector<usd::FileEntry> listWrittenFiles() const;

    // Stages and output.
    std::map<std::string, usdl::UsdStageRefPtr> stages;
    std::unique_ptr<USDScopedDir> outputRoot;
    std::unique_ptr<USDScopedDir> contentDirectory;
    std::wstring baseName;
    bool bypass = false;
    gnr::Callbacks* callbacks = nullptr;
    std::filesystem::path rootLayerPath;

    // Layers.
    std::vector<std::int32_t> layerMapping;
    std::vector<usdl::UsdStageRefPtr> layerStages;
    std::vector<std::vector<std::string>> layerComponents;

    // Assets, materials and textures.
    std::filesystem::path assetsDirectory;
    std::map<AssetKey, AssetRef, AssetKeyLess> assetCache;
    std::filesystem::path materialsLayerPath;
    std::map<std::shared_ptr<gnrx::Material>, usdl::UsdShadeMaterial, common::ContentLess> materialPaths;
    std::filesystem::path texturesDirectory;
    std::map<std::shared_ptr<gnrx::Texture>, std::wstring, common::ContentLess> textureFiles;
    TextureOutputPtr textureOutput;

    // Options and preparation.
    double globalOffset[3] = {0, 0, 0};
    double shapeTranslation[3] = {0, 0, 0};
    bool triangulate = false;
    std::int32_t meshMerging = 1;
    std::shared_ptr<gnrx::EncodePreparator> preparator;
    gnrx::EncodePreparator::PreparationFlags preparationFlags;
    USDNamePreparator namePreparator;
    std::unordered_map<std::int32_t, NamespacePtr> namespaces;
    std::int32_t textureSkipFlag = 0;

    bool errorFallback = true;

private:
    AssetRef createAsset(const AssetKey& key);
    usdl::UsdShadeMaterial createMaterial(const std::shared_ptr<gnrx::Material>& material);
    usdl::UsdShadeMaterial writeMaterial(const usdl::UsdStageRefPtr& stage, const usdl::SdfPath& path,
                                         const gnrx::Material& material);
    usdl::UsdShadeShader createTextureSampler(const usdl::UsdStageRefPtr& stage, const usdl::UsdShadeMaterial& material,
                                              const usdl::SdfPath& path, const std::shared_ptr<gnrx::Texture>& texture,
                                              std::uint32_t uvSet);
    bool connectTexture(const usdl::UsdStageRefPtr& stage, const usdl::UsdShadeMaterial& material,
                        const usdl::SdfPath& path, const usdl::UsdShadeShader& shader,
                        const std::vector<std::shared_ptr<gnrx::Texture>>& textures, const std::string& input,
                        const std::string& channel);
    void connectTextureOrFloat(const usdl::UsdStageRefPtr& stage, const usdl::UsdShadeMaterial& material,
                               const usdl::SdfPath& path, const usdl::UsdShadeShader& shader,
                               const std::vector<std::shared_ptr<gnrx::Texture>>& textures, const std::string& input,
                               const std::string& channel, double value);
    std::string makeName(const std::wstring& name, usd::NameEntity entity);
    // The inner component of a layer group, legalized once per parent group and text.
    std::wstring legalizeGroupName(const std::vector<std::wstring>& group, const std::wstring& component,
                                   const NamespacePtr& ns);

    std::map<std::vector<std::wstring>, NamespacePtr> mGroupNamespaces;
    std::map<std::pair<std::vector<std::wstring>, std::wstring>, std::wstring> mGroupNames;
};
