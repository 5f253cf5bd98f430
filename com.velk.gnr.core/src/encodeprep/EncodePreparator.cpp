/*
 * Supplies the settings, the result records and the default behaviour behind which the encoder
 * preparation runs. Flags are set through chained calls and read back by overloads of the same
 * name, and finalizeMesh in the implementation class consults them step by step. A finalized
 * instance starts with "none" markers for its indices and is read through accessors that hand out
 * references into itself. The factory returns the implementation as its base type. The base
 * addLeafShapes feeds leaves one by one to addShape, while the look-ahead calls do nothing here,
 * so an implementation without look-ahead still works.
 */
#include "gnrx/EncodePreparator.h"

#include "encodeprep/EncodePreparatorImpl.h"

#include "gnrx/GenerateContext.h"
#include "gnrx/Geometry.h"
#include "gnrx/InitialShape.h"
#include "gnrx/Material.h"
#include "gnrx/Reports.h"
#include "gnrx/ShapeIterator.h"

namespace gnrx {

MaterialTransformer::~MaterialTransformer() = default;

// --- PreparationFlags ---

EncodePreparator::PreparationFlags::PreparationFlags()
    : mInstancing(false), mMeshMerging(MeshMerging::MERGE_BY_MATERIAL), mCutoutTextures(false),
      mCreateTextureAtlases(false), mAtlasRepeatingTextures(false), mMaxAtlasDim(11), mAtlasAddWrapBorder(true),
      mForceAtlasing(false), mMaxTexSize(0), mTriangulate(false), mDetermineMeshProperties(false), mMergeVertices(true),
      mCleanupVertexNormals(true), mCleanupUVs(true), mProcessVertexNormals(VertexNormalProcessor::PASS),
      mProcessHoles(HoleProcessor::PASS), mIndexSharing(INDICES_SEPARATE), mMergeToleranceVertices(0.001f),
      mMergeToleranceNormals(0.001f), mMergeToleranceUVs(0.0001f), mOffset{0.0, 0.0, 0.0}, mWorkerThreads(0) {}

// The members are plain numbers, enums and the offset array, so a copied set of flags is
// independent: prepareAhead relies on such values staying as they were read.
EncodePreparator::PreparationFlags::PreparationFlags(const PreparationFlags& other) = default;
EncodePreparator::PreparationFlags::PreparationFlags(PreparationFlags&& other) noexcept = default;
EncodePreparator::PreparationFlags&
EncodePreparator::PreparationFlags::operator=(const PreparationFlags& other) = default;
EncodePreparator::PreparationFlags&
EncodePreparator::PreparationFlags::operator=(PreparationFlags&& other) noexcept = default;
EncodePreparator::PreparationFlags::~PreparationFlags() = default;

// Each use defines a pair of overloads told apart by their argument: name(value) stores and
// returns the flags for chaining, name() const reads. Values are stored as given, without a range
// check. The type must not contain a bare comma, since the preprocessor would split it into two
// arguments.
#define GNRX_FLAG_ACCESSORS(Type, name, member)                                                                        \
    EncodePreparator::PreparationFlags& EncodePreparator::PreparationFlags::name(Type value) {                         \
        member = value;                                                                                                \
        return *this;                                                                                                  \
    }                                                                                                                  \
    Type EncodePreparator::PreparationFlags::name() const {                                                            \
        return member;                                                                                                 \
    }

GNRX_FLAG_ACCESSORS(bool, instancing, mInstancing)
GNRX_FLAG_ACCESSORS(MeshMerging::Action, meshMerging, mMeshMerging)
GNRX_FLAG_ACCESSORS(bool, cutoutTextures, mCutoutTextures)
GNRX_FLAG_ACCESSORS(bool, createTextureAtlases, mCreateTextureAtlases)
GNRX_FLAG_ACCESSORS(bool, atlasRepeatingTextures, mAtlasRepeatingTextures)
GNRX_FLAG_ACCESSORS(std::int32_t, maxAtlasDim, mMaxAtlasDim)
GNRX_FLAG_ACCESSORS(bool, atlasAddWrapBorder, mAtlasAddWrapBorder)
GNRX_FLAG_ACCESSORS(bool, forceAtlasing, mForceAtlasing)
GNRX_FLAG_ACCESSORS(std::uint32_t, maxTexSize, mMaxTexSize)
GNRX_FLAG_ACCESSORS(bool, triangulate, mTriangulate)
GNRX_FLAG_ACCESSORS(bool, determineMeshProperties, mDetermineMeshProperties)
GNRX_FLAG_ACCESSORS(bool, mergeVertices, mMergeVertices)
GNRX_FLAG_ACCESSORS(bool, cleanupVertexNormals, mCleanupVertexNormals)
GNRX_FLAG_ACCESSORS(bool, cleanupUVs, mCleanupUVs)
GNRX_FLAG_ACCESSORS(VertexNormalProcessor::Action, processVertexNormals, mProcessVertexNormals)
GNRX_FLAG_ACCESSORS(HoleProcessor::Action, processHoles, mProcessHoles)
GNRX_FLAG_ACCESSORS(EncodePreparator::PreparationFlags::IndexSharing, indexSharing, mIndexSharing)
GNRX_FLAG_ACCESSORS(float, mergeToleranceVertices, mMergeToleranceVertices)
GNRX_FLAG_ACCESSORS(float, mergeToleranceNormals, mMergeToleranceNormals)
GNRX_FLAG_ACCESSORS(float, mergeToleranceUVs, mMergeToleranceUVs)
GNRX_FLAG_ACCESSORS(std::uint32_t, workerThreads, mWorkerThreads)

#undef GNRX_FLAG_ACCESSORS

EncodePreparator::PreparationFlags& EncodePreparator::PreparationFlags::mergeByMaterial(bool value) {
    // Passing false does not restore an earlier action: whatever meshMerging() held is replaced by
    // NONE.
    mMeshMerging = value ? MeshMerging::MERGE_BY_MATERIAL : MeshMerging::NONE;
    return *this;
}

bool EncodePreparator::PreparationFlags::mergeByMaterial() const {
    // Any other action reads as false here, so passing this result back to the setter would turn
    // that action into NONE. Use meshMerging() to carry the setting over in full.
    return mMeshMerging == MeshMerging::MERGE_BY_MATERIAL;
}

EncodePreparator::PreparationFlags& EncodePreparator::PreparationFlags::offset(double x, double y, double z) {
    mOffset[0] = x;
    mOffset[1] = y;
    mOffset[2] = z;
    return *this;
}

// Reads exactly three doubles, so the pointer must not be null.
EncodePreparator::PreparationFlags& EncodePreparator::PreparationFlags::offset(const double* xyz) {
    return offset(xyz[0], xyz[1], xyz[2]);
}

// Points into this object: valid only as long as the flags live, and later offset() calls show
// through it.
const double* EncodePreparator::PreparationFlags::offset() const {
    return mOffset;
}

// --- FinalizedInstance ---

EncodePreparator::FinalizedInstanceBase::FinalizedInstanceBase()
    : mInitialShapeIndex(FinalizedInstance::NO_INITIAL_SHAPE_INDEX), mShapeId(FinalizedInstance::NO_SHAPE_ID),
      mPrototypeIndex(FinalizedInstance::NO_PROTOTYPE_INDEX) {}
// A copy shares the geometry, materials and reports through their shared pointers, but has its own
// transformation list.
EncodePreparator::FinalizedInstanceBase::FinalizedInstanceBase(const FinalizedInstanceBase& other) = default;
EncodePreparator::FinalizedInstanceBase::FinalizedInstanceBase(FinalizedInstanceBase&& other) noexcept = default;
EncodePreparator::FinalizedInstanceBase&
EncodePreparator::FinalizedInstanceBase::operator=(const FinalizedInstanceBase& other) = default;
EncodePreparator::FinalizedInstanceBase&
EncodePreparator::FinalizedInstanceBase::operator=(FinalizedInstanceBase&& other) noexcept = default;
EncodePreparator::FinalizedInstanceBase::~FinalizedInstanceBase() = default;

// The constants get their values in the class; these definitions give them storage for uses that
// bind a reference or take an address.
const std::uint32_t EncodePreparator::FinalizedInstance::NO_INITIAL_SHAPE_INDEX;
const std::uint32_t EncodePreparator::FinalizedInstance::NO_SHAPE_ID;
const std::int32_t EncodePreparator::FinalizedInstance::NO_PROTOTYPE_INDEX;

EncodePreparator::FinalizedInstance::FinalizedInstance() = default;
EncodePreparator::FinalizedInstance::FinalizedInstance(const FinalizedInstance& other) = default;
EncodePreparator::FinalizedInstance::FinalizedInstance(FinalizedInstance&& other) noexcept = default;
EncodePreparator::FinalizedInstance&
EncodePreparator::FinalizedInstance::operator=(const FinalizedInstance& other) = default;
EncodePreparator::FinalizedInstance&
EncodePreparator::FinalizedInstance::operator=(FinalizedInstance&& other) noexcept = default;
EncodePreparator::FinalizedInstance::~FinalizedInstance() = default;

namespace {

// The name getters return references, so the fallback must outlive the call; a temporary string
// would dangle.
const std::wstring& emptyName() {
    static const std::wstring empty;
    return empty;
}

} // namespace

const std::shared_ptr<Geometry>& EncodePreparator::FinalizedInstance::getGeometry() const {
    return mGeometry;
}

const std::vector<double>& EncodePreparator::FinalizedInstance::getTransformation() const {
    return mTransformation;
}

const std::vector<std::shared_ptr<Material>>& EncodePreparator::FinalizedInstance::getMaterials() const {
    return mMaterials;
}

const std::wstring& EncodePreparator::FinalizedInstance::getInitialShapeName() const {
    // An instance whose name was not set gives the empty string instead of dereferencing nothing.
    return mInitialShapeName ? *mInitialShapeName : emptyName();
}

const std::wstring& EncodePreparator::FinalizedInstance::getShapeName() const {
    return mShapeName ? *mShapeName : emptyName();
}

std::uint32_t EncodePreparator::FinalizedInstance::getInitialShapeIndex() const {
    return mInitialShapeIndex;
}

std::uint32_t EncodePreparator::FinalizedInstance::getShapeId() const {
    return mShapeId;
}

bool EncodePreparator::FinalizedInstance::allMeshFacesConvex(std::size_t meshIndex) const {
    // Bit 0 is the 1 that finalizeMesh adds for a mesh that is not concave. False can also mean
    // unknown: an index past the list, or a word of 0 because the properties were not determined.
    return meshIndex < mMeshProperties.size() && (mMeshProperties[meshIndex] & 1u) != 0;
}

bool EncodePreparator::FinalizedInstance::allMeshFacesPlanar(std::size_t meshIndex) const {
    // Bit 1 is the 2 that finalizeMesh adds for a planar mesh, within its tolerance. A word of 2
    // is planar but not convex, 3 is both.
    return meshIndex < mMeshProperties.size() && (mMeshProperties[meshIndex] & 2u) != 0;
}

std::int32_t EncodePreparator::FinalizedInstance::getPrototypeIndex() const {
    return mPrototypeIndex;
}

// Can be an empty pointer; addLeafShapes, for one, adds its leaves without reports.
const std::shared_ptr<Reports>& EncodePreparator::FinalizedInstance::getReports() const {
    return mReports;
}

// The base is a part of this object, so writes through the reference change the instance itself.
EncodePreparator::FinalizedInstanceBase& EncodePreparator::FinalizedInstance::getBase() {
    return *this;
}

// --- EncodePreparator ---

std::shared_ptr<EncodePreparator> EncodePreparator::create(bool removeTexturesWithoutUVs,
                                                           NamePreparator& namePreparator,
                                                           const NamePreparator::NamespaceInfoPtr& meshNamespace,
                                                           const NamePreparator::NamespaceInfoPtr& materialNamespace,
                                                           const MaterialTransformer* materialTransformer) {
    // The implementation keeps the name preparator and the transformer by address, so both must
    // outlive the result. The transformer may be null, which leaves materials untransformed.
    return std::make_shared<core::EncodePreparatorImpl>(removeTexturesWithoutUVs, namePreparator, meshNamespace,
                                                        materialNamespace, materialTransformer);
}

std::uint32_t EncodePreparator::getInitialShapePseudoShapeId(std::size_t initialShapeIndex) {
    // Counts down from the top of the 32-bit range: index 0 gives 0xFFFFFFFE, index 1 gives
    // 0xFFFFFFFD. addInitialShape stores the id as a signed number, where these become -2 and -3.
    return 0xFFFFFFFEu - static_cast<std::uint32_t>(initialShapeIndex);
}

EncodePreparator::~EncodePreparator() = default;

// If addShape throws midway, the leaves before it stay added and no count is returned.
std::size_t EncodePreparator::addLeafShapes(gnr::Cache* cache, GenerateContext& context,
                                            std::size_t initialShapeIndex) {
    const InitialShape* initialShape = context.getInitialShape(initialShapeIndex);
    const gnr::AttributeMap* attributes = initialShape != nullptr ? initialShape->getAttributeMap() : nullptr;
    // addShape takes the reports by reference; one static empty pointer serves all leaves.
    static const std::shared_ptr<Reports> noReports;
    const std::shared_ptr<LeafIterator> leaves = LeafIterator::create(context, initialShapeIndex);
    std::size_t added = 0;
    // An empty pointer from the iterator ends the loop, so an initial shape without leaves returns
    // 0.
    for (auto shape = leaves->getNext(); shape; shape = leaves->getNext()) {
        addShape(cache, shape, attributes, noReports);
        ++added;
    }
    return added;
}

// Preparing ahead is only an optimisation: the addLeafShapes above does its whole work when
// called.
void EncodePreparator::prepareAhead(GenerateContext&, const PreparationFlags&) {}

// The hook is dropped and never run here, which is why takeAheadResult below has only null to
// give; callers must accept that.
void EncodePreparator::setAheadHook(AheadHook) {}

std::shared_ptr<void> EncodePreparator::takeAheadResult() {
    return nullptr;
}

EncodePreparator::FinalizedInstanceBase& EncodePreparator::getBase(FinalizedInstance& instance) {
    return instance.getBase();
}

} // namespace gnrx
