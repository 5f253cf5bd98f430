// Scenes exported as binary 7.5 and as text, imported back; export and import failures.

#include "SceneTestScenes.h"

#include <gtest/gtest.h>

using namespace fbxrec;
using namespace fbxtest;

namespace {

// Name of the top node in richScene, compared byte for byte by expectSameTree after a round trip.
// Written with hex escapes so that the bytes do not depend on the encoding of the source. Such an
// escape runs on as long as hex digits follow, so a letter from a to f must not come directly
// after one.
const char* kNodeName = "Kn\xC3\xB6tchen \xE7\xAF\x80\xE7\x82\xB9"; // non-ASCII UTF-8

// Everything the round trip must keep.
OwnedScene richScene() {
    OwnedScene s;
    Manager& m = *s.manager;
    DocumentInfo& info = s.scene->documentInfo();
    // Positional: vendor, application name, version, title, subject, author. The name and version
    // also make up the file's Creator text, which another test checks.
    info = {"Vendor \xC3\xA9", "TheApp", "1.2.3", "A title", "A subject", "An author"};
    // Not centimetres, so the unit itself has to travel in the file; it is read back as a scale
    // factor of 100.
    s.scene->globalSettings().systemUnit = SystemUnit::metre();

    Node* top = m.create<Node>(kNodeName);
    s.scene->rootNode()->addChild(top);

    auto* mesh = m.create<Mesh>("holed");
    mesh->initControlPoints(8);
    // Every point differs in each coordinate, for example (3, 9, -1.5) for i = 3, so points that
    // were swapped or lost show up.
    for (int i = 0; i < 8; ++i)
        mesh->controlPoints()[static_cast<std::size_t>(i)] = {double(i), double(i * i), -0.5 * i, 1.0};
    // Quads and triangles are mixed, so polygon sizes have to survive as well. The corners number
    // 4 + 3 + 3 + 3 = 13, the length used by the per-corner loops below; a change here has to be
    // carried over to them.
    const std::vector<std::vector<int>> polygons = {{0, 1, 2, 3}, {4, 5, 6}, {5, 6, 7}, {0, 7, 3}};
    for (const auto& p : polygons) {
        mesh->beginPolygon();
        for (int v : p)
            mesh->addPolygon(v);
        mesh->endPolygon();
    }
    // Two layers, because each of the two UV sets goes on a layer of its own and layer(1) must
    // exist by then.
    mesh->createLayer();
    mesh->createLayer();
    Layer* l0 = mesh->layer(0);
    auto* holes = mesh->createElement<LayerElementHole>("");
    holes->setMappingMode(MappingMode::ByPolygon);
    // One flag for each of the four polygons; polygon 2 is then marked as the hole.
    holes->directArray().resize(4);
    holes->directArray().setAt(2, true);
    l0->setHoles(holes);
    auto* material = mesh->createElement<LayerElementMaterial>("");
    material->setMappingMode(MappingMode::AllSame);
    material->setReferenceMode(ReferenceMode::IndexToDirect);
    material->indexArray().add(0);
    l0->setMaterials(material);
    // Normals indexed, UVs in two named sets on two layers.
    auto* normals = mesh->createElement<LayerElementNormal>("");
    normals->setMappingMode(MappingMode::ByPolygonVertex);
    normals->setReferenceMode(ReferenceMode::IndexToDirect);
    normals->directArray().add({0, 0, 1, 1});
    normals->directArray().add({0, 1, 0, 1});
    for (int i = 0; i < 13; ++i)
        normals->indexArray().add(i % 2);
    l0->setNormals(normals);
    // Set 0 goes to layer 0 and set 1 to layer 1. The v coordinate is 0 in the first and 0.25 in
    // the second, so mixing up the sets is noticed.
    for (int set = 0; set < 2; ++set) {
        auto* uv = mesh->createElement<LayerElementUV>("uvSet" + std::to_string(set));
        uv->setMappingMode(MappingMode::ByPolygonVertex);
        uv->setReferenceMode(ReferenceMode::IndexToDirect);
        for (int i = 0; i < 13; ++i) {
            uv->directArray().add({0.1 * i, 0.25 * set});
            // The indices run backwards: corner 0 takes entry 12, with u = 1.2. A reader that
            // ignored the index array and used the entries in order would give other values.
            uv->indexArray().add(12 - i);
        }
        mesh->layer(set)->setUVs(uv);
    }
    Node* holedNode = m.create<Node>("holedNode");
    holedNode->addNodeAttribute(mesh);
    // Translation, pivot, pre-rotation, rotation order and geometric scaling are all set together,
    // since the round trip compares the resulting matrix rather than the single fields.
    holedNode->lclTranslation = {1, 2, 3};
    holedNode->rotationPivot = {0.5, 0, 0};
    holedNode->preRotation = {-90, 0, 0};
    holedNode->rotationOrder = 4;
    holedNode->geometricScaling = {2, 2, 2};
    top->addChild(holedNode);

    // Normals by control point, direct.
    auto* box = m.create<Mesh>("box");
    fillBox(*box);
    // No reference mode is set here: the round trip expects this element to come back as direct,
    // in contrast to the indexed normals above.
    auto* direct = box->createElement<LayerElementNormal>("");
    direct->setMappingMode(MappingMode::ByControlPoint);
    // z holds the number of the control point, which lets the test recognise the normal of a given
    // corner.
    for (int i = 0; i < 8; ++i)
        direct->directArray().add({1, 0, double(i), 1});
    box->layer(0)->setNormals(direct);
    Node* boxNode = m.create<Node>("boxNode");
    boxNode->addNodeAttribute(box);
    top->addChild(boxNode);

    auto* phong = m.create<SurfacePhong>("phong_mat");
    // The material values are picked per property and compared exactly after the import, so
    // neither form may round them.
    phong->findProperty("DiffuseColor")->set(Vec3{0.1, 0.2, 0.3});
    phong->findProperty("ShininessExponent")->set(42.5);
    phong->findProperty("TransparencyFactor")->set(0.25);
    auto* lambert = m.create<SurfaceLambert>("lambert_mat");
    lambert->findProperty("AmbientColor")->set(Vec3{0.5, 0.5, 0});
    holedNode->addMaterial(phong);
    boxNode->addMaterial(lambert);

    auto* a = m.create<FileTexture>("tex_0");
    a->setFileName("/textures/a.png");
    a->setRelativeFileName("a.png");
    // Names the second UV set, so the link between texture and mesh by set name has to be kept as
    // well.
    a->findProperty("UVSet")->set(std::string("uvSet1"));
    a->findProperty("Translation")->set(Vec3{0.5, 0.25, 0});
    // This texture gets no relative name and a different use. It is connected in two places below:
    // as a layer of the Phong material's diffuse colour and as the Lambert material's bump.
    auto* b = m.create<FileTexture>("tex_1");
    b->setFileName("/textures/b.png");
    b->textureUse = TextureUse::BumpNormalMap;
    auto* layered = m.create<LayeredTexture>("DiffuseLayeredTexture");
    layered->connectSrcObject(a);
    layered->connectSrcObject(b);
    layered->setTextureBlendMode(0, LayeredTexture::Over);
    layered->setTextureBlendMode(1, LayeredTexture::Modulate);
    phong->findProperty("DiffuseColor")->connectSrcObject(layered);
    lambert->findProperty("Bump")->connectSrcObject(b);

    Node* lodNode = m.create<Node>("lod");
    auto* lod = m.create<LodGroup>("lodAttr");
    // Thresholds lie between levels, so the three children below need two of them.
    lod->thresholds() = {10.0, 50.0};
    lodNode->addNodeAttribute(lod);
    for (const char* child : {"levelA", "levelB", "levelC"})
        lodNode->addChild(m.create<Node>(child));
    top->addChild(lodNode);
    return s;
}

// Compares names and child order from the given nodes down. The assertions are fatal just for the
// current call: after a mismatch in one child its siblings are still compared. The count has to be
// checked before the loop, as it guards the access to b's children.
void expectSameTree(const Node* a, const Node* b) {
    ASSERT_EQ(a->name(), b->name());
    ASSERT_EQ(a->childCount(), b->childCount()) << a->name();
    for (int i = 0; i < a->childCount(); ++i)
        expectSameTree(a->child(i), b->child(i));
}

// The parameter is the id of the writer, so each test of this fixture runs once for every form
// listed in the instantiation.
class FbxSceneRoundTrip : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(FbxSceneRoundTrip, KeepsWhatTheSceneHolds) {
    OwnedScene original = richScene();
    const Bytes bytes = exportToBytes(*original.scene, GetParam());
    OwnedScene back = importFromBytes(bytes);
    const char* form = GetParam() == kBinaryWriterId ? "binary" : "ascii";

