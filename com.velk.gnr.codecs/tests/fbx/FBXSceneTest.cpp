/*
 * Runs generations through the FBX encoder and checks the resulting files with readers: a scene
 * importer, assimp, Blender where it can be asked, and the FBX decoder. A test registers a model
 * under a name, assetMap() writes a small file holding that name and maps the rules' asset key to
 * it, and generate() runs the lots that carry the map. The recorded entities and statistics are
 * then compared with what the readers find. Lots hold plain pointers to resolve maps, so the
 * fixture owns the maps until the test ends. The model registry is reached through one shared
 * accessor, so each test registers names of its own.
 */
#include "FBXDecoderTestSupport.h"
#include "FBXTestSupport.h"

#include "../collada/ColladaModelSupport.h"
#include "../obj/LogRecorder.h"
#include "textures/TextureTestSupport.h"

#include "gnr/CacheObject.h"
#include "gnr/FileOutputCallbacks.h"
#include "gnr/ResolveMapBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>

namespace {

// Blender runs as a child process; under the address sanitizer the child inherits its runtime
// settings and does not start reliably, so only the other builds ask it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool ASK_BLENDER = false;
#else
constexpr bool ASK_BLENDER = true;
#endif

using namespace objtest;
using colladatest::geometryOf;
using colladatest::ModelRegistry;
using colladatest::quadMesh;
using fbxtest::ByteCallbacks;
using fbxtest::FBX_ID;

class FBXScene : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on without the
    // factory. The model decoder is added before a test can resolve an asset.
    void SetUp() override {
        if (!fbxtest::installFactory())
            GTEST_FAIL() << World::get().whyNotRunning();
        colladatest::addModelDecoder();
    }

    // A resolve map naming the registered model under "asset.cmodel", the key the insert rules use.
    const gnr::ResolveMap* assetMap(const std::string& model) {
        const fs::path file = dir / (model + ".cmodel");
        // The file's text is the name the model was registered under, so both must be spelled
        // alike. The stream is a temporary and closes at the end of this statement, which leaves
        // the file complete on disk before a generation reads it.
        std::ofstream(file) << model << "\n";
        Owned<gnr::ResolveMapBuilder> files(gnr::ResolveMapBuilder::create());
        EXPECT_EQ(files->addEntry(L"asset.cmodel", (L"file:" + file.wstring()).c_str(), true), gnr::STATUS_OK);
        // The fixture keeps the map and the caller gets a plain pointer. The pointer stays valid
        // when the vector grows, because growth moves the owners and not the maps they own.
        maps.emplace_back(files->createResolveMapAndReset());
        return maps.back().get();
    }

    // A 1 x 1 square at y 2, from x to x + 1 and from z 3 to 4, as one face of four corners whose
    // order makes it face up along y. For x 10 the corners run (10, 2, 4), (11, 2, 4), (11, 2, 3),
    // (10, 2, 3). The map is not owned by the lot and must outlive the generation.
    static Lot lotAt(const std::wstring& name, double x, const std::wstring& startRule, const gnr::ResolveMap* map) {
        Lot lot;
        lot.name = name;
        lot.vertices = {x, 2, 4, x + 1, 2, 4, x + 1, 2, 3, x, 2, 3};
        lot.indices = {0, 1, 2, 3};
        lot.counts = {4};
        lot.startRule = startRule;
        lot.resolveMap = map;
        return lot;
    }

    // One generation with a cache of its own, so that inserted models are instanced.
    static gnr::Status generate(const std::vector<Lot>& lots, gnr::Callbacks* out, const OptionEdit& edit) {
        // The shape set and the options are locals that gnr::generate() sees through plain
        // pointers, so they have to stay in scope until it returns.
        ShapeSet shapes;
        for (const Lot& lot : lots)
            shapes.add(lot);
        const auto options = validatedOptions(FBX_ID, edit);
        const gnr::AttributeMap* optionPointers[] = {options.get()};
        const wchar_t* encoders[] = {FBX_ID};
        // The cache is released on return, so a later call starts without the models an earlier
        // one loaded.
        Owned<gnr::CacheObject> cache(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT));
        return gnr::generate(shapes.pointers.data(), shapes.pointers.size(), nullptr, encoders, 1, optionPointers, out,
                             cache.get(), nullptr);
    }

    // Declared before the maps: members are destroyed in reverse order, so the maps go before the
    // folder with the files they name.
    gnrtest::TempDir dir;
    std::vector<Owned<const gnr::ResolveMap>> maps;
};

