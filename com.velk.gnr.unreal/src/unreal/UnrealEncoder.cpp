/*
 * Turns generated initial shapes into a Datasmith scene and exports it. init reads the options and
 * sets up name spaces, preparators, scene and exporter, and has to run before the rest. encode
 * then feeds the leaves of one initial shape into a preparator: per-shape merging fetches them at
 * once and hangs the actors below a root actor, while global merging leaves them there until
 * finish fetches everything together. Levels of detail span several encode calls and gather in
 * mLodState until the last level arrives. finish adds what is left, exports the scene and reports
 * the logged errors.
 */
#include "unreal/UnrealEncoder.h"

#include "unreal/UnrealOptions.h"
#include "worker/SdkWorker.h"

#include "common/EncoderUtils.h"
#include "common/OutputCallbacksCast.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/SimpleOutputCallbacks.h"
#include "gnrx/BoundingBox.h"
#include "gnrx/GenerateContext.h"
#include "gnrx/Geometry.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/ReportingStrategy.h"
#include "gnrx/ShapeIterator.h"
#include "gnrx/StatusException.h"
#include "gnrx/URI.h"
#include "util/base/StringConversion.h"

#include <filesystem>
#include <stdexcept>
#include <utility>

namespace unreal {

// Mesh elements added by all encoders of the process since the last garbage collection, hence
// atomic. addMeshElement counts it up and sets it back to 0.
std::atomic<std::uint32_t> gMeshElementCount{0};

namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* SCENE_NAME = L"QuarnelScene";
constexpr const wchar_t* ROOT_SUFFIX = L"_Root";

// Built on first use and shared by every encoder constructed here. The steps get the encoder as an
// argument, so state of a single encoder belongs in the encoder and not in the steps.
const std::shared_ptr<EncoderSteps>& defaultSteps() {
    static const std::shared_ptr<EncoderSteps> steps = std::make_shared<EncoderSteps>();
    return steps;
}

// In these modes encode fetches a shape's instances itself and builds a root actor from them.
bool isPerShape(std::int32_t meshMerging) {
    return meshMerging == MESH_MERGING_PER_INITIAL_SHAPE || meshMerging == MESH_MERGING_PER_INITIAL_SHAPE_BY_MATERIAL;
}

// In these modes the leaves stay in the preparator across encode calls, and finish builds the
// actors.
bool isGlobal(std::int32_t meshMerging) {
    return meshMerging == MESH_MERGING_GLOBALLY || meshMerging == MESH_MERGING_GLOBALLY_BY_MATERIAL;
}

// The at() calls throw std::out_of_range if the box yields fewer than three coordinates. Whether
// the result already contains the global offset depends on when the box was measured: before the
// fetch it does not, from finalized geometry it does.
Pivot centerBottom(const gnrx::BoundingBox& box) {
    const std::vector<double> c = box.getCenterBottom();
    return {c.at(0), c.at(1), c.at(2)};
}

} // namespace

UnrealEncoder::UnrealEncoder(const std::wstring& id, const gnr::AttributeMap* options, gnr::Callbacks* callbacks)
    : gnrx::GeometryEncoder(id, options, callbacks), mSteps(defaultSteps()) {}

// Releases the attribute maps that the last encode call left behind.
UnrealEncoder::~UnrealEncoder() {
    clearShapeAttributes();
}

// The container owns its maps through raw pointers, and they are released with destroy(). Clearing
// it afterwards keeps the next call, or the destructor, from destroying them twice.
void UnrealEncoder::clearShapeAttributes() {
    for (auto& [id, map] : mShapeAttributes)
        if (map != nullptr)
            map->destroy();
    mShapeAttributes.clear();
}

