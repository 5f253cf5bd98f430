/*
 * Builds the FBX scene for the shapes collected so far: it creates the manager and scene on
 * demand, fetches the finalized instances, makes the materials and hangs mesh nodes below the root
 * or a group node. Depending on the mesh granularity the nodes come from addMergedNodes, with new
 * meshes for each instance, or from addInstancedNodes, which can share meshes between nodes. Both
 * only create and queue the meshes; buildScene fills them at the end. The context c carries the
 * scene, the used names, the materials and the log statistics from step to step, and failures to
 * add a node or material are logged and end the encoding with an exception.
 */
#include "fbx/FBXEncoder.h"

#include "gnr/SimpleOutputCallbacks.h"
#include "gnrx/DataBackend.h"
#include "gnrx/GenerateContext.h"
#include "gnrx/Geometry.h"
#include "gnrx/InitialShape.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/Material.h"
#include "gnrx/StatusException.h"

#include "util/base/StringConversion.h"

#include <algorithm>
#include <map>
#include <new>
#include <utility>

namespace {

// These numbers select the fallback for empty names in FBXNamePreparator::legalize: 2 is "shape"
// and 3 is "node".
constexpr std::uint32_t SHAPE_ENTITY = 2;
constexpr std::uint32_t NODE_ENTITY = 3;

[[noreturn]] void failEncode(const char* message) {
    gnrx::LogFormatter(gnr::LOG_ERROR, message);
    throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
}

// Empty texts leave the document's present value as it is; only the title is set in every case.
void setDocumentInfo(const FBXEncoderContext& c, fbxrec::DocumentInfo& info, const std::string& title) {
    if (!c.applicationVendor.empty())
        info.applicationVendor = c.applicationVendor;
    if (!c.applicationName.empty())
        info.applicationName = c.applicationName;
    if (!c.applicationVersion.empty())
        info.applicationVersion = c.applicationVersion;
    info.title = title;
    if (!c.applicationString.empty())
        info.subject = c.applicationString;
    if (!c.author.empty())
        info.author = c.author;
}

} // namespace

gnrx::EncodePreparator::PreparationFlags FBXEncoderContext::preparationFlags() const {
    const fbx::FBXOptions& o = options;
    gnrx::EncodePreparator::PreparationFlags flags;
    flags.instancing(o.meshGranularity == fbx::INSTANCED)
        .meshMerging(o.meshGranularity == fbx::AS_GENERATED ? gnrx::MeshMerging::NONE
                                                            : gnrx::MeshMerging::MERGE_BY_MATERIAL)
        .createTextureAtlases(o.createTextureAtlases)
        .maxAtlasDim(o.maxAtlasDim)
        .atlasAddWrapBorder(o.atlasAddWrapBorder)
        .triangulate(o.triangulateMeshes)
        .offset(effectiveOffset.data())
        .processVertexNormals(static_cast<gnrx::VertexNormalProcessor::Action>(o.vertexNormals))
        .mergeVertices(o.mergeVertices)
        .mergeToleranceVertices(static_cast<float>(o.vertexPrecision))
        .cleanupVertexNormals(o.mergeNormals)
        .mergeToleranceNormals(static_cast<float>(o.normalPrecision))
        .cleanupUVs(o.mergeTexcoords)
        .mergeToleranceUVs(static_cast<float>(o.texcoordPrecision))
        .processHoles(static_cast<gnrx::HoleProcessor::Action>(o.facesWithHoles))
        .workerThreads(workerThreads);
    return flags;
}

// Every node name passes through here, so group, grouping and mesh nodes share the one set
// c.nodeNames and are made unique against each other.
std::string FBXEncoder::makeNodeName(FBXEncoderContext& c, const std::wstring& name) {
    return util::toUTF8FromUTF16(c.namePreparator.legalizedAndUniquified(name, NODE_ENTITY, c.nodeNames));
}

