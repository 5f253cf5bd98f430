#include "encodeprep/EncodePreparatorImpl.h"

#include "derivation/DerivationContext.h"
#include "encodeprep/atlas/TextureAtlasBuilder.h"
#include "generate/GenerateContextImpl.h"
#include "generate/ShapeTree.h"
#include "generate/ShapeVisitor.h"
#include "log/LogImpl.h"
#include "material/MaterialImpl.h"
#include "shape/Shape.h"
#include "shapeview/ShapeImpl.h"

#include "gnrx/BoundingBox.h"
#include "gnrx/DataBackend.h"
#include "gnrx/InitialShape.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/Shape.h"
#include "gnrx/StatusException.h"

#include "util/Geometry.h"
#include "util/GeometryPtr.h"
#include "util/base/BatchThreads.h"
#include "util/base/StringConversion.h"
#include "util/mesh/AttributeCleanup.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/SplitByMaterial.h"
#include "util/mesh/UnifyIndices.h"
#include "util/mesh/VertexNormals.h"
#include "util/mesh/VertexWeld.h"

#include <boost/format.hpp>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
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
    : mSettings{removeTexturesWithoutUVs, materialTransformer}, mNamePreparator(&namePreparator),
      mMeshNamespace(meshNamespace), mMaterialNamespace(materialNamespace) {}

EncodePreparatorImpl::~EncodePreparatorImpl() = default;

EncodePreparatorImpl::Instance::~Instance() = default;

namespace {

// Bytes a prototype's mesh occupies: its records and reserved list capacities, or with asCopy
// those a copy of it reserves (exactly the length of each list, the name's text at least the
// capacity of an empty string).
std::uint64_t meshBytes(const util::Mesh& mesh, bool asCopy) {
    const auto reserved = [asCopy](const auto& list) { return asCopy ? list.size() : list.capacity(); };
    std::uint64_t bytes =
        sizeof(util::Mesh) + (asCopy ? std::max(mesh.name.size(), std::string().capacity()) : mesh.name.capacity());
    bytes += reserved(mesh.vertices) * sizeof(util::Vector3f);
    bytes += reserved(mesh.normals) * sizeof(util::Vector3f);
    bytes += sizeof(util::UVSets);
    for (const auto& uvs : mesh.uvSets)
        bytes += reserved(uvs) * sizeof(util::Vector2f);
    for (const auto* list : {&mesh.faces, &mesh.edges, &mesh.points}) {
        bytes += reserved(*list) * sizeof(util::Mesh::Polygon);
        std::size_t indices = 0;
        for (const util::Mesh::Polygon& p : *list) {
            indices += reserved(p.indices) + reserved(p.normalIndices);
            for (const auto& uv : p.uvIndices)
                indices += reserved(uv);
        }
        bytes += indices * sizeof(std::uint32_t);
    }
    bytes += reserved(mesh.faceMaterials) * sizeof(util::Material);
    bytes += reserved(mesh.faceMaterialStarts) * sizeof(std::uint32_t);
    bytes += reserved(mesh.holes) * sizeof(std::uint32_t);
    return bytes;
}

} // namespace

std::uint64_t EncodePreparatorImpl::Prototype::getSize() {
    if (size >= 0)
        return static_cast<std::uint64_t>(size);
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < meshes.size(); ++i)
        if (const util::Mesh* mesh = meshes[i].get())
            bytes += meshBytes(*mesh, i < heldMeshes.size() && heldMeshes[i]);
    size = static_cast<std::int64_t>(bytes);
    return bytes;
}

namespace {
void requireFinite(const util::Geometry* geometry, const std::array<double, 3>& origin,
                   const std::array<double, 16>& transformation, const std::wstring& initialShapeName,
                   std::int32_t initialShapeIndex);
} // namespace

void EncodePreparatorImpl::addInitialShape(gnr::Cache* cache, const gnrx::InitialShape& initialShape,
                                           std::size_t initialShapeIndex) {
    std::array<double, 3> origin{0.0, 0.0, 0.0};
    std::wstring warnings;
    const std::unique_ptr<Shape> shape = createCoreShape(initialShape, origin, warnings);
    if (!warnings.empty())
        gnrx::LogFwd<1, gnr::LOG_WARNING>("%s") % warnings;

    util::Matrixd trafo = util::Matrixd::identity();
    shape->getGeometryTrafo(trafo);
    const wchar_t* name = initialShape.getName();
    requireFinite(shape->geometry.get(), origin, trafo.m, name != nullptr ? std::wstring(name) : std::wstring(),
                  static_cast<std::int32_t>(initialShapeIndex));
    const std::shared_ptr<gnrx::Material> material = gnrx::MaterialBuilder().createShared();
    addInstance(cache, shape->geometry, nullptr, origin, trafo.m, *material,
                static_cast<std::int32_t>(initialShapeIndex), name != nullptr ? std::wstring(name) : std::wstring(),
                initialShape.getAttributeMap(),
                static_cast<std::int32_t>(getInitialShapePseudoShapeId(initialShapeIndex)), L"<none>", nullptr);
}