    // A fatal failure inside the helper ends the helper, not this test, so the checks below still
    // run.
    expectSameTree(original.scene->rootNode(), back.scene->rootNode());
    const DocumentInfo& info = back.scene->documentInfo();
    EXPECT_EQ(info.applicationVendor, "Vendor \xC3\xA9") << form;
    EXPECT_EQ(info.applicationName, "TheApp");
    EXPECT_EQ(info.applicationVersion, "1.2.3");
    EXPECT_EQ(info.title, "A title");
    EXPECT_EQ(info.subject, "A subject");
    EXPECT_EQ(info.author, "An author");
    EXPECT_EQ(back.scene->globalSettings().systemUnit.scaleFactor, 100.0);
    EXPECT_TRUE(back.scene->globalSettings().axisSystem == AxisSystem{});

    Node* holedNode = findNode(back.scene->rootNode(), "holedNode");
    ASSERT_NE(holedNode, nullptr);
    const Mesh* mesh = holedNode->mesh();
    // The expected values are read from the original scene, not repeated as literals, so most
    // changes to the mesh need no change here.
    const Mesh* want = findNode(original.scene->rootNode(), "holedNode")->mesh();
    ASSERT_NE(mesh, nullptr);
    // Compared exactly, without a tolerance: the text form too must write numbers with enough
    // digits to restore the same doubles.
    EXPECT_EQ(mesh->controlPoints(), want->controlPoints());
    EXPECT_EQ(mesh->polygonVertices(), want->polygonVertices());
    ASSERT_EQ(mesh->polygonCount(), 4);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(mesh->layer(0)->holes()->directArray().getAt(static_cast<std::size_t>(p)), p == 2) << p;
        for (int k = 0; k < mesh->polygonSize(p); ++k) {
            // Goes through the lookup by corner instead of comparing raw arrays, so mapping mode,
            // reference mode and indices all have to agree for the result to match.
            EXPECT_EQ(mesh->polygonVertexNormal(p, k), want->polygonVertexNormal(p, k));
            for (const char* set : {"uvSet0", "uvSet1"}) {
                bool u1 = false, u2 = false;
                EXPECT_EQ(mesh->polygonVertexUV(p, k, set, u1), want->polygonVertexUV(p, k, set, u2)) << set;
                // Both lookups giving no value would also compare equal; this makes sure that the
                // corner really has a UV.
                EXPECT_FALSE(u1);
            }
        }
    }
    EXPECT_EQ(mesh->uvSetNames(), (std::vector<std::string>{"uvSet0", "uvSet1"}));
    // Equal normals are not enough: the import must also keep them indexed and not expand them to
    // one entry per corner.
    EXPECT_EQ(mesh->layer(0)->normals()->referenceMode(), ReferenceMode::IndexToDirect);
    const Matrix4 g1 = holedNode->globalTransform() * holedNode->geometricTransform();
    const Node* holedWant = findNode(original.scene->rootNode(), "holedNode");
    const Matrix4 g2 = holedWant->globalTransform() * holedWant->geometricTransform();
    // The matrices are products of rotations, so a tiny tolerance is allowed here, unlike for the
    // stored values above.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(g1.m[static_cast<std::size_t>(i)], g2.m[static_cast<std::size_t>(i)], 1e-12);

