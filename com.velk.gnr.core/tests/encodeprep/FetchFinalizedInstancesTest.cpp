// Fetching finalized instances: instanced results sharing their prototype's geometry, merged
// results after them, material registration and naming, and the clean-up of a fetch.
#include "EncodeTestSupport.h"

#include "cache/TypedTransientCacheEntry.h"
#include "encodeprep/EncodePreparatorImpl.h"
#include "extgeometry/GeometryImpl.h"
#include "material/MaterialAttributes.h"
#include "material/MaterialImpl.h"

#include "gnr/CacheObject.h"
#include "gnrx/Geometry.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/Mesh.h"
#include "gnrx/NamePreparator.h"
#include "gnrx/Reports.h"
#include "gnrx/URI.h"

#include "util/Geometry.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using core::EncodePreparatorImpl;
using Flags = gnrx::EncodePreparator::PreparationFlags;
using Finalized = gnrx::EncodePreparator::FinalizedInstance;
using util::Mesh;
using util::Vector3f;
using Polygon = util::Mesh::Polygon;
using encodetest::Trafo;
using encodetest::translated;

struct CacheDeleter {
    void operator()(gnr::CacheObject* cache) const { cache->destroy(); }
};

// A unit quad at height z, or a mesh that vertex merging empties when collapsed is set.
std::unique_ptr<Mesh> quad(const std::string& name, float z = 0, bool collapsed = false) {
    // Collapsed corners lie 0.00001 apart, well below the default merge tolerance of 0.001, so
    // they fall together into one point and the face disappears.
    const float s = collapsed ? 0.00001f : 1.0f;
    std::vector<Vector3f> v{{0, 0, z}, {s, 0, z}, {s, s, z}, {0, s, z}};
    auto mesh = std::make_unique<Mesh>(name, v, std::vector<Polygon>{Polygon({0, 1, 2, 3})});
    util::mesh::updateFaceNormals(*mesh);
    return mesh;
}

// Takes over the meshes; callers move their list in.
util::GeometryPtr geometryOf(std::vector<std::unique_ptr<Mesh>> meshes) {
    return util::GeometryPtr(new util::Geometry("g", std::move(meshes)));
}

util::GeometryPtr oneQuad(float z = 0) {
    std::vector<std::unique_ptr<Mesh>> meshes;
    meshes.push_back(quad("quad", z));
    return geometryOf(std::move(meshes));
}

// Name and red value both take part in telling materials apart, so a test can vary either one.
std::shared_ptr<gnrx::Material> material(const std::wstring& name, double red = 1.0) {
    gnrx::MaterialBuilder builder;
    builder.name(name);
    builder.color_r(red);
    return builder.createShared();
}

// Holds one cache and one preparator for each test. Tests add instances with add, then fetch them;
// a fetch that completes empties the preparator but keeps its prototypes and registered materials
// for the next one.
class FetchTest : public testing::Test {
protected:
    FetchTest() { core::defineBuiltinShader(); }

    // Enters an asset under the URI into the cache, so adds with it share one prototype.
    gnrx::URIPtr cachedAsset(const wchar_t* text, const util::GeometryPtr& core) {
        const gnrx::URIPtr uri = gnrx::URI::create(text);
        const std::shared_ptr<gnrx::Geometry> asset = std::make_shared<core::GeometryImpl>(uri, core);
        auto entry = std::make_unique<core::TypedTransientCacheEntry<gnrx::Geometry>>(asset, std::wstring());
        // Expected and not asserted, because gtest's ASSERT macros return without a value and do
        // not compile in a function that returns one.
        EXPECT_EQ(cache->insertAndGetTransientBlob(gnr::CT_GEOMETRY, text, entry->asBlob()), entry->asBlob());
        // From here on the cache owns the entry; keeping it in the unique_ptr as well would delete
        // it twice.
        entry.release();
        cache->releaseTransientBlob(gnr::CT_GEOMETRY, text);
        return uri;
    }