namespace {

const util::Material& coreMaterialOf(const gnrx::Material& material) {
    const auto* impl = dynamic_cast<const MaterialImpl*>(&material);
    if (impl == nullptr)
        throw std::invalid_argument("EncodePreparator: not a material of this runtime");
    return impl->getCoreMaterial();
}

// The rotation of an initial shape's origin, from its angles in degrees.
util::Matrixd originRotation(const std::array<double, 3>& angles) {
    const double k = static_cast<double>(util::DEG_TO_RAD_F);
    const double ax = angles[0] * k;
    const double ay = angles[1] * k;
    const double az = angles[2] * k;
    const double sx = std::sin(ax), cx = std::cos(ax), sy = std::sin(ay), cy = std::cos(ay), sz = std::sin(az),
                 cz = std::cos(az);
    util::Matrixd rotation = util::Matrixd::identity();
    rotation.m = {cy * cz,
                  cy * sz,
                  -sy,
                  0,
                  sx * sy * cz - cx * sz,
                  sx * sy * sz + cx * cz,
                  sx * cy,
                  0,
                  cx * sy * cz + sx * sz,
                  cx * sy * sz - sx * cz,
                  cx * cy,
                  0,
                  0,
                  0,
                  0,
                  1};
    return rotation;
}

} // namespace

// What an initial shape's leaves share as they are prepared: interned rule names by text, and the
// initial shape's name (one look-up in the process-wide table per distinct name), the materials
// last combined and the rotation of the origin.
class EncodePreparatorImpl::LeafCache {
public:
    // The name every leaf of the initial shape gives, the derivation context's own text.
    const gnrx::uri::InternedString& initialShapeName(const std::wstring& name) {
        if (mInitialShapeName == nullptr || mInitialShapeNameText != &name) {
            mInitialShapeNameText = &name;
            mInitialShapeName = &get(name);
        }
        return *mInitialShapeName;
    }

    // A leaf's rule name, by its rule: the leaves of one initial shape share the rule file.
    const gnrx::uri::InternedString& ruleName(const ShapeImpl& leaf) {
        return ruleName(leaf.getCoreShape(), [&leaf]() -> const ShapeImpl& { return leaf; });
    }
    // The same for a core leaf, seen through the view `view()` gives when its rule is new.
    template <class View> const gnrx::uri::InternedString& ruleName(const Shape& leaf, const View& view) {
        const auto rule = leaf.ruleIndex;
        const auto found = mRuleNames.find(rule);
        if (found != mRuleNames.end())
            return found->second;
        return mRuleNames.emplace(rule, get(gnrx::ShapeUtils::getRuleName(view()))).first->second;
    }

    // The leaves of one initial shape share its origin: its rotation is made once.
    const util::Matrixd& rotation(const std::array<double, 3>& angles) {
        if (!mRotation || std::memcmp(angles.data(), mAngles.data(), sizeof angles) != 0) {
            mAngles = angles;
            mRotation = originRotation(angles);
        }
        return *mRotation;
    }

    const gnrx::uri::InternedString& get(const std::wstring& name) {
        const auto found = mNames.find(name);
        if (found != mNames.end())
            return found->second;
        return mNames.emplace(name, gnrx::uri::InternedString(name)).first->second;
    }

    // The material `combine` makes of a mesh's and a shape's material, remembered for the next
    // leaves: a lot's leaves mostly repeat a few pairs (a wall, a window, a wall, ...).
    // `meshKind` tells apart meshes whose differences change the result (their UV sets, whether
    // they have faces).
    template <class Combine>
    const util::Material& combined(const util::Material& mesh, const util::Material& shape, std::uint32_t meshKind,
                                   const Combine& combine) {
        for (const std::optional<Combination>& c : mCombinations)
            if (c && c->mesh == mesh && &c->mesh.getDefaultValues() == &mesh.getDefaultValues() && c->shape == shape &&
                c->meshKind == meshKind)
                return c->combined;
        std::optional<Combination>& slot = mCombinations[mNextCombination];
        mNextCombination = (mNextCombination + 1) % mCombinations.size();
        slot.emplace(Combination{mesh, shape, meshKind, combine()});
        return slot->combined;
    }

private:
    struct Combination {
        util::Material mesh, shape;
        std::uint32_t meshKind;
        util::Material combined;
    };

    std::map<std::wstring, gnrx::uri::InternedString, std::less<>> mNames;
    std::array<std::optional<Combination>, 4> mCombinations;
    std::size_t mNextCombination = 0;
    std::map<decltype(Shape::ruleIndex), gnrx::uri::InternedString> mRuleNames;
    const std::wstring* mInitialShapeNameText = nullptr;
    const gnrx::uri::InternedString* mInitialShapeName = nullptr;
    std::array<double, 3> mAngles{};
    std::optional<util::Matrixd> mRotation;
};

void EncodePreparatorImpl::addShape(gnr::Cache* cache, const std::shared_ptr<gnrx::Shape>& shape,
                                    const gnr::AttributeMap* initialShapeAttributes,
                                    const std::shared_ptr<gnrx::Reports>& reports) {
    if (!shape)
        throw std::invalid_argument("EncodePreparator::addShape(): not a shape of this runtime");
    commit(prepareShape(mSettings, cache, *shape, initialShapeAttributes, reports, nullptr));
}