    const Mesh* box = findNode(back.scene->rootNode(), "boxNode")->mesh();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->layer(0)->normals()->referenceMode(), ReferenceMode::Direct);
    // Corner 2 of polygon 1 lies on control point 6, as its normal's z shows.
    EXPECT_EQ((*box->polygonVertexNormal(1, 2))[2], 6.0);

    const SurfaceMaterial* phong = holedNode->material(0);
    ASSERT_NE(phong, nullptr);
    EXPECT_EQ(phong->shadingModel(), "Phong");
    EXPECT_EQ(phong->findProperty("DiffuseColor")->getVec3(), (Vec3{0.1, 0.2, 0.3}));
    EXPECT_EQ(phong->findProperty("ShininessExponent")->getDouble(), 42.5);
    EXPECT_EQ(phong->findProperty("TransparencyFactor")->getDouble(), 0.25);
    const auto layered = phong->findProperty("DiffuseColor")->srcObjects<LayeredTexture>();
    ASSERT_EQ(layered.size(), 1u);
    EXPECT_EQ(layered[0]->textureBlendMode(0), LayeredTexture::Over);
    EXPECT_EQ(layered[0]->textureBlendMode(1), LayeredTexture::Modulate);
    // The order of the textures matters, because the blend modes above belong to layers by
    // position.
    const auto files = layered[0]->srcObjects<FileTexture>();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0]->fileName(), "/textures/a.png");
    EXPECT_EQ(files[0]->relativeFileName(), "a.png");
    EXPECT_EQ(files[0]->findProperty("UVSet")->getString(), "uvSet1");
    EXPECT_EQ(files[0]->findProperty("Translation")->getVec3(), (Vec3{0.5, 0.25, 0}));
    EXPECT_EQ(files[1]->textureUse, TextureUse::BumpNormalMap);
    const SurfaceMaterial* lambert = findNode(back.scene->rootNode(), "boxNode")->material(0);
    EXPECT_EQ(lambert->shadingModel(), "Lambert");
    EXPECT_EQ(lambert->findProperty("AmbientColor")->getVec3(), (Vec3{0.5, 0.5, 0}));
    const auto bump = lambert->findProperty("Bump")->srcObjects<FileTexture>();
    ASSERT_EQ(bump.size(), 1u);
    // Pointers are compared, not names: the import has to connect the same object in both places,
    // and two equal copies would fail.
    EXPECT_EQ(bump[0], files[1]) << "one texture shared by two materials";

    const Node* lod = findNode(back.scene->rootNode(), "lod");
    ASSERT_NE(lod, nullptr);
    // Fatal, because the cast below is valid just for an attribute of this type.
    ASSERT_EQ(lod->defaultAttribute()->attributeType(), AttributeType::LodGroup);
    EXPECT_EQ(static_cast<const LodGroup*>(lod->defaultAttribute())->thresholds(), (std::vector<double>{10, 50}));
}

