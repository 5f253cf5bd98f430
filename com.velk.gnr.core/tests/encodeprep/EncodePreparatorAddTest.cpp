// Adding shapes to the encode preparator: prototypes and their sharing, totals, materials, the
// box, and initial shapes added unchanged.
#include "../interpreter/InterpreterTestSupport.h"

#include "cache/TypedTransientCacheEntry.h"
#include "encodeprep/EncodePreparatorImpl.h"
#include "extgeometry/GeometryImpl.h"
#include "generate/ShapeTree.h"
#include "material/MaterialAttributes.h"
#include "material/MaterialImpl.h"
#include "shapeview/ShapeImpl.h"
#include "texture/TextureImpl.h"

#include "gnr/AttributeMap.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnr/CacheObject.h"
#include "gnr/InitialShape.h"
#include "gnrx/BoundingBox.h"
#include "gnrx/InitialShape.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/NamePreparator.h"
#include "gnrx/Shape.h"
#include "util/SimpleTexture.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace interptest;

namespace {

// Lets a unique_ptr own the cache, which is given back through its own destroy() and not through
// delete.
struct CacheDeleter {
    void operator()(gnr::CacheObject* cache) const { cache->destroy(); }
};

// The eight corners of a cube but just two faces: corners 0 to 3 at z = 0 and 4 to 7 at z = size.
// That is enough for a box of the full size on each axis and for giving two faces different
// materials. The mesh has no UVs, which the colour map checks rely on.
util::GeometryPtr cube(float size = 1) {
    std::vector<util::Vector3f> v{{0, 0, 0},    {size, 0, 0},    {size, size, 0},    {0, size, 0},
                                  {0, 0, size}, {size, 0, size}, {size, size, size}, {0, size, size}};
    auto mesh = std::make_unique<util::Mesh>(
        "cube", v,
        std::vector<util::Mesh::Polygon>{util::Mesh::Polygon({0, 1, 2, 3}), util::Mesh::Polygon({4, 5, 6, 7})});
    return util::GeometryPtr(new util::Geometry("cube", std::move(mesh)));
}

// Tests tell materials apart by their red value alone; the rest keeps the builder's defaults.
std::shared_ptr<gnrx::Material> materialWith(double red) {
    gnrx::MaterialBuilder builder;
    builder.color_r(red);
    return builder.createShared();
}

// The pixel data is a single byte, zeroed by make_unique; the test that uses it looks at the name
// alone.
std::shared_ptr<gnrx::Texture> texture(const wchar_t* name) {
    return std::make_shared<core::TextureImpl>(
        std::make_shared<const util::SimpleTexture>(name, 1, 1, 1, std::make_unique<std::uint8_t[]>(1)));
}

// Loads a rule file with one extra rule and starts a shape tree on its context. addShape hangs
// shapes with known placement into that tree and wraps them as the views the preparator takes.
// gtest builds a new fixture for each test, so an asset entered into the cache by one test is not
// seen by the next.
class EncodePreparatorAdd : public testing::Test {
protected:
    EncodePreparatorAdd() {
        core::defineBuiltinShader();
        addLot(rf);
        // The pointer goes into rf, which lives as long as the fixture, so addShape can still look
        // up the rule's entry index after loading. The rule gets its body before load reads the
        // file.
        building = &rf.rule("Building");
        building->code().ret();
        l = load(rf);
        // Instances take their initial shape's name and index from this context; the first test
        // expects to find both values again.
        l.context->initialShapeName = L"lot 7";
        l.context->initialShapeIndex = 7;
        tree = std::make_shared<core::ShapeTree>(l.context);
    }

    // A child of the root on a cube of its own, placed by the scope.
    std::shared_ptr<core::ShapeImpl> addShape(float size, util::Vector3f translation) {
        // The tree takes ownership of the shape, and the raw pointer stays usable while the tree
        // lives. The returned view is given the tree's shared_ptr too.
        core::Shape* shape = tree->addShape(tree->root, std::make_unique<core::Shape>(*tree->root, true));
        shape->geometry = cube(size);
        // This index is where the instance's shape name "Building" comes from.
        shape->ruleIndex = rf.entryIndex(*building);
        // Scope and pivot are all set here, so that nothing the constructor takes over from the
        // root can influence the placement.
        shape->scopeSize = {size, size, size};
        shape->scopeTranslation = translation;
        shape->scopeRotation = {0, 0, 0};
        shape->pivotPosition = shape->pivotRotation = {0, 0, 0};
        return std::make_shared<core::ShapeImpl>(*shape, l.context, tree);
    }