namespace {

// What a leaf's preparation reads of its shape: the core geometry (the shape's own, or that of
// its converted geometry, with that geometry's URI) and the placement in the initial shape's
// frame around the origin.
struct LeafInput {
    util::GeometryPtr core;
    std::shared_ptr<gnrx::URI> uri;
    std::array<double, 3> origin{};
    util::Matrixd trafo;
};

// rotation x geometryTrafo. The identity rotation (zeros of either sign) gives a finite matrix
// without negative zeros unchanged: each sum of the product starts at +0 and adds one exact term.
void rotate(util::Matrixd& out, const util::Matrixd& rotation, const util::Matrixd& geometryTrafo) {
    if (rotation == util::Matrixd::identity() &&
        std::all_of(geometryTrafo.m.begin(), geometryTrafo.m.end(),
                    [](double v) { return std::isfinite(v) && !(v == 0.0 && std::signbit(v)); })) {
        out = geometryTrafo;
        return;
    }
    util::Matrixd::multiply(out, rotation, geometryTrafo);
}

LeafInput leafInput(const Shape& leaf, DerivationContext& context, const util::Matrixd& rotation) {
    LeafInput in;
    util::Matrixd geometryTrafo = util::Matrixd::identity();
    leaf.getGeometryTrafo(geometryTrafo);
    rotate(in.trafo, rotation, geometryTrafo);
    in.origin = context.worldOrigin;

    const util::GeometryPtr& own = leaf.geometry;
    std::shared_ptr<gnrx::Geometry> geometry;
    if (own)
        geometry = context.geometryConverter.findGeometry(own);
    if (own && !geometry) {
        // What the shape's geometry would give (a conversion under the empty URI, which reads back
        // this very core geometry without warnings), without converting it to encoder meshes.
        in.core = own;
    } else if (geometry) {
        in.uri = geometry->getURI();
        std::wstring warnings;
        if (const auto* impl = dynamic_cast<const GeometryImpl*>(geometry.get()))
            in.core = impl->getCoreGeometry(&warnings);
        if (!warnings.empty())
            gnrx::LogFwd<1, gnr::LOG_WARNING>("%s") % warnings;
    }
    return in;
}

// Refuses what no format can write: a vertex of the geometry, or its placement, that is not a
// finite number. Every encoder's leaves (and the lots of its error fall-back) pass here; what a
// caller places itself (addInstance) is its own.
void requireFinite(const util::Geometry* geometry, const std::array<double, 3>& origin,
                   const std::array<double, 16>& transformation, const std::wstring& initialShapeName,
                   std::int32_t initialShapeIndex) {
    const auto refuse = [&](const char* what) {
        const std::string text = (boost::format("initial shape '%1%' (index %2%): %3% is not finite") %
                                  util::toUTF8FromUTF16(initialShapeName) % initialShapeIndex % what)
                                     .str();
        gnrx::LogFormatter(gnr::LOG_ERROR, "%1%") % text;
        throw gnrx::StatusException(gnr::STATUS_ILLEGAL_GEOMETRY, text);
    };
    if (geometry == nullptr)
        return;
    bool vertices = false;
    for (std::size_t m = 0; m < geometry->getMeshCount(); ++m)
        for (const util::Vector3f& v : geometry->getMesh(m).vertices) {
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
                refuse("a vertex of a shape");
            vertices = true;
        }
    // A placement is only written with the vertices it moves.
    const auto finite = [](double v) { return std::isfinite(v); };
    if (vertices && (!std::all_of(origin.begin(), origin.end(), finite) ||
                     !std::all_of(transformation.begin(), transformation.end(), finite)))
        refuse("the placement of a shape");
}

std::array<double, 3> originAngles(const DerivationContext& context) {
    return {context.worldOrientation.x, context.worldOrientation.y, context.worldOrientation.z};
}

} // namespace

EncodePreparatorImpl::PreparedShape EncodePreparatorImpl::prepareShape(const Settings& settings, gnr::Cache* cache,
                                                                       const gnrx::Shape& shape,
                                                                       const gnr::AttributeMap* initialShapeAttributes,
                                                                       const std::shared_ptr<gnrx::Reports>& reports,
                                                                       LeafCache* names) {
    const auto* view = dynamic_cast<const ShapeImpl*>(&shape);
    if (view == nullptr)
        throw std::invalid_argument("EncodePreparator::addShape(): not a shape of this runtime");
    DerivationContext& context = *view->getDerivationContext();
    const std::array<double, 3> angles = originAngles(context);
    util::Matrixd turned;
    const util::Matrixd& rotation = names != nullptr ? names->rotation(angles) : (turned = originRotation(angles));
    const LeafInput in = leafInput(view->getCoreShape(), context, rotation);
    // A view made for the leaf has its shape's material; another may have been handed out.
    std::shared_ptr<gnrx::Material> material;
    const util::Material* shapeMaterial = &view->getCoreShape().material;
    if (names == nullptr) {
        material = view->getMaterial();
        shapeMaterial = &coreMaterialOf(*material);
    }
    const gnrx::uri::InternedString initialShapeName = names != nullptr
                                                           ? names->initialShapeName(context.initialShapeName)
                                                           : gnrx::uri::InternedString(context.initialShapeName);
    const gnrx::uri::InternedString ruleName =
        names != nullptr ? names->ruleName(*view) : gnrx::uri::InternedString(gnrx::ShapeUtils::getRuleName(*view));
    requireFinite(in.core.get(), in.origin, in.trafo.m, initialShapeName,
                  static_cast<std::int32_t>(context.initialShapeIndex));
    return prepareInstance(settings, cache, in.core, in.uri, in.origin, in.trafo.m, *shapeMaterial,
                           static_cast<std::int32_t>(context.initialShapeIndex), initialShapeName,
                           initialShapeAttributes, static_cast<std::int32_t>(view->getID()), ruleName, reports, names);
}

