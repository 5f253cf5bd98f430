// glTF materials on the physically based shader: factors, alpha modes, textures resolved beside
// the asset, texture transforms, the specular-glossiness extension and the fallback material.
#include "GLTFTestSupport.h"

#include "gltf/GLTFMaterials.h"
#include "textures/TextureTestSupport.h"

#include "gnrtest/TempDir.h"
#include "gnrx/Material.h"
#include "gnrx/Texture.h"

#include <numbers>

namespace {

using namespace gltftest;

// A folder with an RGB and an RGBA PNG, and documents of one triangle (TEXCOORD_0 and, when
// asked, TEXCOORD_1) whose primitives use the materials given.
class GLTFMaterials : public testing::Test {
protected:
    // The two files differ in their band count, which is what later tests see as RGB8 against
    // RGBA8. The modulo keeps the pattern within a byte: x = 3, y = 3, b = 2 gives 320, stored as
    // 64.
    void SetUp() override {
        auto pattern = [](int x, int y, int b) { return (x * 40 + y * 20 + b * 70) % 256; };
        texturetest::MemRaster(4, 4, 3, GDT_Byte, pattern).copyTo("PNG", dir / "rgb.png");
        texturetest::MemRaster(4, 4, 4, GDT_Byte, pattern).copyTo("PNG", dir / "rgba.png");
    }

