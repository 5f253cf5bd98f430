// Material conversion: colours and factors, opacity, Lambert defaults, texture arrays, the
// relative and bare-name lookups, and what bump and normal maps leave.

#include "FBXDecoderTestSupport.h"

#include "fbx/FBXMaterialImport.h"

#include "gnrx/Material.h"
#include "gnrx/Texture.h"

namespace {

using namespace fbxdectest;

// gtest builds a new fixture object for each test, so directory, manager, embedded names and
// messages never carry over from one test to the next. A test decides what resolves by writing
// files below dir before it calls convert().
class FBXDecoderMaterial : public testing::Test {
protected:
    void SetUp() override {
        ensureWorld();
        png = readBytes(fixture("box texture.png"));
        key = fileURIOf(dir / "model.fbx")->getText();
    }

    // Sets the full path below dir and the relative name without creating the file. Whether it
    // exists is left to the test: "tex/brick.png" is written first, "nowhere.png" is not.
    fbxrec::FileTexture* texture(const std::string& relative) {
        auto* t = manager.create<fbxrec::FileTexture>(relative);
        t->setFileName((dir / relative).string());
        t->setRelativeFileName(relative);
        return t;
    }

    // Clears the messages first, so a test sees those of its last conversion alone. The embedded
    // names are passed as they stand at the call, so they must be filled in before it.
    std::shared_ptr<gnrx::Material> convert(const fbxrec::SurfaceMaterial& material) {
        messages.clear();
        return FBXMaterialConverter(material, nullptr, nullptr, key, embedded, messages).convert();
    }

    gnrtest::TempDir dir;
    std::string png;
    std::wstring key;
    fbxrec::Manager manager;
    std::set<std::string> embedded;
    std::vector<std::wstring> messages;
};

// The size check comes first because the loop indexes want by the positions of got. ASSERT_EQ in a
// helper leaves only the helper, so the calling test runs on after a mismatch.
void expectColour(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-12) << i;
}