EncodePreparatorImpl::PreparedLeaves
EncodePreparatorImpl::prepareLeaves(const Settings& settings, gnr::Cache* cache, const std::shared_ptr<ShapeTree>& tree,
                                    const gnr::AttributeMap* initialShapeAttributes) {
    PreparedLeaves prepared;
    try {
        // The leaves in the order of the leaf iterator, each seen through a view as it sees it.
        std::vector<Shape*> leaves;
        CollectLeafShapesVisitor visitor(&leaves);
        for (Shape* leaf : tree->leafShapes)
            visitor.visit(leaf);
        prepared.leaves = leaves.size();
        if (settings.mergeAhead) {
            // The records are kept back until the merge ahead succeeds: after a failure the leaves
            // prepared one by one log them again.
            LogImpl::HeldRecords records;
            try {
                {
                    const LogImpl::HoldRecords hold(records);
                    prepareMergedLeaves(settings, cache, tree, leaves, initialShapeAttributes, prepared);
                }
                records.emit();
                return prepared;
            } catch (...) {
                // Prepared one by one below: the leaves before the failure, and the failure.
                prepared.shapes.clear();
            }
        }
        prepared.shapes.reserve(leaves.size());
        LeafCache names;
        static const std::shared_ptr<gnrx::Reports> noReports;
        for (const Shape* leaf : leaves) {
            const ShapeImpl view(*leaf, tree->derivationContext, tree);
            prepared.shapes.push_back(prepareShape(settings, cache, view, initialShapeAttributes, noReports, &names));
        }
        if (settings.mergeAhead)
            prepareLot(prepared, settings.instancing);
    } catch (...) {
        prepared.failure = std::current_exception();
    }
    return prepared;
}

namespace {
util::Material combinedMaterial(const EncodePreparatorImpl::Settings& settings, const util::Mesh& mesh,
                                const util::Material& meshMaterial, const util::Material& shapeMaterial,
                                const gnr::AttributeMap* initialShapeAttributes);
std::uint32_t meshKindOf(const util::Mesh& mesh);
} // namespace

namespace {

// Instances that never move, made in blocks of a few kilobytes: a block stays well below the size
// from which the allocator maps memory of its own, since freeing such a mapping raises that size
// for the rest of the process (and large lists made later would stay in the heap).
class PlacementBlocks {
public:
    EncodePreparatorImpl::Instance& next() {
        if (mUsed == BLOCK) {
            mBlocks.push_back(std::make_unique<EncodePreparatorImpl::Instance[]>(BLOCK));
            mUsed = 0;
        }
        return mBlocks.back()[mUsed++];
    }

private:
    static constexpr std::size_t BLOCK = 32;
    std::vector<std::unique_ptr<EncodePreparatorImpl::Instance[]>> mBlocks;
    std::size_t mUsed = BLOCK;
};

util::Matrixf toFloats(const std::array<double, 16>& t) {
    util::Matrixf m;
    for (std::size_t i = 0; i < 16; ++i)
        m.m[i] = static_cast<float>(t[i]);
    return m;
}

// A lot's meshes as its leaves give them: each material once, in the order of first use, into the
// lot; each mesh's box into its leaf's; the empty meshes only counted.
class LotMeshes {
public:
    explicit LotMeshes(EncodePreparatorImpl::PreparedLot& lot) : mLot(lot) {}

    // One mesh of a leaf placed by m.
    void add(const util::Mesh& mesh, const util::Material& material, const EncodePreparatorImpl::Instance& instance,
             const util::Matrixf& m, std::array<double, 6>& box) {
        // Leaves repeat their materials: the last one is known at once.
        if (mLastSeen == nullptr || !(*mLastSeen == material)) {
            const auto at = std::lower_bound(mSeen.begin(), mSeen.end(), material);
            if (at == mSeen.end() || material < *at) {
                mSeen.insert(at, material);
                mLot.materials.push_back(material);
            }
            mLastSeen = &material;
        }
        // Both corners as the points getBoundingBox adds.
        const std::array<float, 6> b = mesh.getBoundingBox(m);
        for (std::size_t a = 0; a < 3; ++a) {
            for (const double c : {b[a] + instance.origin[a], b[3 + a] + instance.origin[a]}) {
                box[a] = std::min(box[a], c);
                box[3 + a] = std::max(box[3 + a], c);
            }
        }
        if (mesh.isEmpty()) {
            ++mLot.emptyMeshes;
            return;
        }
        meshes.push_back(EncodePreparatorImpl::LotMesh{&mesh, &material, &instance});
    }

    // Every mesh of a prepared instance, its box made of theirs.
    void addInstance(EncodePreparatorImpl::Instance& instance) {
        const EncodePreparatorImpl::Prototype& prototype = *instance.prototype;
        const util::Matrixf m = toFloats(instance.transformation);
        std::array<double, 6> box{DBL_MAX, DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX, -DBL_MAX};
        for (std::size_t j = 0; j < prototype.meshes.size(); ++j)
            add(*prototype.meshes[j], instance.materials.at(j), instance, m, box);
        instance.hasBox = !prototype.meshes.empty();
        instance.box = box;
    }

    std::vector<EncodePreparatorImpl::LotMesh> meshes;

private:
    EncodePreparatorImpl::PreparedLot& mLot;
    std::vector<util::Material> mSeen; // sorted
    const util::Material* mLastSeen = nullptr;
};

} // namespace