// Runs twice, with an asset of one mesh and an asset of two, because the encoder places them
// differently in the node tree. Sharing is judged by the identity of the mesh objects the nodes
// point to.
TEST_F(FBXScene, InstancesOfOneAssetShareTheirMeshesWithinAFile) {
    ModelRegistry::get().put("fbxwall", geometryOf({quadMesh({L"wall", 0, 1}, nullptr)}));
    ModelRegistry::get().put("fbxpair",
                             geometryOf({quadMesh({L"left", 0, 1}, nullptr), quadMesh({L"right", 2, 1}, nullptr)}));
    for (const char* model : {"fbxwall", "fbxpair"}) {
        SCOPED_TRACE(model);
        const bool pair = std::string(model) == "fbxpair";
        const gnr::ResolveMap* map = assetMap(model);
        ByteCallbacks out;
        ASSERT_EQ(
            generate({lotAt(L"one", 0, L"Default$InsertBrick", map), lotAt(L"two", 10, L"Default$InsertBrick", map),
                      lotAt(L"three", 20, L"Default$InsertBrick", map)},
                     &out,
                     [](gnr::AttributeMapBuilder& b) {
                         b.setBool(L"writeLog", true);
                         b.setInt(L"memoryBudget", 0);
                     }),
            gnr::STATUS_OK);
        // Meshes are shared within a file, so the counts below make sense only when all three lots
        // have landed in one.
        ASSERT_EQ(out.count(gnr::CT_GEOMETRY), 1u);
        const auto& bytes = out.entities[0].bytes;
        const fbxtest::ImportedScene scene = fbxtest::importScene(bytes);
        const auto nodes = scene.meshNodes();
        // Three lots times the meshes of the asset: 3 * 1 = 3 nodes or 3 * 2 = 6.
        ASSERT_EQ(nodes.size(), pair ? 6u : 3u);
        // A set of pointers keeps one entry per mesh object. For the pair, six nodes must leave
        // two entries; a copy made for a lot would add more.
        std::set<const fbxrec::Mesh*> meshes;
        for (const fbxrec::Node* n : nodes)
            meshes.insert(n->mesh());
        EXPECT_EQ(meshes.size(), pair ? 2u : 1u);
        // One mesh: the transform sits on the mesh node; two: on their grouping node.
        for (const fbxrec::Node* n : nodes) {
            const fbxrec::Node* placed = pair ? n->parent() : n;
            // The lot at x 0 is held to this as well: it lies at y 2, so its insert is moved away
            // from the origin too.
            EXPECT_NE(placed->lclTranslation, (fbxrec::Vec3{0, 0, 0})) << n->name();
            if (pair) {
                // The offset belongs to the grouping node alone. Repeated on the child it would be
                // applied twice, as a child's transform is combined with its parent's.
                EXPECT_EQ(n->lclTranslation, (fbxrec::Vec3{0, 0, 0})) << n->name();
            }
        }
        // Two reports are expected, the geometry's first and the materials' second; the tests here
        // read them by that position.
        ASSERT_EQ(out.stats.size(), 2u);
        const auto& geometry = out.stats[0].values;
        EXPECT_EQ(geometry.at(L"Total Meshes"), std::vector<std::wstring>{pair ? L"2" : L"1"});
        // One entry per mesh, not per asset: the pair lists 3 for its left mesh and 3 for its
        // right one.
        EXPECT_EQ(geometry.at(L"Instance Occurrences"),
                  pair ? (std::vector<std::wstring>{L"3", L"3"}) : std::vector<std::wstring>{L"3"});
        const fbxtest::ReadBack r = fbxtest::readWithAssimp(bytes);
        ASSERT_TRUE(r.read) << r.error;
        // The encoder's own numbers are held against an independent reader. Shared meshes count
        // once, so the pair gives 2 here although six nodes use them.
        EXPECT_EQ(std::to_wstring(r.meshes), geometry.at(L"Total Meshes").at(0));
        EXPECT_EQ(std::to_wstring(r.faces), geometry.at(L"Total Polygons").at(0));
        // The lots lie at x 0, 10, 20 from z 3 to 4, the insert 1 x 1 at y 2 on each.
        EXPECT_NEAR(r.box[0], 0, 1e-6);
        // Entries 0 to 2 of the box are the lowest x, y and z, entries 3 to 5 the highest. The
        // last lot starts at x 20 and is 1 wide, which gives 21.
        EXPECT_NEAR(r.box[3], 21, 1e-6);
        // Without Blender this part is skipped and the test rests on the importer and assimp.
        if (ASK_BLENDER && fbxtest::blenderOnPath()) {
            const fbxtest::ReadBack b = fbxtest::readWithBlender(bytes, dir.path());
            ASSERT_TRUE(b.read) << b.error;
            EXPECT_EQ(b.meshes, r.meshes);
            EXPECT_EQ(b.faces, r.faces);
            for (std::size_t k = 0; k < 6; ++k)
                EXPECT_NEAR(b.box[k], r.box[k], 1e-4) << k;
        }

        // One file per start shape: every file makes meshes of its own.
        ByteCallbacks perShape;
        ASSERT_EQ(
            generate({lotAt(L"one", 0, L"Default$InsertBrick", map), lotAt(L"two", 10, L"Default$InsertBrick", map)},
                     &perShape, [](gnr::AttributeMapBuilder& b) { b.setString(L"fileGranularity", L"START_SHAPE"); }),
            gnr::STATUS_OK);
        ASSERT_EQ(perShape.count(gnr::CT_GEOMETRY), 2u);
        for (const auto& e : perShape.entities) {
            const fbxtest::ImportedScene file = fbxtest::importScene(e.bytes);
            // Each file holds one lot, so it has as many mesh nodes as the asset has meshes: 2 for
            // the pair, else 1.
            EXPECT_EQ(file.meshNodes().size(), pair ? 2u : 1u) << util::toUTF8FromUTF16(e.name);
        }
    }
}