INSTANTIATE_TEST_SUITE_P(Forms, FbxSceneRoundTrip, ::testing::Values(kBinaryWriterId, kAsciiWriterId));

// Every object record has a nested list (the animation layer's empty), as readers of the format
// expect; the text form shows the empty one as an empty body.
TEST(FbxSceneExport, EveryObjectRecordCarriesANestedList) {
    for (int writer : {kBinaryWriterId, kAsciiWriterId}) {
        // The temporary scene lives to the end of this statement, so it outlasts the export that
        // reads it; the bytes are independent of it.
        const Bytes bytes = exportToBytes(*richScene().scene, writer);
        EXPECT_EQ(objectRecordsWithoutList(bytes), std::vector<std::string>{}) << writer;
        const Document doc = readDocument(bytes);
        // Collects the record names with runs of equal ones folded into one entry, so Model,
        // Model, Geometry gives Model, Geometry. A kind whose records were not kept together would
        // appear twice and fail, so this checks grouping as well as order.
        std::vector<std::string> kinds;
        for (const Record& r : doc.find("Objects")->children)
            if (kinds.empty() || kinds.back() != r.name)
                kinds.push_back(r.name);
        EXPECT_EQ(kinds, (std::vector<std::string>{"Model", "Geometry", "NodeAttribute", "Material", "Texture",
                                                   "LayeredTexture", "AnimationStack", "AnimationLayer"}))
            << writer;
        EXPECT_TRUE(doc.find("Objects")->child("AnimationLayer")->children.empty());
        if (writer == kAsciiWriterId) {
            const std::string text(bytes.begin(), bytes.end());
            const std::size_t at = text.find("\tAnimationLayer: ");
            // The position is used for further searches and substr below, so not finding the
            // record has to end the test here.
            ASSERT_NE(at, std::string::npos);
            const std::size_t lineEnd = text.find('\n', at);
            // Takes the last two characters of the record's line and the five after them: the
            // opening brace, a line break, the closing brace indented by one tab, and then the
            // brace that closes Objects. This also shows that the animation layer is the last
            // object.
            EXPECT_EQ(text.substr(lineEnd - 2, 7), " {\n\t}\n}") << text.substr(at, 80);
        }
    }
}

