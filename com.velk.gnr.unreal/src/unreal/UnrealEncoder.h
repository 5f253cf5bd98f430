#pragma once

// The Datasmith encoder: init reads the options and sets up the scene, its exporter and logger,
// the name preparator with five namespaces and two encode preparators; encode feeds one initial
// shape's leaves in and, per initial shape, writes its actors under a root actor; finish writes
// what the global modes gathered, exports the scene on the SDK worker and logs the SDK's errors.
// The actor operations are in UnrealActors.cpp.

#include "unreal/EncoderSteps.h"
#include "unreal/InstanceTransform.h"
#include "unreal/UnrealMaterialExporter.h"
#include "unreal/UnrealNamePreparator.h"

#include "datasmith/DatasmithExport.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnrx/EncodePreparator.h"
#include "gnrx/Encoder.h"
#include "util/base/UTF16.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace unreal {

// Mesh elements added to scenes since the last SDK garbage collection, over the process.
extern std::atomic<std::uint32_t> gMeshElementCount;
inline constexpr std::uint32_t MESH_ELEMENT_GC_THRESHOLD = 4000;

// The mesh element exported for one geometry: the material keys of its slots, in slot order, and
// the slot of each of the geometry's meshes.
struct MeshCacheEntry {
    TSharedPtr<IDatasmithMeshElement> meshElement;
    std::vector<MaterialKey> materialKeys;
    std::vector<std::uint32_t> meshSlots;
};
// By geometry address; the cache keeps the geometries alive.
using MeshElementCache = std::map<std::shared_ptr<gnrx::Geometry>, MeshCacheEntry>;

struct HismContext;

// The generations of one initial shape exported with levels of detail, gathered over the encode
// calls from its level 0 to its last level: the fetched instances of each level in order of
// arrival, the actors of level 0's prototype instances, the centre bottom of level 0's geometry and
// the initial shape's name.
struct LodState {
    std::vector<FinalizedInstances> lodInstances;
    ActorSet actors;
    Pivot pivot{0.0, 0.0, 0.0};
    std::wstring initialShapeName;
};

// Scenario ids in UTF-16 code-unit order.
using ScenarioNames = std::map<std::wstring, std::wstring, util::UTF16Less>;
using ScenarioVariants = std::map<std::wstring, TSharedRef<IDatasmithVariantElement>, util::UTF16Less>;

