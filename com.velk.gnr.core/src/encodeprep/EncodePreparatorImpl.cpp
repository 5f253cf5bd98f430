#include "encodeprep/EncodePreparatorImpl.h"

#include "derivation/DerivationContext.h"
#include "encodeprep/atlas/TextureAtlasBuilder.h"
#include "material/MaterialImpl.h"
#include "shape/Shape.h"
#include "shapeview/ShapeImpl.h"

#include "gnrx/BoundingBox.h"
#include "gnrx/DataBackend.h"
#include "gnrx/InitialShape.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/Shape.h"

#include "util/Geometry.h"
#include "util/GeometryPtr.h"
#include "util/base/BatchThreads.h"
#include "util/base/StringConversion.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace core {

namespace {

constexpr std::uint32_t MESH_NAME_KIND = 1;
constexpr float PLANARITY_TOLERANCE_DEGREES = 0.25f;
// Faces from which a finalized mesh spreads its passes over the batch threads.
constexpr std::size_t LARGE_MESH_FACES = 65536;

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

EncodePreparatorImpl::Instance::~Instance() = default;

std::uint64_t EncodePreparatorImpl::Prototype::getSize() {
    if (size >= 0)
        return static_cast<std::uint64_t>(size);
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        const util::Mesh* mesh = meshes[i].get();
        if (mesh == nullptr)
            continue;
        // A copy reserves exactly the length of each list.
        const bool asCopy = i < heldMeshes.size() && heldMeshes[i];
        const auto reserved = [asCopy](const auto& list) { return asCopy ? list.size() : list.capacity(); };
        bytes += sizeof(util::Mesh) + (asCopy ? std::string(mesh->name).capacity() : mesh->name.capacity());
        bytes += reserved(mesh->vertices) * sizeof(util::Vector3f);
        bytes += reserved(mesh->normals) * sizeof(util::Vector3f);
        bytes += sizeof(util::UVSets);
        for (const auto& uvs : mesh->uvSets)
            bytes += reserved(uvs) * sizeof(util::Vector2f);
        for (const auto* list : {&mesh->faces, &mesh->edges, &mesh->points}) {
            bytes += reserved(*list) * sizeof(util::Mesh::Polygon);
            for (const util::Mesh::Polygon& p : *list) {
                std::size_t indices = reserved(p.indices) + reserved(p.normalIndices);
                for (const auto& uv : p.uvIndices)
                    indices += reserved(uv);
                bytes += indices * sizeof(std::uint32_t);
            }
        }
        bytes += reserved(mesh->faceMaterials) * sizeof(util::Material);
        bytes += reserved(mesh->faceMaterialStarts) * sizeof(std::uint32_t);
        bytes += reserved(mesh->holes) * sizeof(std::uint32_t);
    }
    size = static_cast<std::int64_t>(bytes);
    return bytes;
}

void EncodePreparatorImpl::addInitialShape(gnr::Cache* cache, const gnrx::InitialShape& initialShape,
                                           std::size_t initialShapeIndex) {
    std::array<double, 3> origin{0.0, 0.0, 0.0};
    std::wstring warnings;
    const std::unique_ptr<Shape> shape = createCoreShape(initialShape, origin, warnings);
    if (!warnings.empty())
        gnrx::LogFwd<1, gnr::LOG_WARNING>("%s") % warnings;

    util::Matrixd trafo = util::Matrixd::identity();
    shape->getGeometryTrafo(trafo);
    const std::shared_ptr<gnrx::Material> material = gnrx::MaterialBuilder().createShared();
    const wchar_t* name = initialShape.getName();
    addInstance(cache, shape->geometry, nullptr, origin, trafo.m, *material, static_cast<std::int32_t>(initialShapeIndex),
                name != nullptr ? std::wstring(name) : std::wstring(), initialShape.getAttributeMap(),
                static_cast<std::int32_t>(getInitialShapePseudoShapeId(initialShapeIndex)), L"<none>", nullptr);
}

