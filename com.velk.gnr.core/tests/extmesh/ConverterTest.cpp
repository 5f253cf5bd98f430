/*
 * Checks that conversion from core geometries and trim planes to their gnrx counterparts yields
 * one shared object per source, also across threads, and that a failed conversion leaves no entry
 * behind. The converter tests build a core object, ask the converter for it twice and compare
 * pointers, not contents. Registered assets and test geometries have to win over a fresh
 * conversion. The remaining tests cover triangulation of a mesh and the copying of attributes into
 * an AttributeMap, including the types each refuses or hands back.
 */
#include "ExtGeometrySupport.h"

#include "assets/BuiltinAssets.h"
#include "assets/GeometryConverter.h"
#include "attributes/AttributableBuilderImpl.h"
#include "shape/DefaultGeometry.h"

#include "gnrtest/BuiltinGeometrySeam.h"
#include "gnrtest/TestGeometry.h"

#include "gnr/AttributeMap.h"
#include "gnrx/GeometryBuilder.h"
#include "gnrx/MeshUtils.h"
#include "gnrx/URIUtils.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

using Indices = std::vector<std::uint32_t>;

// Builds an upright plane over the edge from (0, 0, 0) to (1, 0, 2), with a height of 5. An empty
// faces list is allowed: the constructor then gets an empty polygon, because faces[0] would not
// exist.
std::shared_ptr<util::TrimPlane> trimPlane(const std::string& name, std::vector<util::Mesh::Polygon> faces) {
    auto plane =
        std::make_shared<util::TrimPlane>(name, util::Vector3f{0, 0, 0}, util::Vector3f{1, 0, 2},
                                          std::vector<util::Vector3f>{{0, 0, 0}, {1, 0, 2}, {1, 5, 2}, {0, 5, 0}},
                                          faces.empty() ? util::Mesh::Polygon() : faces[0]);
    // Replaces whatever the constructor made of its polygon, so an empty list really leaves the
    // plane without faces.
    plane->faces = faces;
    plane->isHorizontal = false; // read back as set, never classified again
    plane->isVertical = true;
    plane->isLimited = true;
    return plane;
}

TEST(GeometryConverter, GeometriesMapToOneObjectEach) {
    core::GeometryConverter converter;
    // The default shape's geometry is the cube asset.
    const auto cube = converter.getGeometry(core::defaultShapeGeometry());
    EXPECT_EQ(cube->getURI()->getText(), gnrx::URIUtils::createBuiltinURI(L"cube")->getText());
    EXPECT_EQ(cube, core::BuiltinAssets::getBuiltinGeometry(gnrx::URIUtils::createBuiltinURI(L"cube")));
    EXPECT_TRUE(converter.hasGeometry(core::defaultShapeGeometry()));

    // An unknown core geometry is converted once under an empty URI.
    const util::GeometryPtr core = exttest::impl(exttest::geometryOf({exttest::cube(0)})).getCoreGeometry(nullptr);
    EXPECT_FALSE(converter.hasGeometry(core));
    EXPECT_FALSE(converter.hasGeometry(core)); // asking never converts
    const auto converted = converter.getGeometry(core);
    EXPECT_TRUE(converted->getURI()->getText().empty());
    EXPECT_EQ(converter.getGeometry(core), converted);
    // The way back leads to the very core object that was converted, not to an equal copy.
    EXPECT_EQ(exttest::impl(converted).getCoreGeometry(nullptr).get(), core.get());

    // Registering replaces the entry for the registered geometry's core geometry.
    const auto asset = exttest::geometryOf({exttest::cube(0)}, L"file:/asset.obj");
    // After this call the lookup by core geometry returns the asset itself, with its own URI,
    // where an unregistered one would be converted under an empty URI.
    converter.registerGeometry(asset);
    EXPECT_EQ(converter.getGeometry(exttest::impl(asset).getCoreGeometry(nullptr)), asset);
    EXPECT_THROW(converter.registerGeometry(std::make_shared<gnrtest::TestGeometry>(gnrx::URI::create())),
                 std::invalid_argument);

    // A failing conversion (a face without corners) adds nothing.
    std::vector<std::unique_ptr<util::Mesh>> meshes;
    // One vertex and one polygon without indices: the mesh can be built, and only the conversion
    // rejects it.
    meshes.push_back(std::make_unique<util::Mesh>("bad", std::vector<util::Vector3f>{{0, 0, 0}},
                                                  std::vector<util::Mesh::Polygon>{util::Mesh::Polygon()}));
    const util::GeometryPtr bad = exttest::coreOf(std::move(meshes));
    EXPECT_THROW(converter.getGeometry(bad), std::invalid_argument);
    EXPECT_FALSE(converter.hasGeometry(bad));
}