// Shape groups put one node per lot under the root, in the order the lots were passed, and the
// generated leaf below it.
TEST_F(FBXScene, AsGeneratedNodesAreNamedAfterTheirShapes) {
    ByteCallbacks out;
    ASSERT_EQ(exportLots(
                  {quad(L"a"), quad(L"b", 10, 20)}, &out,
                  [](gnr::AttributeMapBuilder& b) {
                      b.setString(L"meshGranularity", L"AS_GENERATED");
                      b.setBool(L"createShapeGroups", true);
                      b.setInt(L"memoryBudget", 0);
                  },
                  FBX_ID),
              gnr::STATUS_OK);
    const fbxtest::ImportedScene scene = fbxtest::importScene(out.entities.at(0).bytes);
    const fbxrec::Node* root = scene.scene->rootNode();
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->name(), "a");
    EXPECT_EQ(root->child(1)->name(), "b");
    ASSERT_EQ(root->child(0)->childCount(), 1);
    // The lots' leaves are named after the start rule's leaf shape; names are unique in the file.
    EXPECT_EQ(root->child(0)->child(0)->name(), "Leaf");
    EXPECT_EQ(root->child(1)->child(0)->name(), "Leaf_1");
    EXPECT_EQ(root->child(0)->child(0)->shadingMode, fbxrec::Node::ShadingMode::Texture);
    // One scene unit is 100 centimetres, so coordinates are written in metres and need no scaling.
    EXPECT_EQ(scene.scene->globalSettings().systemUnit.centimetres(), 100.0);
}