void EncodePreparatorImpl::prepareMergedLeaves(const Settings& settings, gnr::Cache* cache,
                                               const std::shared_ptr<ShapeTree>& tree,
                                               const std::vector<Shape*>& leaves,
                                               const gnr::AttributeMap* initialShapeAttributes,
                                               PreparedLeaves& prepared) {
    DerivationContext& context = *tree->derivationContext;
    LeafCache names;
    static const std::shared_ptr<gnrx::Reports> noReports;
    const util::Matrixd& rotation = names.rotation(originAngles(context));
    const gnrx::uri::InternedString& initialShapeName = names.initialShapeName(context.initialShapeName);
    const auto initialShapeIndex = static_cast<std::int32_t>(context.initialShapeIndex);

    auto lot = std::make_shared<PreparedLot>();
    LotMeshes meshes(*lot);
    // What the merged leaves' meshes need until the entries are made: their placements (that
    // never move), geometries, split meshes and materials.
    PlacementBlocks placements;
    std::vector<util::GeometryPtr> geometries;
    std::vector<std::unique_ptr<util::Mesh>> parts;
    std::deque<util::Material> materials;
    std::vector<std::size_t> joined; // prepared shapes with a cached geometry whose meshes join the lot
    std::size_t mergedAt = SIZE_MAX;
    std::uint64_t size = 0;
    auto merged = std::make_shared<Instance>();
    merged->prototype = std::make_shared<Prototype>();
    merged->lot = lot;
    merged->box = {DBL_MAX, DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX, -DBL_MAX};

    for (const Shape* leaf : leaves) {
        LeafInput in = leafInput(*leaf, context, rotation);
        requireFinite(in.core.get(), in.origin, in.trafo.m, initialShapeName, initialShapeIndex);
        const gnrx::uri::InternedString& ruleName =
            names.ruleName(*leaf, [&]() { return ShapeImpl(*leaf, tree->derivationContext, tree); });
        const auto shapeId = static_cast<std::int32_t>(static_cast<std::uint32_t>(leaf->id));
        if (in.uri && in.uri->isValid() && cache != nullptr &&
            gnrx::DataBackend::isCached(cache, gnr::CT_GEOMETRY, in.uri)) {
            // A cached geometry keeps its instance (and prototype): instanced at the fetch, or
            // with its meshes in the lot.
            PreparedShape shape = prepareInstance(settings, cache, in.core, in.uri, in.origin, in.trafo.m,
                                                  leaf->material, initialShapeIndex, initialShapeName,
                                                  initialShapeAttributes, shapeId, ruleName, noReports, &names);
            if (!settings.instancing) {
                meshes.addInstance(*shape.instance);
                joined.push_back(prepared.shapes.size());
            }
            prepared.shapes.push_back(std::move(shape));
            continue;
        }

        // Merged into the lot's one instance, in the place of the first such leaf.
        if (mergedAt == SIZE_MAX) {
            mergedAt = prepared.shapes.size();
            prepared.shapes.emplace_back();
        }
        Instance& placement = placements.next();
        placement.initialShapeName = initialShapeName;
        placement.shapeName = ruleName;
        placement.initialShapeIndex = initialShapeIndex;
        placement.shapeId = shapeId;
        placement.origin = in.origin;
        placement.transformation = in.trafo.m;
        if (!in.core)
            continue;
        const util::Matrixf m = toFloats(placement.transformation);
        std::array<double, 6> box{DBL_MAX, DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX, -DBL_MAX};
        const util::Geometry& geometry = *in.core;
        const std::size_t meshCount = geometry.getMeshCount();
        std::size_t own = 0;
        const auto add = [&](const util::Mesh& mesh, bool held) {
            size += meshBytes(mesh, held);
            const auto combine = [&] {
                return combinedMaterial(settings, mesh, mesh.material, leaf->material, initialShapeAttributes);
            };
            // A transformer sees the initial shape's attributes: its results are not remembered.
            const util::Material& material =
                settings.materialTransformer != nullptr
                    ? materials.emplace_back(combine())
                    : materials.emplace_back(names.combined(mesh.material, leaf->material, meshKindOf(mesh), combine));
            meshes.add(mesh, material, placement, m, box);
            ++own;
        };
        for (std::size_t i = 0; i < meshCount; ++i) {
            const util::Mesh& mesh = geometry.getMesh(i);
            if (mesh.faceMaterialStarts.empty()) {
                add(mesh, true);
                continue;
            }
            const std::size_t first = parts.size();
            std::vector<std::unique_ptr<util::Mesh>> split;
            util::mesh::splitByMaterial(mesh, split);
            for (auto& part : split)
                parts.push_back(std::move(part));
            for (std::size_t k = first; k < parts.size(); ++k)
                add(*parts[k], false);
        }
        geometries.push_back(std::move(in.core));
        if (own != 0) {
            merged->hasBox = true;
            for (std::size_t a = 0; a < 3; ++a) {
                merged->box[a] = std::min(merged->box[a], box[a]);
                merged->box[3 + a] = std::max(merged->box[3 + a], box[3 + a]);
            }
        }
    }
    buildLotEntries(meshes.meshes, *lot);

    // The entries hold copies now: the joined instances let go of their meshes.
    for (const std::size_t i : joined) {
        Instance& instance = *prepared.shapes[i].instance;
        instance.prototype->meshes.clear();
        instance.prototype->heldMeshes.clear();
        instance.lot = lot;
    }
    if (mergedAt != SIZE_MAX) {
        merged->prototype->size = static_cast<std::int64_t>(size);
        prepared.shapes[mergedAt] = PreparedShape{std::move(merged), nullptr, size};
    }
}