void EncodePreparatorImpl::addShape(gnr::Cache* cache, const std::shared_ptr<gnrx::Shape>& shape,
                                    const gnr::AttributeMap* initialShapeAttributes,
                                    const std::shared_ptr<gnrx::Reports>& reports) {
    const auto* view = dynamic_cast<const ShapeImpl*>(shape.get());
    if (view == nullptr)
        throw std::invalid_argument("EncodePreparator::addShape(): not a shape of this runtime");
    const std::wstring shapeName = gnrx::ShapeUtils::getRuleName(*view);
    const DerivationContext& context = *view->getDerivationContext();

    util::Matrixd geometryTrafo = util::Matrixd::identity();
    view->getCoreShape().getGeometryTrafo(geometryTrafo);
    const double k = static_cast<double>(util::DEG_TO_RAD_F);
    const double ax = view->getInitialShapeOriginOx() * k;
    const double ay = view->getInitialShapeOriginOy() * k;
    const double az = view->getInitialShapeOriginOz() * k;
    const double sx = std::sin(ax), cx = std::cos(ax), sy = std::sin(ay), cy = std::cos(ay), sz = std::sin(az),
                 cz = std::cos(az);
    util::Matrixd rotation = util::Matrixd::identity();
    rotation.m = {cy * cz, cy * sz, -sy, 0, sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy, 0,
                  cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0, 0, 0, 0, 1};
    util::Matrixd trafo;
    util::Matrixd::multiply(trafo, rotation, geometryTrafo);
    const std::array<double, 3> origin{view->getInitialShapeOriginPx(), view->getInitialShapeOriginPy(),
                                       view->getInitialShapeOriginPz()};

    util::GeometryPtr core;
    std::shared_ptr<gnrx::URI> uri;
    const util::GeometryPtr& own = view->getCoreShape().geometry;
    std::shared_ptr<gnrx::Geometry> geometry;
    if (own)
        geometry = view->getDerivationContext()->geometryConverter.findGeometry(own);
    if (own && !geometry) {
        // What the shape's geometry would give (a conversion under the empty URI, which reads back
        // this very core geometry without warnings), without converting it to encoder meshes.
        core = own;
    } else if (geometry) {
        uri = geometry->getURI();
        std::wstring warnings;
        if (const auto* impl = dynamic_cast<const GeometryImpl*>(geometry.get()))
            core = impl->getCoreGeometry(&warnings);
        if (!warnings.empty())
            gnrx::LogFwd<1, gnr::LOG_WARNING>("%s") % warnings;
    }
    const std::shared_ptr<gnrx::Material> material = view->getMaterial();
    addInstance(cache, core, uri, origin, trafo.m, *material, static_cast<std::int32_t>(context.initialShapeIndex),
                context.initialShapeName, initialShapeAttributes, static_cast<std::int32_t>(view->getID()), shapeName,
                reports);
}

util::Material EncodePreparatorImpl::combineMaterials(const util::Mesh& mesh, const util::Material& meshMaterial,
                                                      const util::Material& shapeMaterial,
                                                      const gnr::AttributeMap* initialShapeAttributes) const {
    util::Material combined = meshMaterial;
    if (shapeMaterial.getOwnValues().hasValues())
        combined = util::Material::merge(meshMaterial, shapeMaterial.getOwnValues());
    if (mMaterialTransformer != nullptr) {
        gnrx::MaterialBuilder builder;
        mMaterialTransformer->transform(initialShapeAttributes, std::make_shared<MaterialImpl>(combined), builder);
        const std::shared_ptr<gnrx::Material> changes = builder.createShared();
        const util::Material& set = static_cast<const MaterialImpl&>(*changes).getCoreMaterial();
        if (set.getOwnValues().hasValues())
            combined = util::Material::merge(combined, set.getOwnValues());
    }
    if (mRemoveTexturesWithoutUVs)
        combined.clearTexturesWithoutUVs(mesh);
    return combined;
}

