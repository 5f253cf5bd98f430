/*
 * Collects shapes as features, each keeping its instances, initial shape index and reports under
 * one id, and turns them into one mesh entry per group of compatible materials. The add methods
 * fill a preparator, or take the shared one, and file its instances; copying in another content's
 * features works on the same maps. Asking for the meshes runs finalize, which needs the store and
 * marks the content so that it can no longer be united into another. The size estimate reads the
 * ungrouped instances, so it works before finalize and without a store.
 */
#include "scenelayer/MergeableNodeContent.h"

#include "scenelayer/BinaryTexture.h"
#include "scenelayer/I3SEncoderContext.h"
#include "scenelayer/I3sMesh.h"
#include "scenelayer/Layer.h"
#include "scenelayer/MaterialDefinition.h"
#include "scenelayer/Store.h"

#include "common/atlas/AtlasPacker.h"

#include "gnr/ContentType.h"
#include "gnrx/DataBackend.h"
#include "gnrx/Geometry.h"
#include "gnrx/InitialShape.h"
#include "gnrx/Material.h"
#include "gnrx/Mesh.h"
#include "gnrx/MeshBuilder.h"
#include "gnrx/Shape.h"
#include "gnrx/Texture.h"
#include "gnrx/URI.h"

#include <cstring>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

namespace {

namespace TA = common::TextureAtlas;

using MeshPtr = std::shared_ptr<gnrx::Mesh>;
using MaterialPtr = std::shared_ptr<gnrx::Material>;
using Pair = std::pair<MeshPtr, MaterialPtr>;

// Meshes of one feature and one material group that share an instance group id. Each mesh keeps
// its own material, since materials in a group need not be the same object.
struct InstanceGroup {
    std::vector<Pair> pairs;
    std::uint64_t groupId = 0;
};

// One feature's share of one material group. A feature whose meshes fall into two material groups
// has an entry in both, with the same id and reports.
struct FeatureEntry {
    std::shared_ptr<gnrx::Reports> reports;
    std::vector<InstanceGroup> groups;
    std::uint64_t featureId = 0;
};

using MaterialGroups = std::map<MaterialPtr, std::vector<FeatureEntry>, MaterialGroupOrder>;

// Looks at the first diffuse texture only: if that one is null or invalid the material counts as
// untextured, even when others follow. The pointer does not own the texture.
const gnrx::Texture* firstDiffuseTexture(const gnrx::Material& material) {
    const auto& textures = material.diffuseMap();
    if (textures.empty() || !textures.front() || !textures.front()->isValid())
        return nullptr;
    return textures.front().get();
}

// An empty matrix means no transformation. The comparison is exact, so a matrix that is off by a
// rounding error counts as a transformation and costs a copy of each mesh.
bool isIdentity(const std::vector<double>& matrix) {
    return matrix.empty() || matrix == gnrx::EncodePreparator::IDENTITY;
}

// The key text of a report; reports without a key are skipped.
const std::wstring* keyOf(const gnrx::Reports::Key& key) {
    return key ? key.get() : nullptr;
}

} // namespace