    // Each preparator gets two new namespaces, so the ones made within one test do not share a
    // namespace. The transformer is passed as a plain pointer and has to outlive the preparator.
    core::EncodePreparatorImpl make(const gnrx::MaterialTransformer* transformer = nullptr) {
        return core::EncodePreparatorImpl(true, names, names.newNamespace(), names.newNamespace(), transformer);
    }

    srbasm::RuleFile rf;
    srbasm::Method* building = nullptr;
    Loaded l;
    std::shared_ptr<core::ShapeTree> tree;
    // Being a fixture member, it outlives the preparators, which the tests hold as local
    // variables.
    gnrx::DefaultNamePreparator names;
    std::unique_ptr<gnr::CacheObject, CacheDeleter> cache{
        gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT)};
};

// Shapes whose geometry belongs to no asset are not shared even with a cache at hand, so there are
// as many prototypes as instances.
TEST_F(EncodePreparatorAdd, GeneratedShapesGetPrototypesOfTheirOwn) {
    auto preparator = make();
    gnrx::BoundingBox box;
    preparator.getBoundingBox(box);
    EXPECT_FALSE(box.isModified());

    const auto a = addShape(1, {0, 0, 0});
    const auto b = addShape(2, {5, 0, 0});
    preparator.addShape(cache.get(), a, nullptr, nullptr);
    preparator.addShape(cache.get(), b, nullptr, nullptr);
    const auto& instances = preparator.getInstances();
    // Asserted and not just expected, because the lines below index the list.
    ASSERT_EQ(instances.size(), 2u);
    EXPECT_NE(instances[0]->prototype, instances[1]->prototype);
    EXPECT_GT(preparator.getTotal(false), 0u);
    // The total for false counts each prototype once, the total for true counts it once for each
    // instance. They agree as long as nothing is shared.
    EXPECT_EQ(preparator.getTotal(false), preparator.getTotal(true));
    EXPECT_EQ(instances[0]->shapeName.get(), L"Building");
    EXPECT_EQ(instances[0]->initialShapeName.get(), L"lot 7");
    EXPECT_EQ(instances[0]->initialShapeIndex, 7);
    // The instance holds the shape ID as a signed 32-bit number, hence the cast.
    EXPECT_EQ(instances[1]->shapeId, static_cast<std::int32_t>(b->getID()));

    // The box of one shape is its world box.
    auto single = make();
    // A preparator of its own, since the box of the first one would also take in shape a.
    single.addShape(nullptr, b, nullptr, nullptr);
    single.getBoundingBox(box);
    std::vector<double> world;
    // The list holds six values, the minimum x, y, z and then the maximum x, y, z, so the maximum
    // of axis i is at 3 + i.
    gnrx::ShapeUtils::getBoundingBoxWorld(*b, world);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(box.getMin()[i], world[i], 1e-5);
        EXPECT_NEAR(box.getMax()[i], world[3 + i], 1e-5);
    }

    // After clear the box is the empty one again, the totals 0.
    preparator.getBoundingBox(box);
    // Shows that the box was filled before the clear; without this the check after it could pass
    // for a preparator that never gives a box.
    EXPECT_TRUE(box.isModified());
    preparator.clear();
    preparator.getBoundingBox(box);
    EXPECT_FALSE(box.isModified());
    EXPECT_EQ(preparator.getTotal(false), 0u);
    EXPECT_EQ(preparator.getTotal(true), 0u);
    EXPECT_TRUE(preparator.getInstances().empty());
}