// The order matters: the offset is read before the preparation flags take it, the output path is
// checked before a scene exists, and preparing ahead comes last because it needs the finished mesh
// flags.
void UnrealEncoder::init(gnrx::GenerateContext& context) {
    const gnr::AttributeMap* options = getOptions();
    const UnrealOptions read = UnrealOptions::read(options);

    // Fewer than three values leave the rest at 0, more are ignored; options that skipped the
    // validation are refused here alike.
    requireFiniteGlobalOffset(options);
    if (options != nullptr && options->getType(L"globalOffset") == gnr::Attributable::PT_FLOAT_ARRAY) {
        std::size_t count = 0;
        const double* values = options->getFloatArray(L"globalOffset", &count);
        for (std::size_t i = 0; i < count && i < mGlobalOffset.size(); ++i)
            mGlobalOffset[i] = values[i];
    }
    // From here on the modes are compared as ids; the option texts are not looked at again.
    mMeshMerging = meshMergingEnum().getIdByValue(read.meshMerging);
    mInstancing = instancingEnum().getIdByValue(read.instancing);
    mMetadata = metadataEnum().getIdByValue(read.metadata);

    // Names are made unique per namespace, so a mesh and a material may carry the same name, while
    // two meshes may not.
    mNamePreparator = std::make_shared<UnrealNamePreparator>();
    mActorNamespace = mNamePreparator->newNamespace();
    mRootActorNamespace = mNamePreparator->newNamespace();
    mLandscapeNamespace = mNamePreparator->newNamespace();
    mMeshNamespace = mNamePreparator->newNamespace();
    mMaterialNamespace = mNamePreparator->newNamespace();

    // Both preparators draw on the same mesh and material namespaces, so terrain and ordinary
    // shapes cannot end up with equal mesh or material names.
    mEncodePreparator = gnrx::EncodePreparator::create(true, *mNamePreparator, mMeshNamespace, mMaterialNamespace);
    mTerrainEncodePreparator =
        gnrx::EncodePreparator::create(true, *mNamePreparator, mMeshNamespace, mMaterialNamespace);

    // Terrain keeps its faces and vertices as generated: no instancing, merging or triangulation,
    // just cleaned texture coordinates, the offset and normals where they are missing.
    mTerrainPreparationFlags = gnrx::EncodePreparator::PreparationFlags();
    mTerrainPreparationFlags.instancing(false)
        .meshMerging(gnrx::MeshMerging::NONE)
        .triangulate(false)
        .mergeVertices(false)
        .cleanupVertexNormals(false)
        .cleanupUVs(true)
        .offset(mGlobalOffset.data())
        .processVertexNormals(gnrx::VertexNormalProcessor::SET_MISSING)
        .indexSharing(gnrx::EncodePreparator::PreparationFlags::INDICES_SEPARATE);
    // The same flags serve prepareAhead and every later fetch from this preparator. Changing them
    // in between would make the leaves prepared ahead disagree with what the fetch asks for.
    mMeshPreparationFlags = gnrx::EncodePreparator::PreparationFlags();
    mMeshPreparationFlags.instancing(mInstancing == INSTANCING_USE_INSTANCING || mInstancing == INSTANCING_HISM)
        .meshMerging(gnrx::MeshMerging::MERGE_BY_MATERIAL)
        .triangulate(true)
        .mergeVertices(true)
        .cleanupVertexNormals(true)
        .mergeToleranceNormals(0.0001f)
        .cleanupUVs(true)
        .offset(mGlobalOffset.data())
        .processVertexNormals(gnrx::VertexNormalProcessor::SET_MISSING)
        .indexSharing(gnrx::EncodePreparator::PreparationFlags::INDICES_SEPARATE)
        .workerThreads(common::workerThreadsOf(context));

    mBaseName = read.baseName;
    mOutputPath = read.outputPath;

    // A state the file system cannot tell throws std::filesystem::filesystem_error.
    const fs::file_status status = fs::status(fs::path(util::toOSNarrow(mOutputPath)));
    // Refused before the scene and exporter are created, so a wrong path fails early and not after
    // all shapes have been encoded.
    if (!fs::exists(status)) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "unreal encoder: invalid output path: %1%") % mOutputPath;
        throw gnrx::StatusException(gnr::STATUS_FILE_NOT_FOUND);
    }

    mWriteLog = read.writeLog;
    mUseTextureAtlas = read.useTextureAtlas;
    mUseUnrealBaseMaterials = read.useUnrealBaseMaterials;
    mExportLod = read.exportLod;
    mExportScenarios = read.exportScenarios;

    // Ids and names are parallel lists paired by position: ids 3, 7 with names A, B give 3 to A
    // and 7 to B. Unequal lengths would let the loop below read past the end of the names.
    if (read.scenarioIds.size() != read.scenarioNames.size())
        throw gnrx::StatusException(gnr::STATUS_UNSPECIFIED_ERROR,
                                    "number of scenario ids must much number of scenario names passed to encoder");
    for (std::size_t i = 0; i < read.scenarioIds.size(); ++i)
        mScenarioNames.emplace(read.scenarioIds[i], read.scenarioNames[i]);

    mScene = FDatasmithSceneFactory::CreateScene(SCENE_NAME);
    mScene->SetHost(read.applicationName.c_str());
    mScene->SetProductName(read.applicationName.c_str());
    mScene->SetProductVersion(read.applicationVersion.c_str());
    mScene->SetVendor(read.applicationVendor.c_str());
    mScene->SetLabel(mBaseName.c_str());

    // Name, output path and logger are set before PreExport. The material exporter further down
    // asks this exporter for its assets folder, so it can only be made afterwards.
    mSceneExporter = std::make_shared<FDatasmithSceneExporter>();
    mLogger = std::make_shared<FDatasmithLogger>();
    mSceneExporter->SetName(mBaseName.c_str());
    mSceneExporter->SetOutputPath(mOutputPath.c_str());
    mSceneExporter->SetLogger(mLogger);
    mSceneExporter->PreExport();

    // These are static settings of the Datasmith SDK, so they apply to each export in the process
    // and not just to this scene.
    FDatasmithExportOptions::ResizeTexturesMode = EDSResizeTextureMode::NearestPowerOfTwo;
    FDatasmithExportOptions::PathTexturesMode = EDSResizedTexturesPath::ExportFolder;

    mMaterialExporter = std::make_shared<UnrealMaterialExporter>(
        mScene, mNamePreparator, mSceneExporter->GetAssetsOutputPath(), mUseUnrealBaseMaterials);
    // The leaves of the following initial shapes are prepared on the generate call's workers
    // while this thread builds the scene.
    mEncodePreparator->prepareAhead(context, mMeshPreparationFlags);
}