TEST(GeometryConverter, TestGeometriesTakePrecedenceOverTheCube) {
    // A cube at 3 instead of 0, under the same builtin URI, so that it is a different object from
    // the asset it stands in front of.
    const auto own = exttest::geometryOf({exttest::cube(3)}, L"builtin:cube");
    gnrtest::registerBuiltinGeometry(L"cube", own);
    const auto uri = gnrx::URIUtils::createBuiltinURI(L"cube");
    EXPECT_EQ(core::BuiltinAssets::getBuiltinGeometry(uri), own);
    {
        // This converter is created while the test cube is registered. It therefore knows that
        // cube's core geometry from the start and has no entry for the default shape's geometry.
        core::GeometryConverter converter;
        EXPECT_EQ(converter.getGeometry(exttest::impl(own).getCoreGeometry(nullptr)), own);
        EXPECT_FALSE(converter.hasGeometry(core::defaultShapeGeometry()));
    }
    // The registration outlives the converter above and would otherwise be seen by later tests
    // that expect the cube asset.
    gnrtest::clearBuiltinGeometries();
    EXPECT_NE(core::BuiltinAssets::getBuiltinGeometry(uri), own);
    EXPECT_FALSE(core::BuiltinAssets::isBuiltinGeometry(gnrx::URIUtils::createBuiltinURI(L"sphere")));
}

TEST(GeometryConverter, TrimPlanesConvertOnce) {
    core::GeometryConverter converter;
    // The narrow name holds the single byte E9, which has to come out as the one wide character
    // U+00E9 in the mesh name below.
    const auto plane = trimPlane(std::string("pl\xE9", 3), {util::Mesh::Polygon({0, 1, 2, 3})});
    const auto converted = converter.getTrimPlane(plane);
    EXPECT_EQ(converter.getTrimPlane(plane), converted);
    // Both end points of the edge in one flat list: (0, 0, 0) followed by (1, 0, 2).
    EXPECT_EQ(converted->getOrigEdgeCoords(), (std::vector<double>{0, 0, 0, 1, 0, 2}));
    EXPECT_FALSE(converted->isHorizontal());
    EXPECT_TRUE(converted->isVertical());
    EXPECT_TRUE(converted->isLimited());
    const auto mesh = converted->getMesh();
    // The mesh, too, is one object however often it is asked for.
    EXPECT_EQ(converted->getMesh(), mesh);
    EXPECT_EQ(mesh->getName(), std::wstring(L"pl\u00E9"));
    // The plane was given no material, yet its mesh has one.
    EXPECT_EQ(mesh->getMaterials().size(), 1u);
    EXPECT_EQ(mesh->getFaceVertexCounts(), (Indices{4}));
    // Index 5 is the z of the second vertex: 3 * 1 + 2, from (1, 0, 2).
    EXPECT_EQ(mesh->getVertexCoords()[5], 2.0);

    const auto faceless = trimPlane("none", {});
    try {
        converter.getTrimPlane(faceless);
        ADD_FAILURE();
    } catch (const std::range_error& e) {
        EXPECT_STREQ(e.what(), "GNRX mesh violation: mesh must contain one face at least");
    }
    EXPECT_THROW(converter.getTrimPlane(faceless), std::range_error); // nothing was stored
}

TEST(GeometryConverterConcurrency, OneObjectForAllThreads) {
    core::GeometryConverter converter;
    const util::GeometryPtr core = exttest::impl(exttest::geometryOf({exttest::cube(0)})).getCoreGeometry(nullptr);
    // Sized before the threads start, so each one writes its own slot and the vector never
    // reallocates under them.
    std::vector<std::shared_ptr<gnrx::Geometry>> results(8);
    std::vector<std::thread> threads;
    // The loop variable t is captured by value because it changes while the threads run;
    // everything else is shared by reference.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] { results[t] = converter.getGeometry(core); });
    // All threads must have ended before results is read, as nothing else synchronises the slots.
    for (auto& t : threads)
        t.join();
    for (const auto& r : results)
        EXPECT_EQ(r, results[0]);
}