// Decides which materials may share one mesh entry: two that order neither way are the same map
// key, and their meshes end up together. Adding a criterion here therefore splits groups, and
// removing one merges them. The tests must stay in one fixed sequence for the order to remain
// consistent.
bool MaterialGroupOrder::operator()(const MaterialPtr& a, const MaterialPtr& b) const {
    if (a == b)
        return false;
    // A missing material comes before every real one; two missing ones were already found equal
    // above.
    if (!a || !b)
        return !a;
    const gnrx::Texture* ta = firstDiffuseTexture(*a);
    const gnrx::Texture* tb = firstDiffuseTexture(*b);
    // Untextured materials come first. Past this line both have a texture or neither has, so
    // testing one pointer is enough.
    if ((ta == nullptr) != (tb == nullptr))
        return ta == nullptr;
    if (ta != nullptr && ta->getFormat() != tb->getFormat())
        return ta->getFormat() < tb->getFormat();
    // Only opaque against not opaque matters: opacities 0.3 and 0.7 stay in one group, 0.7 and 1.0
    // do not.
    const bool transparentA = a->opacity() != 1.0;
    const bool transparentB = b->opacity() != 1.0;
    if (transparentA != transparentB)
        return !transparentA;
    if (a->reflectivity() != b->reflectivity())
        return a->reflectivity() < b->reflectivity();
    if (a->shininess() != b->shininess())
        return a->shininess() < b->shininess();
    const std::vector<double>& sa = a->specularColor();
    const std::vector<double>& sb = b->specularColor();
    // Missing components count as 0, so a specular colour of {0.5} equals {0.5, 0, 0}, and
    // components past the third are ignored.
    for (std::size_t i = 0; i < 3; ++i) {
        const double va = i < sa.size() ? sa[i] : 0.0;
        const double vb = i < sb.size() ? sb[i] : 0.0;
        if (va != vb)
            return va < vb;
    }
    // Whatever was not compared, such as which texture of the same format is used, may differ
    // within a group.
    return false;
}

MergeableNodeContent::MergeableNodeContent(gnr::Cache* cache, I3SEncoderContext& context, bool backfaceCulling,
                                           i3s::Layer& layer)
    : mCache(cache), mContext(context), mLayer(layer), mBackfaceCulling(backfaceCulling),
      mData(std::make_unique<Data>()) {}

MergeableNodeContent::~MergeableNodeContent() = default;

std::shared_ptr<gnrx::EncodePreparator> MergeableNodeContent::newPreparator() {
    return gnrx::EncodePreparator::create(true, mContext.namePreparator, mContext.meshNamespace,
                                          mContext.materialNamespace, nullptr);
}

// Created on first use and kept until addPreparedShapes takes it, so shapes added through it in
// between become one feature.
gnrx::EncodePreparator& MergeableNodeContent::getSharedPreparator() {
    if (!mSharedPreparator)
        mSharedPreparator = newPreparator();
    return *mSharedPreparator;
}

// The id comes from the layer, not from a counter in this content, and is the key that joins the
// instance, initial shape and report maps.
std::uint64_t MergeableNodeContent::newFeature(std::size_t initialShapeIndex) {
    const std::uint64_t id = mLayer.takeFeatureId();
    mData->initialShapeByFeature[id] = initialShapeIndex;
    return id;
}

// The box has to be read before the preparator is cleared at the end. The box of this content only
// grows, by one feature's box per call.
void MergeableNodeContent::takeGeometry(gnrx::EncodePreparator& preparator, InstanceList& target) {
    gnrx::BoundingBox box;
    preparator.getBoundingBox(box);
    mBoundingBox.add(box);
    preparator.fetchFinalizedInstances(target, mContext.preparationFlags, mContext.callbacks);
    preparator.clear();
}

void MergeableNodeContent::addFeature(gnrx::EncodePreparator& preparator, std::size_t initialShapeIndex,
                                      const std::shared_ptr<gnrx::Reports>& reports) {
    const std::uint64_t id = newFeature(initialShapeIndex);
    takeGeometry(preparator, mData->instancesByFeature[id]);
    mData->reportsByFeature.emplace(id, reports);
    registerReportTypes(reports);
}

void MergeableNodeContent::addLeafShape(const std::shared_ptr<gnrx::Shape>& shape, std::size_t initialShapeIndex,
                                        const gnr::AttributeMap* initialShapeAttributes,
                                        const std::shared_ptr<gnrx::Reports>& reports) {
    const std::shared_ptr<gnrx::EncodePreparator> preparator = newPreparator();
    preparator->addShape(mCache, shape, initialShapeAttributes, nullptr);
    addFeature(*preparator, initialShapeIndex, reports);
}