// Handles one initial shape in two stages: its leaves go into a preparator, then terrain becomes a
// landscape and per-shape modes build actors. With global merging the second stage does nothing
// for ordinary shapes.
void UnrealEncoder::encode(gnrx::GenerateContext& context, std::size_t initialShapeIndex) {
    const gnrx::InitialShape* initialShape = context.getInitialShape(initialShapeIndex);
    if (initialShape == nullptr)
        throw gnrx::StatusException(gnr::STATUS_ILLEGAL_VALUE, "no initial shape at this index");
    const gnr::AttributeMap* attributes = initialShape->getAttributeMap();
    // The presence of the key alone marks terrain; its value is not read.
    const bool terrain = attributes != nullptr && attributes->hasKey(L"/enc/isTerrain");
    const bool hasLevel = attributes != nullptr && attributes->hasKey(L"/enc/currentLod");
    // The preparator calls take a mutable cache, while the context hands out a const one. It may
    // be null, which switches the collecting of leaf attributes off below.
    gnr::Cache* cache = const_cast<gnr::Cache*>(context.getCache());

    // Attributes kept for the previous shape must be gone before this shape's leaves are
    // collected.
    clearShapeAttributes();
    std::shared_ptr<gnrx::Reports> reports;
    try {
        const std::shared_ptr<gnrx::ReportsAccumulator> accumulator = mSteps->makeReportsAccumulator();
        std::shared_ptr<gnrx::ReportingStrategy> strategy;
        // Terrain, global merging and levels above 0 get no strategy, and reports then stays null.
        // A shape without a level is treated like level 0.
        if (isPerShape(mMeshMerging) && !terrain && (!hasLevel || attributes->getInt(L"/enc/currentLod") == 0))
            strategy = gnrx::AllShapesReportingStrategy::create(context, initialShapeIndex, accumulator);
        gnrx::EncodePreparator& preparator = terrain ? *mTerrainEncodePreparator : *mEncodePreparator;
        // Only prototype instances read a leaf's attributes, and those need a cache.
        const bool collect =
            cache != nullptr && (mMetadata == METADATA_ATTRIBUTES || (mMetadata == METADATA_ALL && mInstancing != 0));
        // Only the ordinary preparator was told to prepare ahead, so terrain has to walk its
        // leaves itself. Collecting needs each leaf in hand and takes the same slower way.
        if (!terrain && !collect) {
            // The leaves as prepared ahead.
            preparator.addLeafShapes(cache, context, initialShapeIndex);
        } else {
            const std::shared_ptr<gnrx::LeafIterator> leaves = gnrx::LeafIterator::create(context, initialShapeIndex);
            for (std::shared_ptr<gnrx::Shape> leaf = leaves->getNext(); leaf; leaf = leaves->getNext()) {
                preparator.addShape(cache, leaf, attributes, nullptr);
                if (collect)
                    mSteps->collectLeafAttributes(*this, *leaf);
            }
        }
        if (strategy)
            reports = strategy->getReports();
    } catch (const std::exception& e) {
        // A failure among the leaves does not end the encoding: it is logged, the initial shape's
        // own geometry is added, and the code below carries on. An exception thrown by this
        // fallback itself does reach the caller.
        gnrx::LogFormatter(gnr::LOG_ERROR, "unreal encoder: %1%") % e.what();
        mEncodePreparator->addInitialShape(cache, *initialShape, initialShapeIndex);
    } catch (...) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "unreal encoder: %1%") % "unknown exception";
        mEncodePreparator->addInitialShape(cache, *initialShape, initialShapeIndex);
    }

    // Terrain goes its own way whatever the merging mode. A null landscape adds nothing to the
    // scene.
    if (terrain) {
        if (const TSharedPtr<IDatasmithActorElement> landscape = mSteps->createLandscape(*this, *initialShape))
            mScene->AddActor(landscape);
    } else if (isPerShape(mMeshMerging)) {
        // Levels are combined in the plain per-shape mode only. When merging by material, or with
        // the export of levels switched off, each level is encoded as a shape of its own with its
        // own root actor.
        if (mExportLod && hasLevel && mMeshMerging == MESH_MERGING_PER_INITIAL_SHAPE)
            mSteps->encodeLevelOfDetail(*this, *initialShape, reports);
        else
            encodeInitialShape(*initialShape, reports);
    }
}