// Adds that name the same cached asset share one prototype. The test goes through addInstance with
// a URI, through shape views, and without a cache.
TEST_F(EncodePreparatorAdd, ACachedAssetIsOnePrototype) {
    const gnrx::URIPtr uri = gnrx::URI::create(L"test:/asset.obj");
    const std::shared_ptr<gnrx::Geometry> asset = std::make_shared<core::GeometryImpl>(uri, cube());
    auto entry = std::make_unique<core::TypedTransientCacheEntry<gnrx::Geometry>>(asset, std::wstring());
    // Getting the same blob back means that it was inserted and that no earlier entry stood under
    // this key.
    ASSERT_EQ(cache->insertAndGetTransientBlob(gnr::CT_GEOMETRY, L"test:/asset.obj", entry->asBlob()), entry->asBlob());
    // The cache now owns the entry, so the unique_ptr has to let go of it, or it would be deleted
    // twice.
    entry.release();
    // Pairs with the "get" half of the insertion above, which hands the blob out as in use.
    cache->releaseTransientBlob(gnr::CT_GEOMETRY, L"test:/asset.obj");

    const std::array<double, 3> origin{0, 0, 0};
    std::array<double, 16> identity{};
    // The diagonal of a 4 x 4 matrix held as 16 numbers: elements 0, 5, 10 and 15.
    identity[0] = identity[5] = identity[10] = identity[15] = 1;
    // Equal in shape to the asset's cube but another object. Neither this pointer nor the URI is
    // enough for sharing: the end of the test adds both without a cache and gets two prototypes.
    const util::GeometryPtr geometry = cube();
    // Only the preparator, the cache and the red value vary between the adds.
    auto add = [&](core::EncodePreparatorImpl& p, gnr::Cache* c, double red) {
        p.addInstance(c, geometry, uri, origin, identity, *materialWith(red), 0, L"lot", nullptr, 1, L"Asset", nullptr);
    };

    auto shared = make();
    add(shared, cache.get(), 0.1);
    add(shared, cache.get(), 0.2);
    add(shared, cache.get(), 0.3);
    const auto& instances = shared.getInstances();
    ASSERT_EQ(instances.size(), 3u);
    EXPECT_EQ(instances[0]->prototype, instances[2]->prototype);
    // Copied out here, because the clear further down drops the instances through which the
    // prototype is reached.
    const std::uint64_t size = instances[0]->prototype->getSize();
    EXPECT_EQ(shared.getTotal(false), size);
    // With one prototype of size s and three instances, the totals are s and 3 * s.
    EXPECT_EQ(shared.getTotal(true), 3 * size);
    // Each keeps its own material.
    EXPECT_NE(instances[0]->materials.at(0), instances[1]->materials.at(0));

    // Known after a clear: only the instance total grows.
    shared.clear();
    // The prototype was already counted before the clear, so it adds 0 to the first total and one
    // size to the second.
    add(shared, cache.get(), 0.4);
    EXPECT_EQ(shared.getTotal(false), 0u);
    EXPECT_EQ(shared.getTotal(true), size);

    // Through shape views: leaves inserting the asset share its prototype.
    l.context->geometryConverter.registerGeometry(asset);
    const util::GeometryPtr assetCore = static_cast<const core::GeometryImpl&>(*asset).getCoreGeometry(nullptr);
    auto viewed = make();
    for (double red : {0.1, 0.2}) {
        const auto view = addShape(1, {0, 0, 0});
        // The view gives read access only. The shape itself was created non-const in the tree, so
        // writing through the cast is defined, but it has to happen before addShape reads the
        // shape.
        const_cast<core::Shape&>(view->getCoreShape()).geometry = assetCore;
        const_cast<core::Shape&>(view->getCoreShape()).material =
            static_cast<const core::MaterialImpl&>(*materialWith(red)).getCoreMaterial();
        viewed.addShape(cache.get(), view, nullptr, nullptr);
    }
    ASSERT_EQ(viewed.getInstances().size(), 2u);
    EXPECT_EQ(viewed.getInstances()[0]->prototype, viewed.getInstances()[1]->prototype);
    EXPECT_EQ(viewed.getTotal(true), 2 * viewed.getTotal(false));

    // Without a cache nothing is shared.
    auto unshared = make();
    // Same geometry, URI and material both times, so the missing cache is the one difference to
    // the shared case.
    add(unshared, nullptr, 0.1);
    add(unshared, nullptr, 0.1);
    EXPECT_NE(unshared.getInstances()[0]->prototype, unshared.getInstances()[1]->prototype);
    EXPECT_EQ(unshared.getTotal(false), unshared.getTotal(true));
}