TEST(FbxSceneExport, EqualScenesGiveEqualBytesAndNoFileClaimsAnotherCreator) {
    for (int writer : {kBinaryWriterId, kAsciiWriterId}) {
        // The two scenes are built separately, each with its own manager, so addresses or counters
        // that run on from one scene to the next would make the bytes differ.
        const Bytes a = exportToBytes(*richScene().scene, writer);
        const Bytes b = exportToBytes(*richScene().scene, writer);
        EXPECT_EQ(a, b);
        const Document doc = readDocument(a);
        // The Creator is the scene's own application name and version joined by a space.
        EXPECT_EQ(doc.find("Creator")->properties[0].string(), "TheApp 1.2.3");
        for (const char* section : {"FBXHeaderExtension", "FileId", "CreationTime", "GlobalSettings", "Documents",
                                    "References", "Definitions", "Objects", "Connections", "Takes"})
            EXPECT_NE(doc.find(section), nullptr) << section;
    }
}

TEST(FbxSceneExport, AnEmbeddedTextureWithAnAbsoluteNameOnlyImportsWithBothNamesAndItsBytes) {
    OwnedScene s;
    Manager& m = *s.manager;
    auto* mesh = m.create<Mesh>("box");
    fillBox(*mesh);
    Node* n = m.create<Node>("n");
    n->addNodeAttribute(mesh);
    s.scene->rootNode()->addChild(n);
    auto* mat = m.create<SurfaceLambert>("mat");
    n->addMaterial(mat);
    auto* tex = m.create<FileTexture>("tex");
    const std::string png = fixturePath("box texture.png");
    // Just the absolute name is set; the relative name checked below has to come from the export
    // or import.
    tex->setFileName(png);
    mat->findProperty("DiffuseColor")->connectSrcObject(tex);
    auto* tex2 = m.create<FileTexture>("tex2"); // the same file: one video
    tex2->setFileName(png);
    mat->findProperty("TransparentColor")->connectSrcObject(tex2);

    // What the callback saw. The names are collected in a list, so that a second call would be
    // noticed, while the bytes are those of the last call.
    struct Seen {
        std::vector<std::string> names;
        Bytes bytes;
    } seen;
    EmbeddedFileCallback callback;
    // The lambda captures nothing, and its state comes through the user pointer, here the address
    // of `seen`, which therefore has to outlive the imports below.
    callback.registerReadFunction(
        [](void* user, ClassHint hint, const char* name, const void* bytes, std::size_t count) {
            auto* s = static_cast<Seen*>(user);
            EXPECT_EQ(hint, ClassHint::Video);
            s->names.emplace_back(name);
            // Copies the data, so the test does not depend on how long the importer keeps its
            // buffer.
            s->bytes.assign(static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + count);
            return 1;
        },
        &seen);

    OwnedScene back = importFromBytes(exportToBytes(*s.scene, kBinaryWriterId, true), &callback);
    const auto textures =
        findNode(back.scene->rootNode(), "n")->material(0)->findProperty("DiffuseColor")->srcObjects<FileTexture>();
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0]->fileName(), png);
    // The relative name is the file's name without its directory.
    EXPECT_EQ(textures[0]->relativeFileName(), "box texture.png");
    // The video hangs below the texture as a source object and carries both names too.
    const auto videos = textures[0]->srcObjects<Video>();
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0]->findProperty("Filename")->getString(), png);
    EXPECT_EQ(videos[0]->findProperty("RelativeFilename")->getString(), "box texture.png");
    // Exactly one call for two textures of the same file, reported under the absolute name.
    ASSERT_EQ(seen.names, std::vector<std::string>{png});
    EXPECT_EQ(seen.bytes, readFile(png));

    // Text files embed nothing and offer nothing.
    seen.names.clear();
    importFromBytes(exportToBytes(*s.scene, kAsciiWriterId, true), &callback);
    EXPECT_TRUE(seen.names.empty());
}

