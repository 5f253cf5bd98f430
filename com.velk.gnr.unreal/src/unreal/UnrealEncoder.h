#pragma once

// The Datasmith encoder: init reads the options and sets up the scene, its exporter and logger,
// the name preparator with five namespaces and two encode preparators; encode feeds one initial
// shape's leaves in and, per initial shape, writes its root actor; finish writes what the global
// modes gathered, exports the scene on the SDK worker and logs the SDK's errors.

#include "unreal/EncoderSteps.h"
#include "unreal/UnrealMaterialExporter.h"
#include "unreal/UnrealNamePreparator.h"

#include "datasmith/DatasmithExport.h"
#include "gnrx/Encoder.h"
#include "gnrx/EncodePreparator.h"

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
  // "<legal unique name>_Root" at pivot + global offset (centimetres, z up), with the mesh actors
  // and a non-empty instances actor as children.
  TSharedRef<IDatasmithActorElement> createRootActor(const std::vector<TSharedPtr<IDatasmithActorElement>>& meshActors,
                                                     const TSharedPtr<IDatasmithActorElement>& instancesActor,
                                                     const std::wstring& name, const Pivot& pivot);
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
  std::map<std::wstring, TSharedRef<IDatasmithVariantElement>>& scenarioVariants() { return mScenarioVariants; }
  const std::map<std::wstring, std::wstring>& scenarioNames() const { return mScenarioNames; }
  const TSharedRef<IDatasmithScene>& scene() const { return mScene; }
  const TSharedPtr<FDatasmithSceneExporter>& sceneExporter() const { return mSceneExporter; }
  const TSharedPtr<FDatasmithLogger>& logger() const { return mLogger; }

private:
  void encodeInitialShape(const gnrx::InitialShape& initialShape, const std::shared_ptr<gnrx::Reports>& reports);
  FinalizedInstances fetch(gnrx::EncodePreparator& preparator);
  void clearShapeAttributes();
  void writeStatistics();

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
  bool mWriteLog = false;
  std::vector<std::wstring> mWarnings;
  std::int32_t mMeshMerging = 0;
  std::int32_t mInstancing = 0;
  std::int32_t mMetadata = 0;
  bool mUseTextureAtlas = false;
  bool mUseUnrealBaseMaterials = false;
  Pivot mGlobalOffset{0.0, 0.0, 0.0};
  bool mExportLod = false;
  std::unordered_map<std::uint32_t, const gnr::AttributeMap*> mShapeAttributes;
  bool mExportScenarios = false;
  std::map<std::wstring, TSharedRef<IDatasmithVariantElement>> mScenarioVariants;
  std::map<std::wstring, std::wstring> mScenarioNames;
  TSharedRef<IDatasmithScene> mScene;
  TSharedPtr<FDatasmithSceneExporter> mSceneExporter;
  TSharedPtr<FDatasmithLogger> mLogger;
};

} // namespace unreal