// A prototype refers to the shape's own mesh and does not copy it. The test checks the identity of
// the mesh, the size counted for it, and that later changes by the shape's holder do not reach the
// prototype.
TEST_F(EncodePreparatorAdd, AShapesMeshIsHeldUnchangedAndCountedAsItsCopy) {
    // A mesh with spare room in its lists, as a derivation leaves them.
    util::GeometryPtr geometry = cube();
    util::Mesh& mesh = geometry->getMesh(0);
    // A name of this length needs memory of its own outside the string object, so the name can
    // make a difference to the counted size as well.
    mesh.name = "a mesh name longer than the short-string buffer";
    // Room for 64 vertices while 8 are used. A copied vector normally reserves just what it holds,
    // so counting the capacity of this mesh would exceed the total of its copy.
    mesh.vertices.reserve(64);
    for (util::Mesh::Polygon& face : mesh.faces)
        face.indices.reserve(16);
    // Taken before the shift below, as the reference for the prototype's unchanged vertices.
    const std::vector<util::Vector3f> vertices = mesh.vertices;

    const std::array<double, 3> origin{0, 0, 0};
    std::array<double, 16> identity{};
    identity[0] = identity[5] = identity[10] = identity[15] = 1;
    const auto material = materialWith(0.5);
    auto held = make();
    held.addInstance(nullptr, geometry, nullptr, origin, identity, *material, 0, L"lot", nullptr, 1, L"A", nullptr);
    const auto& prototype = *held.getInstances().front()->prototype;
    ASSERT_EQ(prototype.meshes.size(), 1u);
    // Compares addresses: it must be the very same mesh, not an equal one.
    EXPECT_EQ(prototype.meshes[0].get(), &mesh);

    // The budget counts what a copy of the mesh reserves.
    auto copied = make();
    copied.addInstance(nullptr, util::GeometryPtr(new util::Geometry(*geometry)), nullptr, origin, identity, *material,
                       0, L"lot", nullptr, 1, L"A", nullptr);
    EXPECT_EQ(held.getTotal(true), copied.getTotal(true));

    // The shape's holder copies before changing it, and the preparator keeps the mesh alive.
    util::Matrixf shift = util::Matrixf::identity();
    // Element 12 is the x translation of a column-major matrix, so this moves the cube by 5 along
    // x.
    shift.m[12] = 5;
    // The pointer itself is handed over, so place can put a changed copy behind it. Moving the
    // mesh where it lies would move the prototype too.
    util::Geometry::place(geometry, shift);
    EXPECT_NE(&geometry->getMesh(0), prototype.meshes[0].get());
    // Gives up the test's own hold on the geometry before the prototype's mesh is read again.
    geometry.reset();
    EXPECT_EQ(prototype.meshes[0]->vertices, vertices);
    std::vector<gnrx::EncodePreparator::FinalizedInstance> out;
    // Instancing is off, so the mesh goes through merging and its coordinates come out in world
    // space. A completed fetch clears the instances, so prototype must not be read after this
    // line.
    held.fetchFinalizedInstances(out, gnrx::EncodePreparator::PreparationFlags().instancing(false), nullptr);
    ASSERT_EQ(out.size(), 1u);
    // Three numbers for each corner: the 8 corners give 24, and index 3 is the x of the second
    // corner. Had the shift reached the held mesh, it would be 1 + 5 = 6.
    const std::vector<double>& coords = out[0].getGeometry()->getMeshes().at(0)->getVertexCoords();
    ASSERT_EQ(coords.size(), 3 * vertices.size());
    EXPECT_EQ(coords[3], 1.0); // the second corner (1, 0, 0), not moved
}