void EncodePreparatorImpl::prepareLot(PreparedLeaves& leaves, bool instancing) {
    auto lot = std::make_shared<PreparedLot>();
    LotMeshes meshes(*lot);
    for (PreparedShape& shape : leaves.shapes) {
        Instance& instance = *shape.instance;
        // Instanced at the fetch: kept as it is.
        if (instancing && shape.key)
            continue;
        meshes.addInstance(instance);
    }
    buildLotEntries(meshes.meshes, *lot);

    // The entries hold copies now: the merged instances let go of their meshes. Those that share
    // no prototype become one instance of the lot, in the place of the first, which counts their
    // sizes and spans their boxes; those with a cached geometry stay, for the prototype table.
    auto merged = std::make_shared<Instance>();
    merged->prototype = std::make_shared<Prototype>();
    merged->lot = lot;
    merged->box = {DBL_MAX, DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX, -DBL_MAX};
    std::uint64_t size = 0;
    std::size_t at = leaves.shapes.size();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < leaves.shapes.size(); ++i) {
        PreparedShape& shape = leaves.shapes[i];
        Instance& instance = *shape.instance;
        const auto keep = [&] {
            if (kept != i)
                leaves.shapes[kept] = std::move(shape);
            ++kept;
        };
        if (instancing && shape.key) {
            keep();
            continue;
        }
        instance.prototype->meshes.clear();
        instance.prototype->heldMeshes.clear();
        if (shape.key) {
            instance.lot = lot;
            keep();
            continue;
        }
        if (at == leaves.shapes.size()) {
            at = kept;
            ++kept; // its place
        }
        size += shape.size;
        if (instance.hasBox) {
            merged->hasBox = true;
            for (std::size_t a = 0; a < 3; ++a) {
                merged->box[a] = std::min(merged->box[a], instance.box[a]);
                merged->box[3 + a] = std::max(merged->box[3 + a], instance.box[3 + a]);
            }
        }
    }
    if (at != leaves.shapes.size()) {
        merged->prototype->size = static_cast<std::int64_t>(size);
        leaves.shapes[at] = PreparedShape{std::move(merged), nullptr, size};
    }
    leaves.shapes.resize(kept);
}

std::size_t EncodePreparatorImpl::addLeafShapes(gnr::Cache* cache, gnrx::GenerateContext& context,
                                                std::size_t initialShapeIndex) {
    mAheadResult.reset();
    mAheadFailure = nullptr;
    GenerateContextImpl& impl = GenerateContextImpl::of(context);
    std::shared_ptr<PreparedLeaves> prepared;
    if (mAheadContext == &context) {
        prepared = std::static_pointer_cast<PreparedLeaves>(impl.takeAheadWork(mAheadSlot, initialShapeIndex));
    } else {
        const std::shared_ptr<ShapeTree> tree = impl.getShapeTree(initialShapeIndex);
        const gnrx::InitialShape* initialShape = context.getInitialShape(initialShapeIndex);
        prepared = std::make_shared<PreparedLeaves>(
            prepareLeaves(mSettings, cache, tree, initialShape != nullptr ? initialShape->getAttributeMap() : nullptr));
        runAheadHook(mAheadHook, *prepared, initialShapeIndex);
    }
    for (PreparedShape& shape : prepared->shapes)
        commit(std::move(shape));
    mAheadResult = std::move(prepared->hookResult);
    mAheadFailure = prepared->hookFailure;
    if (prepared->failure)
        std::rethrow_exception(prepared->failure);
    return prepared->leaves;
}

void EncodePreparatorImpl::runAheadHook(const AheadHook& hook, PreparedLeaves& leaves, std::size_t initialShapeIndex) {
    if (!hook || leaves.failure)
        return;
    try {
        leaves.hookResult = hook(AheadShape{initialShapeIndex, leaves.leaves});
    } catch (...) {
        leaves.hookFailure = std::current_exception();
    }
}

void EncodePreparatorImpl::setAheadHook(AheadHook hook) {
    if (mAheadContext != nullptr)
        throw std::logic_error("EncodePreparator::setAheadHook after prepareAhead");
    mAheadHook = std::move(hook);
}

std::shared_ptr<void> EncodePreparatorImpl::takeAheadResult() {
    if (mAheadFailure) {
        const std::exception_ptr failure = mAheadFailure;
        mAheadFailure = nullptr;
        std::rethrow_exception(failure);
    }
    return std::move(mAheadResult);
}

void EncodePreparatorImpl::prepareAhead(gnrx::GenerateContext& context, const PreparationFlags& fetchFlags) {
    // A material transformer is the encoder's: it is called on the calling thread only.
    if (mSettings.materialTransformer != nullptr || mAheadContext != nullptr)
        return;
    mSettings.mergeAhead = fetchFlags.meshMerging() == gnrx::MeshMerging::MERGE_BY_MATERIAL &&
                           !fetchFlags.createTextureAtlases() && !fetchFlags.cutoutTextures();
    mSettings.instancing = fetchFlags.instancing();
    // Another implementation's context has no look-ahead: its leaves are prepared when added.
    auto* impl = dynamic_cast<GenerateContextImpl*>(&context);
    if (impl == nullptr)
        return;
    gnr::Cache* cache = const_cast<gnr::Cache*>(context.getCache());
    const Settings settings = mSettings;
    mAheadSlot = impl->addAheadWork([settings, cache, hook = mAheadHook](const std::shared_ptr<ShapeTree>& tree) {
        auto prepared = std::make_shared<PreparedLeaves>(prepareLeaves(settings, cache, tree, nullptr));
        runAheadHook(hook, *prepared, static_cast<std::size_t>(tree->derivationContext->initialShapeIndex));
        return std::static_pointer_cast<void>(std::move(prepared));
    });
    mAheadContext = &context;
}