TEST(FbxSceneExport, FailuresAnswerFalseWithTheirTexts) {
    OwnedScene s = richScene();
    Manager& m = *s.manager;
    auto* exporter = m.create<Exporter>("");
    auto* settings = m.create<IOSettings>("IOSRoot");
    char name[] = "out.fbx";

    FailingStream failing;
    // The stream gives out in the middle of writing. Initialising still succeeds, so the error
    // belongs to the export and its text states how many bytes went through.
    failing.failAfter = 100;
    ASSERT_TRUE(exporter->initialize(&failing, name, kBinaryWriterId, settings));
    EXPECT_FALSE(exporter->exportScene(s.scene));
    EXPECT_EQ(exporter->errorText(), "FBX export: stream error after 100 bytes");

    // Accepts every byte but fails on closing, so an export that ignored the result of close would
    // wrongly report success.
    struct NoClose : MemoryStream {
        bool close() override { return false; }
    } noClose;
    // The same exporter is initialised again after a failure; its error text must then be that of
    // the new run, not the old one.
    ASSERT_TRUE(exporter->initialize(&noClose, name, kAsciiWriterId, settings));
    EXPECT_FALSE(exporter->exportScene(s.scene));
    EXPECT_EQ(exporter->errorText(), "FBX export: cannot close 'out.fbx'");

    // Refuses to open, which is reported by initialize itself; no export is tried.
    struct NoOpen : MemoryStream {
        bool open(void*) override { return false; }
    } noOpen;
    EXPECT_FALSE(exporter->initialize(&noOpen, name, kBinaryWriterId, settings));
    EXPECT_FALSE(exporter->errorText().empty());

    // A separate scene with its own manager, exported by the exporter that the first manager made.
    OwnedScene withTexture;
    auto* box = withTexture.manager->create<Mesh>("box");
    fillBox(*box);
    Node* n = withTexture.manager->create<Node>("n");
    n->addNodeAttribute(box);
    withTexture.scene->rootNode()->addChild(n);
    auto* mat = withTexture.manager->create<SurfaceLambert>("mat");
    n->addMaterial(mat);
    auto* tex = withTexture.manager->create<FileTexture>("missing");
    tex->setFileName("/nonexistent/dir/missing.png");
    mat->findProperty("DiffuseColor")->connectSrcObject(tex);
    // Without embedding, the export has no need of the texture's contents; with it, the missing
    // file must fail the export and be named in the error.
    settings->setBoolProp(kEmbeddedPath, true);
    MemoryStream out;
    ASSERT_TRUE(exporter->initialize(&out, name, kBinaryWriterId, settings));
    EXPECT_FALSE(exporter->exportScene(withTexture.scene));
    EXPECT_EQ(exporter->errorText(), "FBX export: cannot read texture file '/nonexistent/dir/missing.png'");
}

