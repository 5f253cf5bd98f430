/*
 * Holds extension meshes with their bounding box and attributes, and converts between them and
 * core geometry. Conversions to core geometry run on request and their results are cached in
 * mutable members under mLock, one plain and one centred, each with its warnings. A done flag is
 * set after its conversion has succeeded, so an exception leaves the cache ready for another try.
 * Attribute reads go through attributes(), which falls back to one shared empty store.
 */
#include "extgeometry/GeometryImpl.h"

#include "util/Geometry.h"
#include "util/base/StringConversion.h"
#include "util/mesh/DegenerateCorners.h"
#include "util/mesh/HoleRepair.h"

#include <stdexcept>

namespace core {

namespace {

const AttributablePayload& emptyStore() {
    static const AttributablePayload store;
    return store;
}

// Calls emptyStore() during static initialisation, so the store is built then and not by the first
// geometry that lacks attributes.
[[maybe_unused]] const AttributablePayload& emptyStoreAtLoad = emptyStore();

} // namespace

GeometryImpl::GeometryImpl(const gnrx::URIPtr& uri, const std::vector<std::shared_ptr<gnrx::Mesh>>& meshes,
                           std::unique_ptr<AttributablePayload> store)
    : ForwardingExtAttributable(uri, meshes), mStore(std::move(store)) {
    // A null entry adds nothing to the box but still counts as an entry in the check below.
    for (const auto& mesh : mMeshes) {
        if (mesh)
            mBoundingBox.add(mesh->getBoundingBox());
    }
    if (mMeshes.empty())
        throw std::range_error("GNRX geometry violation: geometry must at least contain one mesh");
}

// mCoreDone starts true, so getCoreGeometry returns the given pointer without converting, even
// when it is null. The box comes from the core geometry, minimum in entries 0 to 2 and maximum in
// 3 to 5, and not from the converted meshes.
GeometryImpl::GeometryImpl(const gnrx::URIPtr& uri, const util::GeometryPtr& core)
    : ForwardingExtAttributable(uri), mCoreDone(true), mCore(core) {
    const double offset[3] = {0, 0, 0};
    convertCoreGeometryToMeshes(core, {}, offset, mMeshes, nullptr);
    if (core) {
        const auto box = core->getBoundingBox();
        const double mn[3] = {box[0], box[1], box[2]};
        const double mx[3] = {box[3], box[4], box[5]};
        mBoundingBox = gnrx::BoundingBox(mn, mx);
    }
}

GeometryImpl::~GeometryImpl() = default;

std::shared_ptr<gnrx::Geometry> GeometryImpl::createFromCoreGeometry(const util::GeometryPtr& core,
                                                                     const TextureRegions& regions,
                                                                     const double offset[3], const MaterialCache* cache,
                                                                     util::BatchThreads* batch, unsigned threads) {
    std::vector<std::shared_ptr<gnrx::Mesh>> meshes;
    convertCoreGeometryToMeshes(core, regions, offset, meshes, cache, batch, threads);
    const std::wstring name = core ? util::toUTF16FromUTF8(core->getName()) : std::wstring();
    // The null store makes attributes() answer from the shared empty one. If the conversion
    // appended no mesh, the constructor throws std::range_error.
    return std::make_shared<GeometryImpl>(gnrx::URI::create(name), meshes, nullptr);
}

gnrx::BoundingBox GeometryImpl::getBoundingBox() const {
    return mBoundingBox;
}

util::GeometryPtr GeometryImpl::getCoreGeometry(std::wstring* warnings) const {
    // Held during the conversion, so a second thread waits and then gets the same result instead
    // of converting again.
    std::lock_guard<std::mutex> lock(mLock);
    if (!mCoreDone) {
        // Collected locally so that a conversion that throws leaves no partial text in
        // mCoreWarnings. The flag, not the pointer, marks completion, so a null result is kept
        // too.
        std::wstring converted;
        mCore = convertToCoreGeometry(mURI ? mURI->getText() : std::wstring(), mMeshes, nullptr, &converted, nullptr);
        mCoreWarnings = std::move(converted);
        mCoreDone = true;
    }
    if (warnings != nullptr)
        *warnings += mCoreWarnings;
    return mCore;
}

util::GeometryPtr GeometryImpl::getCenteredCoreGeometry(double& x, double& y, double& z, std::wstring* warnings,
                                                        std::vector<std::uint32_t>* cornerMap) const {
    const std::wstring name = mURI ? mURI->getText() : std::wstring();
    // This path leaves the cached members alone and so takes no lock. The centroid goes through a
    // local array, which leaves x, y and z untouched if the conversion throws.
    if (cornerMap != nullptr) {
        double c[3] = {0, 0, 0};
        util::GeometryPtr result = convertToCoreGeometry(name, mMeshes, c, warnings, cornerMap);
        x = c[0];
        y = c[1];
        z = c[2];
        return result;
    }
    std::lock_guard<std::mutex> lock(mLock);
    return keepCentered(name, x, y, z, warnings);
}

util::GeometryPtr GeometryImpl::takeCenteredCoreGeometry(double& x, double& y, double& z, std::wstring* warnings,
                                                         bool& own) const {
    const std::wstring name = mURI ? mURI->getText() : std::wstring();
    std::lock_guard<std::mutex> lock(mLock);
    // With takes alone, the first call converts for its caller, the second converts again and
    // keeps the result, and the third returns the kept one. If getCenteredCoreGeometry has already
    // filled the cache, even the first take shares it.
    if (mCenteredDone || mCenteredTaken) {
        own = false;
        return keepCentered(name, x, y, z, warnings);
    }
    std::wstring converted;
    double c[3] = {0, 0, 0};
    util::GeometryPtr result =
        convertToCoreGeometry(name, mMeshes, c, &converted, nullptr, {.log = !mCenteredLogged, .kept = false});
    // Both flags are set after the conversion, so a failed first take is repeated as a first take.
    mCenteredLogged = true;
    mCenteredTaken = true;
    if (warnings != nullptr)
        *warnings += converted;
    x = c[0];
    y = c[1];
    z = c[2];
    own = true;
    return result;
}

// Does not lock, since mLock is not recursive and both callers already hold it.
util::GeometryPtr GeometryImpl::keepCentered(const std::wstring& name, double& x, double& y, double& z,
                                             std::wstring* warnings) const {
    if (!mCenteredDone) {
        std::wstring converted;
        double c[3] = {0, 0, 0};
        mCentered = convertToCoreGeometry(name, mMeshes, c, &converted, nullptr, {.log = !mCenteredLogged});
        mCenteredLogged = true;
        mCenteredWarnings = std::move(converted);
        // Stored with the geometry because later calls skip the conversion and still have to
        // report the centroid.
        for (int i = 0; i < 3; ++i)
            mCentroid[i] = c[i];
        mCenteredDone = true;
    }
    if (warnings != nullptr)
        *warnings += mCenteredWarnings;
    x = mCentroid[0];
    y = mCentroid[1];
    z = mCentroid[2];
    return mCentered;
}

std::unique_ptr<AttributablePayload> GeometryImpl::copyAttributes() const {
    return std::make_unique<AttributablePayload>(attributes());
}

// The reference points into this geometry when it has a store, so it must not outlive the
// geometry.
const AttributablePayload& GeometryImpl::attributes() const {
    return mStore ? *mStore : emptyStore();
}

std::size_t removeZeroAngles(util::Mesh& mesh, float angleDegrees) {
    return util::mesh::removeSpikes(mesh, angleDegrees);
}

void repairHoles(util::Mesh& mesh, std::size_t& illegal, std::size_t& outside, std::size_t& wrongOrder) {
    const util::mesh::HoleRepairCounts counts = util::mesh::repairHoles(mesh, {.normalise = true});
    // The counts are assigned, not added: a caller that totals several meshes has to sum them
    // itself.
    illegal = counts.illegalEntries;
    outside = counts.removedHoles;
    wrongOrder = counts.turnedHoles;
}

} // namespace core