// The material carries two diffuse maps, the colour first and the dirt second. That order decides
// which UV set and which blend mode each gets, so the checks below go by index.
TEST_F(FBXScene, TexturesAreWrittenOnceAndLayeredForADirtMap) {
    const auto colour = colladatest::texture(L"/t/fbxcolour.png", 9);
    const auto dirt = colladatest::texture(L"/t/fbxdirt.png", 3);
    gnrx::MaterialBuilder mb;
    mb.setString(L"name", L"Brick");
    mb.diffuseMap({colour, dirt}, {L"", L""});
    const auto material = mb.createShared();
    gnrx::MeshBuilder b;
    b.setName(L"wall");
    b.addMaterial(material);
    b.addVertexCoords({0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1});
    const std::size_t face = b.addFace();
    // Taken as 0, 1, 2, 3 the corners would face down; 0, 3, 2, 1 makes the face look up along y.
    // The UV indices below are reversed the same way, so vertex 3 at (0, 0, 1) still gets UV 3,
    // which is (0, 1).
    b.setFaceVertexIndices(face, {0, 3, 2, 1});
    // Set 1 is left out on purpose of the check: the second texture must name uvSet2, so the sets
    // have to keep their numbers and not be counted through as 0 and 1.
    for (std::uint32_t set : {0u, 2u}) {
        b.addUVCoords(set, {0, 0, 1, 0, 1, 1, 0, 1});
        b.setFaceUVIndices(face, set, {0, 3, 2, 1});
    }
    b.setFaceMaterialIndex(face, 0);
    ModelRegistry::get().put("fbxdirty", geometryOf({b.createSharedAndReset()}));
    const gnr::ResolveMap* map = assetMap("fbxdirty");
    for (const bool includeMaterials : {true, false}) {
        SCOPED_TRACE(includeMaterials);
        ByteCallbacks out;
        ASSERT_EQ(
            generate({lotAt(L"one", 0, L"Default$InsertAsset", map), lotAt(L"two", 10, L"Default$InsertAsset", map)},
                     &out,
                     [&](gnr::AttributeMapBuilder& o) {
                         o.setBool(L"includeMaterials", includeMaterials);
                         // One file per lot makes it visible whether an image used by both files
                         // is written once or once per file.
                         o.setString(L"fileGranularity", L"START_SHAPE");
                         o.setBool(L"writeLog", true);
                     }),
            gnr::STATUS_OK);
        ASSERT_EQ(out.count(gnr::CT_GEOMETRY), 2u);
        // Two files, two textures: each image is written once for the run.
        EXPECT_EQ(out.count(gnr::CT_TEXTURE), includeMaterials ? 2u : 0u);
        // The entities hold the images too when materials are included, and those cannot be
        // imported as scenes.
        for (const auto& e : out.entities) {
            if (e.type != gnr::CT_GEOMETRY)
                continue;
            const fbxtest::ImportedScene scene = fbxtest::importScene(e.bytes);
            const auto nodes = scene.meshNodes();
            ASSERT_EQ(nodes.size(), 1u);
            ASSERT_EQ(nodes[0]->materialCount(), 1);
            fbxrec::SurfaceMaterial* surface = nodes[0]->material(0);
            if (!includeMaterials) {
                // Without materials the node still has a surface, as asserted above, but nothing
                // is connected to its diffuse colour.
                EXPECT_TRUE(surface->findProperty("DiffuseColor")->srcObjects().empty());
                continue;
            }
            EXPECT_EQ(surface->name(), "Brick_mat");
            // With two maps the colour's source is one layered texture, and the image files hang
            // below that and not on the property itself.
            const auto layered = surface->findProperty("DiffuseColor")->srcObjects<fbxrec::LayeredTexture>();
            ASSERT_EQ(layered.size(), 1u);
            EXPECT_EQ(layered[0]->name(), "DiffuseLayeredTexture");
            const auto files = layered[0]->srcObjects<fbxrec::FileTexture>();
            ASSERT_EQ(files.size(), 2u);
            EXPECT_EQ(files[0]->findProperty("UVSet")->getString(), "uvSet0");
            EXPECT_EQ(files[1]->findProperty("UVSet")->getString(), "uvSet2");
            // Layer 0 is laid down as it is and layer 1 is multiplied with it, so the dirt darkens
            // the colour instead of covering it. Swapped modes would lose one of the two images.
            EXPECT_EQ(layered[0]->textureBlendMode(0), fbxrec::LayeredTexture::Over);
            EXPECT_EQ(layered[0]->textureBlendMode(1), fbxrec::LayeredTexture::Modulate);
            EXPECT_FALSE(files[0]->relativeFileName().empty());
        }
        if (includeMaterials) {
            ASSERT_GE(out.stats.size(), 2u);
            const auto& material = out.stats[1].values;
            // The run's statistics count the material once, although two lots use it in two files.
            EXPECT_EQ(material.at(L"Total Materials"), std::vector<std::wstring>{L"1"});
            EXPECT_EQ(material.at(L"Name"), std::vector<std::wstring>{L"Brick_mat"});
            EXPECT_EQ(material.count(L"Texture_0"), 1u);
            EXPECT_EQ(material.count(L"Texture_1"), 1u);
        }
    }
}