// Per-shape modes call this once for each shape on the same preparator and rely on getting just
// what was added since the previous call. The callbacks are null unless a log is wanted.
FinalizedInstances UnrealEncoder::fetch(gnrx::EncodePreparator& preparator,
                                        const gnrx::EncodePreparator::PreparationFlags& flags) {
    FinalizedInstances instances;
    gnr::SimpleOutputCallbacks* callbacks = mWriteLog ? common::toSimpleOutputCallbacks(getCallbacks()) : nullptr;
    preparator.fetchFinalizedInstances(instances, flags, callbacks);
    return instances;
}

void UnrealEncoder::encodeInitialShape(const gnrx::InitialShape& initialShape,
                                       const std::shared_ptr<gnrx::Reports>& reports) {
    // Measured before the fetch, so the box lacks the global offset, which is why offsetPivot adds
    // it.
    gnrx::BoundingBox box;
    mEncodePreparator->getBoundingBox(box);
    const Pivot pivot = centerBottom(box);
    const FinalizedInstances instances = fetch(*mEncodePreparator, mMeshPreparationFlags);
    // A std::wstring must not be built from a null pointer, so a shape without a name gets an
    // empty one.
    const std::wstring name = initialShape.getName() != nullptr ? initialShape.getName() : L"";
    const Pivot offsetPivot{pivot[0] + mGlobalOffset[0], pivot[1] + mGlobalOffset[1], pivot[2] + mGlobalOffset[2]};
    // The meshes get the pivot with the offset, createRootActor the plain one because it adds the
    // offset itself. With pivot (10, 0, 20) and offset (100, 0, 0) both arrive at (110, 0, 20);
    // handing offsetPivot to the root would count the offset twice.
    const ActorSet actors = mSteps->createActors(*this, instances, name, offsetPivot);
    const TSharedRef<IDatasmithActorElement> root =
        createRootActor(actors.meshActors, actors.instancesActor, name, pivot);
    finishRootActor(root, initialShape, reports);
}

