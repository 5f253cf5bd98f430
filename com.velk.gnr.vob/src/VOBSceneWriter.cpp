/*
 * Turns what the run's encode preparator holds into one kit object and writes it as one file. The
 * settings become preparation flags, the finalized instances are fetched with them, materials are
 * added to the object, then one node with one mesh for each geometry mesh, and last come the
 * statistics and the file. Materials go first because a mesh refers to its material by the
 * position it took in the object. The state links the steps: the fetch sets ownIndexSharing for
 * the mesh conversion, and the conversions fill the lists that the statistics empty.
 */
#include "VOBSceneWriter.h"

#include "VOBOptions.h"

#include "common/EncoderUtils.h"
#include "common/OutputCallbacksCast.h"

#include "gnrx/EncodePreparator.h"
#include "gnrx/Geometry.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/MaterialBuilder.h"

#include "util/base/RuntimeErrorST.h"
#include "util/base/StringConversion.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

using MaterialPtr = std::shared_ptr<gnrx::Material>;
using MaterialIndex = std::map<MaterialPtr, std::int32_t, common::ContentLess>;

// Ids of the enumerated settings, compared with the plain integers in the state. MEMORY_BUDGET
// serves here only to ask makeOutputFileName for a running number.
constexpr std::int32_t START_SHAPE = 1;
constexpr std::int32_t MEMORY_BUDGET = 0;
constexpr std::int32_t PER_MATERIAL = 1;
constexpr std::int32_t TEXCOORDS_NONE = 0;
constexpr std::uint32_t MESH_NAME = 3;

// Frees every object of the kit when the file is done, written or not.
struct KitObjects {
    // Spelled out because declaring the copy constructor suppresses the implicit default one. A
    // copy's destructor would free the kit's objects while the original still needs them.
    KitObjects() = default;
    KitObjects(const KitObjects&) = delete;
    KitObjects& operator=(const KitObjects&) = delete;
    ~KitObjects() { VXPFreeAll(); }
};

} // namespace

// Uses exportOffset as it stands, so the offset must be computed before the flags are built.
// vertexNormals is cast straight to the processor's action, so its ids have to keep the numeric
// values of that enumeration.
gnrx::EncodePreparator::PreparationFlags vobPreparationFlags(const VOBEncoderState& s) {
    gnrx::EncodePreparator::PreparationFlags flags;
    flags.instancing(false)
        .meshMerging(s.meshGranularity == PER_MATERIAL ? gnrx::MeshMerging::MERGE_BY_MATERIAL : gnrx::MeshMerging::NONE)
        .createTextureAtlases(s.createTextureAtlases)
        .maxAtlasDim(s.maxAtlasDim)
        .atlasAddWrapBorder(s.atlasAddWrapBorder)
        .triangulate(true)
        .offset(s.exportOffset[0], s.exportOffset[1], s.exportOffset[2])
        .processVertexNormals(static_cast<gnrx::VertexNormalProcessor::Action>(s.vertexNormals))
        .mergeVertices(s.mergeVertices)
        .mergeToleranceVertices(static_cast<float>(s.vertexPrecision))
        .cleanupVertexNormals(s.mergeNormals)
        .mergeToleranceNormals(static_cast<float>(s.normalPrecision))
        .cleanupUVs(s.mergeTexcoords)
        .mergeToleranceUVs(static_cast<float>(s.texcoordPrecision))
        .indexSharing(s.textureCoordinates != TEXCOORDS_NONE
                          ? gnrx::EncodePreparator::PreparationFlags::INDICES_SAME_FOR_VERTICES_NORMALS_AND_FIRST_UVS
                          : gnrx::EncodePreparator::PreparationFlags::INDICES_SAME_FOR_VERTICES_AND_NORMALS)
        .workerThreads(s.workerThreads);
    return flags;
}

