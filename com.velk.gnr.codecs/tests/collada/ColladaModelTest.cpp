// COLLADA documents of models made by the builders: effects of built materials, images of a run,
// UV sets, instanced models (shared geometry, node names, transforms, statistics) and reports.
// Every document is validated by xmllint and checked for its structure; assimp reads those
// without holes.

#include "ColladaModelSupport.h"
#include "ColladaReaders.h"

#include "collada/ColladaDocumentFile.h"
#include "collada/ColladaEncoder.h"

#include "gnr/ResolveMapBuilder.h"

#include <COLLADASWNode.h>
#include <COLLADASWStreamWriter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

namespace {

using namespace objtest;
using namespace colladatest;

using MaterialEdit = std::function<void(gnrx::MaterialBuilder&)>;

// Runs the COLLADA encoder on small models assembled from quads and built materials, then examines
// the documents it emits with XPath counts, schema validation and, in some tests, assimp. A test
// registers a geometry by name in ModelRegistry, adds shapes that lead to that name to
// ModelShapes, and generates into RecordingCallbacks, from which entities and statistics are read.
// Registration comes first because the decoder throws for an unknown name. The registry lasts for
// the whole process, and a name registered again takes the new model.
MaterialPtr made(const std::wstring& name, const MaterialEdit& edit = {}) {
    gnrx::MaterialBuilder b;
    b.name(name);
    if (edit)
        edit(b);
    return b.createSharedAndReset();
}

// Supplies what the tests share: the decoder registration, the checks on emitted documents, and
// resolve maps and lots for models inserted by rules. The files and maps it creates last until the
// test ends.
class ColladaModelTest : public testing::Test {
protected:
    void SetUp() override {
        if (!World::get().running())
            GTEST_FAIL() << World::get().whyNotRunning();
        // Registers the decoder factory once per process. ModelShapes calls it too, and the
        // repeated calls have no effect.
        addModelDecoder();
    }

    // The documents the run wrote (geometry blocks), each validated and checked.
    static std::vector<std::string> documents(const RecordingCallbacks& out, bool version15 = false) {
        // The flag picks the schema to validate against, so it must agree with the colladaVersion
        // option of the run. Entities of other types, such as textures, are passed over.
        std::vector<std::string> texts;
        for (const auto& e : out.entities)
            if (e.type == gnr::CT_GEOMETRY) {
                texts.push_back(blockText(e));
                expectValidDocument(texts.back(), version15);
                expectSoundStructure(texts.back());
            }
        return texts;
    }

    // A resolve map naming the registered model under "asset.cmodel", the key the insert rules use.
    const gnr::ResolveMap* assetMap(const std::string& model) {
        // The file holds only the model's name. The decoder reads that line and looks the geometry
        // up in the registry, so the name must match the one given to put().
        const fs::path file = dir / (model + ".cmodel");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything can read it.
        std::ofstream(file) << model << "\n";
        Owned<gnr::ResolveMapBuilder> files(gnr::ResolveMapBuilder::create());
        EXPECT_EQ(files->addEntry(L"asset.cmodel", (L"file:" + file.wstring()).c_str(), true), gnr::STATUS_OK);
        // The fixture owns the map and hands out a plain pointer. That pointer stays good for the
        // whole test, longer than the shapes, which are local to the test body.
        maps.emplace_back(files->createResolveMapAndReset());
        return maps.back().get();
    }

    // A 1 x 1 lot in the plane y = 2 from (x, 2, 3), its first edge along x (scope axes = world axes).
    static Lot lotAt(const std::wstring& name, double x, const std::wstring& startRule, const gnr::ResolveMap* map) {
        Lot lot;
        lot.name = name;
        // The corners run along x at z = 4 and return at z = 3. This winding makes the face normal
        // point up, along +y.
        lot.vertices = {x, 2, 4, x + 1, 2, 4, x + 1, 2, 3, x, 2, 3};
        lot.indices = {0, 1, 2, 3};
        lot.counts = {4};
        lot.startRule = startRule;
        lot.resolveMap = map;
        return lot;
    }

