/*
 * Tests node content from the mesh up to the written JSON. I3sMesh is checked for merging, group
 * removal, size estimates, texture scale and boxes; FeatureData by parsing what it writes into a
 * RecordingWriter; TreeNode for the links, boxes and errors that setContent and the getters
 * establish; Store for its counters and material registry. Each test creates its own Scene, so ids
 * start afresh, and the expected numbers follow from the simple triangles of the support header.
 */
#include "NodeContentSupport.h"

#include "scenelayer/FeatureData.h"

#include "common/atlas/AtlasLayout.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cmath>
#include <limits>

namespace {

using namespace nodetest;

// Lists the ids in the iteration order of the mesh's group map. A feature the mesh lacks makes
// at() throw, which fails the test.
std::vector<std::uint64_t> groupIds(const i3s::I3sMesh& m, std::uint64_t feature) {
    std::vector<std::uint64_t> ids;
    for (const auto& [g, pairs] : m.features.at(feature))
        ids.push_back(g);
    return ids;
}

bool isEmptyBox(const gnrx::BoundingBox& b) {
    // An empty box has its minimum above its maximum; looking at x is enough. A box around one
    // point has both equal and does not count as empty.
    return b.getMin()[0] > b.getMax()[0];
}

TEST(I3sMeshTest, Operations) {
    Scene s;
    const auto m1 = makeMaterial();
    // Three separate triangles, at x = 0, 3 and 6, so that a pair can be recognised by its mesh
    // pointer.
    const auto a = triangle(0);
    const auto b = triangle(3);
    const auto c = triangle(6);
    struct Case {
        const char* name;
        // A failing ASSERT leaves just the lambda it stands in, so the remaining cases still run.
        std::function<void()> run;
    } cases[] = {
        {"merge into an empty mesh copies the other",
         [&] {
             auto empty = makeI3sMesh(s.store, {});
             auto other = makeI3sMesh(s.store, {{1, 10, {a}, {m1}}, {2, 20, {b, c}, {m1, m1}}});
             // Gives the bounds a point first, since the reset checked below would not be visible
             // on a box that is empty anyway.
             empty->bounds.add(1, 2, 3);
             empty->merge(*other);
             ASSERT_EQ(empty->getFeatureIds(), (std::vector<std::uint64_t>{1, 2}));
             EXPECT_EQ(empty->features.at(2).at(20).size(), 2u);
             EXPECT_EQ(empty->features.at(2).at(20)[1].mesh, c);
             EXPECT_TRUE(isEmptyBox(empty->bounds));
         }},
        {"merging an empty mesh into itself only resets the bounds",
         [&] {
             auto empty = makeI3sMesh(s.store, {});
             empty->bounds.add(1, 2, 3);
             // Source and target are the same object here, so merge must not go wrong when it
             // changes what it reads.
             empty->merge(*empty);
             EXPECT_TRUE(empty->features.empty());
             EXPECT_TRUE(isEmptyBox(empty->bounds));
         }},
        {"a shared group concatenates, this mesh's pairs first",
         [&] {
             // The mesh has the shape id 4 and the other has none; the merge must leave that set
             // alone.
             auto self = makeI3sMesh(s.store, {{1, 10, {a}, {m1}}}, {4});
             auto other = makeI3sMesh(s.store, {{1, 10, {b}, {m1}}, {1, 11, {c}, {m1}}, {3, 30, {c}, {m1}}});
             self->merge(*other);
             EXPECT_EQ(self->getFeatureIds(), (std::vector<std::uint64_t>{1, 3}));
             EXPECT_EQ(groupIds(*self, 1), (std::vector<std::uint64_t>{10, 11}));
             ASSERT_EQ(self->features.at(1).at(10).size(), 2u);
             EXPECT_EQ(self->features.at(1).at(10)[0].mesh, a);
             EXPECT_EQ(self->features.at(1).at(10)[1].mesh, b);
             EXPECT_EQ(self->initialShapes, (std::set<std::uint64_t>{4}));
             // Two triangles in group 10 and one each in groups 11 and 30 make four.
             EXPECT_EQ(self->getLayout().faceCount, 4u); // layout dropped and recomputed
         }},
        {"removing a feature's only group removes it from the mesh and the storage",
         [&] {
             // Two attribute entries without data, one per feature, so the test can follow which
             // ids the storage still holds.
             auto storage = std::make_shared<i3s::AttributeStorageImpl>(
                 std::vector<i3s::AttributeManager::AttributeStorage::Entry>{{1, nullptr}, {2, nullptr}});
             Node n = makeNode(s.store, {{1, 10, {a}, {m1}}, {2, 20, {b}, {m1}}, {2, 21, {c}, {m1}}}, {}, storage);
             // Computes the layout before anything is removed, so that a stale one with 3 faces
             // would be noticed at the end.
             EXPECT_EQ(n.mesh->getLayout().faceCount, 3u);
             n.mesh->removeGroup(10);
             EXPECT_EQ(n.mesh->getFeatureIds(), (std::vector<std::uint64_t>{2}));
             EXPECT_EQ(storage->getFeatureIds(), (std::set<std::uint64_t>{2}));
             // Feature 2 still has group 21, so both the feature and its storage entry stay.
             n.mesh->removeGroup(20);
             EXPECT_EQ(groupIds(*n.mesh, 2), (std::vector<std::uint64_t>{21}));
             EXPECT_EQ(storage->getFeatureIds(), (std::set<std::uint64_t>{2}));
             n.mesh->removeGroup(99); // held by none: only drops the layout and the bounds
             EXPECT_EQ(n.mesh->getLayout().faceCount, 1u);
             EXPECT_TRUE(isEmptyBox(n.mesh->bounds));
         }},
        {"group infos: estimates and an empty box sorting first",
         [&] {
             // The null mesh gives group 20 no faces and no extent, the case for the smallest
             // estimate and the empty box.
             auto mesh = makeI3sMesh(
                 s.store, {{1, 10, {triangles(2)}, {m1}}, {2, 20, {nullptr}, {m1}}, {3, 30, {triangles(5)}, {m1}}});
             std::vector<i3s::GroupInfo> infos = mesh->getGroupInfos();
             ASSERT_EQ(infos.size(), 3u);
             // Two triangles at 132 bytes plus 16 make 280; without faces the 16 remain.
             EXPECT_EQ(infos[0].estimatedBytes, 2u * 132 + 16);
             EXPECT_EQ(infos[1].estimatedBytes, 16u);
             i3s::sortByDecreasingDiameter(infos);
             EXPECT_EQ(infos[0].groupId, 20u);
             // Five triangles reach from x = 0 to 9 and two from 0 to 3, so group 30 precedes
             // group 10.
             EXPECT_EQ(infos[1].groupId, 30u);
             EXPECT_EQ(infos[2].groupId, 10u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
    }
}

TEST(I3sMeshTest, MeanTextureScale) {
    Scene s;
    const auto textured = makeMesh({0, 0, 0, 2, 0, 0, 0, 0, -4}, {{0, 1, 2}}, {0, 0, 1, 0, 0, 1}, {{0, 1, 2}});
    const auto other = makeMesh({0, 0, 0, 8, 0, 0, 0, 0, -8}, {{0, 1, 2}}, {0, 0, 1, 0, 0, 1}, {{0, 1, 2}});
    const auto bare = triangle();
    // Distinct under the atlas order, which looks at metallic values but not at colours.
    const auto metal = [](double m) {
        MaterialSpec spec;
        spec.metallic = m;
        return makeMaterial(spec);
    };
    const auto m1 = metal(0.0);
    const auto m2 = metal(0.5);
    const auto m3 = metal(1.0);
    // The map takes materials that are equivalent under this order for one key, so m1 and m2 must
    // differ in it or the second emplace would be lost.
    i3s::RegionMap regions(i3s::MaterialOrder{std::make_shared<common::TextureAtlas::MaterialComparator>()});
    common::TextureAtlas::UVMapping r1{m1, 0.5, 0.0, 0.25, 0.0, 1.0, 0.0, 1.0, 0.0};
    // In u this region spans 1.0 - 0.5 = 0.5, which the fifth value 2.0 doubles to 1; in v it
    // spans 0.5 with factor 1. These are the divisors used for the second pair below.
    common::TextureAtlas::UVMapping r2{m2, 1.0, 0.5, 1.0, 0.5, 2.0, 0.0, 1.0, 0.0};
    regions.emplace(m1, r1);
    regions.emplace(m2, r2);
    const std::array<std::uint32_t, 2> size{256, 128};
    const auto [u1, v1] = common::TextureAtlas::computeTexelScale(*textured);
    const auto [u2, v2] = common::TextureAtlas::computeTexelScale(*other);
    // With scales of zero the expected values would be zero too, and a function that ignored the
    // pairs would pass.
    ASSERT_GT(u1, 0.0);
    ASSERT_GT(v1, 0.0);
    // The mean over u and v: each scale is divided by the region's span and by the atlas size in
    // that direction. For m1 the spans are 0.5 and 0.25, the size is 256 by 128.
    const double one = (u1 / 0.5 / 256 + v1 / 0.25 / 128) / 2;
    // Two pairs contribute four terms, hence the 4. A pair that is skipped must also be left out
    // of this count, which is why the last two cases expect the value for one pair.
    const double two = (u1 / 0.5 / 256 + v1 / 0.25 / 128 + u2 / (0.5 * 2.0) / 256 + v2 / 0.5 / 128) / 4;
    struct Case {
        const char* name;
        std::vector<Part> parts;
        double expected;
    } cases[] = {
        {"one pair", {{1, 1, {textured}, {m1}}}, one},
        {"two pairs", {{1, 1, {textured, other}, {m1, m2}}}, two},
        {"a pair without UV sets adds nothing", {{1, 1, {textured, bare}, {m1, m2}}}, one},
        {"a pair without region adds nothing", {{1, 1, {textured, other}, {m1, m3}}}, one},
    };
    for (const Case& c : cases) {
        auto mesh = makeI3sMesh(s.store, c.parts);
        EXPECT_DOUBLE_EQ(mesh->meanTextureScale(regions, size), c.expected) << c.name;
    }
}

TEST(I3sMeshTest, CopyAndFeatureBoxes) {
    Scene s;
    const auto mesh = makeMesh({1, 2, -3, 4, 5, -3, 1, 2, -6}, {{0, 1, 2}});
    auto m = makeI3sMesh(s.store, {{1, 1, {mesh}, {makeMaterial()}}}, {1, 2});
    // Set by hand, so that the copy has something to clear.
    m->boundsComputed = true;
    m->getLayout();
    const i3s::I3sMesh copy(*m);
    EXPECT_TRUE(copy.initialShapes.empty());
    EXPECT_FALSE(copy.boundsComputed);
    // The features are taken over with the same mesh and material pointers; the shape ids and the
    // computed flag are not.
    EXPECT_EQ(copy.features, m->features);
    const gnrx::BoundingBox scene = m->getFeatureSceneBox(1);
    EXPECT_EQ(scene.getMin(), (std::vector<double>{1, 2, -6}));
    const gnrx::BoundingBox layer = m->getFeatureLayerBox(1);
    // The corners (1, 2, -3), (4, 5, -3) and (1, 2, -6) become (1, 3, 2), (4, 3, 5) and (1, 6, 2),
    // as y and z change places and z its sign. The minimum in y thus comes from the largest scene
    // z.
    EXPECT_EQ(layer.getMin(), (std::vector<double>{1, 3, 2}));
    EXPECT_EQ(layer.getMax(), (std::vector<double>{4, 6, 5}));
    // An unknown feature gives an empty box rather than an exception.
    EXPECT_TRUE(isEmptyBox(m->getFeatureSceneBox(7)));
}

rapidjson::Document parse(const std::string& text) {
    rapidjson::Document d;
    d.Parse(text.c_str(), text.size());
    // Does not stop the test, but prints the text that could not be parsed.
    EXPECT_FALSE(d.HasParseError()) << text;
    return d;
}

TEST(FeatureDataTest, FeaturesGeometriesAndOrder) {
    Scene s;
    const auto m = makeMaterial();
    s.store.takeGeometryId(); // ids go on from the store's counter
    // The parts come in the feature order 3, 1, 2 and with different face counts, so the sorting
    // by feature id shows in the ids as well as in the face ranges.
    Node n =
        makeNode(s.store, {{3, 1, {triangle(0)}, {m}}, {1, 2, {triangles(2, 5)}, {m}}, {2, 3, {triangle(20)}, {m}}});
    RecordingWriter writer;
    n.node->featureData->write(writer);
    // The geometry comes before the features, so the JSON is the last member; other tests rely on
    // that when they take members.back().
    EXPECT_EQ(writer.paths(), (std::vector<std::wstring>{L"nodes/0/geometries/0.bin", L"nodes/0/features/0.json"}));
    const rapidjson::Document d = parse(writer.members.at(1).asText());
    const auto& features = d["featureData"];
    ASSERT_EQ(features.Size(), 3u);
    // First and last face, both inclusive: feature 1 has two triangles and takes 0 to 1, features
    // 2 and 3 have one each and take 2 and 3.
    const std::uint32_t ranges[3][2] = {{0, 1}, {2, 2}, {3, 3}};
    for (rapidjson::SizeType i = 0; i < 3; ++i) {
        const auto& f = features[i];
        EXPECT_EQ(f["id"].GetUint64(), i + 1);
        EXPECT_FALSE(f.HasMember("attributes"));
        EXPECT_STREQ(f["layer"].GetString(), "layer");
        ASSERT_EQ(f["geometries"].Size(), 1u);
        // Id 1 was taken above, so the three features get 2, 3 and 4, and the store hands out 5
        // next.
        EXPECT_EQ(f["geometries"][0]["id"].GetUint64(), i + 2);
        EXPECT_STREQ(f["geometries"][0]["params"]["$ref"].GetString(), "/geometryData/1");
        EXPECT_EQ(f["geometries"][0]["params"]["faceRange"][0].GetUint(), ranges[i][0]);
        EXPECT_EQ(f["geometries"][0]["params"]["faceRange"][1].GetUint(), ranges[i][1]);
    }
    ASSERT_EQ(d["geometryData"].Size(), 1u);
    EXPECT_EQ(d["geometryData"][0]["id"].GetUint(), 1u);
    EXPECT_STREQ(d["geometryData"][0]["type"].GetString(), "ArrayBufferView");
    EXPECT_EQ(s.store.takeGeometryId(), 5u);
}

TEST(FeatureDataTest, LocalSceneBoxUsesTheSceneHeight) {
    Scene s;
    const auto mesh = makeMesh({1, 2, -3, 4, 7, -3, 1, 2, -6}, {{0, 1, 2}});
    Node n = makeNode(s.store, {{1, 1, {mesh}, {makeMaterial()}}});
    RecordingWriter writer;
    n.node->featureData->write(writer);
    const rapidjson::Document d = parse(writer.members.back().asText());
    const auto& f = d["featureData"][0];
    // Minimum then maximum: the corners become (1, 3, 2), (4, 3, 7) and (1, 6, 2), so the scene
    // height 2 to 7 ends up as the third coordinate.
    const double mbb[6] = {1, 3, 2, 4, 6, 7};
    for (rapidjson::SizeType k = 0; k < 6; ++k)
        EXPECT_EQ(f["mbb"][k].GetDouble(), mbb[k]) << k;
    for (rapidjson::SizeType k = 0; k < 3; ++k) {
        // The position is the centre of that box, here (2.5, 4.5, 4.5).
        EXPECT_EQ(f["position"][k].GetDouble(), (mbb[k] + mbb[k + 3]) / 2) << k;
        EXPECT_EQ(f["pivotOffset"][k].GetDouble(), 0.0);
    }
}

TEST(FeatureDataTest, AttributesWithStorage) {
    Scene s;
    s.store.getAttributeManager().addAttributes({{L"height", i3s::AttributeManager::TYPE_FLOAT}});
    // The entry for feature 1 carries no data. Having a storage is enough for the attributes
    // member to appear, which a node without one does not write.
    auto storage = std::make_shared<i3s::AttributeStorageImpl>(
        std::vector<i3s::AttributeManager::AttributeStorage::Entry>{{1, nullptr}});
    Node n = makeNode(s.store, {{1, 1, {triangle()}, {makeMaterial()}}}, {}, storage);
    RecordingWriter writer;
    n.node->featureData->write(writer);
    const rapidjson::Document d = parse(writer.members.back().asText());
    EXPECT_TRUE(d["featureData"][0].HasMember("attributes"));
}

TEST(TreeNodeTest, ContentBoxFolderAndErrors) {
    Scene s;
    Node n = makeNode(s.store, {{1, 1, {triangles(3)}, {makeMaterial()}}}, {}, nullptr, 12);
    EXPECT_EQ(n.node->getFolder(), L"nodes/12/");
    EXPECT_EQ(n.node->getFileName(), L"3dNodeIndexDocument.json");
    // setContent links both ways: the mesh and the material point back to the node, and the node's
    // resources share the same two objects.
    EXPECT_EQ(n.mesh->owner, n.node.get());
    EXPECT_EQ(n.material->node, n.node.get());
    EXPECT_TRUE(n.mesh->boundsComputed);
    EXPECT_EQ(n.node->box.getMin(), (std::vector<double>{0, 0, -1}));
    // Three triangles reach from x = 0 to 5 and lie flat at y = 0.
    EXPECT_EQ(n.node->box.getMax(), (std::vector<double>{5, 0, 0}));
    EXPECT_EQ(n.node->sharedResource->material, n.material);
    EXPECT_EQ(n.node->featureData->mesh, n.mesh);
    EXPECT_EQ(n.node->getGeometricError(), 0.0);
    n.node->featureData->error = 90.0;
    n.node->minError = 1.0;
    // The call above gave 0 before the two fields were set, so the result follows their current
    // values and is not kept from the first call.
    EXPECT_EQ(n.node->getGeometricError(), 2.0);
    // The box encloses the content; it is kept once computed.
    const util::OBB<double>& box = n.node->getOBB();
    EXPECT_TRUE(n.node->obbValid);
    // support gives the point of the box farthest in a direction. Towards +x it must reach the
    // content's edge at 5; the small tolerance absorbs rounding in the box axes.
    EXPECT_GE(box.support({1, 0, 0})[0], 5.0 - 1e-9);
    EXPECT_LE(box.support({-1, 0, 0})[0], 1e-9);
    EXPECT_LE(box.support({0, 0, -1})[2], -1.0 + 1e-9);
    EXPECT_NEAR(box.getCenter()[0], 2.5, 1e-9);
    EXPECT_NEAR(box.getCenter()[2], -0.5, 1e-9);
    // Untextured materials have no base colour atlas: no texture error.
    EXPECT_EQ(n.node->getTextureError(), 0.0);
    // The field holds the computed result after the call.
    EXPECT_EQ(n.node->textureError, 0.0);
}

TEST(StoreTest, CountersAndRegistry) {
    Scene s;
    EXPECT_EQ(s.store.getMaxDepth(), 2);
    // Geometry ids and resource ids count separately, and both start at 1.
    EXPECT_EQ(s.store.takeGeometryId(), 1u);
    EXPECT_EQ(s.store.takeGeometryId(), 2u);
    EXPECT_EQ(s.store.nextResourceId(), 1u);
    EXPECT_EQ(s.store.nextResourceId(), 2u);
    i3s::MaterialDefinitionKey a;
    // Three keys to tell apart: a has no emissive factor, b has one value, and c extends b by a
    // zero, which must not be treated as the same.
    i3s::MaterialDefinitionKey b;
    b.emissiveFactor = {0.5};
    i3s::MaterialDefinitionKey c = b;
    c.emissiveFactor.push_back(0.0);
    // Registration numbers a key by its first arrival, from 0, and answers the same number when it
    // comes again. The list below therefore follows the arrival order c, a, b and not the sort
    // order a, b, c.
    EXPECT_EQ(s.store.registerMaterial(c), 0u);
    EXPECT_EQ(s.store.registerMaterial(a), 1u);
    EXPECT_EQ(s.store.registerMaterial(b), 2u);
    EXPECT_EQ(s.store.registerMaterial(c), 0u);
    EXPECT_EQ(s.store.getMaterialKeys(), (std::vector<i3s::MaterialDefinitionKey>{c, a, b}));
    EXPECT_LT(a, b); // a prefix comes first
    EXPECT_LT(b, c);
    i3s::MaterialDefinitionKey blend;
    blend.blend = true;
    // The emissive list of blend is empty and would sort before c if it were compared first.
    EXPECT_LT(c, blend); // the first field decides
    const i3s::Store other(&s.coordinates, L"", "x", 2);
    EXPECT_NE(other.getId(), s.store.getId());
    // In a UUID the upper four bits of byte 6 hold the version.
    EXPECT_EQ(other.getId()[6] >> 4, 4); // version 4
}

} // namespace

namespace {

TEST(TreeNodeTest, ContentWithoutNodeIsRefused) {
    Scene s;
    const auto m = makeMaterial();
    // Built without makeNode, so no setContent call has given this mesh an owner.
    auto mesh = makeI3sMesh(s.store, {{1, 1, {triangle()}, {m}}});
    RecordingWriter writer;
    EXPECT_THROW(mesh->writeGeometryBuffer(writer, i3s::RegionMap()), std::logic_error);
    const auto material = i3s::MaterialDefinition::create({{{triangle(), m}}}, false);
    EXPECT_THROW(material->ensureTexture(), std::logic_error);
    // The refusal has to come before the first write, so that no partial member is left behind.
    EXPECT_TRUE(writer.members.empty());
}

} // namespace