// Has two halves: a run that embeds an image held in memory, and a run with a combination of
// options that must fail with a logged error.
TEST_F(FBXScene, EmbeddedTexturesComeFromTheTempPath) {
    ModelRegistry::get().put(
        "fbxembedded", geometryOf({quadMesh({L"wall", 0, 1, false, true}, [] {
            gnrx::MaterialBuilder mb;
            mb.setString(L"name", L"Tiles");
            // Not a plain file: the image must be written (here: to the temp path).
            static const char bytes[] = "tiles";
            // 2 x 2 pixels of three bytes each make 12; the size passed to the texture below has
            // to agree with it.
            auto* pixels = new std::uint8_t[12];
            std::fill(pixels, pixels + 12, std::uint8_t{7});
            mb.diffuseMap({gnrx::TextureBuilder().createTextureAndReset(
                              gnrx::URIUtils::createMemoryURI(bytes, 5, L".png"), 2, 2, gnrx::Texture::RGB8, pixels)},
                          {L""});
            return mb.createShared();
        }())}));
    const gnr::ResolveMap* map = assetMap("fbxembedded");
    gnrtest::TempDir temp;
    ByteCallbacks out;
    // Made before the run, so that the failure text of the assertion can quote the first error
    // logged during it.
    LogRecorder embedLog;
    ASSERT_EQ(generate({lotAt(L"one", 0, L"Default$InsertAsset", map)}, &out,
                       [&](gnr::AttributeMapBuilder& o) {
                           o.setBool(L"embedTextures", true);
                           o.setString(L"tempPath", temp.path().wstring().c_str());
                       }),
              gnr::STATUS_OK)
        << (embedLog.at(gnr::LOG_ERROR).empty() ? std::string() : util::toUTF8FromUTF16(embedLog.at(gnr::LOG_ERROR)[0]))
        << (out.errors.empty() ? std::string() : util::toUTF8FromUTF16(out.errors[0].message));
    EXPECT_EQ(out.count(gnr::CT_TEXTURE), 0u); // the image went to the temp path
    const auto& bytes = out.entities.at(0).bytes;
    const fbxtest::ImportedScene scene = fbxtest::importScene(bytes);
    const auto nodes = scene.meshNodes();
    ASSERT_EQ(nodes.size(), 1u);
    const auto files = nodes[0]->material(0)->findProperty("DiffuseColor")->srcObjects<fbxrec::FileTexture>();
    ASSERT_EQ(files.size(), 1u);
    const std::string fileName = files[0]->fileName();
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // file name begins with the temp path.
    EXPECT_EQ(fileName.rfind(temp.path().string(), 0), 0u) << fileName;
    EXPECT_TRUE(fs::is_regular_file(fileName));
    const fbxtest::ReadBack r = fbxtest::readWithAssimp(bytes);
    ASSERT_TRUE(r.read) << r.error;
    ASSERT_EQ(r.embedded.size(), 1u);
    const std::string image = readFile(fileName);
    // The embedded bytes equal the whole image file, so it is the encoded image that is embedded
    // and not the raw pixels.
    EXPECT_EQ(std::string(r.embedded[0].begin(), r.embedded[0].end()), image);

    // Unvalidated options holding both collecting and embedding cannot write the image.
    const auto defaults = validatedOptions(FBX_ID);
    // The options are changed after validation, so the combination reaches the encoder itself.
    Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::createFromAttributeMap(defaults.get()));
    builder->setBool(L"embedTextures", true);
    builder->setBool(L"collectTextures", true);
    const Owned<const gnr::AttributeMap> raw(builder->createAttributeMap());
    // The call is set up by hand here because the fixture's generate() builds its options through
    // validatedOptions().
    ShapeSet shapes;
    shapes.add(lotAt(L"one", 0, L"Default$InsertAsset", map));
    const gnr::AttributeMap* optionPointers[] = {raw.get()};
    const wchar_t* encoders[] = {FBX_ID};
    // A recorder made just before the failing run, so the search below looks at that run's
    // messages.
    LogRecorder log;
    ByteCallbacks failing;
    Owned<gnr::CacheObject> cache(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT));
    // The file is written at finish: the failure is generate's status.
    EXPECT_EQ(gnr::generate(shapes.pointers.data(), shapes.pointers.size(), nullptr, encoders, 1, optionPointers,
                            &failing, cache.get(), nullptr),
              gnr::STATUS_ILLEGAL_VALUE);
    const auto errors = log.at(gnr::LOG_ERROR);
    EXPECT_NE(std::find(errors.begin(), errors.end(),
                        L"Encoder 'com.velk.gnr.codecs.FBXEncoder' : illegal combination of options embedTextures "
                        L"(true) and collectTextures (true)."),
              errors.end());
    // A failed run must not hand over a geometry file, not even a partial one.
    EXPECT_EQ(failing.count(gnr::CT_GEOMETRY), 0u);
}