    void add(const util::GeometryPtr& geometry, const gnrx::URIPtr& uri, std::array<double, 3> origin,
             const Trafo& trafo, const std::shared_ptr<gnrx::Material>& shapeMaterial, std::int32_t initialShape,
             std::int32_t shapeId, const std::wstring& shapeName,
             const std::shared_ptr<gnrx::Reports>& reports = nullptr) {
        // The initial shape's name is made from its index, so index 1 gives "lot 1".
        preparator.addInstance(cache.get(), geometry, uri, origin, trafo, *shapeMaterial, initialShape,
                               L"lot " + std::to_wstring(initialShape), nullptr, shapeId, shapeName, reports);
    }

    std::vector<Finalized> fetch(const Flags& flags) {
        std::vector<Finalized> out;
        preparator.fetchFinalizedInstances(out, flags, nullptr);
        return out;
    }

    std::unique_ptr<gnr::CacheObject, CacheDeleter> cache{
        gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT)};
    gnrx::DefaultNamePreparator names;
    // Declared after cache and names, so it is built when names is ready and destroyed before
    // both.
    EncodePreparatorImpl preparator{true, names, names.newNamespace(), names.newNamespace(), nullptr};
};

TEST_F(FetchTest, InstancedResultsShareTheirGeometryAndComeFirst) {
    const gnrx::URIPtr uri = cachedAsset(L"test:/asset.obj", oneQuad());
    // Not the object that was cached: the URI is what leads the adds to the cached asset's
    // prototype.
    const util::GeometryPtr asset = oneQuad();
    add(asset, uri, {100, 0, 0}, translated(1, 2, 3), material(L"a", 0.1), 0, 11, L"Asset");
    // Added between the two asset instances on purpose: it has to come out after both.
    add(oneQuad(5), nullptr, {0, 0, 0}, translated(0, 0, 0), material(L"g"), 0, 12, L"Generated");
    add(asset, uri, {200, 0, 0}, translated(4, 5, 6), material(L"b", 0.2), 1, 13, L"Asset");

    std::vector<Finalized> out(1); // kept in front
    preparator.fetchFinalizedInstances(out, Flags().instancing(true).offset(1000, 0, 0), nullptr);
    // One element that was there before, two instanced results and one merged result.
    ASSERT_EQ(out.size(), 4u);
    const Finalized& a = out[1];
    const Finalized& b = out[2];
    const Finalized& generated = out[3];
    ASSERT_NE(a.getGeometry(), nullptr);
    EXPECT_EQ(a.getGeometry(), b.getGeometry());
    EXPECT_EQ(a.getGeometry()->getURI(), uri);
    EXPECT_EQ(a.getPrototypeIndex(), 0);
    EXPECT_EQ(b.getPrototypeIndex(), 0);
    ASSERT_EQ(a.getMaterials().size(), 1u);
    ASSERT_EQ(b.getMaterials().size(), 1u);
    EXPECT_NE(a.getMaterials()[0], b.getMaterials()[0]);
    EXPECT_EQ(a.getMaterials()[0]->getString(L"name"), L"a");
    // Own translation + origin + offset.
    EXPECT_EQ(a.getTransformation()[12], 1101.0);
    EXPECT_EQ(a.getTransformation()[13], 2.0);
    EXPECT_EQ(b.getTransformation()[12], 1204.0);
    EXPECT_EQ(b.getTransformation()[14], 6.0);
    EXPECT_EQ(a.getShapeName(), L"Asset");
    EXPECT_EQ(a.getShapeId(), 11u);
    EXPECT_EQ(b.getInitialShapeName(), L"lot 1");
    // Equal names of one fetch share one string.
    EXPECT_EQ(&a.getShapeName(), &b.getShapeName());

    EXPECT_EQ(generated.getPrototypeIndex(), Finalized::NO_PROTOTYPE_INDEX);
    // Its position is already in the vertices, so a transformation other than the identity would
    // place it twice.
    EXPECT_EQ(generated.getTransformation(), gnrx::EncodePreparator::IDENTITY);
    EXPECT_EQ(generated.getShapeName(), L"Generated");
    EXPECT_EQ(generated.getShapeId(), 12u);
    // Merged geometry is placed in world coordinates, offset included.
    EXPECT_EQ(generated.getGeometry()->getMeshes().at(0)->getVertexCoords()[0], 1000.0);
    EXPECT_EQ(generated.getGeometry()->getMeshes().at(0)->getVertexCoords()[2], 5.0);

    // The fetch cleaned up; a later fetch reuses the prototype's geometry, whatever its flags.
    EXPECT_TRUE(preparator.getInstances().empty());
    EXPECT_EQ(preparator.getTotal(true), 0u);
    add(asset, uri, {0, 0, 0}, translated(0, 0, 0), material(L"a", 0.1), 0, 14, L"Asset");
    // triangulate is set here for the first time, yet the geometry finalized by the first fetch is
    // handed out again as it is.
    const std::vector<Finalized> again = fetch(Flags().instancing(true).triangulate(true));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].getGeometry(), a.getGeometry());
    EXPECT_EQ(again[0].getMaterials()[0], a.getMaterials()[0]); // one material per core material
}