void MergeableNodeContent::addInitialShape(const gnrx::InitialShape& initialShape, std::size_t initialShapeIndex,
                                           const std::shared_ptr<gnrx::Reports>& reports) {
    const std::shared_ptr<gnrx::EncodePreparator> preparator = newPreparator();
    preparator->addInitialShape(mCache, initialShape, initialShapeIndex);
    addFeature(*preparator, initialShapeIndex, reports);
}

void MergeableNodeContent::addPreparedShapes(std::size_t initialShapeIndex,
                                             const std::shared_ptr<gnrx::Reports>& reports) {
    // Moving the pointer out makes the next getSharedPreparator call start a new one, also when
    // this one turns out empty. In that case no feature id is taken.
    const std::shared_ptr<gnrx::EncodePreparator> preparator = std::move(mSharedPreparator);
    if (!preparator || preparator->getTotal(false) == 0)
        return;
    addFeature(*preparator, initialShapeIndex, reports);
}

// A report name has one type across all features added here. A name seen as a float may come again
// as a float, but as a string it throws.
void MergeableNodeContent::registerReportTypes(const std::shared_ptr<gnrx::Reports>& reports) {
    if (!reports)
        return;
    const auto add = [this](const gnrx::Reports::Key& key, std::int32_t type) {
        const std::wstring* name = keyOf(key);
        if (name == nullptr)
            return;
        const auto [at, inserted] = mReportTypes.emplace(*name, type);
        if (!inserted && at->second != type)
            throw std::runtime_error("Two reports with same name cannot have different types");
    };
    for (const auto& r : reports->bools)
        add(r.first, gnr::Attributable::PT_BOOL);
    for (const auto& r : reports->floats)
        add(r.first, gnr::Attributable::PT_FLOAT);
    for (const auto& r : reports->strings)
        add(r.first, gnr::Attributable::PT_STRING);
}

// Copies the features, so the other content keeps its own. The geometry behind the instances is
// not rebuilt.
void MergeableNodeContent::unite(const std::shared_ptr<i3s::IMergeableNodeContent>& other) {
    const auto* content = dynamic_cast<const MergeableNodeContent*>(other.get());
    // A null pointer ends up here too, as the cast of null gives null.
    if (content == nullptr)
        throw std::invalid_argument("Only scene layer node contents of the encoder can be united.");
    if (content->mFinalized)
        throw std::runtime_error("Cannot unite with mesh - only with shape possible");
    if (content == this)
        return;
    const Data& from = *content->mData;
    // emplace leaves an existing id untouched, so features already present win over those coming
    // in. The two maps below follow the same rule.
    for (const auto& [id, instances] : from.instancesByFeature)
        mData->instancesByFeature.emplace(id, instances);
    for (const auto& [id, index] : from.initialShapeByFeature)
        mData->initialShapeByFeature.emplace(id, index);
    for (const auto& [id, reports] : from.reportsByFeature)
        mData->reportsByFeature.emplace(id, reports);
}

std::vector<i3s::NodeMeshEntry> MergeableNodeContent::getMeshes() {
    finalize();
    return mData->meshes;
}