namespace {

util::Material combinedMaterial(const EncodePreparatorImpl::Settings& settings, const util::Mesh& mesh,
                                const util::Material& meshMaterial, const util::Material& shapeMaterial,
                                const gnr::AttributeMap* initialShapeAttributes) {
    util::Material combined = meshMaterial;
    if (shapeMaterial.getOwnValues().hasValues())
        combined = util::Material::merge(meshMaterial, shapeMaterial.getOwnValues());
    if (settings.materialTransformer != nullptr) {
        gnrx::MaterialBuilder builder;
        settings.materialTransformer->transform(initialShapeAttributes, std::make_shared<MaterialImpl>(combined),
                                                builder);
        const std::shared_ptr<gnrx::Material> changes = builder.createShared();
        const util::Material& set = static_cast<const MaterialImpl&>(*changes).getCoreMaterial();
        if (set.getOwnValues().hasValues())
            combined = util::Material::merge(combined, set.getOwnValues());
    }
    if (settings.removeTexturesWithoutUVs)
        combined.clearTexturesWithoutUVs(mesh);
    return combined;
}

// What of a mesh changes the material combinedMaterial makes of it: which UV sets it has, and
// whether it has faces.
std::uint32_t meshKindOf(const util::Mesh& mesh) {
    std::uint32_t kind = mesh.faces.empty() ? 1u : 0u;
    for (std::size_t s = 0; s < mesh.uvSets.size(); ++s)
        kind |= mesh.uvSets[s].empty() ? 0u : 2u << s;
    return kind;
}

} // namespace

util::Material EncodePreparatorImpl::combineMaterials(const util::Mesh& mesh, const util::Material& meshMaterial,
                                                      const util::Material& shapeMaterial,
                                                      const gnr::AttributeMap* initialShapeAttributes) const {
    return combinedMaterial(mSettings, mesh, meshMaterial, shapeMaterial, initialShapeAttributes);
}

void EncodePreparatorImpl::addInstance(gnr::Cache* cache, const util::GeometryPtr& geometry,
                                       const std::shared_ptr<gnrx::URI>& uri, const std::array<double, 3>& origin,
                                       const std::array<double, 16>& transformation,
                                       const gnrx::Material& shapeMaterial, std::int32_t initialShapeIndex,
                                       const std::wstring& initialShapeName,
                                       const gnr::AttributeMap* initialShapeAttributes, std::int32_t shapeId,
                                       const std::wstring& shapeName, const std::shared_ptr<gnrx::Reports>& reports) {
    commit(prepareInstance(mSettings, cache, geometry, uri, origin, transformation, coreMaterialOf(shapeMaterial),
                           initialShapeIndex, gnrx::uri::InternedString(initialShapeName), initialShapeAttributes,
                           shapeId, gnrx::uri::InternedString(shapeName), reports));
}

EncodePreparatorImpl::PreparedShape
EncodePreparatorImpl::prepareInstance(const Settings& settings, gnr::Cache* cache, const util::GeometryPtr& geometry,
                                      const std::shared_ptr<gnrx::URI>& uri, const std::array<double, 3>& origin,
                                      const std::array<double, 16>& transformation, const util::Material& shapeCore,
                                      std::int32_t initialShapeIndex, const gnrx::uri::InternedString& initialShapeName,
                                      const gnr::AttributeMap* initialShapeAttributes, std::int32_t shapeId,
                                      const gnrx::uri::InternedString& shapeName,
                                      const std::shared_ptr<gnrx::Reports>& reports, LeafCache* names) {
    PreparedShape prepared;
    if (uri && uri->isValid() && cache != nullptr && gnrx::DataBackend::isCached(cache, gnr::CT_GEOMETRY, uri))
        prepared.key = uri;

    // Split in geometry order: one mesh per material range, or the mesh whole.
    auto prototype = std::make_shared<Prototype>();
    std::vector<std::shared_ptr<const util::Mesh>>& meshes = prototype->meshes;
    std::vector<bool>& held = prototype->heldMeshes;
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
            util::mesh::splitByMaterial(mesh, parts);
            for (auto& part : parts) {
                meshes.push_back(std::shared_ptr<const util::Mesh>(std::move(part)));
                held.push_back(false);
            }
        }
    }
    materials.reserve(meshes.size());
    for (const auto& mesh : meshes) {
        const auto combine = [&] {
            return combinedMaterial(settings, *mesh, mesh->material, shapeCore, initialShapeAttributes);
        };
        // A transformer sees the initial shape's attributes: its results are not remembered.
        if (names == nullptr || settings.materialTransformer != nullptr)
            materials.push_back(combine());
        else
            materials.push_back(names->combined(mesh->material, shapeCore, meshKindOf(*mesh), combine));
    }
    prototype->uri = prepared.key;
    prepared.size = prototype->getSize();

    auto instance = std::make_shared<Instance>();
    instance->prototype = std::move(prototype);
    instance->initialShapeName = initialShapeName;
    instance->shapeName = shapeName;
    instance->initialShapeIndex = initialShapeIndex;
    instance->shapeId = shapeId;
    instance->origin = origin;
    instance->transformation = transformation;
    instance->materials = std::move(materials);
    instance->reports = reports;
    prepared.instance = std::move(instance);
    return prepared;
}