    gnrtest::TempDir dir;
    std::vector<Owned<const gnr::ResolveMap>> maps;
};

// The effect element of the material of that name ("" when there is none).
std::string effectPath(const Document& d, const std::string& material) {
    // The result is an XPath prefix to which callers append a path, which limits a count to one
    // effect. Several materials of the same name also give "", not just a missing one.
    const auto found = d.nodes("//c:material[@name='" + material + "']/c:instance_effect");
    if (found.size() != 1)
        return "";
    // The url is a fragment such as "#Effect". Dropping its first character leaves the id to
    // search for.
    return "//c:effect[@id='" + Document::attribute(found[0], "url").substr(1) + "']";
}

// Anything but exactly one node holding exactly one number gives NaN. EXPECT_NEAR fails on NaN, so
// callers need no check of their own for a missing element.
double number(const Document& d, const std::string& path) {
    const auto found = d.nodes(path);
    const std::vector<double> values = found.size() == 1 ? numbers(Document::text(found[0])) : std::vector<double>{};
    return values.size() == 1 ? values[0] : std::nan("");
}

// The images' file references.
std::set<std::string> imageFiles(const Document& d) {
    std::set<std::string> files;
    for (xmlNode* n : d.nodes("//c:library_images/c:image/c:init_from")) {
        std::string text = Document::text(n); // 1.5.0 nests a ref
        // For a text of blanks alone the search finds nothing and this erases everything. The next
        // line then computes npos + 1 = 0 and works on an empty string, so that case gives "".
        text.erase(0, text.find_first_not_of(" \n"));
        text.erase(text.find_last_not_of(" \n") + 1);
        files.insert(text);
    }
    return files;
}

// One material per decision the encoder takes on effects. The table has 11 entries, but the two
// twins merge, so a document is expected to hold 10 materials and 10 effects: hence the size() - 1
// in the tests.
const std::vector<std::pair<std::wstring, MaterialEdit>>& effectMaterials() {
    // Both "shared" materials must hold this same texture object: the single "shared.png" image is
    // tested with it.
    static const TexturePtr shared = texture(L"/t/shared.png", 7);
    static const std::vector<std::pair<std::wstring, MaterialEdit>> materials{
        {L"tinySpecular",
         [](auto& b) {
             // A highlight this faint is still not zero, so phong is expected. The next entry,
             // with exactly zero specular and reflectivity, must fall back to lambert.
             b.specularColor({0, 0, 1e-6});
         }},
        {L"black",
         [](auto& b) {
             b.specularColor({0, 0, 0});
             b.reflectivity(0);
         }},
        {L"reflective",
         [](auto& b) {
             // Specular is zero here, so it is the reflectivity alone that must lead to phong.
             b.specularColor({0, 0, 0});
             b.reflectivity(0.5);
         }},
        {L"alpha",
         [](auto& b) {
             // Same opacity as the "opaque" entry, but with a map that has an alpha channel. The
             // pair shows that the map's channels choose the transparency mode.
             b.opacity(0.8);
             b.diffuseMap({texture(L"/t/alpha.png", 9, true)}, {L""});
         }},
        {L"opaque",
         [](auto& b) {
             b.opacity(0.8);
             b.diffuseMap({texture(L"/t/rgb.png", 9)}, {L""});
         }},
        {L"bumpAndNormal",
         [](auto& b) {
             b.bumpMap({texture(L"/t/bump.png", 3)}, {L""});
             b.normalMap({texture(L"/t/normal.png", 4)}, {L""});
         }},
        {L"emissive", [](auto& b) { b.emissiveMap({texture(L"/t/glow.png", 5)}, {L""}); }},
        {L"sharedRed",
         [](auto& b) {
             // The two shared entries differ only in name and colour, so they must remain two
             // materials while referring to one image.
             b.diffuseColor({1, 0, 0});
             b.diffuseMap({shared}, {L""});
         }},
        {L"sharedBlue",
         [](auto& b) {
             b.diffuseColor({0, 0, 1});
             b.diffuseMap({shared}, {L""});
         }},
        {L"twin",
         [](auto& b) {
             b.diffuseColor({0.5, 0.5, 0.5});
         }},
        {L"twin",
         [](auto& b) {
             b.diffuseColor({0.5, 0.5, 0.5});
         }}, // equal content, built apart
    };
    return materials;
}

// One quad with UVs per material of the table, 20 apart along x.
void registerEffectModel() {
    // The quads are 10 wide and start 20 apart, which leaves a gap of 10 so that neighbours have
    // no corner in common. Each has UV set 0, without which its textures would have no coordinates
    // to use.
    std::vector<MeshPtr> meshes;
    double x = 0;
    for (const auto& [name, edit] : effectMaterials()) {
        meshes.push_back(quadMesh({L"m", x, 10, false, true}, made(name, edit)));
        x += 20;
    }
    ModelRegistry::get().put("effects", geometryOf(meshes));
}

// Encodes the material table once per COLLADA version and follows it through the document: the
// shading model and elements of each effect, the sampler and image links, the merging of equal
// materials, the statistics, and finally what assimp reads back.
TEST_F(ColladaModelTest, EffectsOfBuiltMaterials) {
    registerEffectModel();
    for (const bool v15 : {false, true}) {
        SCOPED_TRACE(v15 ? "1.5.0" : "1.4.1");
        ModelShapes shapes;
        shapes.add("effects", L"fx");
        RecordingCallbacks out;
        ASSERT_EQ(shapes.generate(&out,
                                  [&](gnr::AttributeMapBuilder& b) {
                                      b.setString(L"meshGranularity", L"AS_GENERATED");
                                      // Each test in this file that reads out.stats turns this
                                      // option on.
                                      b.setBool(L"writeLog", true);
                                      if (v15)
                                          b.setString(L"colladaVersion", L"COLLADA_1_5_0");
                                  }),
                  gnr::STATUS_OK);
        const auto texts = documents(out, v15);
        ASSERT_EQ(texts.size(), 1u);
        const Document d(texts[0]);
        const std::string& text = texts[0];

        struct Row {
            const char* material;
            std::vector<std::pair<std::string, std::size_t>> counts; // below the effect
        };
        // The paths start with "//" and are appended to the effect's own path, so they match at
        // any depth inside that effect. Zero counts matter as much as the others: they show that
        // an element is left out and not just written empty.
        const Row rows[] = {
            {"tinySpecular", {{"//c:phong", 1}, {"//c:lambert", 0}}},
            {"black",
             {{"//c:lambert", 1},
              {"//c:phong", 0},
              {"//c:specular", 0},
              {"//c:shininess", 0},
              {"//c:reflective", 0},
              {"//c:reflectivity", 0}}},
            {"reflective", {{"//c:phong", 1}, {"//c:reflective/c:color[text()='1 1 1 1']", 1}}},
            {"alpha", {{"//c:transparent[@opaque='A_ONE']", 1}, {"//c:diffuse/c:texture[@texcoord='uvSet0']", 1}}},
            {"opaque", {{"//c:transparent[@opaque='RGB_ZERO']", 1}}},
            {"bumpAndNormal",
             {{"//c:technique[@profile='OpenCOLLADA3dsMax']/c:bump[@bumptype='HEIGHTFIELD']/c:texture", 1},
              {"//c:bump[@bumptype='NORMALMAP']", 0},
              {"//c:technique[@profile='OpenCOLLADAMaya']/c:bump/c:texture", 1},
              {"//c:diffuse/c:texture", 0}}},
            {"emissive", {{"//c:texture", 0}, {"//c:newparam", 0}}},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.material);
            const std::string effect = effectPath(d, row.material);
            // With an empty prefix the paths below would search the whole document and could match
            // another material's effect, so the test stops here.
            ASSERT_FALSE(effect.empty());
            for (const auto& [path, n] : row.counts)
                EXPECT_EQ(d.count(effect + path), n) << path;
        }
        EXPECT_NEAR(number(d, effectPath(d, "reflective") + "//c:reflectivity/c:float"), 0.5, 1e-12);
        // A_ONE takes 1 as opaque, so the opacity 0.8 is written as it is. RGB_ZERO takes 0 as
        // opaque, so the same opacity becomes 1 - 0.8 = 0.2 for the "opaque" material.
        EXPECT_NEAR(number(d, effectPath(d, "alpha") + "//c:transparency/c:float"), 0.8, 1e-12);
        EXPECT_NEAR(number(d, effectPath(d, "opaque") + "//c:transparency/c:float"), 0.2, 1e-12);
        // The texture's sampler names its image; the Maya parameters are typed.
        const std::string alpha = effectPath(d, "alpha");
        const auto samplerTexture = d.nodes(alpha + "//c:diffuse/c:texture");
        ASSERT_EQ(samplerTexture.size(), 1u);
        const std::string sampler = Document::attribute(samplerTexture[0], "texture");
        // The suffix "-sampler" has 8 characters. A shorter text would make the subtraction below
        // wrap around, and one of exactly 8 would leave no image id.
        ASSERT_GT(sampler.size(), 8u);
        const std::string imageId = sampler.substr(0, sampler.size() - 8);
        EXPECT_EQ(sampler, imageId + "-sampler");
        EXPECT_EQ(d.count("//c:image[@id='" + imageId + "']"), 1u);
        // In 1.4.1 a sampler reaches its image through a surface parameter. In 1.5.0 it names the
        // image itself, so no surface may appear.
        EXPECT_EQ(d.count(alpha + "//c:newparam[@sid='" + imageId + "-surface']"), v15 ? 0u : 1u);
        EXPECT_EQ(d.count(alpha + "//c:diffuse//c:technique[@profile='OpenCOLLADAMaya']/c:blend_mode[text()='NONE']"),
                  1u)
            << text;
        EXPECT_NEAR(number(d, alpha + "//c:diffuse//c:technique[@profile='OpenCOLLADAMaya']/c:repeatU"), 1, 1e-12);

        // One image per texture: the normal map has none, the emissive map one, the shared one one.
        EXPECT_EQ(imageFiles(d), (std::set<std::string>{"alpha.png", "rgb.png", "bump.png", "glow.png", "shared.png"}));
        // Equal content: one material, one effect.
        EXPECT_EQ(d.count("//c:material[@name='twin']"), 1u);
        EXPECT_EQ(d.count("//c:library_materials/c:material"), effectMaterials().size() - 1);
        EXPECT_EQ(d.count("//c:library_effects/c:effect"), effectMaterials().size() - 1);

        // The material statistics: a row per material, an empty entry for one without texture.
        const RecordingCallbacks::Stats* stats = nullptr;
        // The loop runs to the end, so the last material statistics win if there are several.
        for (const auto& s : out.stats)
            if (s.type == gnr::CT_MATERIAL)
                stats = &s;
        ASSERT_NE(stats, nullptr);
        EXPECT_EQ(stats->values.at(L"Total Materials"),
                  std::vector<std::wstring>{std::to_wstring(effectMaterials().size() - 1)});
        const auto& names = stats->values.at(L"Name");
        const auto& textures = stats->values.at(L"Texture_0");
        // The two columns are paired by position below, so unequal lengths must end the test
        // before a row is read past the end.
        ASSERT_EQ(names.size(), textures.size());
        std::map<std::wstring, std::wstring> textureOf;
        for (std::size_t i = 0; i < names.size(); ++i)
            textureOf[names[i]] = textures[i];
        EXPECT_EQ(textureOf.at(L"black"), L"");
        EXPECT_EQ(textureOf.at(L"opaque"), L"rgb.png");
        EXPECT_EQ(textureOf.at(L"emissive"), L"glow.png");

        // assimp on 1.4.1 (it refuses 1.5.0 samplers): the materials and their diffuse colours and
        // textures.
        if (!v15) {
            AssimpScene read(text);
            ASSERT_NE(read.scene, nullptr) << read.importer.GetErrorString();
            EXPECT_EQ(read.scene->mNumMaterials, d.count("//c:library_materials/c:material"));
            // Merging the twins removes a material, not geometry: assimp still finds 11 faces
            // beside the 10 materials.
            EXPECT_EQ(read.faces, effectMaterials().size());
            std::map<std::string, AssimpScene::Material> byName;
            for (const auto& m : read.materials())
                byName[m.name] = m;
            ASSERT_EQ(byName.count("sharedRed"), 1u);
            EXPECT_EQ(byName["sharedRed"].diffuseTexture, "shared.png");
            EXPECT_EQ(byName["twin"].diffuse, (std::array<float, 3>{0.5f, 0.5f, 0.5f}));
            EXPECT_EQ(byName["black"].diffuseTexture, "");
            // The references assimp reads are compared with the names of the texture entities of
            // the run, so a document cannot point at a texture that was not written.
            std::set<std::string> written;
            for (const auto& e : out.entities)
                if (e.type == gnr::CT_TEXTURE)
                    written.insert(utf8(e.name));
            for (const auto& m : read.materials()) {
                if (!m.diffuseTexture.empty()) {
                    EXPECT_EQ(written.count(m.diffuseTexture), 1u) << m.diffuseTexture;
                }
            }
        }
    }
}

