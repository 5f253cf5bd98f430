#include "encode/EncodePreparatorImpl.h"

#include "gnrx/BoundingBox.h"
#include "gnrx/LogFormatter.h"

#include "util/Geometry.h"
#include "util/GeometryPtr.h"
#include "util/StringConversion.h"

#include <algorithm>
#include <stdexcept>

namespace core {

namespace {

constexpr std::uint32_t MESH_NAME_KIND = 1;
constexpr float PLANARITY_TOLERANCE_DEGREES = 0.25f;

// Erases the entries of removed faces from every per-face region list, last first.
void eraseFaceEntries(EncodePreparatorImpl::MeshTextureRegions& regions, std::vector<std::uint32_t> removed) {
    if (removed.empty())
        return;
    std::sort(removed.begin(), removed.end());
    removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
    for (TextureRegionRecord& record : regions)
        for (auto it = removed.rbegin(); it != removed.rend(); ++it)
            if (*it < record.faceRegions.size())
                record.faceRegions.erase(record.faceRegions.begin() + *it);
}

// Every result face takes the region entry of its source face.
void remapFaceEntries(EncodePreparatorImpl::MeshTextureRegions& regions, const std::vector<std::uint32_t>& faceMap) {
    for (TextureRegionRecord& record : regions) {
        if (record.faceRegions.empty())
            continue;
        std::vector<std::uint32_t> remapped;
        remapped.reserve(faceMap.size());
        for (std::uint32_t source : faceMap)
            remapped.push_back(source < record.faceRegions.size() ? record.faceRegions[source] : 0u);
        record.faceRegions.swap(remapped);
    }
}

void removeAllVertexNormals(util::Mesh& mesh) {
    mesh.normals.clear();
    for (auto* list : {&mesh.faces, &mesh.edges, &mesh.points})
        for (util::Mesh::Polygon& p : *list)
            p.normalIndices.clear();
    mesh.resetCache();
}

} // namespace

EncodePreparatorImpl::EncodePreparatorImpl(bool removeTexturesWithoutUVs, gnrx::NamePreparator& namePreparator,
                                           const gnrx::NamePreparator::NamespaceInfoPtr& meshNamespace,
                                           const gnrx::NamePreparator::NamespaceInfoPtr& materialNamespace,
                                           const gnrx::MaterialTransformer* materialTransformer)
    : mRemoveTexturesWithoutUVs(removeTexturesWithoutUVs), mNamePreparator(&namePreparator),
      mMeshNamespace(meshNamespace), mMaterialNamespace(materialNamespace),
      mMaterialTransformer(materialTransformer) {}

EncodePreparatorImpl::~EncodePreparatorImpl() = default;

void EncodePreparatorImpl::addInitialShape(gnr::Cache*, const gnrx::InitialShape&, std::size_t) {
    throw std::logic_error("EncodePreparator::addInitialShape() is not built yet.");
}

void EncodePreparatorImpl::addShape(gnr::Cache*, const std::shared_ptr<gnrx::Shape>&, const gnr::AttributeMap*,
                                    const std::shared_ptr<gnrx::Reports>&) {
    throw std::logic_error("EncodePreparator::addShape() is not built yet.");
}

void EncodePreparatorImpl::fetchFinalizedInstances(std::vector<FinalizedInstance>&, const PreparationFlags&,
                                                   gnr::SimpleOutputCallbacks*) {
    throw std::logic_error("EncodePreparator::fetchFinalizedInstances() is not built yet.");
}

void EncodePreparatorImpl::getBoundingBox(gnrx::BoundingBox& box) const {
    // Nothing can be added yet: the box of nothing.
    box = gnrx::BoundingBox();
}

std::uint64_t EncodePreparatorImpl::getTotal(bool) const {
    return 0;
}

void EncodePreparatorImpl::clear() {}

util::Triangulator& EncodePreparatorImpl::getTriangulator() {
    if (!mTriangulator)
        mTriangulator = std::make_unique<util::Triangulator>();
    return *mTriangulator;
}

void EncodePreparatorImpl::prepareMeshName(util::Mesh& mesh) {
    std::wstring name = util::toUTF16FromUTF8(mesh.name);
    mNamePreparator->legalizeAndUniquify(name, MESH_NAME_KIND, mMeshNamespace);
    std::string encoded = util::toUTF8FromUTF16(name);
    if (encoded != mesh.name)
        mesh.name = std::move(encoded);
}

std::uint32_t EncodePreparatorImpl::getMeshProperties(const std::shared_ptr<gnrx::Mesh>& mesh) const {
    const auto found = mMeshProperties.find(mesh.get());
    if (found == mMeshProperties.end() || mesh == nullptr)
        return 0;
    // A word counts only while it still refers to this very mesh.
    return found->second.mesh.lock() == mesh ? found->second.word : 0;
}

void EncodePreparatorImpl::addMeshToResults(std::unique_ptr<util::Mesh> mesh, MeshTextureRegions regions,
                                            const double position[3],
                                            std::vector<std::shared_ptr<gnrx::Geometry>>& results,
                                            const PreparationFlags& flags, MaterialCache* materials) {
    // 1. vertex merging
    if (flags.mergeVertices()) {
        std::vector<std::uint32_t> removedFaces;
        mesh->mergeVertices(flags.mergeToleranceVertices(), 0, 0, false, &removedFaces);
        eraseFaceEntries(regions, std::move(removedFaces));
    }

    // 2. triangulation or holes
    if (flags.triangulate()) {
        if (mesh->edges.empty() && mesh->points.empty()) {
            std::vector<std::uint32_t> faceMap;
            mesh = getTriangulator().triangulate(*mesh, &faceMap, true);
            remapFaceEntries(regions, faceMap);
        } else {
            gnrx::LogFwd<1, gnr::LOG_WARNING>(
                "EncodePreparator::addMeshToResults() : vertex/edge mesh encountered, ignoring triangulate option!");
        }
    } else if (!mesh->holes.empty()) {
        switch (flags.processHoles()) {
        case gnrx::HoleProcessor::TRIANGULATE_FACES_WITH_HOLES: {
            std::vector<std::uint32_t> faceMap;
            mesh = getTriangulator().triangulateFacesWithHoles(*mesh, &faceMap);
            remapFaceEntries(regions, faceMap);
            break;
        }
        case gnrx::HoleProcessor::DELETE_HOLES: {
            std::vector<std::uint32_t> removedFaces;
            mesh->deleteHoles(&removedFaces);
            eraseFaceEntries(regions, std::move(removedFaces));
            break;
        }
        case gnrx::HoleProcessor::DROP_HOLE_TABLE:
            mesh->holes.clear();
            mesh->resetCache();
            break;
        default:
            break;
        }
    }

    // 3. vertex normals
    const auto normalAction = flags.processVertexNormals();
    if (normalAction == gnrx::VertexNormalProcessor::NONE || normalAction == gnrx::VertexNormalProcessor::SET_ALL)
        removeAllVertexNormals(*mesh);
    if (normalAction == gnrx::VertexNormalProcessor::SET_MISSING ||
        normalAction == gnrx::VertexNormalProcessor::SET_ALL)
        mesh->fillMissingNormals();

    // 4. - 7. clean-ups
    mesh->removeUnusedNormals();
    if (flags.cleanupVertexNormals())
        mesh->mergeDuplicateNormals(flags.mergeToleranceNormals(), 0);
    for (std::size_t s = 0; s < util::UV_SET_COUNT; ++s)
        mesh->removeUnusedUVs(s);
    if (flags.cleanupUVs())
        for (std::size_t s = 0; s < util::UV_SET_COUNT; ++s)
            mesh->mergeDuplicateUVs(s, flags.mergeToleranceUVs(), 0);

    // 8. index sharing, read as bits
    const auto sharing = static_cast<std::uint32_t>(flags.indexSharing());
    if ((sharing & 6u) == 6u)
        mesh->unifyAllIndices();
    else if ((sharing & 3u) != 0)
        mesh->unifyIndices((sharing & 1u) != 0, (sharing & 2u) != 0);

    // 9. the encoder geometry
    if (mesh->isEmpty())
        return;
    std::uint32_t word = 0;
    if (flags.determineMeshProperties()) {
        if (mesh->isPlanar(PLANARITY_TOLERANCE_DEGREES))
            word += 2;
        if (!mesh->isConcave())
            word += 1;
    }
    std::string geometryName = mesh->name;
    util::GeometryPtr core(new util::Geometry(std::move(geometryName), std::move(mesh)));
    const TextureRegions tableOfOne{std::move(regions)};
    std::shared_ptr<gnrx::Geometry> geometry =
        GeometryImpl::createFromCoreGeometry(core, tableOfOne, position, materials);
    results.push_back(geometry);
    if (flags.determineMeshProperties() && !geometry->getMeshes().empty()) {
        const std::shared_ptr<gnrx::Mesh>& made = geometry->getMeshes().front();
        mMeshProperties[made.get()] = MeshPropertyEntry{made, word};
    }
}

} // namespace core