// Called once per level, in ascending order from 0, since level 0 resets the state and the push
// order becomes the level order. With three levels, calls 0 and 1 just store their instances; call
// 2 equals 3 - 1 and builds one mesh from all three.
void UnrealEncoder::encodeLevelOfDetail(const gnrx::InitialShape& initialShape,
                                        const std::shared_ptr<gnrx::Reports>& reports) {
    const gnr::AttributeMap* attributes = initialShape.getAttributeMap();
    const std::int64_t level = attributes != nullptr ? attributes->getInt(L"/enc/currentLod") : 0;
    const std::int64_t count = attributes != nullptr ? attributes->getInt(L"/enc/numLods") : 0;

    if (level == 0) {
        gnrx::BoundingBox box;
        mEncodePreparator->getBoundingBox(box);
        // The pivot and name of level 0 hold for all levels, so the levels line up around one
        // point.
        mLodState.pivot = centerBottom(box);
        mLodState.initialShapeName = initialShape.getName() != nullptr ? initialShape.getName() : L"";
        mLodState.lodInstances.clear();
        mLodState.actors = ActorSet();
        FinalizedInstances instances = fetch(*mEncodePreparator, mMeshPreparationFlags);
        if (mInstancing == INSTANCING_HISM)
            mLodState.actors.instancesActor = createInstancesActor(instances, mBaseName);
        else
            createPrototypeInstanceActors(instances, mLodState.actors.meshActors);
        // Moved only after the actors above have been made, because the move leaves the local list
        // without dependable content.
        mLodState.lodInstances.push_back(std::move(instances));
    } else {
        // Prototype instances of later levels make no actors.
        mLodState.lodInstances.push_back(fetch(*mEncodePreparator, mMeshPreparationFlags));
    }
    // With a single level, level 0 is also the last one and goes straight on to build the mesh.
    if (level != count - 1)
        return;

    const std::wstring& name = mLodState.initialShapeName;
    std::shared_ptr<UnrealTextureAtlases> atlases;
    if (mUseTextureAtlas) {
        // The one mesh takes one set of atlases, so these are computed over the instances of all
        // levels together.
        FinalizedInstances all;
        for (const FinalizedInstances& instances : mLodState.lodInstances)
            all.insert(all.end(), instances.begin(), instances.end());
        atlases = createTextureAtlases(name, all);
    }
    const Pivot& pivot = mLodState.pivot;
    UnrealMesh mesh({pivot[0] + mGlobalOffset[0], pivot[1] + mGlobalOffset[1], pivot[2] + mGlobalOffset[2]}, atlases,
                    mMaterialExporter);
    for (const FinalizedInstances& instances : mLodState.lodInstances)
        addLodLevel(mesh, instances);
    // One actor shows the mesh with all its levels.
    if (hasFaces(mesh))
        mLodState.actors.meshActors.push_back(createMergedMeshActor(name, mesh));
    const TSharedRef<IDatasmithActorElement> root =
        createRootActor(mLodState.actors.meshActors, mLodState.actors.instancesActor, name, pivot);
    finishRootActor(root, initialShape, reports);
}

// Expects the pivot without the global offset. The root is returned unattached; finishRootActor
// puts it into the scene.
TSharedRef<IDatasmithActorElement>
UnrealEncoder::createRootActor(const std::vector<TSharedPtr<IDatasmithActorElement>>& meshActors,
                               const TSharedPtr<IDatasmithActorElement>& instancesActor, const std::wstring& name,
                               const Pivot& pivot) {
    // Works on a copy, since the preparator changes the name in place. It is first made unique
    // among the root actors, then once more with its suffix among the scene's actors.
    std::wstring rootName = name;
    mNamePreparator->legalizeAndUniquify(rootName, NAME_KIND_ROOT_ACTOR, mRootActorNamespace);
    rootName += ROOT_SUFFIX;
    // Every actor of the scene shares one key: "A" + "_Root" may be a lot "A_Root"'s mesh actor.
    mNamePreparator->uniquify(rootName, NAME_KIND_ROOT_ACTOR, mActorNamespace);
    const TSharedRef<IDatasmithActorElement> root = FDatasmithSceneFactory::CreateActor(rootName.c_str());
    root->SetDisplayName(rootName.c_str());
    // Unreal measures in centimetres with z up, so values are scaled by 100 and y and z change
    // places: offset plus pivot of (110, 0, 20) becomes (11000, 2000, 0). The sum is formed in
    // double and narrowed last, which keeps more digits for large offsets.
    root->SetTranslation(static_cast<float>(100.0 * (mGlobalOffset[0] + pivot[0])),
                         static_cast<float>(100.0 * (mGlobalOffset[2] + pivot[2])),
                         static_cast<float>(100.0 * (mGlobalOffset[1] + pivot[1])));
    for (const TSharedPtr<IDatasmithActorElement>& actor : meshActors)
        root->AddChild(actor, 1);
    // An instances actor without children would be an empty node, so it is left out.
    if (instancesActor && instancesActor->GetChildrenCount() > 0)
        root->AddChild(instancesActor, 1);
    return root;
}