class UnrealEncoder : public gnrx::GeometryEncoder {
public:
    UnrealEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks);
    ~UnrealEncoder() override;

    // Status 6 for an output path naming nothing (logged), status 1 for unequal scenario lists.
    void init(gnrx::GenerateContext& context) override;
    void encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) override;
    // Status 43 when the scene file cannot be written (after the SDK's errors are logged).
    void finish(gnrx::GenerateContext& context) override;
    using gnrx::GeometryEncoder::encode;

    // Builds and exports the mesh element, adds it to the scene and applies the garbage-collection
    // threshold; what the mesh building throws passes (nothing added). Empty (nothing added) when
    // installed steps give no element.
    TSharedPtr<IDatasmithMeshElement> addMeshElement(const UnrealMesh& mesh, const std::wstring& name);
    // Adds one level of the instances to the mesh, leaving out instances of prototypes while
    // instancing is on (instance actors show them).
    void addLodLevel(UnrealMesh& mesh, const FinalizedInstances& instances) const;
    // The prepared, unique actor name of an instance (kind 1 in the actor namespace): the stem of a
    // local asset file, else the shape name without one final ".".
    std::wstring makeActorName(const gnrx::EncodePreparator::FinalizedInstance& instance);
    // Mesh actors, and with instancingHISM the instances actor, of the instances under the name;
    // merged meshes are offset by the pivot.
    ActorSet createActors(const FinalizedInstances& instances, const std::wstring& name, const Pivot& pivot);
    // One mesh per instance that is no prototype instance while instancing is on.
    std::vector<std::shared_ptr<UnrealMesh>> createMeshesByMaterial(const FinalizedInstances& instances,
                                                                    const std::wstring& name, const Pivot& pivot);
    // A mesh actor per prototype instance, appended.
    void createPrototypeInstanceActors(const FinalizedInstances& instances,
                                       std::vector<TSharedPtr<IDatasmithActorElement>>& meshActors);
    // The actor of a merged mesh: the prepared name, its mesh "<name>Mesh" (made unique among the
    // actor names) exported, placed at the mesh's offset.
    TSharedRef<IDatasmithMeshActorElement> createMergedMeshActor(const std::wstring& name, const UnrealMesh& mesh);
    // The mesh actor of a prototype instance with its metadata (asset path, attributes).
    TSharedRef<IDatasmithMeshActorElement>
    createInstanceMeshActor(const gnrx::EncodePreparator::FinalizedInstance& instance,
                            const InstanceTransform& transform);
    // "Instances_<name>" with one hierarchical instanced actor per geometry and material list of the
    // prototype instances; made even when no instance qualifies.
    TSharedRef<IDatasmithActorElement> createInstancesActor(const FinalizedInstances& instances,
                                                            const std::wstring& name);
    // The actor's static mesh: a new geometry is exported once (named `name`, offset 0); a known one
    // is shared, with overrides on the slots whose material object differs.
    void assignStaticMesh(const gnrx::EncodePreparator::FinalizedInstance& instance, IDatasmithMeshActorElement& actor,
                          const std::wstring& name);
    // The float (bool) and string attributes of a group's instances combined into one string per key:
    // one value when all agree, else the values aligned with the instance positions, joined by ",".
    void collectFloatAttributes(gnr::AttributeMapBuilder& builder, const FinalizedInstances& group) const;
    void collectStringAttributes(gnr::AttributeMapBuilder& builder, const FinalizedInstances& group) const;
    const MeshElementCache& meshElementCache() const { return mMeshElementCache; }

    // "<legal unique name>_Root" at pivot + global offset (centimetres, z up), with the mesh actors
    // and a non-empty instances actor as children.
    TSharedRef<IDatasmithActorElement>
    createRootActor(const std::vector<TSharedPtr<IDatasmithActorElement>>& meshActors,
                    const TSharedPtr<IDatasmithActorElement>& instancesActor, const std::wstring& name,
                    const Pivot& pivot);
    // One generation of an initial shape with levels of detail ("/enc/currentLod" of "/enc/numLods",
    // missing ones read as 0): level 0 starts over, every level fetches its instances, and the last
    // one builds one mesh with a level per generation, its actor and the root actor. A level without
    // faces ends the call with the mesh builder's range error before the root actor is made.
    void encodeLevelOfDetail(const gnrx::InitialShape& initialShape, const std::shared_ptr<gnrx::Reports>& reports);
    const LodState& lodState() const { return mLodState; }
    // The landscape of a terrain initial shape from the terrain preparator's first mesh and the
    // shape's "/enc/" attributes; empty, with a warning, when the terrain has no geometry.
    TSharedPtr<IDatasmithLandscapeElement> createLandscape(const gnrx::InitialShape& initialShape);
    // Binds the root actor to each scenario of "/enc/activeScenarioIds" (byte 1), then of
    // "/enc/inactiveScenarioIds" (byte 0). std::out_of_range naming an id the options do not list,
    // before anything is bound.
    void bindScenarios(const TSharedRef<IDatasmithActorElement>& rootActor, const gnr::AttributeMap* attributes);
    // One binding in the scenario's variant, made at its first binding under the scenario's name.
    void bindScenario(const TSharedRef<IDatasmithActorElement>& rootActor, const std::wstring& id,
                      const std::wstring& name, bool active);
    // "LVS_<baseName>" holding the variant set "<baseName>" with every variant in id order.
    void addLevelVariantSets();

    // Scenario bindings, metadata, then the root actor into the scene.
    void finishRootActor(const TSharedRef<IDatasmithActorElement>& rootActor, const gnrx::InitialShape& initialShape,
                         const std::shared_ptr<gnrx::Reports>& reports);
    // Logs and clears the logger's three error lists.
    static void reportErrors(const TSharedPtr<FDatasmithLogger>& logger);

    // Replaces the building steps (before init).
    void setSteps(std::shared_ptr<EncoderSteps> steps) { mSteps = std::move(steps); }

    // The state the building steps read and change.
    const std::shared_ptr<UnrealNamePreparator>& namePreparator() const { return mNamePreparator; }
    const std::shared_ptr<gnrx::EncodePreparator>& encodePreparator() const { return mEncodePreparator; }
    const std::shared_ptr<gnrx::EncodePreparator>& terrainEncodePreparator() const { return mTerrainEncodePreparator; }
    const gnrx::NamePreparator::NamespaceInfoPtr& actorNamespace() const { return mActorNamespace; }
    const gnrx::NamePreparator::NamespaceInfoPtr& landscapeNamespace() const { return mLandscapeNamespace; }
    const gnrx::NamePreparator::NamespaceInfoPtr& rootActorNamespace() const { return mRootActorNamespace; }
    const gnrx::EncodePreparator::PreparationFlags& meshPreparationFlags() const { return mMeshPreparationFlags; }
    const gnrx::EncodePreparator::PreparationFlags& terrainPreparationFlags() const { return mTerrainPreparationFlags; }
    const std::wstring& baseName() const { return mBaseName; }
    const std::wstring& outputPath() const { return mOutputPath; }
    const std::shared_ptr<UnrealMaterialExporter>& materialExporter() const { return mMaterialExporter; }
    bool writeLog() const { return mWriteLog; }
    std::vector<std::wstring>& warnings() { return mWarnings; }
    std::int32_t meshMerging() const { return mMeshMerging; }
    std::int32_t instancing() const { return mInstancing; }
    std::int32_t metadata() const { return mMetadata; }
    bool useTextureAtlas() const { return mUseTextureAtlas; }
    bool useUnrealBaseMaterials() const { return mUseUnrealBaseMaterials; }
    const Pivot& globalOffset() const { return mGlobalOffset; }
    bool exportLod() const { return mExportLod; }
    bool exportScenarios() const { return mExportScenarios; }
    std::unordered_map<std::uint32_t, const gnr::AttributeMap*>& shapeAttributes() { return mShapeAttributes; }
    ScenarioVariants& scenarioVariants() { return mScenarioVariants; }
    const ScenarioNames& scenarioNames() const { return mScenarioNames; }
    const TSharedRef<IDatasmithScene>& scene() const { return mScene; }
    const TSharedPtr<FDatasmithSceneExporter>& sceneExporter() const { return mSceneExporter; }
    const TSharedPtr<FDatasmithLogger>& logger() const { return mLogger; }