gnrx::EncodePreparator::PreparationFlags vobFetchFlags(const VOBEncoderState& s, bool& ownIndexSharing) {
    gnrx::EncodePreparator::PreparationFlags flags = vobPreparationFlags(s);
    // Merged per material, the preparator finishes the pieces of the merged mesh apart only with
    // separate index lists and nothing left to merge across them.
    ownIndexSharing = s.meshGranularity == PER_MATERIAL && !s.createTextureAtlases;
    // Only the merges of normals and UVs are switched off; the merge of vertices stays as the
    // settings have it.
    if (ownIndexSharing)
        flags.indexSharing(gnrx::EncodePreparator::PreparationFlags::INDICES_SEPARATE)
            .cleanupVertexNormals(false)
            .cleanupUVs(false);
    return flags;
}

namespace {

// The material that stands in for a missing one, and for all of them without includeMaterials.
const MaterialPtr& defaultMaterial() {
    // Built at the first call and then shared, so every use of the default sees the same pointer.
    static const MaterialPtr material = gnrx::MaterialBuilder().createShared();
    return material;
}

// An instance may have fewer materials than meshes, or a null among them. With two meshes and one
// material, mesh 0 gets that material and mesh 1 the default, so callers need no null check.
const MaterialPtr& materialOf(const gnrx::EncodePreparator::FinalizedInstance& instance, std::size_t mesh) {
    const auto& materials = instance.getMaterials();
    if (mesh < materials.size() && materials[mesh])
        return materials[mesh];
    return defaultMaterial();
}

// True when anything (a file, a folder, a link, any other entry) is at the path; a path that is
// not found is absent, any other failure of the query throws.
bool entryExists(const fs::path& path) {
    // symlink_status does not follow links, so a link whose target is gone still counts as an
    // entry.
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    // Tested before the error code, because the library may set the code for a merely missing path
    // too, and that must not throw.
    if (status.type() == fs::file_type::not_found)
        return false;
    if (error)
        throw fs::filesystem_error("cannot query the output path", path, error);
    return status.type() != fs::file_type::none;
}

} // namespace