TEST_F(EncodePreparatorAdd, MaterialRangesTransformerAndUnmappedTextures) {
    // Two ranges of distinct materials: two meshes, two materials.
    const util::GeometryPtr geometry = cube();
    util::Mesh& mesh = geometry->getMesh(0);
    util::Material blue;
    blue = static_cast<const core::MaterialImpl&>(*materialWith(0.5)).getCoreMaterial();
    // Entry i of the starts is the first face of range i: face 0 has the default material and face
    // 1 has blue, which, whatever its name, is the material with red 0.5. Each range becomes a
    // mesh of the prototype with a material at the same index.
    mesh.faceMaterials = {util::Material(), blue};
    mesh.faceMaterialStarts = {0, 1};

    // Changes the opacity and leaves the colour alone, so the checks can see both the
    // transformer's effect and the range's own red value. Declared before the preparator, it also
    // outlives it.
    struct Opaque : gnrx::MaterialTransformer {
        void transform(const gnr::AttributeMap*, const std::shared_ptr<gnrx::Material>&,
                       gnrx::MaterialBuilder& builder) const override {
            builder.opacity(0.25);
        }
    } opaque;
    auto preparator = make(&opaque);
    const std::array<double, 3> origin{0, 0, 0};
    std::array<double, 16> identity{};
    identity[0] = identity[5] = identity[10] = identity[15] = 1;
    preparator.addInstance(nullptr, geometry, nullptr, origin, identity, *gnrx::MaterialBuilder().createShared(), 0,
                           L"", nullptr, 0, L"", nullptr);
    const auto& instance = *preparator.getInstances().at(0);
    ASSERT_EQ(instance.prototype->meshes.size(), 2u);
    ASSERT_EQ(instance.materials.size(), 2u);
    for (const util::Material& m : instance.materials)
        EXPECT_EQ(core::MaterialImpl(m).opacity(), 0.25);
    // The second range's red value has come through both the combination with the shape's material
    // and the transformer.
    EXPECT_EQ(core::MaterialImpl(instance.materials[1]).color_r(), 0.5);

    // A mesh without UVs loses its colour map; one with UV set 0 keeps it.
    gnrx::MaterialBuilder textured;
    textured.setTexture(L"diffuseMap", texture(L"c.png"), L"c.png");
    const auto shapeMaterial = textured.createShared();
    const util::GeometryPtr plainCube = cube();
    // Copies of one mesh, so bare and mapped differ in their UVs and in nothing else.
    const util::Mesh bare(plainCube->getMesh(0));
    util::Mesh mapped(bare);
    // Both faces use the same four UVs. The UV indices run parallel to a face's corner indices, so
    // four corners need four entries.
    mapped.uvSets[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (util::Mesh::Polygon& face : mapped.faces)
        face.uvIndices[0] = {0, 1, 2, 3};
    // The variable has the name of the namespace, yet core::MaterialImpl still compiles below it:
    // a name in front of :: is looked up among namespaces and types only.
    const util::Material& core = static_cast<const core::MaterialImpl&>(*shapeMaterial).getCoreMaterial();
    auto plain = make();
    // The mesh is passed along with the two materials because its UV sets decide which textures
    // stay. A dropped map reads as the empty string.
    EXPECT_EQ(
        core::MaterialImpl(plain.combineMaterials(bare, util::Material(), core, nullptr)).getString(L"diffuseMap"),
        L"");
    EXPECT_EQ(
        core::MaterialImpl(plain.combineMaterials(mapped, util::Material(), core, nullptr)).getString(L"diffuseMap"),
        L"c.png");
}

// An initial shape is added directly, with no rules run on it, and gets a pseudo shape ID, a fixed
// shape name and no reports.
TEST_F(EncodePreparatorAdd, InitialShapeAddedUnchanged) {
    // These objects are released through destroy(); a lambda without captures converts to the
    // function pointer that serves as deleter.
    std::unique_ptr<gnr::InitialShapeBuilder, void (*)(gnr::InitialShapeBuilder*)> builder(
        gnr::InitialShapeBuilder::create(), [](gnr::InitialShapeBuilder* b) { b->destroy(); });
    // One rectangle lying in the plane y = 0, with x from 10 to 14 and z from 10 to 13.
    const double vertices[] = {10, 0, 10, 14, 0, 10, 14, 0, 13, 10, 0, 13};
    // The order 0, 3, 2, 1 makes the face look up: its first edges are (0, 0, 3) and (4, 0, 0),
    // whose cross product is (0, 12, 0). The order 0, 1, 2, 3 would make it look down.
    const std::uint32_t indices[] = {0, 3, 2, 1};
    const std::uint32_t faceCounts[] = {4};
    // 12 is the number of coordinates, not of corners; the 4 counts indices and the 1 counts
    // faces.
    ASSERT_EQ(builder->setGeometry(vertices, 12, indices, 4, faceCounts, 1), gnr::STATUS_OK);
    std::unique_ptr<gnr::AttributeMapBuilder, void (*)(gnr::AttributeMapBuilder*)> attributeBuilder(
        gnr::AttributeMapBuilder::create(), [](gnr::AttributeMapBuilder* b) { b->destroy(); });
    // An empty map. It is declared before the shape and so destroyed after it.
    std::unique_ptr<const gnr::AttributeMap, void (*)(const gnr::AttributeMap*)> attributes(
        attributeBuilder->createAttributeMap(), [](const gnr::AttributeMap* m) { m->destroy(); });
    ASSERT_EQ(builder->setAttributes(L"rules/test.srb", L"Default$Lot", 1, L"parcel", attributes.get(), nullptr),
              gnr::STATUS_OK);
    // Starts as an error, so the check for STATUS_OK proves that createInitialShape wrote the
    // status.
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    std::unique_ptr<const gnr::InitialShape, void (*)(const gnr::InitialShape*)> shape(
        builder->createInitialShape(&status), [](const gnr::InitialShape* s) { s->destroy(); });
    ASSERT_EQ(status, gnr::STATUS_OK);

    auto preparator = make();
    // A cast to a reference throws std::bad_cast if the object does not have the extended
    // interface, which fails the test here instead of passing on a null pointer.
    preparator.addInitialShape(nullptr, dynamic_cast<const gnrx::InitialShape&>(*shape), 2);
    const auto& instance = *preparator.getInstances().at(0);
    // Pseudo IDs count down from 0xFFFFFFFE with the initial shape's index: 0xFFFFFFFE - 2 =
    // 0xFFFFFFFC. The ID is stored signed, hence the cast.
    EXPECT_EQ(static_cast<std::uint32_t>(instance.shapeId), 0xFFFFFFFCu);
    EXPECT_EQ(instance.shapeName.get(), L"<none>");
    EXPECT_EQ(instance.initialShapeName.get(), L"parcel");
    EXPECT_EQ(instance.reports, nullptr);
    EXPECT_EQ(instance.initialShapeIndex, 2);

    // The box is that of the input vertices.
    gnrx::BoundingBox box;
    preparator.getBoundingBox(box);
    // The rectangle is flat, so minimum and maximum y are both 0.
    const std::vector<double> min{10, 0, 10}, max{14, 0, 13};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(box.getMin()[i], min[i], 1e-5);
        EXPECT_NEAR(box.getMax()[i], max[i], 1e-5);
    }
}

} // namespace