private:
    void encodeInitialShape(const gnrx::InitialShape& initialShape, const std::shared_ptr<gnrx::Reports>& reports);
    // Fetching empties the preparator; the callbacks see the preparation when writeLog is set.
    FinalizedInstances fetch(gnrx::EncodePreparator& preparator, const gnrx::EncodePreparator::PreparationFlags& flags);
    void clearShapeAttributes();
    void writeStatistics();
    void addHismInstances(const FinalizedInstances& instances, HismContext& context);
    TSharedRef<IDatasmithHierarchicalInstancedStaticMeshActorElement>
    addHismInstance(const gnrx::EncodePreparator::FinalizedInstance& instance, const InstanceTransform& transform,
                    HismContext& context);
    TSharedRef<IDatasmithHierarchicalInstancedStaticMeshActorElement>
    createHismActor(const gnrx::EncodePreparator::FinalizedInstance& instance, HismContext& context);

    std::shared_ptr<EncoderSteps> mSteps;
    std::shared_ptr<UnrealNamePreparator> mNamePreparator;
    std::shared_ptr<gnrx::EncodePreparator> mEncodePreparator;
    std::shared_ptr<gnrx::EncodePreparator> mTerrainEncodePreparator;
    gnrx::NamePreparator::NamespaceInfoPtr mActorNamespace;
    gnrx::NamePreparator::NamespaceInfoPtr mLandscapeNamespace;
    gnrx::NamePreparator::NamespaceInfoPtr mRootActorNamespace;
    gnrx::NamePreparator::NamespaceInfoPtr mMeshNamespace;
    gnrx::NamePreparator::NamespaceInfoPtr mMaterialNamespace;
    gnrx::EncodePreparator::PreparationFlags mMeshPreparationFlags;
    gnrx::EncodePreparator::PreparationFlags mTerrainPreparationFlags;
    std::wstring mBaseName;
    std::wstring mOutputPath;
    std::shared_ptr<UnrealMaterialExporter> mMaterialExporter;
    MeshElementCache mMeshElementCache;
    bool mWriteLog = false;
    std::vector<std::wstring> mWarnings;
    std::int32_t mMeshMerging = 0;
    std::int32_t mInstancing = 0;
    std::int32_t mMetadata = 0;
    bool mUseTextureAtlas = false;
    bool mUseUnrealBaseMaterials = false;
    Pivot mGlobalOffset{0.0, 0.0, 0.0};
    bool mExportLod = false;
    LodState mLodState;
    std::unordered_map<std::uint32_t, const gnr::AttributeMap*> mShapeAttributes;
    bool mExportScenarios = false;
    ScenarioVariants mScenarioVariants;
    ScenarioNames mScenarioNames;
    TSharedRef<IDatasmithScene> mScene;
    TSharedPtr<FDatasmithSceneExporter> mSceneExporter;
    TSharedPtr<FDatasmithLogger> mLogger;
};

} // namespace unreal