// Works in two passes: the first sorts every mesh by material, then feature, then instance group;
// the second builds one mesh, attribute storage and material definition for each material group.
// Each call rebuilds the list and takes new instance group ids from the layer.
void MergeableNodeContent::finalize() {
    if (mStore == nullptr)
        throw std::logic_error("Scene layer node content without a store.");
    std::map<std::uint64_t, std::shared_ptr<gnrx::Reports>> reports = mData->reportsByFeature;

    MaterialGroups groups;
    for (const auto& [featureId, instances] : mData->instancesByFeature) {
        std::map<MaterialPtr, std::map<std::uint64_t, std::vector<Pair>>, MaterialGroupOrder> byMaterial;
        // Shared by all instances of this feature that do not get an id of their own, and taken
        // only once one of them turns up.
        std::optional<std::uint64_t> sharedGroup;
        for (const auto& instance : instances) {
            const std::shared_ptr<gnrx::Geometry>& geometry = instance.getGeometry();
            if (!geometry)
                continue;
            const gnrx::URIPtr uri = geometry->getURI();
            std::uint64_t groupId = 0;
            // Cached geometry that is not built in gets a group id per instance; the rest of the
            // feature shares one. If the layer hands out 5, 6, 7, then instances cached, uncached,
            // cached, uncached get 5, 6, 7, 6.
            if (uri && gnrx::DataBackend::isCached(mCache, gnr::CT_GEOMETRY, uri) &&
                uri->getScheme() != gnrx::URI::SCHEME_BUILTIN) {
                groupId = mLayer.takeInstanceGroupId();
            } else {
                if (!sharedGroup)
                    sharedGroup = mLayer.takeInstanceGroupId();
                groupId = *sharedGroup;
            }
            const std::vector<double>& matrix = instance.getTransformation();
            const bool identity = isIdentity(matrix);
            const auto& meshes = geometry->getMeshes();
            const auto& materials = instance.getMaterials();
            for (std::size_t i = 0; i < meshes.size(); ++i) {
                if (!meshes[i])
                    continue;
                // Meshes are immutable: an untransformed one is shared, not copied.
                MeshPtr placed = identity ? meshes[i] : gnrx::MeshBuilder(*meshes[i], matrix).createShared();
                // Meshes beyond the end of the material list are kept with a null material, which
                // forms a group of its own.
                const MaterialPtr material = i < materials.size() ? materials[i] : MaterialPtr();
                byMaterial[material][groupId].emplace_back(std::move(placed), material);
            }
        }
        for (auto& [material, groupsById] : byMaterial) {
            // The key is the first material that reached the group; later equivalent ones join it.
            // Features arrive in ascending id order, so the entries are in that order too.
            std::vector<FeatureEntry>& entries = groups[material];
            FeatureEntry entry;
            // Gives a null pointer for a feature without reports, so that each entry still has a
            // slot in the report list.
            entry.reports = reports[featureId];
            entry.featureId = featureId;
            entry.groups.reserve(groupsById.size());
            for (auto& [groupId, pairs] : groupsById)
                entry.groups.push_back({std::move(pairs), groupId});
            entries.push_back(std::move(entry));
        }
    }

    mData->meshes.clear();
    mData->meshes.reserve(groups.size());
    i3s::AttributeManager& attributeManager = mStore->getAttributeManager();
    for (const auto& [material, entries] : groups) {
        // A set, because several features can stem from the same initial shape.
        std::set<std::uint64_t> initialShapes;
        std::vector<i3s::FeatureMeshes> features;
        std::vector<std::vector<i3s::MaterialDefinition::MeshEntry>> materialGroups;
        std::vector<std::shared_ptr<gnrx::Reports>> featureReports;
        std::vector<std::uint64_t> ids;
        features.reserve(entries.size());
        featureReports.reserve(entries.size());
        ids.reserve(entries.size());
        for (const FeatureEntry& entry : entries) {
            // Throws when a feature has no initial shape index, so whatever adds instances must
            // also record one under the same id.
            initialShapes.insert(mData->initialShapeByFeature.at(entry.featureId));
            i3s::FeatureMeshes feature;
            feature.featureId = entry.featureId;
            feature.groups.reserve(entry.groups.size());
            for (const InstanceGroup& group : entry.groups) {
                i3s::GroupMeshes meshes;
                meshes.groupId = group.groupId;
                meshes.meshes.reserve(group.pairs.size());
                meshes.materials.reserve(group.pairs.size());
                // One list per instance group, running on across all features of this material.
                // None is empty, because a group comes into being only with its first mesh, which
                // meets the precondition of MaterialDefinition::create.
                auto& materialGroup = materialGroups.emplace_back();
                materialGroup.reserve(group.pairs.size());
                for (const auto& [mesh, pairMaterial] : group.pairs) {
                    meshes.meshes.push_back(mesh);
                    meshes.materials.push_back(pairMaterial);
                    materialGroup.push_back({mesh, pairMaterial});
                }
                feature.groups.push_back(std::move(meshes));
            }
            // The three lists grow together: index i means the same feature in features,
            // featureReports and ids.
            features.push_back(std::move(feature));
            featureReports.push_back(entry.reports);
            ids.push_back(entry.featureId);
        }
        i3s::NodeMeshEntry meshEntry;
        meshEntry.mesh = std::make_shared<i3s::I3sMesh>(features, std::move(initialShapes), *mStore);
        meshEntry.attributes = attributeManager.createAttributeStorage(featureReports, ids);
        meshEntry.material = i3s::MaterialDefinition::create(materialGroups, mBackfaceCulling);
        mData->meshes.push_back(std::move(meshEntry));
    }
    mFinalized = true;
}