namespace {

// Compares values and the order of lists, not addresses. A failed ASSERT leaves just this
// function; the caller carries on with its next entry.
void expectSameMesh(const util::Mesh& a, const util::Mesh& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.vertices, b.vertices);
    EXPECT_EQ(a.normals, b.normals);
    EXPECT_EQ(a.uvSets, b.uvSets);
    EXPECT_EQ(a.holes, b.holes);
    EXPECT_TRUE(a.material == b.material);
    // Has to hold before the loop, which indexes the faces of b by the count of a.
    ASSERT_EQ(a.faces.size(), b.faces.size());
    for (std::size_t f = 0; f < a.faces.size(); ++f) {
        EXPECT_EQ(a.faces[f].indices, b.faces[f].indices) << f;
        EXPECT_EQ(a.faces[f].normalIndices, b.faces[f].normalIndices) << f;
        EXPECT_EQ(a.faces[f].uvIndices, b.faces[f].uvIndices) << f;
        EXPECT_EQ(a.faces[f].normal, b.faces[f].normal) << f;
    }
}

// Two preparations of the same leaves, field by field: the shapes in order, their instances and
// prototypes, and the lot's materials and merge entries.
void expectSamePrepared(const core::EncodePreparatorImpl::PreparedLeaves& a,
                        const core::EncodePreparatorImpl::PreparedLeaves& b) {
    EXPECT_EQ(a.leaves, b.leaves);
    // Only the presence of a failure is compared, because two runs throw two separate exception
    // objects.
    EXPECT_EQ(a.failure == nullptr, b.failure == nullptr);
    ASSERT_EQ(a.shapes.size(), b.shapes.size());
    // Filled from the instances in the loop, as the lot is reached through them; it is compared
    // once after the loop.
    std::shared_ptr<core::EncodePreparatorImpl::PreparedLot> lotA, lotB;
    for (std::size_t i = 0; i < a.shapes.size(); ++i) {
        SCOPED_TRACE("shape " + std::to_string(i));
        const auto& x = a.shapes[i];
        const auto& y = b.shapes[i];
        EXPECT_EQ(x.key, y.key);
        EXPECT_EQ(x.size, y.size);
        const auto& p = *x.instance;
        const auto& q = *y.instance;
        EXPECT_EQ(p.initialShapeName.get(), q.initialShapeName.get());
        EXPECT_EQ(p.shapeName.get(), q.shapeName.get());
        EXPECT_EQ(p.initialShapeIndex, q.initialShapeIndex);
        EXPECT_EQ(p.shapeId, q.shapeId);
        EXPECT_EQ(p.origin, q.origin);
        EXPECT_EQ(p.transformation, q.transformation);
        EXPECT_EQ(p.hasBox, q.hasBox);
        EXPECT_EQ(p.box, q.box);
        EXPECT_EQ(p.prototype->meshes.size(), q.prototype->meshes.size());
        EXPECT_EQ(p.prototype->getSize(), q.prototype->getSize());
        ASSERT_EQ(p.materials.size(), q.materials.size());
        for (std::size_t m = 0; m < p.materials.size(); ++m)
            EXPECT_TRUE(p.materials[m] == q.materials[m]) << m;
        // Either both instances belong to a lot or neither does, so q.lot can be used below once
        // p.lot is known to be set.
        ASSERT_EQ(p.lot == nullptr, q.lot == nullptr);
        if (p.lot) {
            // All instances of a that have a lot must refer to the same one.
            EXPECT_TRUE(lotA == nullptr || lotA == p.lot);
            lotA = p.lot;
            lotB = q.lot;
        }
    }
    // Without a lot there is nothing further to compare, as when a failure has left the leaves as
    // single instances.
    if (!lotA)
        return;
    EXPECT_EQ(lotA->emptyMeshes, lotB->emptyMeshes);
    ASSERT_EQ(lotA->materials.size(), lotB->materials.size());
    for (std::size_t m = 0; m < lotA->materials.size(); ++m)
        EXPECT_TRUE(lotA->materials[m] == lotB->materials[m]) << m;
    ASSERT_EQ(lotA->entries.size(), lotB->entries.size());
    // Entries are paired by index, so their order has to agree as well as their contents.
    for (std::size_t e = 0; e < lotA->entries.size(); ++e) {
        SCOPED_TRACE("entry " + std::to_string(e));
        const auto& x = lotA->entries[e];
        const auto& y = lotB->entries[e];
        EXPECT_TRUE(x.key.material == y.key.material);
        EXPECT_EQ(x.key.kind, y.key.kind);
        EXPECT_EQ(x.origin, y.origin);
        EXPECT_EQ(x.entry.initialShapeName.get(), y.entry.initialShapeName.get());
        EXPECT_EQ(x.entry.shapeName.get(), y.entry.shapeName.get());
        EXPECT_EQ(x.entry.initialShapeIndex, y.entry.initialShapeIndex);
        EXPECT_EQ(x.entry.shapeId, y.entry.shapeId);
        EXPECT_EQ(x.entry.regions.size(), y.entry.regions.size());
        // Both meshes are dereferenced in the next step, so a null one has to end the comparison
        // here.
        ASSERT_TRUE(x.entry.mesh && y.entry.mesh);
        expectSameMesh(*x.entry.mesh, *y.entry.mesh);
    }
}

} // namespace