// The root joins the scene once its scenarios and metadata are attached. Both the reports and the
// attribute map can be null here, and the steps have to cope with that.
void UnrealEncoder::finishRootActor(const TSharedRef<IDatasmithActorElement>& rootActor,
                                    const gnrx::InitialShape& initialShape,
                                    const std::shared_ptr<gnrx::Reports>& reports) {
    if (mExportScenarios)
        mSteps->bindScenarios(*this, rootActor, initialShape.getAttributeMap());
    if (mMetadata != METADATA_NONE)
        mSteps->addMetadata(*this, rootActor, reports, initialShape.getAttributeMap());
    mScene->AddActor(rootActor);
}

// Names an actor after its geometry's file, or after the shape if there is no file path. For
// example, "trees/oak.v2.obj" loses its folder and last extension and gives "oak.v2". The result
// is then made legal and unique among the scene's actors, so calling this twice for one instance
// yields two different names.
std::wstring UnrealEncoder::makeActorName(const gnrx::EncodePreparator::FinalizedInstance& instance) {
    std::wstring name;
    const gnrx::URIPtr uri = instance.getGeometry() ? instance.getGeometry()->getURI() : nullptr;
    if (uri && uri->isFilePath()) {
        const std::wstring path = uri->getPath();
        const std::size_t slash = path.find_last_of(L'/');
        name = slash == std::wstring::npos ? path : path.substr(slash + 1);
        const std::size_t dot = name.rfind(L'.');
        // "." and ".." are no names with an extension, so they are not cut.
        if (name != L"." && name != L".." && dot != std::wstring::npos)
            name.erase(dot);
    } else {
        name = instance.getShapeName();
        // Drops a single trailing dot: "Tree." becomes "Tree".
        if (!name.empty() && name.back() == L'.')
            name.pop_back();
    }
    mNamePreparator->legalizeAndUniquify(name, 1, mActorNamespace);
    return name;
}

// Instances of a prototype are shown by their own actors and would appear twice if merged here;
// with instancing off everything goes into the mesh. The level is added even if no instance
// qualifies, so later levels keep their position.
void UnrealEncoder::addLodLevel(UnrealMesh& mesh, const FinalizedInstances& instances) const {
    const std::shared_ptr<UnrealMeshLod> lod = mesh.addLod();
    for (const auto& instance : instances)
        if (instance.getPrototypeIndex() == gnrx::EncodePreparator::FinalizedInstance::NO_PROTOTYPE_INDEX ||
            mInstancing == 0)
            lod->addInstance(instance);
}

// Returns null, with nothing added or counted, when the step makes no element.
TSharedPtr<IDatasmithMeshElement> UnrealEncoder::addMeshElement(const UnrealMesh& mesh, const std::wstring& name) {
    TSharedPtr<IDatasmithMeshElement> element = mSteps->createMeshElement(*this, mesh, name);
    if (!element)
        return element;
    mScene->AddMesh(element);
    // fetch_add returns the old value, so adding 1 gives the count including this element. The
    // collection runs on the SDK worker, as the export in finish does, and after the element has
    // joined the scene.
    if (gMeshElementCount.fetch_add(1) + 1 >= MESH_ELEMENT_GC_THRESHOLD) {
        sdkWorker().run([] {
            CollectGarbage(0, true);
            return true;
        });
        gMeshElementCount = 0;
        gnrx::LogFormatter(gnr::LOG_DEBUG, "Object threshold reached, running UE garbage collector.");
    }
    return element;
}

// Completes the scene and writes it. Per-shape modes have added their actors by now, so they go
// straight to the variant sets, statistics and export.
void UnrealEncoder::finish(gnrx::GenerateContext& /*context*/) {
    if (isGlobal(mMeshMerging)) {
        const FinalizedInstances instances = fetch(*mEncodePreparator, mMeshPreparationFlags);
        // Measured on finalized geometry, which already carries the global offset, so it is not
        // added again as in encodeInitialShape. Prototype instances are left out of the box.
        gnrx::BoundingBox box;
        for (const auto& instance : instances)
            if (instance.getPrototypeIndex() == -1 && instance.getGeometry())
                box.add(instance.getGeometry()->getBoundingBox());
        const ActorSet actors = mSteps->createActors(*this, instances, mBaseName, centerBottom(box));
        // Global merging has no root actor: the actors go directly into the scene.
        if (actors.instancesActor && actors.instancesActor->GetChildrenCount() > 0)
            mScene->AddActor(actors.instancesActor);
        for (const TSharedPtr<IDatasmithActorElement>& actor : actors.meshActors)
            mScene->AddActor(actor);
    }
    // Runs after the last actor has been added and before the export, so the variant sets become
    // part of the written scene.
    if (mExportScenarios)
        mSteps->addVariantSets(*this);
    // Written before the export, so the collected warnings come out even if the export fails.
    if (mWriteLog)
        writeStatistics();

    // The task hands its result back through this local, which relies on run returning only after
    // the task is done.
    bool exported = false;
    sdkWorker().run([this, &exported] {
        exported = mSceneExporter->Export(mScene, false);
        return true;
    });
    // Logged ahead of the throw, so the reasons for a failed export are on record. Errors from an
    // export that succeeded are logged too.
    reportErrors(mLogger);
    if (!exported)
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED, "unreal encoder: cannot write the scene file " +
                                                                   util::toOSNarrow(mSceneExporter->sceneFilePath()));
}