void writeVOBScene(gnr::Callbacks* callbacks, VOBEncoderState& s, const wchar_t* initialShapeName) {
    // Must precede vobFetchFlags, which copies the result into the flags. A global offset of 10
    // and a local value of 4 give 6.
    for (std::size_t a = 0; a < 3; ++a)
        s.exportOffset[a] = s.globalOffset[a] - s.localOffsetValue[a];
    gnr::SimpleOutputCallbacks* logCallbacks = s.writeLog ? asSimpleOutputCallbacks(callbacks) : nullptr;

    std::vector<gnrx::EncodePreparator::FinalizedInstance> instances;
    bool ownIndexSharing = false;
    const gnrx::EncodePreparator::PreparationFlags flags = vobFetchFlags(s, ownIndexSharing);
    // The two state fields below change only once the fetch has returned, so an exception from it
    // leaves both as they were.
    s.encodePreparator->fetchFinalizedInstances(instances, flags, logCallbacks);
    s.ownIndexSharing = ownIndexSharing;
    s.flushed = true;

    // No handle below is released on its own; this guard is why the throw statements need no
    // cleanup.
    const KitObjects kit;
    VXPObjectHandle object = VXPObjectCreateUTF16(s.baseName.c_str());
    if (object == nullptr)
        throw std::bad_alloc();
    VXPSetInternalUnitToMetersFactor(1.0f);
    VXPKeepYZAtImport(true);

    // Ordered by ContentLess instead of by address, so two pointers it treats as equivalent share
    // one number and one kit material.
    MaterialIndex vueMaterialIndex;
    if (!s.includeMaterials) {
        // The only material has number 0, which the mesh loop passes for every mesh in this case.
        VXPObjectAddMaterial(object, convertVOBMaterial(callbacks, s, defaultMaterial()));
    } else {
        for (const auto& instance : instances) {
            const std::size_t meshes = instance.getGeometry() ? instance.getGeometry()->getMeshes().size() : 0;
            // The larger count covers meshes without a material of their own, which bring in the
            // default, and materials without a mesh. Three meshes and one material give three
            // rounds.
            const std::size_t count = std::max(meshes, instance.getMaterials().size());
            for (std::size_t i = 0; i < count; ++i) {
                const MaterialPtr& material = materialOf(instance, i);
                // The map's size before the insertion is the position the material takes in the
                // object. For brick, glass, brick the numbers are 0 and 1, and the third round
                // adds nothing.
                const auto number = static_cast<std::int32_t>(vueMaterialIndex.size());
                if (vueMaterialIndex.emplace(material, number).second)
                    VXPObjectAddMaterial(object, convertVOBMaterial(callbacks, s, material));
            }
        }
    }

    // A new scope for each file: node names are unique within it and may recur in the next.
    const gnrx::NamePreparator::NamespaceInfoPtr nodeNames = s.namePreparator.newNamespace();
    for (const auto& instance : instances) {
        const auto& geometry = instance.getGeometry();
        if (!geometry)
            continue;
        const auto& meshes = geometry->getMeshes();
        for (std::size_t i = 0; i < meshes.size(); ++i) {
            const MaterialPtr& material = materialOf(instance, i);
            // The lookup cannot miss, since the loop above registered the material of each of
            // these meshes.
            const std::int32_t number = s.includeMaterials ? vueMaterialIndex.at(material) : 0;
            VXPMeshHandle mesh = convertVOBMesh(s, meshes[i], number);
            // Several meshes may share a material and so a name; the next call makes them
            // distinct. The material's name is used even when includeMaterials is off.
            std::wstring name = s.meshGranularity == PER_MATERIAL ? material->name() : meshes[i]->getName();
            s.namePreparator.legalizeAndUniquify(name, MESH_NAME, nodeNames);
            VXPNodeHandle node = VXPNodeCreateUTF16(name.c_str());
            if (node == nullptr)
                throw std::bad_alloc();
            VXPNodeSetMesh(node, mesh);
            VXPNodeAddChild(object, node);
        }
    }

    // Has to run before pendingInitialShapes is cleared, because the geometry report passes those
    // indices. A file that is skipped below is reported as well.
    if (s.writeLog)
        logVOBStatistics(s, logCallbacks);

    // START_SHAPE without an initial-shape name (the flush after a failed write) takes the
    // running number.
    const bool named = s.fileGranularity == START_SHAPE && initialShapeName != nullptr;
    const std::wstring fileName = common::makeOutputFileName(
        s.baseName, VOB_FILE_EXTENSION, named ? START_SHAPE : MEMORY_BUDGET, static_cast<std::uint32_t>(s.fileCount),
        initialShapeName, s.namePreparator, s.fileNamespace);
    // Wide names reach the file system as UTF-8, never through the process locale.
    const fs::path name(util::toOSNarrow(fileName));
    const fs::path path = s.outputPath.empty() ? name : fs::path(util::toOSNarrow(s.outputPath)) / name;

    if (s.skipExistingFiles == 1 && entryExists(path)) {
        gnrx::LogFormatter(gnr::LOG_WARNING, "Encoder '%s' : must not override, skipping write operation of '%s'.") %
            std::wstring(VOB_ENCODER_ID) % fileName;
    } else {
        const std::string utf8 = path.string();
        const VXPResult result = VXPWrite(utf8.c_str(), object);
        if (result != VXP_OK)
            throw util::RuntimeErrorST("cannot write the VOB file '" + utf8 + "' (kit result " +
                                       std::to_string(result) + ")");
    }
    // Reached after a skip too, so a skipped file uses up its number. A failed write has thrown
    // before this and leaves the shapes and the count untouched.
    s.pendingInitialShapes.clear();
    ++s.fileCount;
}