void EncodePreparatorImpl::addInstance(gnr::Cache* cache, const util::GeometryPtr& geometry,
                                       const std::shared_ptr<gnrx::URI>& uri, const std::array<double, 3>& origin,
                                       const std::array<double, 16>& transformation, const gnrx::Material& shapeMaterial,
                                       std::int32_t initialShapeIndex, const std::wstring& initialShapeName,
                                       const gnr::AttributeMap* initialShapeAttributes, std::int32_t shapeId,
                                       const std::wstring& shapeName, const std::shared_ptr<gnrx::Reports>& reports) {
    std::shared_ptr<gnrx::URI> key;
    if (uri && uri->isValid() && cache != nullptr && gnrx::DataBackend::isCached(cache, gnr::CT_GEOMETRY, uri))
        key = uri;

    const auto* shapeImpl = dynamic_cast<const MaterialImpl*>(&shapeMaterial);
    if (shapeImpl == nullptr)
        throw std::invalid_argument("EncodePreparator: not a material of this runtime");
    const util::Material& shapeCore = shapeImpl->getCoreMaterial();

    // Split in geometry order: one mesh per material range, or the mesh whole.
    std::vector<std::shared_ptr<const util::Mesh>> meshes;
    std::vector<bool> held;
    std::vector<util::Material> materials;
    if (geometry) {
        std::shared_ptr<const util::GeometryPtr> holder;
        for (std::size_t i = 0; i < geometry->getMeshCount(); ++i) {
            const util::Mesh& mesh = geometry->getMesh(i);
            if (mesh.faceMaterialStarts.empty()) {
                // The reference keeps the geometry alive and makes its holders copy before a change.
                if (!holder)
                    holder = std::make_shared<const util::GeometryPtr>(geometry);
                meshes.emplace_back(holder, &mesh);
                held.push_back(true);
                continue;
            }
            std::vector<std::unique_ptr<util::Mesh>> parts;
            mesh.splitByMaterial(parts);
            for (auto& part : parts) {
                meshes.push_back(std::shared_ptr<const util::Mesh>(std::move(part)));
                held.push_back(false);
            }
        }
    }
    materials.reserve(meshes.size());
    for (const auto& mesh : meshes)
        materials.push_back(combineMaterials(*mesh, mesh->material, shapeCore, initialShapeAttributes));

    std::shared_ptr<Prototype> prototype;
    bool created = false;
    if (key) {
        const auto found = mPrototypes.find(key);
        if (found != mPrototypes.end()) {
            prototype = found->second;
        }
    }
    if (!prototype) {
        prototype = std::make_shared<Prototype>();
        prototype->uri = key;
        prototype->meshes = std::move(meshes);
        prototype->heldMeshes = std::move(held);
        created = true;
    }

    auto instance = std::make_shared<Instance>();
    instance->prototype = prototype;
    instance->initialShapeName = gnrx::uri::InternedString(initialShapeName);
    instance->shapeName = gnrx::uri::InternedString(shapeName);
    instance->initialShapeIndex = initialShapeIndex;
    instance->shapeId = shapeId;
    instance->origin = origin;
    instance->transformation = transformation;
    instance->materials = std::move(materials);
    instance->reports = reports;

    // Nothing below throws but the allocations; the map entry first, so a failing append leaves
    // at most a prototype that a later add reuses.
    const std::uint64_t size = prototype->getSize();
    if (created && key)
        mPrototypes.emplace(key, prototype);
    mInstances.push_back(std::move(instance));
    if (created)
        mTotalPerPrototype += size;
    mTotalPerInstance += size;
    mBoxValid = false;
}

void EncodePreparatorImpl::getBoundingBox(gnrx::BoundingBox& box) const {
    if (!mBoxValid) {
        mBox = gnrx::BoundingBox();
        for (const auto& instance : mInstances) {
            util::Matrixf m;
            for (std::size_t i = 0; i < 16; ++i)
                m.m[i] = static_cast<float>(instance->transformation[i]);
            for (const auto& mesh : instance->prototype->meshes) {
                const std::array<float, 6> b = mesh->getBoundingBox(m);
                mBox.add(b[0] + instance->origin[0], b[1] + instance->origin[1], b[2] + instance->origin[2]);
                mBox.add(b[3] + instance->origin[0], b[4] + instance->origin[1], b[5] + instance->origin[2]);
            }
        }
        mBoxValid = true;
    }
    box = mBox;
}

std::uint64_t EncodePreparatorImpl::getTotal(bool perInstance) const {
    return perInstance ? mTotalPerInstance : mTotalPerPrototype;
}

void EncodePreparatorImpl::clear() {
    mInstances.clear();
    mTotalPerPrototype = 0;
    mTotalPerInstance = 0;
    mBoxValid = false;
}

util::Triangulator& EncodePreparatorImpl::getTriangulator() {
    if (!mTriangulator)
        mTriangulator = std::make_unique<util::Triangulator>();
    return *mTriangulator;
}