// Does nothing if the callbacks are not of the simple output kind. A log that cannot be opened is
// reported and skipped, without failing the encoding.
void UnrealEncoder::writeStatistics() {
    gnr::SimpleOutputCallbacks* callbacks = common::toSimpleOutputCallbacks(getCallbacks());
    if (callbacks == nullptr)
        return;
    const std::wstring name = mBaseName + ENCODER_EXTENSION;
    gnr::Status status = gnr::STATUS_OK;
    const std::uint64_t handle =
        callbacks->open(ENCODER_ID, gnr::CT_GEOMETRY, name.c_str(), gnr::SimpleOutputCallbacks::SE_NATIVE,
                        gnr::SimpleOutputCallbacks::ALWAYS, &status);
    if (status != gnr::STATUS_OK || handle == 0) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "unreal encoder: cannot open the statistics log %1%: %2%") % name %
            gnr::getStatusDescription(status);
        return;
    }
    gnr::AttributeMapBuilder* builder = gnr::AttributeMapBuilder::create();
    // Holds borrowed pointers into mWarnings, which must stay unchanged until the attribute map
    // has been built.
    std::vector<const wchar_t*> warnings;
    warnings.reserve(mWarnings.size());
    for (const std::wstring& warning : mWarnings)
        warnings.push_back(warning.c_str());
    builder->setStringArray(L"Warnings", warnings.data(), warnings.size());
    const gnr::AttributeMap* stats = builder->createAttributeMap();
    callbacks->logStats(handle, nullptr, 0, gnr::CT_STRING, stats);
    callbacks->close(handle, nullptr, 0);
    // Map and builder are separate objects, each released by hand, and the map only after logStats
    // has used it.
    stats->destroy();
    builder->destroy();
}

// Passes the errors gathered by the Datasmith logger on to the encoder's log. The three error
// kinds differ only in their accessors, so a table of member pointers lets one loop serve them
// all.
void UnrealEncoder::reportErrors(const TSharedPtr<FDatasmithLogger>& logger) {
    if (!logger)
        return;
    struct List {
        const char* header;
        int32_t (FDatasmithLogger::*count)() const;
        const TCHAR* (FDatasmithLogger::*error)(int32_t) const;
        void (FDatasmithLogger::*reset)();
    };
    static const List LISTS[] = {
        {"Unreal Datasmith general errors:", &FDatasmithLogger::GetGeneralErrorsCount,
         &FDatasmithLogger::GetGeneralError, &FDatasmithLogger::ResetGeneralErrors},
        {"Unreal Datasmith texture errors:", &FDatasmithLogger::GetTextureErrorsCount,
         &FDatasmithLogger::GetTextureError, &FDatasmithLogger::ResetTextureErrors},
        {"Unreal Datasmith asset errors:", &FDatasmithLogger::GetMissingAssetErrorsCount,
         &FDatasmithLogger::GetMissingAssetError, &FDatasmithLogger::ResetMissingAssetErrors},
    };
    for (const List& list : LISTS) {
        const int32_t count = ((*logger).*list.count)();
        if (count <= 0)
            continue;
        // The header itself serves as the format string, so it must not contain a percent sign.
        // The error texts go in as arguments and may contain anything.
        gnrx::LogFormatter(gnr::LOG_ERROR, list.header);
        // The list is reset after this loop, so a further call does not report the same errors
        // again.
        for (int32_t i = 0; i < count; ++i)
            gnrx::LogFormatter(gnr::LOG_ERROR, "%s") % ((*logger).*list.error)(i);
        ((*logger).*list.reset)();
    }
}

} // namespace unreal