void FBXEncoder::buildScene(FBXEncoderContext& c, gnrx::GenerateContext& context,
                            const gnrx::InitialShape* initialShape, const std::size_t* initialShapeIndex) {
    const wchar_t* initialShapeName = initialShape != nullptr ? initialShape->getName() : nullptr;
    // Called only if the hook has an address, and before the manager and scene are created, so the
    // scene it receives can still be null.
    if (&testseams::fbxFileStep != nullptr)
        testseams::fbxFileStep(FBXFileStep::BUILD_SCENE, initialShapeIndex, initialShapeName, c.scene, c);
    const fbx::FBXOptions& o = c.options;

    // Created on first use and kept in the context; later calls with the same context reuse it.
    if (!c.manager) {
        try {
            c.manager = std::make_unique<fbxrec::Manager>();
        } catch (const std::bad_alloc&) {
            failEncode("[fbx] Cannot create the FBX manager object, aborting.");
        }
    }

    // Made once and used for both the scene title and the group node, because each request for a
    // unique name also involves the names in c.groupNames. It stays empty if neither needs it.
    std::wstring groupName;
    if (o.createShapeGroups || o.fileGranularity == fbx::START_SHAPE)
        groupName = c.namePreparator.legalizedAndUniquified(initialShapeName != nullptr ? initialShapeName : L"",
                                                            SHAPE_ENTITY, c.groupNames);

    // An existing scene is kept, so several calls can add to one file. For the base name "city"
    // the title is "scene_city_2" with a memory budget and file counter 2, or "scene_city_lot"
    // with one file per start shape and the group name "lot".
    if (c.scene == nullptr) {
        std::wstring sceneName = L"scene_" + o.baseName;
        if (o.fileGranularity == fbx::MEMORY_BUDGET)
            sceneName += L"_" + std::to_wstring(c.fileCounter);
        else if (o.fileGranularity == fbx::START_SHAPE)
            sceneName += L"_" + groupName;
        const std::string title = util::toUTF8FromUTF16(sceneName);
        try {
            c.scene = c.manager->create<fbxrec::Scene>(title);
        } catch (const std::bad_alloc&) {
            failEncode("[fbx] Cannot create scene object, aborting.");
        }
        setDocumentInfo(c, c.scene->documentInfo(), title);
        c.scene->globalSettings().systemUnit = fbxrec::SystemUnit::metre();
        c.scene->animationStackName = "animStack0";
        c.scene->animationLayerName = "animLayer0";
    }

    // Has to precede preparationFlags(), which passes this offset on. A global offset of 10 and a
    // local one of 4 give 6.
    for (std::size_t i = 0; i < 3; ++i)
        c.effectiveOffset[i] = o.globalOffset[i] - c.localOffset[i];

    fbxrec::Node* parent = c.scene->rootNode();
    if (o.createShapeGroups) {
        fbxrec::Node* group = c.manager->create<fbxrec::Node>(makeNodeName(c, groupName));
        if (!parent->addChild(group)) {
            gnrx::LogFormatter(gnr::LOG_ERROR, "[fbx] Failed adding node for initial shape %s, aborting.") % groupName;
            throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
        }
        parent = group;
    }

    gnr::SimpleOutputCallbacks* callbacks = common::toSimpleOutputCallbacks(getCallbacks());
    std::vector<gnrx::EncodePreparator::FinalizedInstance> instances;
    c.preparator->fetchFinalizedInstances(instances, c.preparationFlags(), o.writeLog ? callbacks : nullptr);
    // Set directly after the fetch, so it holds even if one of the following steps throws.
    c.nothingPending = true;

    // Materials come before the nodes, because createMeshNode only looks them up. The queue is
    // emptied as well, so that entries left by a call that ended early are not filled.
    createMaterials(c, instances);
    c.meshFills.clear();
    if (o.meshGranularity == fbx::INSTANCED)
        addInstancedNodes(c, context, instances, *parent);
    else
        addMergedNodes(c, instances, *parent);
    // Runs while the local instances are still alive, since they hold the geometries whose meshes
    // the queue points to.
    fillMeshes(c);
}