// Materials belong to meshes by index. When finalizing a prototype drops a mesh, each of its
// instances has to drop the material at the same index, or the later ones would shift to the wrong
// mesh.
TEST_F(FetchTest, DroppedPrototypeMeshesDropTheirMaterials) {
    std::vector<std::unique_ptr<Mesh>> three;
    three.push_back(quad("first"));
    three.push_back(quad("middle", 0, true));
    three.push_back(quad("last", 1));
    const util::GeometryPtr asset = geometryOf(std::move(three));
    const gnrx::URIPtr uri = cachedAsset(L"test:/three.obj", asset);

    std::vector<std::unique_ptr<Mesh>> empty;
    // An asset whose only mesh collapses, so no geometry is left for its instance.
    empty.push_back(quad("gone", 0, true));
    const util::GeometryPtr emptied = geometryOf(std::move(empty));
    const gnrx::URIPtr emptyUri = cachedAsset(L"test:/empty.obj", emptied);

    add(asset, uri, {0, 0, 0}, translated(0, 0, 0), material(L"m"), 0, 1, L"A");
    add(emptied, emptyUri, {0, 0, 0}, translated(0, 0, 0), material(L"m"), 0, 2, L"B");
    add(asset, uri, {0, 0, 0}, translated(0, 0, 0), material(L"m"), 0, 3, L"C");
    // Give the three meshes distinct materials to see which one goes.
    auto& instances =
        const_cast<std::vector<std::shared_ptr<EncodePreparatorImpl::Instance>>&>(preparator.getInstances());
    for (std::size_t i = 0; i < 3; ++i) {
        // Only the first instance gets m0, m1 and m2. The other instance of this asset keeps its
        // equal materials, so for it the count alone is checked.
        instances[0]->materials[i] =
            static_cast<const core::MaterialImpl&>(*material(L"m" + std::to_wstring(i))).getCoreMaterial();
    }

    const std::vector<Finalized> out = fetch(Flags().instancing(true));
    ASSERT_EQ(out.size(), 2u); // the emptied asset gives nothing
    EXPECT_EQ(out[0].getShapeId(), 1u);
    EXPECT_EQ(out[1].getShapeId(), 3u);
    ASSERT_EQ(out[0].getGeometry()->getMeshes().size(), 2u);
    ASSERT_EQ(out[0].getMaterials().size(), 2u);
    EXPECT_EQ(out[0].getMaterials()[0]->getString(L"name"), L"m0");
    // Index 1 belonged to the collapsed middle mesh, so m1 goes and m2 moves up beside the last
    // mesh.
    EXPECT_EQ(out[0].getMaterials()[1]->getString(L"name"), L"m2");
    EXPECT_EQ(out[1].getMaterials().size(), 2u);
    EXPECT_EQ(out[1].getPrototypeIndex(), 0);
}