    // Images: 0 rgb.png, 1 rgba.png; textures 0 and 1 name them. Each material gets a primitive.
    Writer document(const json& materials, bool texCoord1 = false) {
        // The result is still open to change: nothing is serialised until text() is called, so a
        // test may replace the images or textures afterwards, as FailingMaterialsFallBack does.
        Writer w;
        w.doc["images"] = json::array({{{"uri", "rgb.png"}}, {{"uri", "rgba.png"}}});
        w.doc["textures"] = json::array({{{"source", 0}}, {{"source", 1}}});
        w.doc["materials"] = materials;
        std::vector<int> roots;
        for (std::size_t i = 0; i < materials.size(); ++i) {
            json prim = w.triangle();
            prim["material"] = i;
            // All corners get 0.5, a value that flipping v leaves alone (1 - 0.5 = 0.5). The first
            // corner of TEXCOORD_0 reads 1.0 after the flip, so one number tells which set was
            // used.
            if (texCoord1)
                prim["attributes"]["TEXCOORD_1"] = w.floats({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, "VEC2", 2);
            roots.push_back(w.node({{"mesh", w.mesh("m" + std::to_string(i), prim)}}));
        }
        // The walk takes the last root first: reversed, mesh i carries material i.
        w.scene(std::vector<int>(roots.rbegin(), roots.rend()));
        return w;
    }
    // The document itself is never written to disk. Its key only places it in the folder of the
    // PNG files, so that relative image names resolve there.
    Decoded decode(Writer& w) { return decodeBytes(w.text(), fileKey(dir / "asset.gltf")); }
    // The material keeps a texture of its own around the decoded one: the same pixels mean the
    // same decoded texture.
    static bool same(const std::shared_ptr<gnrx::Texture>& a, const std::shared_ptr<gnrx::Texture>& b) {
        // Null on either side counts as different. A true result therefore also proves that both
        // textures exist, while a false one may just mean that one is missing.
        return a != nullptr && b != nullptr && a->getBuffer() == b->getBuffer();
    }
    // The reference points into what the decode result holds, so d has to outlive it. A mesh
    // without materials makes at(0) throw.
    static const gnrx::Material& material(const Decoded& d, std::size_t mesh = 0) {
        return *d.mesh(mesh).getMaterials().at(0);
    }

    // The test framework builds a new fixture for each test, so each has its own folder, which
    // SetUp fills before the test body runs.
    gnrtest::TempDir dir;
};

TEST_F(GLTFMaterials, FactorsAndAlphaModes) {
    struct Case {
        json material;
        std::vector<double> diffuse;
        double opacity;
        // Empty means that the mode is not checked, as in the row with an unknown alphaMode, which
        // looks at the warning instead.
        std::wstring mode;
        double cutoff; // checked for MASK only
        std::wstring warnings;
    };
    // An alpha outside 0 to 1 is clamped: 1.5 gives an opacity of 1 and -0.5 gives 0. Opacity
    // follows the factor's alpha even where the mode stays opaque. An unknown mode costs one
    // warning, but the material is still built.
    const Case cases[] = {
        {{{"name", "b"}, {"alphaMode", "BLEND"}, {"pbrMetallicRoughness", {{"baseColorFactor", {0.2, 0.4, 0.6, 0.5}}}}},
         {0.2, 0.4, 0.6},
         0.5,
         L"blend",
         0,
         L""},
        {{{"pbrMetallicRoughness", {{"baseColorFactor", {1, 1, 1, 1.5}}}}}, {1, 1, 1}, 1.0, L"opaque", 0, L""},
        {{{"pbrMetallicRoughness", {{"baseColorFactor", {1, 1, 1, -0.5}}}}}, {1, 1, 1}, 0.0, L"opaque", 0, L""},
        {{{"alphaMode", "MASK"}, {"alphaCutoff", 0.3}}, {1, 1, 1}, 1.0, L"mask", 0.3, L""},
        {{{"alphaMode", "CLEAR"}}, {1, 1, 1}, 1.0, L"", 0, L"glTF decoder: Alpha Mode enum value not handled.\n"},
    };
    for (const Case& c : cases) {
        Writer w = document(json::array({c.material}));
        const Decoded d = decode(w);
        const gnrx::Material& m = material(d);
        SCOPED_TRACE(c.material.dump());
        EXPECT_EQ(m.shader(), L"QuarnelPBRShader");
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(m.diffuseColor().at(i), c.diffuse[i], 1e-6);
        // Opacities can be compared exactly because 0, 0.5 and 1 have exact binary forms. Colours
        // such as 0.6 do not, and would be off by about 2.4e-8 after passing through single
        // precision, hence the tolerance above.
        EXPECT_DOUBLE_EQ(m.opacity(), c.opacity);
        if (!c.mode.empty()) {
            EXPECT_EQ(m.opacitymap_mode(), c.mode);
        }
        if (c.mode == L"mask") {
            EXPECT_NEAR(m.opacitymap_cutoff(), c.cutoff, 1e-6);
        }
        // No row sets metallic, roughness or emission, so these are the defaults glTF prescribes.
        EXPECT_DOUBLE_EQ(m.metallic(), 1.0);
        EXPECT_DOUBLE_EQ(m.roughness(), 1.0);
        EXPECT_EQ(m.emissiveColor(), (std::vector<double>{0, 0, 0}));
        // Having no base colour texture may show as an empty list, a null entry, an entry without
        // a URI or one with empty text. The order matters, since each test guards the access made
        // by the next.
        EXPECT_TRUE(m.diffuseMap().empty() || m.diffuseMap()[0] == nullptr || !m.diffuseMap()[0]->getURI() ||
                    m.diffuseMap()[0]->getURI()->getText().empty());
        EXPECT_EQ(d.warnings, c.warnings);
    }
}

TEST_F(GLTFMaterials, BaseColourTexturesAndTheirOpacityMap) {
    Writer w = document(json::array({{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}},
                                     {{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 1}}}}}}}));
    const Decoded d = decode(w);
    EXPECT_EQ(d.warnings, L"");
    const gnrx::Material& rgb = material(d, 0);
    const gnrx::Material& rgba = material(d, 1);
    // Stops the test here on null, because the next line dereferences the pointer.
    ASSERT_NE(rgb.diffuseMap().at(0), nullptr);
    EXPECT_EQ(rgb.diffuseMap()[0]->getFormat(), gnrx::Texture::RGB8);
    EXPECT_EQ(rgba.diffuseMap().at(0)->getFormat(), gnrx::Texture::RGBA8);
    // A base colour image with an alpha band also serves as the opacity map; one without does not.
    // In the RGB check, empty() must come first to guard the index.
    EXPECT_TRUE(same(rgba.opacityMap().at(0), rgba.diffuseMap()[0]));
    EXPECT_TRUE(rgb.opacityMap().empty() || !same(rgb.opacityMap()[0], rgb.diffuseMap()[0]));
    EXPECT_NE(rgb.colormap().find(L"rgb.png"), std::wstring::npos) << rgb.colormap();
}