TEST(TriangulatedMesh, QuadBecomesTwoTriangles) {
    gnrx::MeshBuilder b;
    // Four corners in the plane y = 0, a unit square from (10, 10) to (11, 11) in x and z.
    b.addVertexCoords(std::vector<double>{10, 0, 10, 10, 0, 11, 11, 0, 11, 11, 0, 10});
    b.addFace({0, 1, 2, 3}, {}, 0, {}, {});
    const auto quad = b.createSharedAndReset();
    std::vector<std::uint32_t> faceMap;
    // The map receives one entry per resulting triangle, the index of the face it came from. Both
    // triangles stem from face 0, hence {0, 0}.
    const auto triangles = gnrx::MeshUtils::createTriangulatedMesh(quad, &faceMap);
    ASSERT_NE(triangles, quad);
    EXPECT_EQ(triangles->getFaceVertexCounts(), (Indices{3, 3}));
    EXPECT_EQ(faceMap, (Indices{0, 0}));
    const auto box = triangles->getBoundingBox();
    EXPECT_EQ(box.getMin(), (std::vector<double>{10, 0, 10}));
    EXPECT_EQ(box.getMax(), (std::vector<double>{11, 0, 11}));

    // A mesh the conversion refuses comes back as it is.
    gnrx::MeshBuilder degenerate;
    // Three corners in the same point give a triangle without area.
    degenerate.addVertexCoords(std::vector<double>{0, 0, 0, 0, 0, 0, 0, 0, 0});
    degenerate.addFace({0, 1, 2}, {}, 0, {}, {});
    const auto flat = degenerate.createSharedAndReset();
    EXPECT_EQ(gnrx::MeshUtils::createTriangulatedMesh(flat), flat);
}

TEST(AttributeMapFromAttributable, KeepsSupportedTypesAndRefusesBlindData) {
    gnrx::GeometryBuilder b;
    b.setBool(L"b", true);
    b.setStringArray(L"s", {L"x", L"y"});
    b.setIntArray(L"i", {1, -2});
    b.addMesh(exttest::cube(0));
    const auto geometry = b.createSharedAndReset();
    const gnr::AttributeMap* map = core::AttributableBuilderImpl::createAttributeMap(*geometry);
    // The getters report their length through this one variable, so it has to be checked before
    // the next call overwrites it and before an element is indexed.
    size_t count = 0;
    map->getKeys(&count);
    EXPECT_EQ(count, 3u);
    EXPECT_TRUE(map->getBool(L"b"));
    const wchar_t* const* strings = map->getStringArray(L"s", &count);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(strings[1], L"y");
    const std::int32_t* ints = map->getIntArray(L"i", &count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(ints[1], -2);
    // The map comes back as a raw pointer and is released through its own destroy().
    map->destroy();

    // An attributable with a blind-data key.
    class Blind : public gnrx::Attributable {
    public:
        const std::vector<std::wstring>& getKeys() const override { return keys; }
        bool hasKey(const std::wstring&) const override { return true; }
        // Every key is reported as blind data, so the map builder meets the unsupported type at
        // the first key and needs none of the value getters.
        gnr::Attributable::PrimitiveType getType(const std::wstring&) const override {
            return gnr::Attributable::PT_BLIND_DATA;
        }
        bool getBool(const std::wstring&) const override { return false; }
        std::int32_t getInt(const std::wstring&) const override { return 0; }
        double getFloat(const std::wstring&) const override { return 0; }
        const std::wstring& getString(const std::wstring&) const override { return keys[0]; }
        const std::vector<std::uint8_t>& getBoolArray(const std::wstring&) const override { return bytes; }
        const std::vector<std::int32_t>& getIntArray(const std::wstring&) const override { return ints; }
        const std::vector<double>& getFloatArray(const std::wstring&) const override { return floats; }
        const std::vector<std::wstring>& getStringArray(const std::wstring&) const override { return keys; }
        void* getBlindData(const std::wstring&) const override { return nullptr; }
        // The getters return references, so the values live in members; keys also serves as the
        // string and string array value.
        std::vector<std::wstring> keys{L"blob"};
        std::vector<std::uint8_t> bytes;
        std::vector<std::int32_t> ints;
        std::vector<double> floats;
    };
    try {
        core::AttributableBuilderImpl::createAttributeMap(Blind());
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        // The 9 in the text is the numeric value of PT_BLIND_DATA.
        EXPECT_STREQ(e.what(), "atttribute 'blob' has type 9 - not supported");
    }
}

} // namespace
