// Scene import over files the FBX layer writes: instances, attributes, level-of-detail groups,
// holes, material slots, UV sets, names, stops and guarded failures.

#include "FBXDecoderTestSupport.h"

#include "gnrx/Material.h"

namespace {

using namespace fbxdectest;

// Compared as whole strings with what importerLines() returns, so a change of wording in the
// importer fails the cases that name them.
const std::wstring TWO_ATTRIBUTES = L"Found node that contains more than one node attribute. Only first imported.";
const std::wstring FIRST_HOLE =
    L"Detected a hole as the first face. This is not possible. Hole information is not set.";
const std::wstring INCONSISTENCY = L"detected face material inconsistency. Expected material id that was not present";

std::vector<std::wstring> meshNames(const gnrx::Geometry& g) {
    std::vector<std::wstring> names;
    for (const auto& m : g.getMeshes())
        names.push_back(m->getName());
    return names;
}

// Hangs quads A, B and C, each named like its node, below one level-of-detail node, so the name of
// the one imported mesh tells which child was chosen. The children's order matters, because a
// threshold's position selects a child.
fbxrec::Node* lodScene(OwnedScene& s, std::vector<double> thresholds) {
    auto* lod = s.manager->create<fbxrec::LodGroup>("lod");
    lod->thresholds() = std::move(thresholds);
    fbxrec::Node* group = s.node("group", lod);
    for (const char* name : {"A", "B", "C"})
        s.node(name, quadMesh(*s.manager, name), group);
    return group;
}

// Two UV layers "uvA" (u = x) and "uvB" (u = 10 + x), mapped by polygon vertex.
void addUVLayers(fbxrec::Mesh& mesh) {
    // Layer 0 comes with quadMesh(), as the hole cases show by using it directly; this call adds
    // layer 1, which the second pass of the loop needs.
    mesh.createLayer();
    for (int l = 0; l < 2; ++l) {
        auto* uv = mesh.createElement<fbxrec::LayerElementUV>(l == 0 ? "uvA" : "uvB");
        uv->setMappingMode(fbxrec::MappingMode::ByPolygonVertex);
        uv->setReferenceMode(fbxrec::ReferenceMode::Direct);
        // Mapping by polygon vertex with direct reference needs one entry for each polygon corner
        // in corner order, so the loop follows the corners and not the control points.
        for (int corner : mesh.polygonVertices()) {
            const fbxrec::Vec4& p = mesh.controlPoints()[static_cast<std::size_t>(corner)];
            // The shift by 10 * l makes the source visible in the result: u runs from 0 to 1 in
            // uvA and from 10 to 11 in uvB.
            uv->directArray().add({p[0] + 10.0 * l, p[1]});
        }
        mesh.layer(l)->setUVs(uv);
    }
}

// The named files are never written; the cases need only the UVSet property, which ties the
// texture to a layer by its name, and they check coordinates, not warnings.
fbxrec::FileTexture* textureOn(OwnedScene& s, const std::string& uvSet) {
    auto* t = s.manager->create<fbxrec::FileTexture>("t" + uvSet);
    t->setFileName("missing_" + uvSet + ".png");
    t->setRelativeFileName("missing_" + uvSet + ".png");
    t->findProperty("UVSet")->set(uvSet);
    return t;
}

// Coordinates lie flat as u, v, u, v, so a step of 2 picks the u values; set is the runtime set
// number, not the layer of the FBX mesh.
std::vector<double> us(const gnrx::Mesh& mesh, std::uint32_t set) {
    std::vector<double> out;
    const auto& c = mesh.getUVCoords(set);
    for (std::size_t i = 0; i < c.size(); i += 2)
        out.push_back(c[i]);
    return out;
}

// key stands last with a default, so a case may leave it out; only the nameless mesh sets its own,
// because its expected name comes from the key.
struct SceneCase {
    const char* name;
    std::function<void(OwnedScene&)> build;
    std::function<void(const Decoded&, const AllLogs&)> check;
    std::wstring key = L"model.fbx";
};

TEST(FBXDecoderSceneImport, Cases) {
    ensureWorld();
    const std::vector<SceneCase> cases{
        {"one mesh under three nodes is built once and placed three times",
         [](OwnedScene& s) {
             auto* mesh = quadMesh(*s.manager, "shared");
             // The quad's lowest corner is the origin, so a translated copy has its minimum at the
             // translation. Scaling keeps that corner in place, so the third copy is checked by
             // its maximum: 1 * 2 = 2 in x and y, 0 in z.
             s.node("a", mesh)->lclTranslation = {10, 0, 0};
             s.node("b", mesh)->lclTranslation = {0, 10, 0};
             s.node("c", mesh)->lclScaling = {2, 2, 2};
         },
         [](const Decoded& d, const AllLogs& logs) {
             ASSERT_EQ(d.geometry->getMeshes().size(), 3u);
             EXPECT_EQ(boxOf(*d.geometry->getMeshes()[0]).min, (std::array<double, 3>{10, 0, 0}));
             EXPECT_EQ(boxOf(*d.geometry->getMeshes()[1]).min, (std::array<double, 3>{0, 10, 0}));
             EXPECT_EQ(boxOf(*d.geometry->getMeshes()[2]).max, (std::array<double, 3>{2, 2, 0}));
             EXPECT_EQ(logs.count(L"    Vertex import finished."), 1u);
             EXPECT_TRUE(importerLines(d.warnings).empty());
         }},
        {"a node with two attributes imports the first and leaves one message",
         [](OwnedScene& s) {
             fbxrec::Node* n = s.node("two", quadMesh(*s.manager, "first"));
             n->addNodeAttribute(s.manager->create<fbxrec::NullAttribute>("null"));
         },
         [](const Decoded& d, const AllLogs&) {
             EXPECT_EQ(meshNames(*d.geometry), std::vector<std::wstring>{L"first"});
             EXPECT_EQ(importerLines(d.warnings), std::vector<std::wstring>{TWO_ATTRIBUTES});
         }},
        {"thresholds 10, 50 take child A",
         [](OwnedScene& s) {
             // The child expected in these cases sits at the index of the smallest threshold: here
             // 10 at index 0, hence A; with 50, 10 it is index 1, hence B.
             lodScene(s, {10, 50});
         },
         [](const Decoded& d, const AllLogs&) { EXPECT_EQ(meshNames(*d.geometry), std::vector<std::wstring>{L"A"}); }},
        {"thresholds 50, 10 take child B",
         [](OwnedScene& s) {
             lodScene(s, {50, 10});
         },
         [](const Decoded& d, const AllLogs&) { EXPECT_EQ(meshNames(*d.geometry), std::vector<std::wstring>{L"B"}); }},
        {"no thresholds take child A", [](OwnedScene& s) { lodScene(s, {}); },
         [](const Decoded& d, const AllLogs&) { EXPECT_EQ(meshNames(*d.geometry), std::vector<std::wstring>{L"A"}); }},
        {"a threshold past the children takes child 0",
         [](OwnedScene& s) {
             auto* lod = s.manager->create<fbxrec::LodGroup>("lod");
             // The smallest threshold, 20, is at index 3, but the group has only child 0, so the
             // choice falls back to it instead of importing nothing.
             lod->thresholds() = {50, 40, 30, 20};
             fbxrec::Node* group = s.node("group", lod);
             s.node("only", quadMesh(*s.manager, "only"), group);
         },
         [](const Decoded& d, const AllLogs&) {
             EXPECT_EQ(meshNames(*d.geometry), std::vector<std::wstring>{L"only"});
         }},
        {"a camera node logs its type and its children are imported",
         [](OwnedScene& s) {
             // The mesh hangs below the camera, so it appears only if the walk goes on past a node
             // whose own attribute it cannot import.
             fbxrec::Node* camera = s.node("camera", s.manager->create<fbxrec::OtherAttribute>("cam", "Camera"));
             s.node("below", quadMesh(*s.manager, "below"), camera);
         },
         [](const Decoded& d, const AllLogs& logs) {
             EXPECT_EQ(meshNames(*d.geometry), std::vector<std::wstring>{L"below"});
             EXPECT_EQ(logs.count(L"Found unsupported node of type Camera."), 1u);
         }},
        {"a hole flag on polygon 2 makes face 2 a hole of face 1",
         [](OwnedScene& s) {
             // The last argument counts the polygons beyond the first: 2 gives polygons 0 to 2,
             // one for each flag added below.
             auto* mesh = quadMesh(*s.manager, "holes", 2);
             auto* holes = mesh->createElement<fbxrec::LayerElementHole>("");
             holes->setMappingMode(fbxrec::MappingMode::ByPolygon);
             for (bool h : {false, false, true})
                 holes->directArray().add(h);
             mesh->layer(0)->setHoles(holes);
             s.node("holes", mesh);
         },
         [](const Decoded& d, const AllLogs&) {
             ASSERT_EQ(d.geometry->getMeshes().size(), 1u);
             const gnrx::Mesh& m = *d.geometry->getMeshes()[0];
             EXPECT_EQ(m.getFaceHolesCount(0), 0u);
             ASSERT_EQ(m.getFaceHolesCount(1), 1u);
             EXPECT_EQ(m.getFaceHolesIndices(1)[0], 2u);
             EXPECT_TRUE(importerLines(d.warnings).empty()) << util::toUTF8FromUTF16(d.warnings);
         }},
        {"a hole flag on polygon 0 leaves the message",
         [](OwnedScene& s) {
             auto* mesh = quadMesh(*s.manager, "holes", 1);
             auto* holes = mesh->createElement<fbxrec::LayerElementHole>("");
             holes->setMappingMode(fbxrec::MappingMode::ByPolygon);
             holes->directArray().add(true); // polygon 1 lies past the array: no hole
             mesh->layer(0)->setHoles(holes);
             s.node("holes", mesh);
         },
         [](const Decoded& d, const AllLogs&) {
             const gnrx::Mesh& m = *d.geometry->getMeshes().at(0);
             // With no face before it, polygon 0 has no owner and stays an ordinary face, so both
             // faces remain and only the message tells of the flag.
             EXPECT_EQ(m.getFaceCount(), 2u);
             EXPECT_EQ(m.getFaceHolesCount(0), 0u);
             EXPECT_EQ(importerLines(d.warnings), std::vector<std::wstring>{FIRST_HOLE});
         }},
        {"index -1 and an index past the node's materials take the default slot",
         [](OwnedScene& s) {
             auto* mesh = quadMesh(*s.manager, "slots", 2);
             // The node has one material, so only index 0 is valid. Both -1 and 5 share one
             // default slot appended as slot 1, which turns the indices into 0, 1, 1.
             setMaterialIndices(*mesh, {0, -1, 5});
             s.node("slots", mesh)->addMaterial(s.manager->create<fbxrec::SurfacePhong>("red"));
         },
         [](const Decoded& d, const AllLogs&) {
             const gnrx::Mesh& m = *d.geometry->getMeshes().at(0);
             ASSERT_EQ(m.getMaterials().size(), 2u);
             EXPECT_EQ(m.getMaterials()[0]->name(), L"red");
             EXPECT_NE(m.getMaterials()[1]->name(), L"red");
             EXPECT_EQ(m.getFaceMaterialIndices(), (std::vector<std::uint32_t>{0, 1, 1}));
             EXPECT_TRUE(importerLines(d.warnings).empty()) << util::toUTF8FromUTF16(d.warnings);
         }},
        {"fewer materials on a later node give one inconsistency message per slot",
         [](OwnedScene& s) {
             auto* mesh = quadMesh(*s.manager, "shared", 2);
             setMaterialIndices(*mesh, {0, 1, 2});
             fbxrec::Node* first = s.node("first", mesh);
             for (const char* n : {"m0", "m1", "m2"})
                 first->addMaterial(s.manager->create<fbxrec::SurfacePhong>(n));
             // The first node gave the mesh three slots. Here index 0 finds "other", while 1 and 2
             // find nothing and give one message each; three slots remain, so the face indices
             // stay in range.
             s.node("second", mesh)->addMaterial(s.manager->create<fbxrec::SurfacePhong>("other"));
         },
         [](const Decoded& d, const AllLogs&) {
             ASSERT_EQ(d.geometry->getMeshes().size(), 2u);
             EXPECT_EQ(importerLines(d.warnings), (std::vector<std::wstring>{INCONSISTENCY, INCONSISTENCY}));
             const auto& second = d.geometry->getMeshes()[1]->getMaterials();
             ASSERT_EQ(second.size(), 3u);
             EXPECT_EQ(second[0]->name(), L"other");
         }},
        {"a diffuse texture on UV set 1 alone feeds runtime set 0",
         [](OwnedScene& s) {
             auto* mesh = quadMesh(*s.manager, "uv");
             addUVLayers(*mesh);
             auto* material = s.manager->create<fbxrec::SurfacePhong>("m");
             material->findProperty("DiffuseColor")->connectSrcObject(textureOn(s, "uvB"));
             s.node("uv", mesh)->addMaterial(material);
         },
         [](const Decoded& d, const AllLogs&) {
             const gnrx::Mesh& m = *d.geometry->getMeshes().at(0);
             EXPECT_EQ(us(m, 0), (std::vector<double>{10, 11, 11, 10}));
             // Only one diffuse texture exists, yet set 2, which a second one would feed as in the
             // next case, shows the same u values as set 0.
             EXPECT_EQ(us(m, 2), (std::vector<double>{10, 11, 11, 10}));
         }},
        {"two layered diffuse textures feed runtime sets 0 and 2",
         [](OwnedScene& s) {
             auto* mesh = quadMesh(*s.manager, "uv");
             addUVLayers(*mesh);
             auto* material = s.manager->create<fbxrec::SurfacePhong>("m");
             auto* layered = s.manager->create<fbxrec::LayeredTexture>("layers");
             // uvB is connected first although it is the second layer, so the expected sets show
             // that the order of textures decides, not the order of layers.
             layered->connectSrcObject(textureOn(s, "uvB"));
             layered->connectSrcObject(textureOn(s, "uvA"));
             material->findProperty("DiffuseColor")->connectSrcObject(layered);
             s.node("uv", mesh)->addMaterial(material);
         },
         [](const Decoded& d, const AllLogs&) {
             const gnrx::Mesh& m = *d.geometry->getMeshes().at(0);
             EXPECT_EQ(us(m, 0), (std::vector<double>{10, 11, 11, 10}));
             EXPECT_EQ(us(m, 2), (std::vector<double>{0, 1, 1, 0}));
         }},
        {"normals by control point follow the node's rotation and scaling",
         [](OwnedScene& s) {
             auto* mesh = quadMesh(*s.manager, "lit");
             auto* normals = mesh->createElement<fbxrec::LayerElementNormal>("");
             normals->setMappingMode(fbxrec::MappingMode::ByControlPoint);
             for (int i = 0; i < 4; ++i)
                 normals->directArray().add({0, 0, 1, 0});
             mesh->layer(0)->setNormals(normals);
             fbxrec::Node* n = s.node("lit", mesh);
             // Rotating by 90 degrees about x takes (0, 0, 1) to (0, -1, 0). The z scale of 2 must
             // not change the length, so unit normals are expected: a normal scaled like a point
             // would come out as -2.
             n->lclRotation = {90, 0, 0};
             n->lclScaling = {1, 1, 2};
             // The same mesh under a plain node must keep its original normals and box, which
             // fails if the first placement changed shared coordinates in place.
             s.node("again", mesh);
         },
         [](const Decoded& d, const AllLogs&) {
             ASSERT_EQ(d.geometry->getMeshes().size(), 2u);
             const std::vector<double>& turned = d.geometry->getMeshes()[0]->getVertexNormalsCoords();
             ASSERT_EQ(turned.size(), 12u);
             for (std::size_t i = 0; i < turned.size(); i += 3) {
                 EXPECT_NEAR(turned[i], 0, 1e-12);
                 EXPECT_NEAR(turned[i + 1], -1, 1e-12);
                 EXPECT_NEAR(turned[i + 2], 0, 1e-12);
             }
             EXPECT_EQ(d.geometry->getMeshes()[1]->getVertexNormalsCoords(),
                       (std::vector<double>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
             EXPECT_EQ(boxOf(*d.geometry->getMeshes()[1]).max, (std::array<double, 3>{1, 1, 0}));
         }},
        {"a nameless mesh takes the file's stem", [](OwnedScene& s) { s.node("n", quadMesh(*s.manager, "")); },
         [](const Decoded& d, const AllLogs&) {
             EXPECT_EQ(meshNames(*d.geometry), std::vector<std::wstring>{L"house"});
             // Passes when there is no UV set or set 0 is empty; the count is tested first, so
             // getUVCoords(0) is not called without a set.
             EXPECT_EQ(d.geometry->getMeshes()[0]->getUVSetsCount() > 0 &&
                           !d.geometry->getMeshes()[0]->getUVCoords(0).empty(),
                       false);
             EXPECT_TRUE(d.geometry->getMeshes()[0]->getVertexNormalsCoords().empty());
         },
         L"file:/assets/house.fbx"},
        {"a mesh with polygons and no control points stops the traversal",
         [](OwnedScene& s) {
             s.node("before", quadMesh(*s.manager, "before"));
             auto* empty = s.manager->create<fbxrec::Mesh>("empty");
             empty->beginPolygon();
             empty->addPolygon(0);
             empty->addPolygon(1);
             empty->addPolygon(2);
             empty->endPolygon();
             s.node("empty", empty);
             s.node("after", quadMesh(*s.manager, "after"));
         },
         [](const Decoded& d, const AllLogs&) {
             // The absence of "after" shows that the walk ends at the empty mesh rather than
             // skipping it, while the mesh imported earlier is kept.
             EXPECT_EQ(meshNames(*d.geometry), std::vector<std::wstring>{L"before"});
             EXPECT_EQ(importerLines(d.warnings), std::vector<std::wstring>{L"Detected zero vertices in geometry."});
         }},
        {"a control point index past the points ends the walk through the guard",
         [](OwnedScene& s) {
             s.node("before", quadMesh(*s.manager, "before"));
             auto* bad = quadMesh(*s.manager, "bad");
             bad->beginPolygon();
             // The quad has control points 0 to 3, so 9 lies outside. The valid polygon in the
             // same mesh does not save it: the whole mesh is dropped.
             for (int i : {0, 1, 9})
                 bad->addPolygon(i);
             bad->endPolygon();
             s.node("bad", bad);
         },
         [](const Decoded& d, const AllLogs&) {
             EXPECT_EQ(meshNames(*d.geometry), std::vector<std::wstring>{L"before"});
             const auto messages = importerLines(d.warnings);
             ASSERT_EQ(messages.size(), 1u);
             EXPECT_TRUE(messages[0].starts_with(L"caught exception while processing the scene: "))
                 << util::toUTF8FromUTF16(messages[0]);
         }},
    };
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedScene s;
        c.build(s);
        // Writing the scene and decoding the bytes means that each case tests what survives the
        // file format, not the objects built in memory.
        const std::string bytes = exportScene(*s.scene);
        // Must exist before decode() runs, so the counts in the checks include the lines logged
        // there.
        AllLogs logs;
        const Decoded d = decode(bytes, c.key);
        ASSERT_NE(d.geometry, nullptr);
        // An ASSERT inside check leaves only that lambda, so the remaining cases still run; the
        // one above ends the whole test.
        c.check(d, logs);
    }
}

} // namespace