// Two options lead to a document without textures by different routes. Without texture coordinates
// the 10 materials stay and only their maps go; without materials one default material replaces
// them all.
TEST_F(ColladaModelTest, NoTextureCoordinatesAndNoMaterials) {
    registerEffectModel();
    struct Case {
        const char* what;
        OptionEdit edit;
    };
    const Case cases[] = {
        {"textureCoordinates NONE", [](gnr::AttributeMapBuilder& b) { b.setString(L"textureCoordinates", L"NONE"); }},
        {"includeMaterials off", [](gnr::AttributeMapBuilder& b) { b.setBool(L"includeMaterials", false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelShapes shapes;
        shapes.add("effects", L"fx");
        RecordingCallbacks out;
        ASSERT_EQ(shapes.generate(&out,
                                  [&](gnr::AttributeMapBuilder& b) {
                                      b.setString(L"meshGranularity", L"AS_GENERATED");
                                      // The case's option is set after the shared one, on the same
                                      // builder.
                                      c.edit(b);
                                  }),
                  gnr::STATUS_OK);
        const auto texts = documents(out);
        ASSERT_EQ(texts.size(), 1u);
        const Document d(texts[0]);
        EXPECT_EQ(d.count("//c:texture"), 0u);
        EXPECT_EQ(d.count("//c:newparam"), 0u);
        EXPECT_EQ(d.count("//c:bump"), 0u);
        EXPECT_EQ(d.count("//c:library_images"), 0u);
        EXPECT_EQ(out.count(gnr::CT_TEXTURE), 0u);
        // The branch goes by the case's label, so a change to the label in the table has to be
        // made here too.
        if (std::string(c.what) == "textureCoordinates NONE") {
            EXPECT_EQ(d.count("//c:input[@semantic='TEXCOORD']"), 0u);
            EXPECT_EQ(d.count("//c:library_materials/c:material"), effectMaterials().size() - 1);
        } else {
            std::vector<std::string> materialIds, effectIds, targets;
            for (xmlNode* n : d.nodes("//c:library_materials/c:material"))
                materialIds.push_back(Document::attribute(n, "id"));
            for (xmlNode* n : d.nodes("//c:library_effects/c:effect"))
                effectIds.push_back(Document::attribute(n, "id"));
            // Comparing whole lists checks both the ids and that there is exactly one material and
            // one effect.
            EXPECT_EQ(materialIds, std::vector<std::string>{"VisualMaterial"});
            EXPECT_EQ(effectIds, std::vector<std::string>{"Effect"});
            for (xmlNode* n : d.nodes("//c:instance_material"))
                EXPECT_EQ(Document::attribute(n, "target"), "#VisualMaterial");
            // Every quad still gets a binding, 11 in all, because the mesh count does not depend
            // on which materials merge.
            EXPECT_EQ(d.count("//c:instance_material"), effectMaterials().size());
        }
    }
}

// The first half splits one run into two files that use the same texture. The second turns texture
// collection off, so the documents must point at the source files instead.
TEST_F(ColladaModelTest, TexturesAreWrittenOncePerRunOrReferredTo) {
    const TexturePtr brick = texture(L"/t/brick.png", 40);
    ModelRegistry::get().put(
        "brickA",
        geometryOf({quadMesh({L"a", 0, 10, false, true}, made(L"A", [&](auto& b) { b.diffuseMap({brick}, {L""}); }))}));
    ModelRegistry::get().put("brickB", geometryOf({quadMesh({L"b", 20, 10, false, true}, made(L"B", [&](auto& b) {
                                                                b.diffuseMap({brick}, {L""});
                                                            }))}));
    // File 0 writes the texture, file 1 of the same run refers to it.
    {
        ModelShapes shapes;
        shapes.add("brickA", L"a");
        shapes.add("brickB", L"b");
        RecordingCallbacks out;
        // START_SHAPE gives a file per initial shape, so two documents come out of a single call
        // and the texture's single write can be observed across them.
        ASSERT_EQ(
            shapes.generate(&out, [](gnr::AttributeMapBuilder& b) { b.setString(L"fileGranularity", L"START_SHAPE"); }),
            gnr::STATUS_OK);
        const auto texts = documents(out);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(out.count(gnr::CT_TEXTURE), 1u);
        for (const std::string& text : texts)
            EXPECT_EQ(imageFiles(Document(text)), std::set<std::string>{"brick.png"});
        // The order is part of the check: the texture follows the first document that needs it,
        // and the second document adds none.
        EXPECT_EQ(entityNames(out), (std::vector<std::wstring>{L"base_name_a.dae", L"brick.png", L"base_name_b.dae"}));
    }
    // collectTextures off: the texture's own path as a file URI, blanks encoded. (File URIs of the
    // runtime are absolute: the relative form has no texture to come from.)
    struct Case {
        const char* what;
        std::wstring uri;
        std::string reference;
    };
    // The expected reference equals the input URI. A "%20" must come through as it is, neither
    // decoded to a blank nor encoded again to "%2520".
    const Case cases[] = {
        {"absolute", L"file:///my%20textures/a%20b.png", "file:///my%20textures/a%20b.png"},
        {"plain", L"file:///t/c.png", "file:///t/c.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 2 x 2 pixels of 3 bytes make 12. The size has to match the dimensions and the format
        // passed below, and the parentheses set the bytes to zero.
        auto* pixels = new std::uint8_t[12]();
        const TexturePtr t =
            gnrx::TextureBuilder().createTextureAndReset(gnrx::URI::create(c.uri), 2, 2, gnrx::Texture::RGB8, pixels);
        const std::string model = std::string("reference_") + c.what;
        ModelRegistry::get().put(model, geometryOf({quadMesh({L"r", 0, 10, false, true},
                                                             made(L"R", [&](auto& b) { b.diffuseMap({t}, {L""}); }))}));
        ModelShapes shapes;
        shapes.add(model, L"r");
        RecordingCallbacks out;
        ASSERT_EQ(shapes.generate(&out, [](gnr::AttributeMapBuilder& b) { b.setBool(L"collectTextures", false); }),
                  gnr::STATUS_OK);
        const auto texts = documents(out);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(imageFiles(Document(texts[0])), std::set<std::string>{c.reference}) << texts[0];
        EXPECT_EQ(out.count(gnr::CT_TEXTURE), 0u);
    }
}

// A textured model inserted by two lots: one material, effect and image, bound by both inserts,
// and the texture written once.
TEST_F(ColladaModelTest, AModelInsertedTwiceKeepsOneMaterialAndImage) {
    const TexturePtr tiles = texture(L"/t/tiles.png", 90);
    ModelRegistry::get().put("tiled", geometryOf({quadMesh({L"tiled", 0, 1, false, true}, made(L"tiles", [&](auto& b) {
                                                               b.diffuseMap({tiles}, {L""});
                                                           }))}));
    // Both lots use this one map, so they resolve to the same URI. The decoder puts that URI on
    // the model, which is what allows the two inserts to be treated as one model.
    const gnr::ResolveMap* map = assetMap("tiled");
    ModelShapes shapes;
    shapes.add(lotAt(L"one", 0, L"Default$InsertAsset", map));
    shapes.add(lotAt(L"two", 10, L"Default$InsertAsset", map));
    RecordingCallbacks out;
    ASSERT_EQ(shapes.generate(&out, [](gnr::AttributeMapBuilder& b) { b.setBool(L"writeLog", true); }), gnr::STATUS_OK);
    const auto texts = documents(out);
    ASSERT_EQ(texts.size(), 1u);
    const Document d(texts[0]);
    EXPECT_EQ(d.count("//c:library_materials/c:material[@name='tiles']"), 1u);
    EXPECT_EQ(d.count("//c:library_materials/c:material"), 1u);
    EXPECT_EQ(d.count("//c:library_effects/c:effect"), 1u);
    EXPECT_EQ(d.count("//c:library_images/c:image"), 1u);
    EXPECT_EQ(imageFiles(d), std::set<std::string>{"tiles.png"});
    // Two instances stand beside one material, effect and image: the placement is repeated, the
    // content is not.
    EXPECT_EQ(d.count("//c:instance_geometry"), 2u);
    // The binding goes by the material's id, which is not the name "tiles" it carries.
    EXPECT_EQ(d.count("//c:instance_material[@target='#VisualMaterial']"), 2u);
    EXPECT_EQ(out.count(gnr::CT_TEXTURE), 1u);
    const RecordingCallbacks::Stats* stats = nullptr;
    for (const auto& s : out.stats)
        if (s.type == gnr::CT_MATERIAL)
            stats = &s;
    ASSERT_NE(stats, nullptr);
    // The statistics list materials as written, so two inserts still give a single row.
    EXPECT_EQ(stats->values.at(L"Name"), std::vector<std::wstring>{L"tiles"});
}

TEST_F(ColladaModelTest, UVSetsAndNormalsGiveTheInputs) {
    // The meshes complement each other: "plain" has UV set 0 and no normals, "second" has normals
    // and only UV set 1. This separates the number of a set from its place among the inputs of a
    // mesh.
    ModelRegistry::get().put("uvs",
                             geometryOf({quadMesh({L"plain", 0, 10, false, true}, made(L"P")),
                                         quadMesh({L"second", 20, 10, true, false, true}, made(L"S", [](auto& b) {
                                                      b.diffuseColor({0, 1, 0});
                                                  }))}));
    struct Case {
        const char* coordinates;
        std::vector<std::pair<std::string, std::size_t>> counts;
    };
    // Normals take offset 1 when present, so the UV input is at offset 1 in "plain" and at 2 in
    // "second". The only UV set of "second" is input set 0 there, and the semantic uvSet1 keeps
    // its real number in the binding. FIRST means set 0 itself: "second" has no such set and gets
    // no UV input, although it does have a set 1.
    const Case cases[] = {
        {"ALL",
         {{"//c:geometry[@name='plain']//c:input[@semantic='TEXCOORD'][@offset='1'][@set='0']", 1},
          {"//c:geometry[@name='second']//c:source[@name='uvSet1_uv']", 1},
          {"//c:geometry[@name='second']//c:input[@semantic='NORMAL'][@offset='1']", 1},
          {"//c:geometry[@name='second']//c:input[@semantic='TEXCOORD'][@offset='2'][@set='0']", 1},
          {"//c:bind_vertex_input[@semantic='uvSet1'][@input_semantic='TEXCOORD'][@input_set='0']", 1},
          {"//c:bind_vertex_input[@semantic='uvSet0'][@input_set='0']", 1}}},
        {"FIRST",
         {{"//c:geometry[@name='plain']//c:input[@semantic='TEXCOORD']", 1},
          {"//c:geometry[@name='second']//c:input[@semantic='TEXCOORD']", 0},
          {"//c:bind_vertex_input[@semantic='uvSet1']", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coordinates);
        ModelShapes shapes;
        shapes.add("uvs", L"uvs");
        RecordingCallbacks out;
        ASSERT_EQ(shapes.generate(&out,
                                  [&](gnr::AttributeMapBuilder& b) {
                                      b.setString(L"meshGranularity", L"AS_GENERATED");
                                      b.setString(L"textureCoordinates", util::toUTF16FromUTF8(c.coordinates).c_str());
                                  }),
                  gnr::STATUS_OK);
        const auto texts = documents(out);
        ASSERT_EQ(texts.size(), 1u);
        const Document d(texts[0]);
        for (const auto& [path, n] : c.counts)
            EXPECT_EQ(d.count(path), n) << path << "\n" << texts[0];
    }
}

// Three lots insert one model: brick, brick, glass.
TEST_F(ColladaModelTest, InstancedModelsShareTheirGeometry) {
    // The quads are built without a material, so the brick and glass seen in the results come from
    // the insert rules. That lets the same geometry appear in two materials.
    ModelRegistry::get().put("wall", geometryOf({quadMesh({L"wall", 0, 1}, nullptr)}));
    ModelRegistry::get().put("pair",
                             geometryOf({quadMesh({L"left", 0, 1}, nullptr), quadMesh({L"right", 2, 1}, nullptr)}));
    for (const char* model : {"wall", "pair"}) {
        SCOPED_TRACE(model);
        const bool pair = std::string(model) == "pair";
        const gnr::ResolveMap* map = assetMap(model);
        // The second pass shows that scaling reaches the document only through the scale elements:
        // the matrices are held to the same numbers in both passes.
        for (const double scaling : {1.0, 2.0}) {
            SCOPED_TRACE(scaling);
            ModelShapes shapes;
            shapes.add(lotAt(L"one", 0, L"Default$InsertBrick", map));
            shapes.add(lotAt(L"two", 10, L"Default$InsertBrick", map));
            shapes.add(lotAt(L"three", 20, L"Default$InsertGlass", map));
            RecordingCallbacks out;
            ASSERT_EQ(shapes.generate(&out,
                                      [&](gnr::AttributeMapBuilder& b) {
                                          b.setBool(L"writeLog", true);
                                          b.setFloat(L"globalScalingFactor", scaling);
                                      }),
                      gnr::STATUS_OK);
            const auto texts = documents(out);
            ASSERT_EQ(texts.size(), 1u);
            const Document d(texts[0]);
            EXPECT_EQ(d.count("//c:library_geometries/c:geometry"), pair ? 2u : 1u);
            // Three lots times the number of meshes: 3 instances for "wall" and 6 for "pair". The
            // glass lot must not cause a second copy of the geometry.
            EXPECT_EQ(d.count("//c:instance_geometry"), pair ? 6u : 3u);
            const std::string scale = scaling == 1 ? "1 1 1" : "2 2 2";
            // The transform and the root scale: on the mesh node of a one-mesh model, on the instance
            // node of a two-mesh one (its mesh nodes have neither).
            const auto roots = d.nodes("//c:visual_scene/c:node");
            ASSERT_EQ(roots.size(), 3u);
            std::vector<std::string> rootNames;
            for (xmlNode* n : roots)
                rootNames.push_back(Document::attribute(n, "name"));
            // Sibling nodes need different names, so repeats get "_1" and "_2". The name comes
            // from the mesh when the node holds the mesh itself, and is "Leaf" when it groups two.
            EXPECT_EQ(rootNames, pair ? (std::vector<std::string>{"Leaf", "Leaf_1", "Leaf_2"})
                                      : (std::vector<std::string>{"wall", "wall_1", "wall_2"}));
            EXPECT_EQ(d.count("//c:visual_scene/c:node/c:scale[text()='" + scale + "']"), 3u);
            EXPECT_EQ(d.count("//c:visual_scene/c:node/c:matrix"), 3u);
            EXPECT_EQ(d.count("//c:visual_scene/c:node/c:instance_geometry"), pair ? 0u : 3u);
            EXPECT_EQ(d.count("//c:visual_scene/c:node/c:node"), pair ? 6u : 0u);
            EXPECT_EQ(d.count("//c:node/c:node/c:scale"), 0u);
            EXPECT_EQ(d.count("//c:node/c:node/c:matrix"), 0u);
            // Each matrix places its lot: the translation column is the lot's corner.
            for (std::size_t i = 0; i < roots.size(); ++i) {
                // XPath counts positions from 1, hence i + 1.
                const auto matrix = d.nodes("//c:visual_scene/c:node[" + std::to_string(i + 1) + "]/c:matrix");
                ASSERT_EQ(matrix.size(), 1u);
                const std::vector<double> m = numbers(Document::text(matrix[0]));
                ASSERT_EQ(m.size(), 16u);
                // COLLADA writes matrices row by row, so the translation is in elements 3, 7 and
                // 11. For the third lot that is 20, 2, 3, also with a scaling of 2.
                EXPECT_NEAR(m[3], 10.0 * static_cast<double>(i), 1e-9);
                EXPECT_NEAR(m[7], 2, 1e-9);
                EXPECT_NEAR(m[11], 3, 1e-6);
                EXPECT_EQ((std::vector<double>{m[12], m[13], m[14], m[15]}), (std::vector<double>{0, 0, 0, 1}));
            }
            // assimp: the faces of every instance and the box of the lots, scaled.
            AssimpScene read(texts[0]);
            ASSERT_NE(read.scene, nullptr) << read.importer.GetErrorString();
            // Assimp resolves the instances, so it sees every placed face: 3 or 6, against the 1
            // or 2 polygons of the statistics below.
            EXPECT_EQ(read.faces, pair ? 6u : 3u);
            EXPECT_EQ(read.scene->mNumMaterials, 2u);
            EXPECT_NEAR(read.box[0], 0, 1e-5);
            // The last lot spans x from 20 to 21, so the far side is at 21, or at 42 with a
            // scaling of 2.
            EXPECT_NEAR(read.box[3], 21 * scaling, 1e-4); // each model fits its 1 x 1 lot
            EXPECT_NEAR(read.box[1], 2 * scaling, 1e-4);
            EXPECT_NEAR(read.box[5], 4 * scaling, 1e-4);

            // The statistics: one row per written mesh, its nodes by material.
            const RecordingCallbacks::Stats* stats = nullptr;
            for (const auto& s : out.stats)
                if (s.type == gnr::CT_GEOMETRY)
                    stats = &s;
            ASSERT_NE(stats, nullptr);
            const std::size_t meshes = pair ? 2 : 1;
            // The totals count what is stored, not what is placed: one mesh and one polygon for
            // "wall", two of each for "pair".
            EXPECT_EQ(stats->values.at(L"Total Meshes"), std::vector<std::wstring>{std::to_wstring(meshes)});
            EXPECT_EQ(stats->values.at(L"Total Polygons"), std::vector<std::wstring>{std::to_wstring(meshes)});
            EXPECT_EQ(stats->values.at(L"Name"),
                      pair ? (std::vector<std::wstring>{L"left", L"right"}) : std::vector<std::wstring>{L"wall"});
            EXPECT_EQ(stats->values.at(L"Polygons"), std::vector<std::wstring>(meshes, L"1"));
            EXPECT_EQ(stats->values.at(L"Instance Occurrences"), std::vector<std::wstring>(meshes, L"3"));
            // The three occurrences are split by material, as 2 for brick and 1 for glass. The
            // comma at the end belongs to the expected format.
            EXPECT_EQ(stats->values.at(L"Material"), std::vector<std::wstring>(meshes, L"brick(2),glass(1),"));
        }
    }
}

// Needs no fixture, since it only writes one node to a file and reads the text back. The input
// holds its columns one after another, with the translation in elements 12 to 14, while the
// document wants rows, so 1, 2, 3 must move to the end of the first three rows.
TEST(ColladaTransformation, MatrixRowsOfATranslationAndNoneForTheIdentity) {
    const auto written = [](const std::vector<double>& t) {
        collada::DocumentFile file;
        {
            // The inner block destroys the stream writer before the file is read, so that text
            // still buffered has reached the disk.
            COLLADASW::StreamWriter writer(COLLADABU::NativeString(file.path()), true);
            writer.startDocument();
            COLLADASW::Node node(&writer);
            node.setType(COLLADASW::Node::NODE);
            node.start();
            addTransformation(node, t);
            node.end();
            writer.endDocument();
        }
        return readFile(file.path());
    };
    const std::string moved = written({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
    const std::size_t at = moved.find("<matrix>");
    ASSERT_NE(at, std::string::npos) << moved;
    const std::size_t end = moved.find("</matrix>", at);
    // The opening tag has 8 characters. Skipping them at the start and subtracting them from the
    // length leaves just the numbers between the tags.
    EXPECT_EQ(numbers(moved.substr(at + 8, end - at - 8)),
              (std::vector<double>{1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1}));
    // The search text has no closing bracket, so a matrix element with attributes would be found
    // too. An empty transformation, tested next, counts as the identity and must not be read as 16
    // values.
    EXPECT_EQ(written({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}).find("<matrix"), std::string::npos);
    EXPECT_EQ(written({}).find("<matrix"), std::string::npos);
}

// The start rule reports on one shape whose geometry becomes two mesh nodes. With
// PROPAGATE_TO_LEAF each of the two must carry the full set of reports, and with NONE neither may
// have any.
TEST_F(ColladaModelTest, ReportsRepeatOnEveryMeshNode) {
    ModelRegistry::get().put(
        "reported", geometryOf({quadMesh({L"left", 0, 10}, made(L"L")), quadMesh({L"right", 20, 10}, made(L"R"))}));
    for (const char* mode : {"NONE", "PROPAGATE_TO_LEAF"}) {
        SCOPED_TRACE(mode);
        const bool reported = std::string(mode) != "NONE";
        ModelShapes shapes;
        shapes.add("reported", L"rep", L"Default$Reported");
        RecordingCallbacks out;
        ASSERT_EQ(shapes.generate(&out,
                                  [&](gnr::AttributeMapBuilder& b) {
                                      b.setString(L"meshGranularity", L"AS_GENERATED");
                                      b.setString(L"reportMode", util::toUTF16FromUTF8(mode).c_str());
                                  }),
                  gnr::STATUS_OK);
        const auto texts = documents(out);
        ASSERT_EQ(texts.size(), 1u);
        const Document d(texts[0]);
        const std::size_t meshNodes = d.count("//c:node[c:instance_geometry]");
        EXPECT_EQ(meshNodes, 2u);
        EXPECT_EQ(d.count("//c:technique[@profile='Quarnel']"), reported ? meshNodes : 0u);
        if (reported) {
            EXPECT_EQ(d.count("//c:node[c:instance_geometry]/c:extra/c:technique[@profile='Quarnel']/c:reports"),
                      meshNodes);
            // One value of each type is checked in its own group. The path sees attributes after
            // parsing, so 'a&b' matches only if the ampersand was escaped in the document, and the
            // boolean is written as 1.
            EXPECT_EQ(d.count("//c:reports/c:floats/c:rep[@key='height'][@val='10']"), meshNodes);
            EXPECT_EQ(d.count("//c:reports/c:strings/c:rep[@key='kind'][@val='a&b']"), meshNodes);
            EXPECT_EQ(d.count("//c:reports/c:bools/c:rep[@key='flat'][@val='1']"), meshNodes);
        }
    }
}

// Material and mesh names with markup and non-ASCII letters: a well-formed document whose material
// names read back as their namespace made them (ASCII letters, digits and "_"); 1.4.1 types names
// as NCNames, which a leading digit is not, so its only schema errors are on name attributes, and
// the same model as 1.5.0 validates.
TEST_F(ColladaModelTest, NamesWithMarkupAndNonNCNames) {
    const std::string odd = "caf\xc3\xa9 & <\"x\">";
    ModelRegistry::get().put("odd",
                             geometryOf({quadMesh({util::toUTF16FromUTF8(odd)}, made(util::toUTF16FromUTF8(odd))),
                                         quadMesh({L"1st wall", 20}, made(L"2 coats"))}));
    for (const bool v15 : {false, true}) {
        SCOPED_TRACE(v15 ? "1.5.0" : "1.4.1");
        ModelShapes shapes;
        shapes.add("odd", L"odd shape");
        RecordingCallbacks out;
        ASSERT_EQ(shapes.generate(&out,
                                  [&](gnr::AttributeMapBuilder& b) {
                                      b.setString(L"meshGranularity", L"AS_GENERATED");
                                      if (v15)
                                          b.setString(L"colladaVersion", L"COLLADA_1_5_0");
                                  }),
                  gnr::STATUS_OK);
        // The helper documents() is not used here, because it expects every document to validate
        // and the 1.4.1 one must not. No material has a texture, so the document is the only
        // entity.
        ASSERT_EQ(out.entities.size(), 1u);
        const std::string text = blockText(out.entities[0]);
        const Document d(text);
        ASSERT_TRUE(d.ok()) << text;
        expectSoundStructure(text);
        std::set<std::string> materials;
        for (xmlNode* n : d.nodes("//c:library_materials/c:material"))
            materials.insert(Document::attribute(n, "name"));
        // One "_" stands for each replaced character: the accented letter, a blank, the ampersand,
        // a blank, the bracket and the quote make six before the "x", and two follow it. The
        // accented letter counts once although it takes two bytes in UTF-8. A leading digit stays,
        // as in "2_coats".
        EXPECT_EQ(materials, (std::set<std::string>{"caf______x__", "2_coats"}));
        for (xmlNode* n : d.nodes("//c:geometry"))
            EXPECT_EQ(Document::attribute(n, "name").find_first_of("&<\""), std::string::npos);
        // Node names are ids of the visual scene: a leading digit becomes "_".
        std::set<std::string> nodes;
        for (xmlNode* n : d.nodes("//c:visual_scene/c:node"))
            nodes.insert(Document::attribute(n, "name"));
        EXPECT_EQ(nodes.count("_st_wall"), 1u) << text;
        const auto [valid, messages] = schemas().validate(text, v15);
        if (v15) {
            EXPECT_TRUE(valid) << messages;
            // A valid 1.5.0 document has no messages to examine; what follows is for 1.4.1.
            continue;
        }
        EXPECT_FALSE(valid) << "the material names are no NCNames";
        std::istringstream lines(messages);
        for (std::string line; std::getline(lines, line);) {
            // These are the validator's summary lines, not errors.
            if (line.find("validates") != std::string::npos || line.find("fails to validate") != std::string::npos)
                continue;
            // Each remaining line must be about a name attribute and the NCName type, so a schema
            // error of any other kind fails the test.
            EXPECT_NE(line.find("attribute 'name'"), std::string::npos) << line;
            EXPECT_NE(line.find("xs:NCName"), std::string::npos) << line;
        }
    }
}

// One small model per version, byte for byte (time stamps masked): a lot inserting a two-mesh
// model (a textured and an untextured material) and a pentagon with a hole. They pin the element
// order and the 1.4.1 and 1.5.0 sampler layouts. GNR_CODECS_WRITE_GOLDEN rewrites them.
TEST_F(ColladaModelTest, GoldenDocumentsOfBothVersions) {
    const TexturePtr tiles = texture(L"/t/tiles.png", 60);
    // The model covers both branches in one document: "roof" has normals, UVs and a textured
    // material, "slab" has just positions and a plain colour.
    ModelRegistry::get().put("golden",
                             geometryOf({quadMesh({L"roof", 0, 1, true, true}, made(L"Tiles",
                                                                                    [&](auto& b) {
                                                                                        b.diffuseColor({0.5, 0.25, 1});
                                                                                        b.diffuseMap({tiles}, {L""});
                                                                                    })),
                                         quadMesh({L"slab", 2, 1}, made(L"Stone", [](auto& b) {
                                                      b.diffuseColor({0.2, 0.2, 0.2});
                                                  }))}));
    const gnr::ResolveMap* map = assetMap("golden");
    for (const char* version : {"COLLADA_1_4_1", "COLLADA_1_5_0"}) {
        SCOPED_TRACE(version);
        const bool v15 = std::string(version) == "COLLADA_1_5_0";
        ModelShapes shapes;
        Lot inserting = lotAt(L"house", 0, L"Default$InsertAsset", map);
        // The order of the shapes is part of the golden text: swapping these two calls would
        // change the documents.
        shapes.add(inserting);
        shapes.add(threeLots()[1]); // the pentagon with its hole
        RecordingCallbacks out;
        ASSERT_EQ(shapes.generate(&out,
                                  [&](gnr::AttributeMapBuilder& b) {
                                      b.setString(L"colladaVersion", util::toUTF16FromUTF8(version).c_str());
                                  }),
                  gnr::STATUS_OK);
        const auto texts = documents(out, v15);
        ASSERT_EQ(texts.size(), 1u);
        // Masking happens before both writing and comparing, so the golden files hold masked time
        // stamps and are compared as they are read.
        const std::string text = masked(texts[0]);
        const fs::path golden =
            fs::path(GNR_CODECS_GOLDEN_DIR) / "collada" / (std::string(v15 ? "model_1_5_0" : "model_1_4_1") + ".dae");
        // The variable counts as set even when its value is empty. A run with it writes the files
        // and skips the comparison, so a second run without it is needed to check them.
        if (std::getenv("GNR_CODECS_WRITE_GOLDEN") != nullptr) {
            fs::create_directories(golden.parent_path());
            // Binary mode keeps line ends as they are on every platform, which a comparison byte
            // for byte depends on.
            std::ofstream(golden, std::ios::binary) << text;
            continue;
        }
        EXPECT_EQ(text, readFile(golden)) << golden;
    }
}

} // namespace