// Gives each instance its own meshes. A single mesh puts the transformation on its node; two or
// more go below a grouping node that carries it, so it is applied once and not again on the mesh
// nodes. An instance without meshes adds no node.
void FBXEncoder::addMergedNodes(FBXEncoderContext& c,
                                const std::vector<gnrx::EncodePreparator::FinalizedInstance>& instances,
                                fbxrec::Node& parent) {
    std::vector<fbxrec::Mesh*> meshes;
    for (const auto& instance : instances) {
        meshes.clear();
        createMeshes(c, instance, meshes);
        const auto& materials = instance.getMaterials();
        std::wstring baseName;
        if (c.options.meshGranularity == fbx::PER_MATERIAL)
            baseName = !materials.empty() && materials.front() ? materials.front()->name() : std::wstring();
        else
            baseName = instance.getShapeName().empty() ? L"Node" : instance.getShapeName();
        fbxrec::Node* meshParent = &parent;
        if (meshes.size() >= 2) {
            meshParent = addGroupingNode(c, parent, baseName);
            setNodeTransformation(*meshParent, instance.getTransformation());
        }
        for (std::size_t i = 0; i < meshes.size(); ++i) {
            // Materials belong to meshes by position; a mesh beyond the end of the list gets none
            // and is counted under the empty name.
            const std::shared_ptr<gnrx::Material> material = i < materials.size() ? materials[i] : nullptr;
            if (c.options.writeLog) {
                // One entry per mesh, in step with the names and face counts added by
                // createMeshes. The count is 1 because a merged mesh is used by a single node.
                c.statOccurrences.push_back(1);
                c.statMeshMaterials.emplace_back();
                c.statMeshMaterials.back()[material ? material->name() : std::wstring()] = 1;
            }
            fbxrec::Node* node = createMeshNode(c, *meshParent, makeNodeName(c, baseName), meshes[i], material);
            if (meshes.size() == 1)
                setNodeTransformation(*node, instance.getTransformation());
        }
    }
}

// Works on c.meshes, the running list of all meshes, in which the meshes of one geometry lie side
// by side from index first on. The statistics use the same indices, so they must grow together
// with that list while the log is on.
void FBXEncoder::addInstancedNodes(FBXEncoderContext& c, gnrx::GenerateContext& context,
                                   const std::vector<gnrx::EncodePreparator::FinalizedInstance>& instances,
                                   fbxrec::Node& parent) {
    // One grouping node per pair of initial shape index and shape id. The map is local, so nodes
    // are shared only within this call.
    std::map<std::pair<std::uint32_t, std::uint32_t>, fbxrec::Node*> shapeNodes;
    gnr::Cache* cache = const_cast<gnr::Cache*>(context.getCache());
    for (const auto& instance : instances) {
        const std::shared_ptr<gnrx::Geometry>& geometry = instance.getGeometry();
        const std::size_t meshCount = geometry ? geometry->getMeshes().size() : 0;
        std::size_t first = c.meshes.size();
        const std::size_t statFirst = c.statMeshNames.size();
        bool reused = false;
        // Only a geometry found in the cache is remembered and reused; any other gets new meshes
        // for every instance. If c.meshes holds 5 entries and a cached geometry has 2 meshes, they
        // become 5 and 6, and the next instance with this geometry uses 5 and 6 again.
        if (geometry && gnrx::DataBackend::isCached(cache, gnr::CT_GEOMETRY, geometry->getURI())) {
            const auto known = c.geometryMeshes.find(geometry.get());
            if (known != c.geometryMeshes.end()) {
                first = known->second;
                reused = true;
            } else {
                // Stored before createMeshes runs, while first is still the end of the list and
                // thus the place of the geometry's first mesh.
                c.geometryMeshes.emplace(geometry.get(), first);
            }
        }
        if (!reused && geometry)
            createMeshes(c, instance, c.meshes);
        if (c.options.writeLog && !reused)
            for (std::size_t i = statFirst; i < c.statMeshNames.size(); ++i) {
                // Starts at 0, unlike in addMergedNodes, because the loop over the nodes below
                // counts each use: a mesh placed by three instances ends at 3.
                c.statOccurrences.push_back(0);
                c.statMeshMaterials.emplace_back();
            }

        const auto key = std::make_pair(instance.getInitialShapeIndex(), instance.getShapeId());
        // A reference into the map: a new key starts as null, and the node assigned below is kept
        // for later instances with the same key.
        fbxrec::Node*& shapeNode = shapeNodes[key];
        if (shapeNode == nullptr)
            shapeNode = addGroupingNode(c, parent, instance.getShapeName());

        const auto& materials = instance.getMaterials();
        // A negative prototype index takes the name of the first material, any other the shape
        // name. A material "brick" gives "brick_m"; without a material only "_m" is left.
        std::wstring nameBase = instance.getPrototypeIndex() < 0
                                    ? (!materials.empty() && materials.front() ? materials.front()->name() : L"")
                                    : instance.getShapeName();
        nameBase += L"_m";
        // Comes after the shape node is made, so a shape without geometry still appears in the
        // scene as a node.
        if (meshCount == 0)
            continue;
        fbxrec::Node* meshParent = shapeNode;
        if (meshCount >= 2) {
            // The transformation belongs on this node and not on the shape node, which other
            // instances with their own transformations may share.
            meshParent = addGroupingNode(c, *shapeNode, nameBase);
            setNodeTransformation(*meshParent, instance.getTransformation());
        }
        for (std::size_t i = 0; i < meshCount && first + i < c.meshes.size(); ++i) {
            const std::shared_ptr<gnrx::Material> material = i < materials.size() ? materials[i] : nullptr;
            if (c.options.writeLog && first + i < c.statOccurrences.size()) {
                ++c.statOccurrences[first + i];
                ++c.statMeshMaterials[first + i][material ? material->name() : std::wstring()];
            }
            fbxrec::Node* node =
                createMeshNode(c, *meshParent, makeNodeName(c, nameBase), c.meshes[first + i], material);
            if (meshCount == 1)
                setNodeTransformation(*node, instance.getTransformation());
        }
    }
}