TEST_F(GLTFMaterials, EveryMapAndItsUVSet) {
    // Only the metallic-roughness texture asks for set 1; the other three name no set and get
    // glTF's default of 0.
    json source{{"pbrMetallicRoughness",
                 {{"metallicRoughnessTexture", {{"index", 0}, {"texCoord", 1}}},
                  {"metallicFactor", 0.25},
                  {"roughnessFactor", 0.75}}},
                {"emissiveTexture", {{"index", 0}}},
                {"emissiveFactor", {0.1, 0.2, 0.3}},
                {"normalTexture", {{"index", 0}, {"scale", 0.5}}},
                {"occlusionTexture", {{"index", 0}, {"strength", 0.5}}}};
    Writer w = document(json::array({source}), true);
    const Decoded d = decode(w);
    // The whole text is compared, so an additional warning or another order fails too. Scale and
    // strength are reported as unsupported, yet the normal and occlusion maps are still expected
    // below.
    EXPECT_EQ(d.warnings, L"glTF decoder: Normal texture scale is not supported.\n"
                          L"glTF decoder: Occlusion texture strength is not supported.\n");
    const gnrx::Material& m = material(d);
    EXPECT_DOUBLE_EQ(m.metallic(), 0.25);
    EXPECT_DOUBLE_EQ(m.roughness(), 0.75);
    ASSERT_NE(m.metallicMap().at(0), nullptr);
    // glTF packs both quantities into one texture, so the same decoded image has to arrive in both
    // maps.
    EXPECT_TRUE(same(m.metallicMap()[0], m.roughnessMap().at(0)));
    // Every texture reference names the same image: resolved once for the whole decode.
    EXPECT_TRUE(same(m.emissiveMap().at(0), m.metallicMap()[0]));
    EXPECT_TRUE(same(m.normalMap().at(0), m.metallicMap()[0]));
    EXPECT_TRUE(same(m.occlusionMap().at(0), m.metallicMap()[0]));
    EXPECT_NEAR(m.emissiveColor().at(2), 0.3, 1e-6);
    // Sets 8 and 9 take TEXCOORD_1 (0.5, 0.5 flipped), the others TEXCOORD_0.
    const gnrx::Mesh& mesh = d.mesh(0);
    for (const std::uint32_t set : {8u, 9u})
        EXPECT_EQ(mesh.getUVCoords(set).at(1), 0.5) << set;
    // Index 1 is the v of the first corner, as u and v alternate in one flat list. 1.0 is a source
    // v of 0 after the flip.
    for (const std::uint32_t set : {0u, 5u, 6u, 7u})
        EXPECT_EQ(mesh.getUVCoords(set).at(1), 1.0) << set;
}

TEST_F(GLTFMaterials, OneImageResolvesOnceForTwoMaterials) {
    // The materials have different names and sit on separate meshes; what links them is the
    // texture index 0.
    Writer w =
        document(json::array({{{"name", "a"}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}},
                              {{"name", "b"}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}}}));
    const Decoded d = decode(w);
    // No runtime cache here: only the decode's own texture cache makes them one object.
    EXPECT_TRUE(same(material(d, 0).diffuseMap().at(0), material(d, 1).diffuseMap().at(0)));
    EXPECT_NE(material(d, 0).diffuseMap().at(0), nullptr);
}