// What the encoder writes, the decoder reads: a binary file with an embedded texture resolves its
// diffuse map through its "fbx:" value; a text file with the collected image resolves it by the
// relative name written beside the file.
TEST_F(FBXScene, FilesTheEncoderWritesDecodeWithTheirTextures) {
    // A 4 x 2 PNG on disk: the encoder takes its bytes over as they are.
    const fs::path png = dir / "roundtrip.png";
    // The largest value is at x 3, y 1: 150 + 20 = 170 plus the band number, so every value fits
    // in a byte.
    texturetest::MemRaster(4, 2, 3, GDT_Byte, [](int x, int y, int b) {
        return 50 * x + 20 * y + b;
    }).copyTo("PNG", png);
    ModelRegistry::get().put("fbxroundtrip", geometryOf({quadMesh({L"wall", 0, 1, false, true}, [&] {
                                 gnrx::MaterialBuilder mb;
                                 mb.setString(L"name", L"Tiles");
                                 auto* pixels = new std::uint8_t[4 * 2 * 3];
                                 // The 24 is 4 * 2 * 3, the size allocated above; the two must be
                                 // changed together.
                                 std::fill(pixels, pixels + 24, std::uint8_t{7});
                                 mb.diffuseMap({gnrx::TextureBuilder().createTextureAndReset(
                                                   fbxdectest::fileURIOf(png), 4, 2, gnrx::Texture::RGB8, pixels)},
                                               {L""});
                                 return mb.createShared();
                             }())}));
    const gnr::ResolveMap* map = assetMap("fbxroundtrip");
    {
        SCOPED_TRACE("binary, embedded");
        gnrtest::TempDir temp;
        ByteCallbacks out;
        ASSERT_EQ(generate({lotAt(L"one", 0, L"Default$InsertAsset", map)}, &out,
                           [&](gnr::AttributeMapBuilder& o) {
                               o.setBool(L"embedTextures", true);
                               o.setString(L"tempPath", temp.path().wstring().c_str());
                           }),
                  gnr::STATUS_OK);
        ASSERT_EQ(out.count(gnr::CT_GEOMETRY), 1u);
        const auto& bytes = out.entities.at(0).bytes;
        const fs::path file = dir / "embedded.fbx";
        fbxdectest::writeBytes(file, std::string(bytes.begin(), bytes.end()));
        // The file is mapped under the same key that decode() is given as its name, so that a
        // reference into the FBX file can be followed back to its bytes.
        const auto files = fbxdectest::mapOf(L"embedded.fbx", file);
        const fbxdectest::Decoded d = fbxdectest::decode(std::string(bytes.begin(), bytes.end()), L"embedded.fbx",
                                                         dynamic_cast<const gnrx::ResolveMap*>(files.get()));
        ASSERT_NE(d.geometry, nullptr) << util::toUTF8FromUTF16(d.warnings);
        EXPECT_EQ(fbxdectest::faceCount(*d.geometry), 1u);
        ASSERT_EQ(d.geometry->getMeshes().size(), 1u);
        const auto& materials = d.geometry->getMeshes()[0]->getMaterials();
        ASSERT_FALSE(materials.empty());
        // The count is asserted before the first texture is taken, since indexing an empty map is
        // not allowed.
        ASSERT_EQ(fbxdectest::textureCount(materials[0]->diffuseMap()), 1u) << util::toUTF8FromUTF16(d.warnings);
        const auto& texture = materials[0]->diffuseMap()[0];
        EXPECT_TRUE(texture->getURI()->getText().starts_with(L"fbx:")) << texture->getURI()->getTextUTF8();
        // 4 x 2 is the size of the PNG on disk, so the image came through the embedding readable.
        EXPECT_EQ(texture->getWidth(), 4u);
        EXPECT_EQ(texture->getHeight(), 2u);
    }
    {
        SCOPED_TRACE("text, collected");
        ByteCallbacks out;
        ASSERT_EQ(generate({lotAt(L"one", 0, L"Default$InsertAsset", map)}, &out,
                           [&](gnr::AttributeMapBuilder& o) { o.setString(L"fileType", L"TEXT"); }),
                  gnr::STATUS_OK);
        ASSERT_EQ(out.count(gnr::CT_GEOMETRY), 1u);
        ASSERT_EQ(out.count(gnr::CT_TEXTURE), 1u);
        const fs::path folder = dir / "text";
        Owned<gnr::ResolveMapBuilder> builder(gnr::ResolveMapBuilder::create());
        std::string fbxBytes;
        std::wstring imageKey;
        for (const auto& e : out.entities) {
            // Each entity is stored under its own name, which keeps the layout the encoder chose.
            // The relative name inside the FBX file then fits the files on disk and the keys of
            // the map.
            const fs::path file = folder / fs::path(e.name);
            fbxdectest::writeBytes(file, std::string(e.bytes.begin(), e.bytes.end()));
            EXPECT_EQ(builder->addEntry(e.name.c_str(), fbxdectest::fileURIOf(file)->getText().c_str()),
                      gnr::STATUS_OK);
            // The image may be delivered before or after the FBX file, so the two are told apart
            // by type and not by position.
            if (e.type == gnr::CT_GEOMETRY)
                fbxBytes.assign(e.bytes.begin(), e.bytes.end());
            else
                imageKey = e.name;
        }
        ASSERT_FALSE(imageKey.empty());
        // The text file type allows a plain search for the image's name in the bytes.
        EXPECT_NE(fbxBytes.find(util::toUTF8FromUTF16(imageKey)), std::string::npos) << "the relative name";
        const Owned<const gnr::ResolveMap> files(builder->createResolveMap());
        const fbxdectest::Decoded d = fbxdectest::decode(
            fbxBytes, out.entities.at(0).type == gnr::CT_GEOMETRY ? out.entities.at(0).name : out.entities.at(1).name,
            dynamic_cast<const gnrx::ResolveMap*>(files.get()));
        ASSERT_NE(d.geometry, nullptr) << util::toUTF8FromUTF16(d.warnings);
        const auto& materials = d.geometry->getMeshes().at(0)->getMaterials();
        ASSERT_FALSE(materials.empty());
        ASSERT_EQ(fbxdectest::textureCount(materials[0]->diffuseMap()), 1u) << util::toUTF8FromUTF16(d.warnings);
        const auto& texture = materials[0]->diffuseMap()[0];
        // The texture must come from the collected copy in this folder. The source PNG lies
        // elsewhere in the temp folder, so an FBX file that pointed back to it would fail here.
        EXPECT_EQ(texture->getURI()->getText(), fbxdectest::fileURIOf(folder / fs::path(imageKey))->getText());
        EXPECT_EQ(texture->getWidth(), 4u);
    }
}