// The leaves of a lot merged ahead go straight into its merge entries: the same shapes, instances,
// totals, boxes, materials and entries as preparing every leaf and then the lot, with and without
// instancing, for leaves on cubes (two of one material, one turned, one far away), on a cube of
// two material ranges, on a cached asset, on an empty mesh and without geometry, in a turned and
// shifted initial shape.
TEST_F(EncodePreparatorAdd, LeavesMergedAheadGiveTheLotOfPreparingEachLeaf) {
    const gnrx::URIPtr uri = gnrx::URI::create(L"test:/asset.obj");
    const std::shared_ptr<gnrx::Geometry> asset = std::make_shared<core::GeometryImpl>(uri, cube(3));
    auto entry = std::make_unique<core::TypedTransientCacheEntry<gnrx::Geometry>>(asset, std::wstring());
    ASSERT_EQ(cache->insertAndGetTransientBlob(gnr::CT_GEOMETRY, L"test:/asset.obj", entry->asBlob()), entry->asBlob());
    entry.release();
    cache->releaseTransientBlob(gnr::CT_GEOMETRY, L"test:/asset.obj");
    l.context->geometryConverter.registerGeometry(asset);
    // With a turn about y and a shift, results that stayed in the initial shape's own coordinates
    // would differ from those in world coordinates.
    l.context->worldOrientation = {0, -90, 0};
    l.context->worldOrigin = {100, 0, 50};

    // Returns the shape so that callers can alter it after it is listed. leafShapes holds
    // pointers, so prepareLeaves sees those later changes. The view from addShape is gone by then,
    // but the tree keeps the shape.
    const auto leaf = [&](float size, util::Vector3f at, double red) -> core::Shape& {
        auto& shape = const_cast<core::Shape&>(addShape(size, at)->getCoreShape());
        shape.material = static_cast<const core::MaterialImpl&>(*materialWith(red)).getCoreMaterial();
        tree->leafShapes.push_back(&shape);
        return shape;
    };
    leaf(1, {0, 0, 0}, 0.1);
    core::Shape& ranges = leaf(2, {5, 0, 0}, 0.2);
    util::Mesh& rangesMesh = ranges.geometry->getMesh(0);
    rangesMesh.faceMaterials = {util::Material(),
                                static_cast<const core::MaterialImpl&>(*materialWith(0.5)).getCoreMaterial()};
    rangesMesh.faceMaterialStarts = {0, 1};
    // Replaces the leaf's own cube with the registered asset's geometry, which makes this the leaf
    // that stays an instance of its own in the merged result.
    leaf(1, {0, 3, 0}, 0.3).geometry = static_cast<const core::GeometryImpl&>(*asset).getCoreGeometry(nullptr);
    leaf(1, {0, 4, 0}, 0.1).geometry.reset();
    leaf(1, {0, 5, 0}, 0.1).geometry =
        util::GeometryPtr(new util::Geometry("empty", std::make_unique<util::Mesh>("empty")));
    leaf(1, {2, 0, 0}, 0.1).scopeRotation = {0, 30, 0};
    leaf(1, {20000, 0, 0}, 0.2);
    leaf(2, {0, 0, 7}, 0.1);

    for (const bool instancing : {false, true}) {
        SCOPED_TRACE(instancing ? "instancing" : "no instancing");
        // The two settings differ in the third value alone: merging the leaves ahead or preparing
        // each one.
        const core::EncodePreparatorImpl::Settings ahead{true, nullptr, true, instancing};
        const core::EncodePreparatorImpl::Settings eachLeaf{true, nullptr, false, instancing};
        const auto merged = core::EncodePreparatorImpl::prepareLeaves(ahead, cache.get(), tree, nullptr);
        auto expected = core::EncodePreparatorImpl::prepareLeaves(eachLeaf, cache.get(), tree, nullptr);
        // One shape for each of the eight leaves, including the one without geometry and the one
        // with an empty mesh.
        ASSERT_EQ(expected.shapes.size(), 8u);
        // Does afterwards what the merge ahead does on the way. Only then do the eight shapes come
        // down to the same two as in merged.
        core::EncodePreparatorImpl::prepareLot(expected, instancing);
        ASSERT_EQ(merged.shapes.size(), 2u); // the asset's instance and the lot's
        expectSamePrepared(merged, expected);
    }
}