void EncodePreparatorImpl::commit(PreparedShape prepared) {
    Instance& instance = *prepared.instance;
    bool created = true;
    std::uint64_t size = prepared.size;
    if (prepared.key) {
        const auto found = mPrototypes.find(prepared.key);
        if (found != mPrototypes.end()) {
            instance.prototype = found->second;
            size = instance.prototype->getSize();
            created = false;
        }
    }
    // Nothing below throws but the allocations; the map entry first, so a failing append leaves
    // at most a prototype that a later add reuses.
    if (created && prepared.key)
        mPrototypes.emplace(prepared.key, instance.prototype);
    mInstances.push_back(std::move(prepared.instance));
    if (created)
        mTotalPerPrototype += size;
    mTotalPerInstance += size;
    mBoxValid = false;
}

void EncodePreparatorImpl::getBoundingBox(gnrx::BoundingBox& box) const {
    if (!mBoxValid) {
        mBox = gnrx::BoundingBox();
        for (const auto& instance : mInstances) {
            if (instance->hasBox) {
                mBox.add(instance->box[0], instance->box[1], instance->box[2]);
                mBox.add(instance->box[3], instance->box[4], instance->box[5]);
                continue;
            }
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

void EncodePreparatorImpl::processNormals(util::Mesh& mesh, const PreparationFlags& flags, util::BatchThreads* batch,
                                          unsigned threads) {
    const auto normalAction = flags.processVertexNormals();
    if (normalAction == gnrx::VertexNormalProcessor::NONE || normalAction == gnrx::VertexNormalProcessor::SET_ALL)
        removeAllVertexNormals(mesh);
    if (normalAction == gnrx::VertexNormalProcessor::SET_MISSING ||
        normalAction == gnrx::VertexNormalProcessor::SET_ALL)
        util::mesh::fillMissingNormals(mesh, batch, threads);
    util::mesh::removeUnusedNormals(mesh, batch, threads);
}

void EncodePreparatorImpl::removeUnusedUVs(util::Mesh& mesh, util::BatchThreads* batch, unsigned threads) {
    for (std::size_t s = 0; s < util::UV_SET_COUNT; ++s)
        util::mesh::removeUnusedUVs(mesh, s, batch, threads);
}

EncodePreparatorImpl::FinalizedMesh
EncodePreparatorImpl::finalizeMesh(std::unique_ptr<util::Mesh> mesh, MeshTextureRegions regions,
                                   const double position[3], const PreparationFlags& flags,
                                   const MaterialCache* materials, util::Triangulator& triangulator) const {
    // 1. vertex merging
    if (flags.mergeVertices()) {
        std::vector<std::uint32_t> removedFaces;
        util::mesh::mergeVertices(*mesh, flags.mergeToleranceVertices(), 0, 0, false, &removedFaces);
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
            util::mesh::deleteHoles(*mesh, &removedFaces);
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
    // worker threads: free ones, or those this thread's caller holds outside its batches (a merge
    // by material does; a fetch finalizing its entries on them does not lend them).
    const bool large = flags.workerThreads() > 0 && mesh->faces.size() >= LARGE_MESH_FACES;
    const util::BatchThreads::Lease batch = large ? util::BatchThreads::tryShared() : util::BatchThreads::Lease();
    util::BatchThreads* const batchThreads = batch ? &*batch : large ? util::BatchThreads::heldByThisThread() : nullptr;
    const unsigned threads = batchThreads ? batchThreads->threadsFor(flags.workerThreads()) : 1;

    // 3. vertex normals, 4. - 7. clean-ups
    processNormals(*mesh, flags, batchThreads, threads);
    if (flags.cleanupVertexNormals())
        util::mesh::mergeDuplicateNormals(*mesh, flags.mergeToleranceNormals(), 0);
    removeUnusedUVs(*mesh, batchThreads, threads);
    if (flags.cleanupUVs())
        for (std::size_t s = 0; s < util::UV_SET_COUNT; ++s)
            util::mesh::mergeDuplicateUVs(*mesh, s, flags.mergeToleranceUVs(), 0);

    // 8. index sharing, read as bits
    const auto sharing = static_cast<std::uint32_t>(flags.indexSharing());
    if ((sharing & 6u) == 6u)
        util::mesh::unifyAllIndices(*mesh);
    else if ((sharing & 3u) != 0)
        util::mesh::unifyIndices(*mesh, (sharing & 1u) != 0, (sharing & 2u) != 0, batchThreads, threads);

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
    util::Mesh& faces = *mesh;
    util::GeometryPtr core(new util::Geometry(std::move(geometryName), std::move(mesh)));
    const TextureRegions tableOfOne{std::move(regions)};
    made.geometry = GeometryImpl::createFromCoreGeometry(core, tableOfOne, position, materials, batchThreads, threads);
    // The converted mesh's polygons (a dozen lists each) are freed on the batch threads.
    if (batchThreads != nullptr && threads > 1) {
        batchThreads->runOn(threads, faces.faces.size(), 4096, [&](std::size_t begin, std::size_t end, unsigned) {
            for (std::size_t i = begin; i < end; ++i)
                faces.faces[i] = util::Mesh::Polygon();
        });
    }
    return made;
}

} // namespace core