// Three lots insert one textured asset: as it is, sized and turned, and mirrored. Into file
// output, one file shares the asset's one FBX mesh among three nodes whose transforms hold the
// turn and the mirror; the image is written beside it; a recorded run's statistics say what the
// file holds.
TEST_F(FBXScene, OneAssetInsertedTurnedAndMirroredIntoFiles) {
    const fs::path png = dir / "facade.png";
    // The largest value is at x 3, y 3: 90 + 30 = 120 plus the band number, which fits in a byte.
    texturetest::MemRaster(4, 4, 3, GDT_Byte, [](int x, int y, int b) {
        return 30 * x + 10 * y + b;
    }).copyTo("PNG", png);
    ModelRegistry::get().put("fbxplaced", geometryOf({quadMesh({L"wall", 0, 1, false, true}, [&] {
                                 gnrx::MaterialBuilder mb;
                                 mb.setString(L"name", L"Facade");
                                 auto* pixels = new std::uint8_t[4 * 4 * 3];
                                 std::fill(pixels, pixels + 48, std::uint8_t{9});
                                 mb.diffuseMap({gnrx::TextureBuilder().createTextureAndReset(
                                                   fbxdectest::fileURIOf(png), 4, 4, gnrx::Texture::RGB8, pixels)},
                                               {L""});
                                 return mb.createShared();
                             }())}));
    const gnr::ResolveMap* map = assetMap("fbxplaced");
    const std::vector<Lot> lots = {lotAt(L"plain", 0, L"Default$InsertAsset", map),
                                   lotAt(L"turned", 10, L"Default$InsertAssetTurned", map),
                                   lotAt(L"mirrored", 20, L"Default$InsertAssetMirrored", map)};
    // Used by the run into files and by the recorded run, so the statistics of the second may be
    // compared with the file of the first.
    const auto edit = [](gnr::AttributeMapBuilder& o) {
        o.setBool(L"writeLog", true);
        o.setString(L"baseName", L"placed");
    };

    gnrtest::TempDir folder;
    ShapeSet shapes;
    for (const Lot& lot : lots)
        shapes.add(lot);
    const auto options = validatedOptions(FBX_ID, edit);
    gnr::Status status = gnr::STATUS_OK;
    Owned<gnr::FileOutputCallbacks> files(gnr::FileOutputCallbacks::create(
        folder.path().wstring().c_str(), gnr::SimpleOutputCallbacks::SE_UTF8, nullptr, &status));
    ASSERT_NE(files.get(), nullptr);
    Owned<gnr::CacheObject> cache(gnr::CacheObject::create(gnr::CacheObject::CACHE_TYPE_DEFAULT));
    const gnr::AttributeMap* optionPointers[] = {options.get()};
    const wchar_t* encoders[] = {FBX_ID};
    ASSERT_EQ(gnr::generate(shapes.pointers.data(), shapes.pointers.size(), nullptr, encoders, 1, optionPointers,
                            files.get(), cache.get(), nullptr),
              gnr::STATUS_OK);
    // The base name gets a running number, so the single file is called placed_0.fbx.
    const fs::path file = folder.path() / "placed_0.fbx";
    ASSERT_TRUE(fs::is_regular_file(file));
    std::size_t images = 0;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        images += entry.path().extension() == ".png" ? 1 : 0;
    EXPECT_EQ(images, 1u) << "the image is written once";

    const std::string text = fbxdectest::readBytes(file);
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    const fbxtest::ImportedScene scene = fbxtest::importScene(bytes);
    const auto nodes = scene.meshNodes();
    ASSERT_EQ(nodes.size(), 3u);
    // Three nodes must leave one entry. A turned or mirrored lot that was written with baked
    // vertices would bring a mesh of its own.
    std::set<const fbxrec::Mesh*> meshes;
    for (const fbxrec::Node* n : nodes)
        meshes.insert(n->mesh());
    EXPECT_EQ(meshes.size(), 1u) << "the cached asset is one mesh";
    // Each node's world box, and the sign of its transform's determinant, by lot (x 0, 10, 20).
    std::map<int, std::pair<std::array<double, 6>, double>> placed;
    for (const fbxrec::Node* n : nodes) {
        // The control points are shared and lie in the asset's own space, so the global transform
        // is what sets the three lots apart.
        const fbxrec::Matrix4 m = n->globalTransform();
        // The box starts inside out, lowest at 1e300 and highest at -1e300, so the first point
        // replaces both ends.
        std::array<double, 6> box{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
        for (const fbxrec::Vec4& p : n->mesh()->controlPoints()) {
            const fbxrec::Vec3 w = m.transformPoint({p[0], p[1], p[2]});
            for (int k = 0; k < 3; ++k) {
                box[k] = std::min(box[k], w[k]);
                box[3 + k] = std::max(box[3 + k], w[k]);
            }
        }
        // The lowest x picks the lot: 10 / 10 gives 1, and rounding still gives 1 for 9.9999999.
        // Two nodes with the same key would overwrite each other, which the size check below would
        // show.
        placed[static_cast<int>(std::lround(box[0] / 10))] = {box, m.determinant3()};
    }
    ASSERT_EQ(placed.size(), 3u);
    const auto extents = [](const std::array<double, 6>& b) {
        return std::array<double, 3>{b[3] - b[0], b[4] - b[1], b[5] - b[2]};
    };
    // These two lots are not resized, so both keep the unit extent in x and z; the turned lot has
    // its own numbers below.
    for (const int lot : {0, 2}) {
        SCOPED_TRACE(lot);
        EXPECT_NEAR(extents(placed[lot].first)[0], 1, 1e-6);
        EXPECT_NEAR(extents(placed[lot].first)[2], 1, 1e-6);
        EXPECT_NEAR(placed[lot].first[0], 10.0 * lot, 1e-6);
    }
    EXPECT_GT(placed[0].second, 0);
    // A mirror flips the sign of the determinant, while turns and positive sizes keep it. The
    // turned lot therefore has to stay positive.
    EXPECT_LT(placed[2].second, 0) << "the mirror reads back as a negative determinant";
    // Turned a quarter about y, then sized 2 x 1 x 3 in the turned axes: 3 along x, 2 along z.
    EXPECT_NEAR(extents(placed[1].first)[0], 3, 1e-6);
    EXPECT_NEAR(extents(placed[1].first)[2], 2, 1e-6);
    EXPECT_GT(placed[1].second, 0);
    const fbxtest::ReadBack r = fbxtest::readWithAssimp(bytes);
    ASSERT_TRUE(r.read) << r.error;

    // The same generation, recorded: its statistics say what the file holds.
    ByteCallbacks out;
    // This call uses a fresh cache, so the asset is loaded and counted anew and not taken from the
    // run above.
    ASSERT_EQ(generate(lots, &out, edit), gnr::STATUS_OK);
    ASSERT_EQ(out.stats.size(), 2u);
    const auto& geometry = out.stats[0].values;
    EXPECT_EQ(geometry.at(L"Total Meshes"), std::vector<std::wstring>{L"1"});
    EXPECT_EQ(geometry.at(L"Instance Occurrences"), std::vector<std::wstring>{L"3"});
    // Here r was read from the file on disk and the statistics come from the recorded run; they
    // agree only if both runs produce the same scene.
    EXPECT_EQ(std::to_wstring(r.meshes), geometry.at(L"Total Meshes").at(0));
    EXPECT_EQ(std::to_wstring(r.faces), geometry.at(L"Total Polygons").at(0));
    EXPECT_EQ(std::to_wstring(r.materials), out.stats[1].values.at(L"Total Materials").at(0));
}

} // namespace