// A leaf failing in the merge ahead leaves what preparing leaf by leaf leaves: the leaves before
// it, each an instance of its own, and the failure.
TEST_F(EncodePreparatorAdd, ALeafFailingAheadLeavesTheLeavesBeforeItAndTheFailure) {
    // Throws for red above 0.25. Of the leaves 0.1, 0.2, 0.3 and 0.1 that is the third, so two
    // leaves lie before the failure and one after it.
    struct FailingOnRed : gnrx::MaterialTransformer {
        void transform(const gnr::AttributeMap*, const std::shared_ptr<gnrx::Material>& material,
                       gnrx::MaterialBuilder&) const override {
            if (material->color_r() > 0.25)
                throw std::runtime_error("transformer failed");
        }
    } failing;
    for (const double red : {0.1, 0.2, 0.3, 0.1}) {
        auto& shape = const_cast<core::Shape&>(addShape(1, {float(red) * 10, 0, 0})->getCoreShape());
        shape.material = static_cast<const core::MaterialImpl&>(*materialWith(red)).getCoreMaterial();
        tree->leafShapes.push_back(&shape);
    }
    const core::EncodePreparatorImpl::Settings ahead{true, &failing, true, false};
    const core::EncodePreparatorImpl::Settings eachLeaf{true, &failing, false, false};
    // The exception does not leave prepareLeaves; it is kept in the result's failure next to the
    // shapes finished before it.
    const auto merged = core::EncodePreparatorImpl::prepareLeaves(ahead, cache.get(), tree, nullptr);
    const auto expected = core::EncodePreparatorImpl::prepareLeaves(eachLeaf, cache.get(), tree, nullptr);
    ASSERT_NE(merged.failure, nullptr);
    // The leaves with red 0.1 and 0.2. The last leaf would not fail by itself but comes after the
    // failure, so it is missing.
    EXPECT_EQ(merged.shapes.size(), 2u);
    expectSamePrepared(merged, expected);
    // The started merge was given up: the leaves stand alone and belong to no lot.
    EXPECT_EQ(merged.shapes[1].instance->lot, nullptr);
}