TEST_F(GLTFMaterials, TexCoordSetsOfTheBaseColourTexture) {
    struct Case {
        json textureInfo;
        bool texCoord1;
        // Empty means that the decode must succeed.
        std::string failure;
        std::wstring warnings;
        double v0; // v of the first corner in UV set 0, -1 for an empty set
    };
    const json transformTexCoord1{{"KHR_texture_transform", {{"texCoord", 1}}}};
    // The JSON library keeps 1 and 1.0 apart as integer and float, also when the document is
    // written out and parsed again. Only the integer form is taken as an override of texCoord.
    const json transformTexCoord1Float{{"KHR_texture_transform", {{"texCoord", 1.0}}}};
    // Set 2 fails the decode even though set 1 is present, while a missing set 1 only gives a
    // warning and an empty UV set. In the last two rows the float override is ignored: the first
    // of them keeps its own texCoord 1 and reads 0.5, the other falls back to set 0 and reads 1.0.
    const Case cases[] = {
        {{{"index", 0}, {"texCoord", 2}}, true, "Invalid UV set access", L"", 0},
        {{{"index", 0}, {"texCoord", 1}}, false, "", L"glTF decoder: material trying to use undefined UV set.\n", -1},
        {{{"index", 0}, {"texCoord", 1}}, true, "", L"", 0.5},
        {{{"index", 0}, {"extensions", transformTexCoord1}}, true, "", L"", 0.5},
        {{{"index", 0}, {"texCoord", 1}, {"extensions", transformTexCoord1Float}}, true, "", L"", 0.5},
        {{{"index", 0}, {"extensions", transformTexCoord1Float}}, true, "", L"", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textureInfo.dump());
        Writer w =
            document(json::array({{{"pbrMetallicRoughness", {{"baseColorTexture", c.textureInfo}}}}}), c.texCoord1);
        const std::string text = w.text();
        std::wstring warnings;
        // The text is decoded here for its failure and warnings, and again below for its mesh,
        // which a refused document does not have.
        EXPECT_EQ(failureOf(text, fileKey(dir / "asset.gltf"), &warnings), c.failure);
        EXPECT_EQ(warnings, c.warnings);
        if (!c.failure.empty())
            continue;
        const Decoded d = decodeBytes(text, fileKey(dir / "asset.gltf"));
        const gnrx::Mesh& mesh = d.mesh(0);
        // A negative v0 is the mark for an empty set, which has to be told apart first because
        // at(1) would throw on it.
        if (c.v0 < 0) {
            EXPECT_TRUE(mesh.getUVCoords(0).empty());
        } else {
            EXPECT_EQ(mesh.getUVCoords(0).at(1), c.v0);
        }
    }
}