TEST_F(FetchTest, WithoutInstancingEverythingMerges) {
    const gnrx::URIPtr uri = cachedAsset(L"test:/asset.obj", oneQuad());
    const util::GeometryPtr asset = oneQuad();
    add(asset, uri, {0, 0, 0}, translated(0, 0, 0), material(L"a"), 0, 1, L"A");
    add(asset, uri, {10, 0, 0}, translated(0, 0, 0), material(L"b"), 0, 2, L"B");
    const std::vector<Finalized> out = fetch(Flags().determineMeshProperties(true));
    // The two adds share a prototype, but with instancing off both go to merging. They stay two
    // results because their materials differ, here by name alone.
    ASSERT_EQ(out.size(), 2u);
    for (const Finalized& result : out) {
        EXPECT_EQ(result.getPrototypeIndex(), Finalized::NO_PROTOTYPE_INDEX);
        EXPECT_TRUE(result.allMeshFacesPlanar(0));
        EXPECT_TRUE(result.allMeshFacesConvex(0));
    }
}

// Materials that share a name but differ in colour stay separate, and the second one registered
// gets a number added to its name.
TEST_F(FetchTest, MaterialsOfEqualNameGetUniqueNames) {
    add(oneQuad(), nullptr, {0, 0, 0}, translated(0, 0, 0), material(L"brick", 0.1), 0, 1, L"A");
    add(oneQuad(), nullptr, {0, 0, 0}, translated(0, 0, 0), material(L"brick", 0.2), 0, 2, L"B");
    add(oneQuad(), nullptr, {0, 0, 0}, translated(0, 0, 0), material(L"other", 0.3), 0, 3, L"C");
    const std::vector<Finalized> out = fetch(Flags());
    ASSERT_EQ(out.size(), 3u);
    std::vector<std::wstring> materialNames;
    for (const Finalized& result : out)
        materialNames.push_back(result.getMaterials().at(0)->getString(L"name"));
    // Sorted so that the check does not depend on the order of the results.
    std::sort(materialNames.begin(), materialNames.end());
    EXPECT_EQ(materialNames, (std::vector<std::wstring>{L"brick", L"brick_1", L"other"}));

    // The same core material later gets the same extension material.
    const auto first =
        preparator.registerMaterial(static_cast<const core::MaterialImpl&>(*material(L"brick", 0.2)).getCoreMaterial());
    // This material was built anew with equal values, so it is found by value. Red 0.2 is the
    // second brick, the one that was renamed.
    EXPECT_EQ(first->getString(L"name"), L"brick_1");
}

// Instanced results are written before merging starts, so an exception in the merge leaves them in
// the list. The clean-up comes last and is not reached, which is why the instances are still there
// for another try.
TEST_F(FetchTest, AFailingMergeKeepsEarlierResultsAndTheInstances) {
    const gnrx::URIPtr uri = cachedAsset(L"test:/asset.obj", oneQuad());
    add(oneQuad(), uri, {0, 0, 0}, translated(0, 0, 0), material(L"a"), 0, 1, L"Asset");
    add(oneQuad(), nullptr, {0, 0, 0}, translated(0, 0, 0), material(L"g"), 0, 2, L"Generated");
    std::vector<Finalized> out;
    // Atlas sides of 2^31 do not fit the slot coordinates.
    EXPECT_THROW(preparator.fetchFinalizedInstances(
                     out, Flags().instancing(true).createTextureAtlases(true).maxAtlasDim(31), nullptr),
                 std::exception);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].getShapeId(), 1u);
    // Both instances are kept, including the one whose result was already delivered.
    EXPECT_EQ(preparator.getInstances().size(), 2u);
    // Fetched again without atlases, both come out, the materials unchanged.
    out.clear();
    preparator.fetchFinalizedInstances(out, Flags().instancing(true), nullptr);
    // The asset's instance is delivered a second time, so a caller that retries has to empty its
    // list first, as done above.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].getMaterials().size(), 1u);
    EXPECT_EQ(out[1].getShapeId(), 2u);
}

} // namespace