// Returns the larger of a geometry and a texture estimate, not their sum. A single mesh of 100
// faces counts 100 * 132 + 16 = 13216; with a texture area of 256 * 256 = 65536 the result is
// 65536.
std::uint64_t MergeableNodeContent::getEstimatedSize() const {
    std::uint64_t geometry = 0;
    for (const auto& [featureId, instances] : mData->instancesByFeature)
        for (const auto& instance : instances)
            if (const auto& g = instance.getGeometry())
                for (const auto& mesh : g->getMeshes())
                    if (mesh)
                        geometry += static_cast<std::uint64_t>(mesh->getFaceCount()) * 132u + 16u;
    const std::uint64_t texture = estimateTextureArea();
    return geometry > texture ? geometry : texture;
}

std::uint32_t MergeableNodeContent::estimateTextureArea() const {
    const TA::MaterialComparator fresh;
    // Unlike finalize, this can run before a store is set; a default comparator then takes the
    // place of the store's.
    i3s::TextureGroups groups(mStore != nullptr ? mStore->getMaterialComparator() : fresh);
    bool any = false;
    for (const auto& [featureId, instances] : mData->instancesByFeature)
        for (const auto& instance : instances) {
            const auto& g = instance.getGeometry();
            if (!g)
                continue;
            const auto& meshes = g->getMeshes();
            const auto& materials = instance.getMaterials();
            // Meshes without a material take no texture space and are left out, whereas finalize
            // keeps them.
            for (std::size_t i = 0; i < meshes.size() && i < materials.size(); ++i)
                if (meshes[i] && materials[i]) {
                    groups.add(*meshes[i], materials[i]);
                    any = true;
                }
        }
    if (!any)
        return 0;
    const std::vector<TA::AtlasEntry> entries = groups.getEntries();
    const TA::AtlasInput input = TA::createAtlasInput(entries);
    TA::SingleAtlasPacker packer;
    packer.margin = 22;
    packer.minCell = 32;
    packer.minSize = 10;
    packer.atlasSize = 2048;
    // One margin is held back from the atlas side, which leaves 2026 as the largest texture.
    packer.maxTextureSize = 2048 - 22;
    packer.texelSize = 0.0;
    std::vector<TA::AtlasLayout> layouts;
    try {
        // The packer reports textures that do not fit by throwing, so the message prefix is what
        // tells that case from real errors. Its length of 26 must change along with the text.
        layouts = packer.pack(input);
    } catch (const std::runtime_error& e) {
        // Textures that do not fit one atlas fill it.
        if (std::strncmp(e.what(), "Texture atlas does not fit", 26) != 0)
            throw;
        // A full atlas counts as 2048 * 2048 = 4194304.
        return packer.atlasSize * packer.atlasSize;
    }
    if (layouts.empty())
        return 0;
    // Only the first layout is counted, as the sum over its sizes: 512 by 512 and 256 by 256 give
    // 262144 + 65536 = 327680.
    std::uint32_t area = 0;
    for (const TA::AtlasSize& size : layouts.front().sizes)
        area += size.width * size.height;
    return area;
}