fbxrec::Node* FBXEncoder::addGroupingNode(FBXEncoderContext& c, fbxrec::Node& parent, const std::wstring& name) {
    fbxrec::Node* node = c.manager->create<fbxrec::Node>(makeNodeName(c, name));
    if (!parent.addChild(node)) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "[fbx] Failed adding grouping node '%s', aborting.") % name;
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
    }
    return node;
}

// Splits the matrix into translation, rotation and scaling for the node. Anything but 16 values
// leaves the node's transformation unchanged.
void FBXEncoder::setNodeTransformation(fbxrec::Node& node, const std::vector<double>& transformation) {
    if (transformation.size() != 16)
        return;
    fbxrec::Matrix4 matrix;
    std::copy(transformation.begin(), transformation.end(), matrix.m.begin());
    const fbxrec::Decomposition d = fbxrec::decompose(matrix);
    // Shear has no place in the three parts, so it is reported but does not stop the encoding.
    if (!d.exact)
        gnrx::LogFormatter(gnr::LOG_WARNING, "[fbx] Node '%s' transformation has shear; it is written without it.") %
            node.name();
    node.lclTranslation = d.translation;
    node.lclRotation = d.rotation;
    node.lclScaling = d.scaling;
}

// Makes the node for one use of a mesh. The material is added to the node and not to the mesh, so
// one mesh can appear with different materials.
fbxrec::Node* FBXEncoder::createMeshNode(FBXEncoderContext& c, fbxrec::Node& parent, const std::string& name,
                                         fbxrec::Mesh* mesh, const std::shared_ptr<gnrx::Material>& material) {
    fbxrec::Node* node = c.manager->create<fbxrec::Node>(name);
    node->addNodeAttribute(mesh);
    node->shadingMode = fbxrec::Node::ShadingMode::Texture;
    fbxrec::SurfaceMaterial* surface = nullptr;
    // Without materials in the export every node gets the first entry of c.materials, if there is
    // one. Otherwise a missing or unknown material leaves the node without any, which is no error.
    if (!c.options.includeMaterials) {
        surface = c.materials.empty() ? nullptr : c.materials.begin()->second;
    } else if (material) {
        const auto found = c.materials.find(material);
        surface = found != c.materials.end() ? found->second : nullptr;
    }
    // A negative result means that adding failed.
    if (surface != nullptr && node->addMaterial(surface) < 0) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "[fbx] Failed adding material '%s' to node '%s', aborting.") %
            surface->name() % name;
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
    }
    if (!parent.addChild(node)) {
        gnrx::LogFormatter(gnr::LOG_ERROR, "[fbx] Failed adding node for mesh '%s', aborting.") %
            (mesh != nullptr ? mesh->name() : std::string());
        throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
    }
    return node;
}
