// Render materials made from materials of the built-in shader, with their textures uploaded.
#include "GLFixture.h"
#include "TestTextures.h"
#include "glstate/StateTracker.h"
#include "gltextures/TextureCache.h"
#include "rendermaterials/RenderMaterial.h"
#include "util/Material.h"
#include "util/MaterialRegistry.h"
#include "util/Shader.h"

#include <GL/glew.h>

#include <functional>
#include <stdexcept>

namespace {

using gltest::glCallLog;
using gltest::makeTexture;
using Keys = util::BuiltinMaterialKeys;

// Holds what makeRenderMaterial needs besides the material: default options and a state tracker
// that has captured the GL state and pushed one level. A test sets values on a util::Material,
// converts it and examines the resulting fields and texture slots.
class RenderMaterialGL : public gltest::GLFixture {
protected:
    void SetUp() override {
        GLFixture::SetUp();
        // The tracker is a member and so is constructed before the base set-up has run; it takes
        // in the GL state only here, and the push follows so that it works on a captured state.
        tracker.captureCurrent();
        tracker.push();
    }

    void TearDown() override {
        // The render materials are locals of the test bodies and are gone by now, so their
        // textures count as unused. The purge comes before the base tear-down because deleting
        // textures needs GL.
        renderer::purgeUnusedTextures();
        GLFixture::TearDown();
    }

    // Looks the keys up among the values of a temporary built-in material. The result is a
    // reference, so it must not depend on that temporary, which dies on return.
    static const Keys& keys() { return Keys::get(util::Material(util::detail::builtinShader()).getOwnValues()); }