TEST_F(FBXDecoderMaterial, ColoursFactorsAndDefaults) {
    struct Case {
        const char* name;
        std::function<fbxrec::SurfaceMaterial*()> make;
        std::function<void(const gnrx::Material&)> check;
    };
    const std::vector<Case> cases{
        {"diffuse colour times its factor",
         [&] {
             auto* m = manager.create<fbxrec::SurfacePhong>("diffuse");
             m->findProperty("DiffuseColor")->set(fbxrec::Vec3{0.8, 0.4, 0.2});
             // Each channel is multiplied by the factor: 0.8 * 0.5 = 0.4, 0.4 * 0.5 = 0.2 and 0.2
             // * 0.5 = 0.1.
             m->findProperty("DiffuseFactor")->set(0.5);
             return m;
         },
         [](const gnrx::Material& m) {
             expectColour(m.diffuseColor(), {0.4, 0.2, 0.1});
             EXPECT_EQ(m.name(), L"diffuse");
         }},
        {"factor 1 takes the colour as it is",
         [&] {
             auto* m = manager.create<fbxrec::SurfacePhong>("one");
             // DiffuseFactor is left unset, so the unchanged colour also relies on a default
             // factor of 1.
             m->findProperty("DiffuseColor")->set(fbxrec::Vec3{0.8, 0.4, 0.2});
             return m;
         },
         [](const gnrx::Material& m) {
             expectColour(m.diffuseColor(), {0.8, 0.4, 0.2});
         }},
        {"transparent colour 0.3 gives opacity 0.7",
         [&] {
             auto* m = manager.create<fbxrec::SurfacePhong>("glass");
             // Opacity is 1 - 0.3 * 1.0 = 0.7. With three equal channels the case does not show
             // how unequal ones would be combined.
             m->findProperty("TransparentColor")->set(fbxrec::Vec3{0.3, 0.3, 0.3});
             m->findProperty("TransparencyFactor")->set(1.0);
             return m;
         },
         [](const gnrx::Material& m) { EXPECT_NEAR(m.opacity(), 0.7, 1e-12); }},
        {"a Lambert material has no specular colour and no reflectivity",
         [&] {
             auto* m = manager.create<fbxrec::SurfaceLambert>("matte");
             m->findProperty("AmbientColor")->set(fbxrec::Vec3{0.5, 0.5, 0.5});
             m->findProperty("AmbientFactor")->set(0.5);
             return m;
         },
         [](const gnrx::Material& m) {
             // A Lambert surface carries no specular or reflection properties, so these values are
             // the converter's defaults, and the untouched transparency leaves opacity at exactly
             // 1.
             expectColour(m.specularColor(), {0, 0, 0});
             EXPECT_EQ(m.reflectivity(), 0.0);
             EXPECT_EQ(textureCount(m.specularMap()), 0u);
             EXPECT_EQ(m.opacity(), 1.0);
         }},
        {"phong shininess and reflection",
         [&] {
             auto* m = manager.create<fbxrec::SurfacePhong>("shiny");
             m->findProperty("ShininessExponent")->set(42.0);
             m->findProperty("ReflectionColor")->set(fbxrec::Vec3{0.3, 0.6, 0.9});
             m->findProperty("ReflectionFactor")->set(0.5);
             return m;
         },
         [](const gnrx::Material& m) {
             EXPECT_EQ(m.shininess(), 42.0);
             // The channel mean (0.3 + 0.6 + 0.9) / 3 = 0.6 times 0.5 gives 0.3. The middle
             // channel alone would give the same, the first 0.15 and the last 0.45.
             EXPECT_NEAR(m.reflectivity(), 0.3, 1e-12);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto material = convert(*c.make());
        ASSERT_NE(material, nullptr);
        c.check(*material);
        // None of these materials has a texture, so there is nothing that could fail to resolve.
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(FBXDecoderMaterial, TextureArraysResolveOrDropWhole) {
    writeBytes(dir / "tex" / "brick.png", png);
    writeBytes(dir / "roof.png", png);

    // Relative names from the file and the bare-name fallback.
    auto* m = manager.create<fbxrec::SurfacePhong>("textured");
    m->findProperty("DiffuseColor")->set(fbxrec::Vec3{0.5, 0.5, 0.5});
    m->findProperty("DiffuseColor")->connectSrcObject(texture("tex/brick.png"));
    // No folder "elsewhere" is created, so the lookup falls back to roof.png beside the FBX key,
    // the path expected below.
    m->findProperty("SpecularColor")->connectSrcObject(texture("elsewhere/roof.png"));
    // This file does exist, so the empty bump and normal maps below come from the converter
    // passing these properties over, not from a failed lookup, which would leave a message.
    m->findProperty("Bump")->connectSrcObject(texture("tex/brick.png"));
    m->findProperty("NormalMap")->connectSrcObject(texture("tex/brick.png"));
    auto material = convert(*m);
    ASSERT_NE(material, nullptr);
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty vector.
    EXPECT_TRUE(messages.empty()) << util::toUTF8FromUTF16(messages.front());
    ASSERT_EQ(textureCount(material->diffuseMap()), 1u);
    EXPECT_EQ(material->diffuseMap()[0]->getURI()->getText(), fileURIOf(dir / "tex" / "brick.png")->getText());
    ASSERT_EQ(textureCount(material->specularMap()), 1u);
    EXPECT_EQ(material->specularMap()[0]->getURI()->getText(), fileURIOf(dir / "roof.png")->getText());
    EXPECT_EQ(textureCount(material->bumpMap()), 0u);
    EXPECT_EQ(textureCount(material->normalMap()), 0u);

    // A layered texture of two file textures: both, in its order.
    auto* layeredMaterial = manager.create<fbxrec::SurfacePhong>("layered");
    auto* layered = manager.create<fbxrec::LayeredTexture>("layers");
    layered->connectSrcObject(texture("roof.png"));
    layered->connectSrcObject(texture("tex/brick.png"));
    layeredMaterial->findProperty("DiffuseColor")->connectSrcObject(layered);
    material = convert(*layeredMaterial);
    ASSERT_NE(material, nullptr);
    ASSERT_EQ(textureCount(material->diffuseMap()), 2u);
    EXPECT_TRUE(material->diffuseMap()[0]->getURI()->getText().ends_with(L"/roof.png"));
    EXPECT_TRUE(material->diffuseMap()[1]->getURI()->getText().ends_with(L"/tex/brick.png"));

    // One texture that resolves nowhere among three: no diffuse map, the colour stays.
    auto* broken = manager.create<fbxrec::SurfacePhong>("broken");
    broken->findProperty("DiffuseColor")->set(fbxrec::Vec3{0.25, 0.5, 0.75});
    broken->findProperty("DiffuseColor")->connectSrcObject(texture("tex/brick.png"));
    // The missing file sits between two that resolve, so an array cut short or merely thinned out
    // would show 1 or 2 textures instead of 0.
    broken->findProperty("DiffuseColor")->connectSrcObject(texture("nowhere.png"));
    broken->findProperty("DiffuseColor")->connectSrcObject(texture("roof.png"));
    broken->findProperty("TransparentColor")->connectSrcObject(texture("roof.png"));
    codecstest::LogCapture log;
    material = convert(*broken);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(textureCount(material->diffuseMap()), 0u);
    expectColour(material->diffuseColor(), {0.25, 0.5, 0.75});
    EXPECT_EQ(textureCount(material->opacityMap()), 1u); // the next step goes on
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].starts_with(L"Failed to resolve texture with key '")) << util::toUTF8FromUTF16(messages[0]);
    EXPECT_TRUE(messages[0].ends_with(L"nowhere.png'")) << util::toUTF8FromUTF16(messages[0]);
}

TEST_F(FBXDecoderMaterial, EmbeddedNamesAreAnchoredBelowTheFile) {
    // A name among the embedded media is looked up below the FBX key only: with nothing there
    // the array is dropped even though the file lies beside the FBX file.
    writeBytes(dir / "brick.png", png);
    auto* m = manager.create<fbxrec::SurfacePhong>("embedded");
    auto* t = texture("brick.png");
    m->findProperty("DiffuseColor")->connectSrcObject(t);
    // Without this entry the name would resolve to the file written above, as relative names do in
    // the previous test.
    embedded.insert(t->fileName());
    const auto material = convert(*m);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(textureCount(material->diffuseMap()), 0u);
    ASSERT_EQ(messages.size(), 1u);
    // The expected key comes from the same anchoring function, so this pins that the full file
    // name is anchored below the FBX key, not how the anchored key is spelled.
    EXPECT_EQ(messages[0], L"Failed to resolve texture with key '" +
                               gnrx::ResolveMap::anchorEmbeddedKey(key, util::toUTF16FromUTF8(t->fileName())) + L"'");
}

} // namespace