TEST(GLTFTextureTransform, ConvertsForTheFlippedOrigin) {
    struct Case {
        const char* extensions;
        bool present;
        // In order: scale u, scale v, offset u, offset v, and the rotation in degrees.
        std::vector<double> trafo;
        bool texCoordGiven;
    };
    // Without rotation, the v offset becomes 1 - offset - scale: an offset of 0.25 with a scale of
    // 2 gives -1.25. A rotation of pi/2 comes out as 90 degrees. Values of the wrong type, or a
    // scale with too few numbers, leave the defaults standing, and extra numbers are dropped. An
    // empty extension object still counts as present.
    const Case cases[] = {
        {R"({})", false, {}, false},
        {R"({"extensions":{}})", false, {}, false},
        {R"({"extensions":{"KHR_texture_transform":{}}})", true, {1, 1, 0, 0, 0}, false},
        {R"({"extensions":{"KHR_texture_transform":{"offset":[0.5,0]}}})", true, {1, 1, 0.5, 0, 0}, false},
        {R"({"extensions":{"KHR_texture_transform":{"offset":[0,0.25],"scale":[1,2]}}})",
         true,
         {1, 2, 0, -1.25, 0},
         false},
        {R"({"extensions":{"KHR_texture_transform":{"rotation":1.5707963267948966}}})", true, {1, 1, 0, 1, 90}, false},
        {R"({"extensions":{"KHR_texture_transform":{"scale":[3]}}})", true, {1, 1, 0, 0, 0}, false},
        {R"({"extensions":{"KHR_texture_transform":{"scale":[2,3,4]}}})", true, {2, 3, 0, -2, 0}, false},
        {R"({"extensions":{"KHR_texture_transform":{"scale":["2",3],"offset":1,"rotation":"r"}}})",
         true,
         {1, 1, 0, 0, 0},
         false},
        {R"({"extensions":{"KHR_texture_transform":{"texCoord":1}}})", true, {1, 1, 0, 0, 0}, true},
        {R"({"extensions":{"KHR_texture_transform":{"texCoord":1.0}}})", true, {1, 1, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        const gltf::TextureTransform t = gltf::readTextureTransform(json::parse(c.extensions));
        EXPECT_EQ(t.present, c.present) << c.extensions;
        EXPECT_EQ(t.texCoordGiven, c.texCoordGiven) << c.extensions;
        if (c.texCoordGiven) {
            EXPECT_EQ(t.texCoord, 1);
        }
        if (!c.present)
            continue;
        // Has to hold before the loop below indexes five elements.
        ASSERT_EQ(t.trafo.size(), 5u) << c.extensions;
        // The tolerance is needed for the rotated row: the cosine of pi/2 in double precision is
        // about 6e-17, not zero.
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_NEAR(t.trafo[i], c.trafo[i], 1e-12) << c.extensions << " " << i;
    }
}

TEST_F(GLTFMaterials, TransformReachesTheMaterial) {
    // The same offset and scale as in a row of the table above, followed here through a full
    // decode to the values the shader reads.
    json info{{"index", 0}, {"extensions", {{"KHR_texture_transform", {{"offset", {0, 0.25}}, {"scale", {1, 2}}}}}}};
    Writer w = document(json::array({{{"pbrMetallicRoughness", {{"baseColorTexture", info}}}}}));
    const Decoded d = decode(w);
    const gnrx::Material& m = material(d);
    EXPECT_DOUBLE_EQ(m.colormap_su(), 1);
    EXPECT_DOUBLE_EQ(m.colormap_sv(), 2);
    EXPECT_DOUBLE_EQ(m.colormap_tu(), 0);
    EXPECT_DOUBLE_EQ(m.colormap_tv(), -1.25);
}

TEST_F(GLTFMaterials, SpecularGlossiness) {
    // Texture 1 is the RGBA image, so the diffuse texture must turn up as the opacity map too, and
    // the fourth diffuse factor becomes the opacity.
    const json sg{{"KHR_materials_pbrSpecularGlossiness",
                   {{"diffuseTexture", {{"index", 1}}},
                    {"diffuseFactor", {1, 0, 0, 0.5}},
                    {"specularGlossinessTexture", {{"index", 0}}}}}};
    // The specularGlossinessTexture here is an empty object without an index. It must give no
    // warning, which is why exactly one is expected for the two materials.
    const json sgNoTexture{{"KHR_materials_pbrSpecularGlossiness",
                            {{"diffuseTexture", {{"index", 0}}},
                             {"diffuseFactor", {1, 0, 0, 1}},
                             {"specularGlossinessTexture", json::object()}}}};
    Writer w =
        document(json::array({{{"name", "sg"}, {"extensions", sg}}, {{"name", "plain"}, {"extensions", sgNoTexture}}}));
    const Decoded d = decode(w);
    EXPECT_EQ(d.warnings, L"glTF decoder: specularGlossinessTexture is not supported.\n");
    const gnrx::Material& m = material(d, 0);
    EXPECT_EQ(m.diffuseColor(), (std::vector<double>{1, 0, 0}));
    EXPECT_DOUBLE_EQ(m.opacity(), 0.5);
    ASSERT_NE(m.diffuseMap().at(0), nullptr);
    EXPECT_EQ(m.diffuseMap()[0]->getFormat(), gnrx::Texture::RGBA8);
    EXPECT_TRUE(same(m.opacityMap().at(0), m.diffuseMap()[0]));
    EXPECT_EQ(material(d, 1).diffuseColor(), (std::vector<double>{1, 0, 0}));
    EXPECT_DOUBLE_EQ(material(d, 1).opacity(), 1.0);
}

// Failures inside the material step give the default material and two warnings.
TEST_F(GLTFMaterials, FailingMaterialsFallBack) {
    // Every row names its material "s", because the closing warning checked below quotes that
    // name.
    struct Case {
        const char* name;
        json images;
        json material;
        std::wstring firstWarning; // its start
        std::wstring log;          // a warning-level log it gives, if any
    };
    // The index is a string where a number is needed, so the JSON library throws a type error.
    // That must end in a warning, not in a failed decode.
    const json stringIndex{{"KHR_materials_pbrSpecularGlossiness", {{"diffuseTexture", {{"index", "0"}}}}}};
    const json baseColour{{"baseColorTexture", {{"index", 0}}}};
    // The encoded row shows that %2E%2E is refused just as ".." is, while the warning quotes the
    // URI as written. Where the first warning is only the prefix, its wording is left open and,
    // for two of those rows, the log is checked instead.
    const Case cases[] = {
        {"string index",
         json::array({{{"uri", "rgb.png"}}}),
         {{"name", "s"}, {"extensions", stringIndex}},
         L"glTF decoder: [json.exception.type_error",
         L""},
        {"unsafe image uri",
         json::array({{{"uri", "../rgb.png"}}}),
         {{"name", "s"}, {"pbrMetallicRoughness", baseColour}},
         L"glTF decoder: Invalid image.uri value : ../rgb.png\n",
         L""},
        {"encoded unsafe image uri",
         json::array({{{"uri", "%2E%2E/rgb.png"}}}),
         {{"name", "s"}, {"pbrMetallicRoughness", baseColour}},
         L"glTF decoder: Invalid image.uri value : %2E%2E/rgb.png\n",
         L""},
        {"missing image file",
         json::array({{{"uri", "gone.png"}}}),
         {{"name", "s"}, {"pbrMetallicRoughness", baseColour}},
         L"glTF decoder: ",
         L""},
        {"image not specified",
         json::array({json::object()}),
         {{"name", "s"}, {"pbrMetallicRoughness", baseColour}},
         L"glTF decoder: ",
         L"glTF decoder: Image is not correctly specified"},
        {"embedded image",
         json::array({{{"uri", "data:image/png;base64,AAAA"}}}),
         {{"name", "s"}, {"pbrMetallicRoughness", baseColour}},
         L"glTF decoder: ",
         L"glTF decoder: Embedded base64-encoded images are not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Writer w = document(json::array({c.material}));
        w.doc["images"] = c.images;
        w.doc["textures"] = json::array({{{"source", 0}}});
        // Must exist before the decode, or the messages logged during it would be missed.
        codecstest::LogCapture log;
        const Decoded d = decode(w);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(d.warnings.rfind(c.firstWarning, 0), 0u) << d.warnings;
        const std::wstring tail = L"glTF decoder: failed to read material s.\n";
        // Guards the subtraction below: with a shorter text the unsigned difference would wrap and
        // substr would throw.
        ASSERT_GE(d.warnings.size(), tail.size());
        EXPECT_EQ(d.warnings.substr(d.warnings.size() - tail.size()), tail);
        const gnrx::Material& m = material(d);
        // The fallback is recognised by what it is not: a material that was read properly uses
        // this shader, as FactorsAndAlphaModes checks.
        EXPECT_NE(m.shader(), L"QuarnelPBRShader");
        if (!c.log.empty()) {
            // Log messages are kept apart from the decode's own warnings, so they are searched
            // separately, and one message containing the text is enough.
            const auto warnings = log.messages(gnr::LOG_WARNING);
            EXPECT_NE(std::find_if(warnings.begin(), warnings.end(),
                                   [&](const std::wstring& s) { return s.find(c.log) != std::wstring::npos; }),
                      warnings.end());
        }
    }
}

} // namespace