void EncodePreparatorImpl::prepareMeshName(util::Mesh& mesh) {
    std::string encoded = preparedMeshName(mesh.name);
    if (encoded != mesh.name)
        mesh.name = std::move(encoded);
}

std::string EncodePreparatorImpl::preparedMeshName(const std::string& name) {
    std::wstring wide = util::toUTF16FromUTF8(name);
    mNamePreparator->legalizeAndUniquify(wide, MESH_NAME_KIND, mMeshNamespace);
    return util::toUTF8FromUTF16(wide);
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
                                            const PreparationFlags& flags, const MaterialCache* materials) {
    keepFinalized(finalizeMesh(std::move(mesh), std::move(regions), position, flags, materials, getTriangulator()),
                  results, flags);
}

void EncodePreparatorImpl::keepFinalized(FinalizedMesh made, std::vector<std::shared_ptr<gnrx::Geometry>>& results,
                                         const PreparationFlags& flags) {
    if (!made.geometry)
        return;
    results.push_back(made.geometry);
    if (flags.determineMeshProperties() && !made.geometry->getMeshes().empty()) {
        const std::shared_ptr<gnrx::Mesh>& mesh = made.geometry->getMeshes().front();
        mMeshProperties[mesh.get()] = MeshPropertyEntry{mesh, made.word};
    }
}

EncodePreparatorImpl::FinalizedMesh EncodePreparatorImpl::finalizeMesh(std::unique_ptr<util::Mesh> mesh,
                                                                       MeshTextureRegions regions,
                                                                       const double position[3],
                                                                       const PreparationFlags& flags,
                                                                       const MaterialCache* materials,
                                                                       util::Triangulator& triangulator) const {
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
            mesh = triangulator.triangulate(*mesh, &faceMap, true);
            remapFaceEntries(regions, faceMap);
        } else {
            gnrx::LogFwd<1, gnr::LOG_WARNING>(
                "EncodePreparator::addMeshToResults() : vertex/edge mesh encountered, ignoring triangulate option!");
        }
    } else if (!mesh->holes.empty()) {
        switch (flags.processHoles()) {
        case gnrx::HoleProcessor::TRIANGULATE_FACES_WITH_HOLES: {
            std::vector<std::uint32_t> faceMap;
            mesh = triangulator.triangulateFacesWithHoles(*mesh, &faceMap);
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

    // A large mesh (one merged by material) takes the shared batch threads where the call has
    // worker threads and no one else holds them (a fetch finalizing its entries on them does).
    const util::BatchThreads::Lease batch = flags.workerThreads() > 0 && mesh->faces.size() >= LARGE_MESH_FACES
                                                ? util::BatchThreads::tryShared()
                                                : util::BatchThreads::Lease();
    util::BatchThreads* const batchThreads = batch ? &*batch : nullptr;
    const unsigned threads = batch ? batch->threadsFor(flags.workerThreads()) : 1;

    // 3. vertex normals
    const auto normalAction = flags.processVertexNormals();
    if (normalAction == gnrx::VertexNormalProcessor::NONE || normalAction == gnrx::VertexNormalProcessor::SET_ALL)
        removeAllVertexNormals(*mesh);
    if (normalAction == gnrx::VertexNormalProcessor::SET_MISSING ||
        normalAction == gnrx::VertexNormalProcessor::SET_ALL)
        mesh->fillMissingNormals(batchThreads, threads);

    // 4. - 7. clean-ups
    mesh->removeUnusedNormals(batchThreads, threads);
    if (flags.cleanupVertexNormals())
        mesh->mergeDuplicateNormals(flags.mergeToleranceNormals(), 0);
    for (std::size_t s = 0; s < util::UV_SET_COUNT; ++s)
        mesh->removeUnusedUVs(s, batchThreads, threads);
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
    FinalizedMesh made;
    if (mesh->isEmpty())
        return made;
    if (flags.determineMeshProperties()) {
        if (mesh->isPlanar(PLANARITY_TOLERANCE_DEGREES))
            made.word += 2;
        if (!mesh->isConcave())
            made.word += 1;
    }
    std::string geometryName = mesh->name;
    util::GeometryPtr core(new util::Geometry(std::move(geometryName), std::move(mesh)));
    const TextureRegions tableOfOne{std::move(regions)};
    made.geometry = GeometryImpl::createFromCoreGeometry(core, tableOfOne, position, materials);
    return made;
}

} // namespace core
