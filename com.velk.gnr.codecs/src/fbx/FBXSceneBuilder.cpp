#include "fbx/FBXEncoder.h"

#include "gnr/SimpleOutputCallbacks.h"
#include "gnrx/GenerateContext.h"
#include "gnrx/InitialShape.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"

#include "util/StringConversion.h"

#include <new>

namespace {

constexpr std::uint32_t SHAPE_ENTITY = 2;
constexpr std::uint32_t NODE_ENTITY = 3;

[[noreturn]] void failEncode(const char* message) {
    gnrx::LogFormatter(gnr::LOG_ERROR, message);
    throw gnrx::StatusException(gnr::STATUS_ENCODE_FAILED);
}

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

gnrx::EncodePreparator::PreparationFlags preparationFlags(const FBXEncoderContext& c) {
    const fbx::FBXOptions& o = c.options;
    gnrx::EncodePreparator::PreparationFlags flags;
    flags.instancing(o.meshGranularity == fbx::INSTANCED)
        .meshMerging(o.meshGranularity == fbx::AS_GENERATED ? gnrx::MeshMerging::NONE
                                                            : gnrx::MeshMerging::MERGE_BY_MATERIAL)
        .createTextureAtlases(o.createTextureAtlases)
        .maxAtlasDim(o.maxAtlasDim)
        .atlasAddWrapBorder(o.atlasAddWrapBorder)
        .triangulate(o.triangulateMeshes)
        .offset(c.effectiveOffset.data())
        .processVertexNormals(static_cast<gnrx::VertexNormalProcessor::Action>(o.vertexNormals))
        .mergeVertices(o.mergeVertices)
        .mergeToleranceVertices(static_cast<float>(o.vertexPrecision))
        .cleanupVertexNormals(o.mergeNormals)
        .mergeToleranceNormals(static_cast<float>(o.normalPrecision))
        .cleanupUVs(o.mergeTexcoords)
        .mergeToleranceUVs(static_cast<float>(o.texcoordPrecision))
        .processHoles(static_cast<gnrx::HoleProcessor::Action>(o.facesWithHoles));
    return flags;
}

} // namespace

std::string FBXEncoder::makeNodeName(FBXEncoderContext& c, const std::wstring& name) {
    return util::toUTF8FromUTF16(c.namePreparator.legalizedAndUniquified(name, NODE_ENTITY, c.nodeNames));
}

void FBXEncoder::buildScene(FBXEncoderContext& c, gnrx::GenerateContext& context,
                            const gnrx::InitialShape* initialShape, const std::size_t* initialShapeIndex) {
    const wchar_t* initialShapeName = initialShape != nullptr ? initialShape->getName() : nullptr;
    if (&testseams::fbxFileStep != nullptr)
        testseams::fbxFileStep(FBXFileStep::BUILD_SCENE, initialShapeIndex, initialShapeName, c.scene, c);
    const fbx::FBXOptions& o = c.options;

    if (!c.manager) {
        try {
            c.manager = std::make_unique<fbxrec::Manager>();
        } catch (const std::bad_alloc&) {
            failEncode("[fbx] Cannot create the FBX manager object, aborting.");
        }
    }

    std::wstring groupName;
    if (o.createShapeGroups || o.fileGranularity == fbx::START_SHAPE)
        groupName = c.namePreparator.legalizedAndUniquified(initialShapeName != nullptr ? initialShapeName : L"",
                                                            SHAPE_ENTITY, c.groupNames);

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
    c.preparator->fetchFinalizedInstances(instances, preparationFlags(c), o.writeLog ? callbacks : nullptr);
    c.nothingPending = true;
    (void)context;
    (void)parent;
}