TEST(FbxSceneImport, ATruncatedFileFailsInitialisationWithTheRecordText) {
    Bytes bytes = exportToBytes(*richScene().scene, kBinaryWriterId);
    // Half of a valid file: the header is intact, so the error comes from the records that are cut
    // off.
    bytes.resize(bytes.size() / 2);
    Manager m;
    auto* importer = m.create<Importer>("");
    MemoryStream stream(bytes);
    // The records are read while initialising, so the damage is reported here and not first by
    // importScene.
    EXPECT_FALSE(importer->initialize(&stream));
    // rfind with position 0 tests whether the text begins with the prefix; the rest of the message
    // is left open.
    EXPECT_EQ(importer->statusText().rfind("FBX: ", 0), 0u) << importer->statusText();
    // Importing after a failed initialisation answers false as well.
    EXPECT_FALSE(importer->importScene(m.create<Scene>("")));
}

TEST(FbxSceneImport, HostileConnectionsAreSkipped) {
    // Builds the form in which binary files store object names: the name, a NUL and a 1 byte, then
    // the class. The length 2 is needed, since a string made from the bare literal would stop at
    // the NUL and be empty.
    auto objectName = [](const char* n, const char* c) { return std::string(n) + std::string("\0\1", 2) + c; };
    // Doubles near 2^60 are 256 apart, so this value plus 1 and plus 2 would both round to the
    // same number. Ids that passed through a double on the way would make big1 and big2 one
    // object.
    constexpr std::int64_t kBig = std::int64_t(1) << 60;
    std::vector<Record> records;
    records.emplace_back(
        "Objects", std::vector<Property>{},
        std::vector<Record>{Record("Model", {std::int64_t(10), objectName("a", "Model"), "Null"}),
                            Record("Model", {std::int64_t(11), objectName("b", "Model"), "Null"}),
                            Record("Model", {std::int64_t(12), objectName("c", "Model"), "Camera"}),
                            Record("NodeAttribute", {std::int64_t(20), objectName("cam", "NodeAttribute"), "Camera"}),
                            // Ids a double cannot tell apart.
                            Record("Model", {kBig + 1, objectName("big1", "Model"), "Null"}),
                            Record("Model", {kBig + 2, objectName("big2", "Model"), "Null"})});
    // A connection names the child's id first and the parent's second, with 0 for the root. Just
    // four of these are usable: a below the root, b below a, the camera attribute on c, and big2
    // below big1. The others form a cycle, give b a second parent, name an unknown id or property,
    // or lack their ids; each must be passed over without stopping the import.
    records.emplace_back("Connections", std::vector<Property>{},
                         std::vector<Record>{Record("C", {"OO", std::int64_t(10), std::int64_t(0)}),
                                             Record("C", {"OO", std::int64_t(11), std::int64_t(10)}),
                                             Record("C", {"OO", std::int64_t(10), std::int64_t(11)}), // cycle
                                             Record("C", {"OO", std::int64_t(11), std::int64_t(0)}),  // second parent
                                             Record("C", {"OO", std::int64_t(99), std::int64_t(10)}), // no object
                                             Record("C", {"OO", std::int64_t(20), std::int64_t(12)}),
                                             Record("C", {"OP", std::int64_t(12), std::int64_t(10), "Nope"}),
                                             Record("C", {"OO"}), Record("C", {"OO", kBig + 2, kBig + 1})});
    OwnedScene s = importFromBytes(writeForm(Form::Binary75, records));
    Node* root = s.scene->rootNode();
    ASSERT_EQ(root->childCount(), 3); // a, then c and big1 hung below the root
    // big2 hangs below big1, which shows that the two large ids were told apart.
    ASSERT_EQ(root->child(2)->childCount(), 1);
    EXPECT_EQ(root->child(2)->child(0)->name(), "big2");
    EXPECT_EQ(root->child(0)->name(), "a");
    // b is found once, below a: the earlier connection wins, and the later one to the root did not
    // move it.
    ASSERT_EQ(root->child(0)->childCount(), 1);
    EXPECT_EQ(root->child(0)->child(0)->name(), "b");
    const Node* c = root->child(1);
    // The skipped property connection from c to a does no harm to c, which still has its camera.
    ASSERT_NE(c->defaultAttribute(), nullptr);
    EXPECT_EQ(c->defaultAttribute()->typeName(), "Camera");
    EXPECT_EQ(c->defaultAttribute()->attributeType(), AttributeType::Camera);
}