    RenderOptions options = gltest::defaultRenderOptions();
    renderer::StateTracker tracker;
};

// 2 x 2 pixels of 3 bytes make the 12 bytes. Two calls with one value give separate objects with
// equal content.
std::shared_ptr<const util::Texture> rgbImage(std::uint8_t value) {
    return makeTexture(2, 2, 3, std::vector<std::uint8_t>(12, value));
}

TEST_F(RenderMaterialGL, ValuesModesShaderAndSlots) {
    const Keys& k = keys();
    struct Case {
        const char* name;
        std::function<void(util::Material&)> set;
        std::function<void(const renderer::RenderMaterial&)> check;
        const char* shaderName = nullptr;
    };
    // Opacity is rounded to steps of 1/512: 0.999 * 512 = 511.488 gives 511/512, while 0.9995 *
    // 512 = 511.744 gives 1. Shininess is clamped to 0 to 128. Mode names are case-sensitive, and
    // "Mask" ends up as Blend.
    const Case cases[] = {
        {"opacity 0.999", [&](util::Material& m) { m.setFloat(k[Keys::OPACITY], 0.999); },
         [](const renderer::RenderMaterial& r) { EXPECT_EQ(r.opacity, 511.0f / 512.0f); }},
        {"opacity 0.9995", [&](util::Material& m) { m.setFloat(k[Keys::OPACITY], 0.9995); },
         [](const renderer::RenderMaterial& r) { EXPECT_EQ(r.opacity, 1.0f); }},
        {"shininess 200", [&](util::Material& m) { m.setFloat(k[Keys::SHININESS], 200); },
         [](const renderer::RenderMaterial& r) { EXPECT_EQ(r.shininess, 128.0f); }},
        {"shininess -3", [&](util::Material& m) { m.setFloat(k[Keys::SHININESS], -3); },
         [](const renderer::RenderMaterial& r) { EXPECT_EQ(r.shininess, 0.0f); }},
        {"colours rounded, cutoff, metallic and roughness not",
         [&](util::Material& m) {
             // Red shows the rounding, 0.3 * 512 = 153.6 to 154; 0.5 is exactly 256/512 and stays
             // as it is.
             m.setFloatArray(k[Keys::DIFFUSE_COLOR], {0.3, 0.5, 1.0});
             m.setFloat(k[Keys::OPACITY_MAP_CUTOFF], 0.3);
             m.setFloat(k[Keys::METALLIC], 0.3);
             m.setFloat(k[Keys::ROUGHNESS], 0.3);
         },
         [](const renderer::RenderMaterial& r) {
             EXPECT_EQ(r.diffuse[0], 154.0f / 512.0f);
             EXPECT_EQ(r.diffuse[1], 0.5f);
             EXPECT_EQ(r.opacityCutoff, 0.3f);
             EXPECT_EQ(r.metallic, 0.3f);
             EXPECT_EQ(r.roughness, 0.3f);
         }},
        {"mode Mask", [&](util::Material& m) { m.setString(k[Keys::OPACITY_MAP_MODE], L"Mask"); },
         [](const renderer::RenderMaterial& r) { EXPECT_EQ(r.opacityMode, int(renderer::OpacityMode::Blend)); }},
        {"mode mask", [&](util::Material& m) { m.setString(k[Keys::OPACITY_MAP_MODE], L"mask"); },
         [](const renderer::RenderMaterial& r) { EXPECT_EQ(r.opacityMode, int(renderer::OpacityMode::Mask)); }},
        {"mode opaque", [&](util::Material& m) { m.setString(k[Keys::OPACITY_MAP_MODE], L"opaque"); },
         [](const renderer::RenderMaterial& r) { EXPECT_EQ(r.opacityMode, int(renderer::OpacityMode::Opaque)); }},
        {"the built-in shader", [](util::Material&) {},
         [](const renderer::RenderMaterial& r) {
             // The PBR flag follows the shader's name: the next case changes nothing but the name
             // and expects 1.
             EXPECT_EQ(r.isPBR, 0);
             for (const auto& t : r.textures)
                 EXPECT_FALSE(t);
         }},
        {"the built-in shader renamed QuarnelPBRShader", [](util::Material&) {},
         [](const renderer::RenderMaterial& r) { EXPECT_EQ(r.isPBR, 1); }, "QuarnelPBRShader"},
        {"a dirt map alone",
         [&](util::Material& m) {
             // The dirt map is the value at index 1 of the diffuse map key. It lands in slot 2,
             // and slot 0 stays empty without a value at index 0.
             m.setValue(k[Keys::DIFFUSE_MAP], 1, rgbImage(40), L"dirt.png");
             m.setFloatArray(k[Keys::DIRTMAP_TRAFO], {2, 2, 0, 0, 0});
         },
         [](const renderer::RenderMaterial& r) {
             EXPECT_FALSE(r.textures[0]);
             // Inside a lambda, ASSERT_TRUE leaves just the lambda, which is enough to keep the
             // lines below from dereferencing an empty slot.
             ASSERT_TRUE(r.textures[2]);
             EXPECT_EQ(r.textures[2]->key.transform, (renderer::TextureTransform{2, 2, 0, 0, 0}));
             EXPECT_EQ(r.textures[2]->key.compressible, 1);
         }},
        {"an image as colour and as normal map",
         [&](util::Material& m) {
             // Path and bytes are equal for both uses, yet two GL textures are expected: the
             // normal map's key is marked as not compressible.
             m.setValue(k[Keys::DIFFUSE_MAP], 0, rgbImage(50), L"a.png");
             m.setValue(k[Keys::NORMAL_MAP], 0, rgbImage(50), L"a.png");
         },
         [](const renderer::RenderMaterial& r) {
             ASSERT_TRUE(r.textures[0] && r.textures[5]);
             EXPECT_NE(r.textures[0]->name, r.textures[5]->name);
             EXPECT_EQ(r.textures[5]->key.compressible, 0);
         }},
        {"textures without valid content",
         [&](util::Material& m) {
             // One byte short of the 12 that 2 x 2 x 3 needs. Such content leaves the slot empty
             // and the material is still made, whereas an invalid pixel format throws.
             m.setValue(k[Keys::DIFFUSE_MAP], 0, makeTexture(2, 2, 3, std::vector<std::uint8_t>(11, 1)), L"short.png");
             m.setValue(k[Keys::BUMP_MAP], 0, makeTexture(1, 1, 3, {1, 2, 3}, 0, false), L"invalid.png");
         },
         [](const renderer::RenderMaterial& r) {
             EXPECT_FALSE(r.textures[0]);
             EXPECT_FALSE(r.textures[1]);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        util::Shader shader = util::detail::builtinShader();
        if (c.shaderName)
            shader.setName(std::wstring(c.shaderName, c.shaderName + std::strlen(c.shaderName)));
        // Built after the renaming, so that the material starts from the shader with its final
        // name.
        util::Material material(shader);
        c.set(material);
        const std::unique_ptr<renderer::RenderMaterial> r = renderer::makeRenderMaterial(tracker, options, material);
        ASSERT_TRUE(r);
        c.check(*r);
    }
    // Asked once after the loop, so an error from any case shows up here without the case's name.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The valid diffuse map comes before the failing specular map, so the test shows that nothing is
// uploaded for the first slot when a later one throws.
TEST_F(RenderMaterialGL, AFailingSlotLeavesNoTextureBehind) {
    const Keys& k = keys();
    util::Material material(util::detail::builtinShader());
    material.setValue(k[Keys::DIFFUSE_MAP], 0, rgbImage(60), L"fine.png");
    material.setValue(k[Keys::SPECULAR_MAP], 0, makeTexture(1, 1, 9, std::vector<std::uint8_t>(16, 1)), L"bad.png");
    // Compared with a size taken beforehand instead of 0, so the check does not depend on what the
    // cache already holds.
    const std::size_t before = renderer::textureCacheSize();
    glCallLog().reset();
    try {
        renderer::makeRenderMaterial(tracker, options, material);
        ADD_FAILURE() << "format 9 was taken";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid pixel format");
    }
    EXPECT_EQ(renderer::textureCacheSize(), before);
    // The cache size alone would miss a texture that was created and deleted again; the call count
    // does not.
    EXPECT_EQ(glCallLog().count(renderer::GLCallId::GenTextures), 0u);
}

} // namespace
