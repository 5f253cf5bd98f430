/*
 * Exercises MaterialBuilder through both of its naming schemes, the built-in attribute names and
 * the shader's own keys, and shows which one answers for a given key. Results are compared by
 * value, either with equals() or on the core material underneath, and refused keys by exception
 * type and text. A builder keeps its state across createShared(), while createSharedAndReset()
 * returns it to the defaults. The fixture registers the built-in shader before each test, because
 * the default builders start from it.
 */
#include "material/BuiltinMaterialSetters.h"
#include "material/MaterialAttributes.h"
#include "material/MaterialImpl.h"
#include "texture/TextureImpl.h"

#include "gnrx/MaterialBuilder.h"
#include "gnrx/ShaderBuilder.h"

#include "util/SimpleTexture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

class MaterialBuilderTest : public ::testing::Test {
protected:
    void SetUp() override { core::defineBuiltinShader(); }
};

// The cast is unchecked, so m must really hold a core::MaterialImpl. The result refers into that
// material; a temporary from createShared() lives just long enough for the comparison it is used
// in.
const util::Material& coreOf(const std::shared_ptr<gnrx::Material>& m) {
    return static_cast<const core::MaterialImpl&>(*m).getCoreMaterial();
}

std::shared_ptr<gnrx::Texture> texture(const wchar_t* name) {
    // The tests tell textures apart by name or pointer, so one zeroed byte is enough content.
    return std::make_shared<core::TextureImpl>(
        std::make_shared<const util::SimpleTexture>(name, 1, 1, 1, std::make_unique<std::uint8_t[]>(1)));
}

TEST_F(MaterialBuilderTest, BuiltinKeysFirstThenShaderKeys) {
    for (const auto& [key, set] : core::builtin::FLOAT_SETTERS) {
        SCOPED_TRACE(std::wstring(key));
        gnrx::MaterialBuilder byKey;
        // The same key goes through the builder and through its plain setter function, and both
        // must leave equal core materials. 0.125 is exact in binary, so rounding cannot blur the
        // comparison.
        byKey.setFloat(std::wstring(key), 0.125);
        util::Material free;
        set(free, 0.125);
        EXPECT_EQ(coreOf(byKey.createShared()), free);
    }
    gnrx::MaterialBuilder named, byName;
    named.specularmap_rw(0.25);
    byName.setFloat(L"specularmap.rw", 0.25);
    EXPECT_TRUE(named.createShared()->equals(*byName.createShared()));

    gnrx::MaterialBuilder lower, upper;
    // The two spellings differ in one capital: the first is the built-in name, the second the
    // shader key. Both end up in the same value.
    lower.setFloat(L"opacitymap.cutoff", 0.75);
    upper.setFloat(L"opacityMap.cutoff", 0.75);
    EXPECT_TRUE(lower.createShared()->equals(*upper.createShared()));

    gnrx::MaterialBuilder mode;
    mode.setString(L"opacitymap.mode", L"mask");
    EXPECT_EQ(mode.createShared()->opacitymap_mode(), L"mask");
    // The words for the mode are matched with case, so "Mask" is refused although "mask" was
    // accepted.
    EXPECT_THROW(mode.setString(L"opacitymap.mode", L"Mask"), std::runtime_error);
    mode.setString(L"opacityMap.mode", L"anything"); // the shader key takes any text
    EXPECT_EQ(mode.createShared()->getString(L"opacityMap.mode"), L"anything");

    gnrx::MaterialBuilder b;
    // Kept to prove, after the refused writes below, that none of them left a trace in the
    // builder.
    const auto before = b.createShared();
    try {
        // A reserved built-in name stops here with domain_error instead of being tried as a shader
        // key.
        b.setString(L"colormap", L"c.png");
        ADD_FAILURE() << "accepted";
    } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), "Key colormap reserved.");
    }
    try {
        // ambient.r is a built-in float, but an int write looks for a shader key of that name and
        // finds none; the number is not converted.
        b.setInt(L"ambient.r", 1);
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "unknown shader key: ambient.r");
    }
    EXPECT_THROW(b.setFloat(L"nonexistent", 1), std::invalid_argument);
    EXPECT_TRUE(b.createShared()->equals(*before));
    b.setString(L"diffuseMap", L"uri"); // no built-in key: the shader path
    EXPECT_EQ(b.createShared()->colormap(), L"uri");
    // Blind data has its own key space, so the name need not exist in the shader, and a null
    // pointer is a valid value.
    b.setBlindData(L"not a shader key", nullptr);
    EXPECT_EQ(b.createShared()->getBlindData(L"not a shader key"), nullptr);
}

TEST_F(MaterialBuilderTest, CreatingAndResetting) {
    gnrx::MaterialBuilder b;
    b.color_r(0.5);
    const auto first = b.createShared();
    const auto second = b.createShared();
    EXPECT_NE(first.get(), second.get());
    EXPECT_TRUE(first->equals(*second));
    // This writes the shader name attribute and leaves the shader object alone, which is why
    // shader() and getShader()->getName() differ below.
    b.shader(L"S");
    const auto renamed = b.createSharedAndReset();
    EXPECT_EQ(renamed->shader(), L"S");
    EXPECT_EQ(renamed->getShader()->getName(), L"QuarnelShader");
    EXPECT_EQ(renamed->color_r(), 0.5);
    const auto fresh = b.createShared();
    EXPECT_EQ(fresh->color_r(), 1.0);
    EXPECT_EQ(fresh->shader(), L"QuarnelShader");
    EXPECT_EQ(first->color_r(), 0.5); // later writes never reach materials handed out

    gnrx::MaterialBuilder layers;
    // Layer 1 of diffuseMap is what dirtmap() reads. Layer 0 stays at its default: an empty name
    // and a texture object that is present but not valid.
    layers.setTextureArrayItem(L"diffuseMap", 1, texture(L"dirt.png"), L"dirt.png");
    const auto m = layers.createShared();
    EXPECT_EQ(m->dirtmap(), L"dirt.png");
    EXPECT_EQ(m->colormap(), L"");
    EXPECT_FALSE(m->getTextureArrayItem(L"diffuseMap", 0)->isValid());
    EXPECT_THROW(layers.setTextureArrayItem(L"diffuseMap", 2, texture(L"x"), L"x"), std::out_of_range);

    // From a material: its values; from a shader: that shader.
    gnrx::MaterialBuilder again(renamed);
    EXPECT_TRUE(again.createShared()->equals(*renamed));
    gnrx::ShaderBuilder shaders;
    shaders.setName(L"Mine");
    const auto mine = shaders.createShared();
    gnrx::MaterialBuilder ofShader(mine);
    // Compares pointers: the material holds the very shader object it was given, not an equal one.
    EXPECT_EQ(ofShader.createShared()->getShader(), mine);
    // The null pointers are typed so that each call picks its own constructor overload; both
    // refuse null.
    EXPECT_THROW(gnrx::MaterialBuilder(std::shared_ptr<gnrx::Material>()), std::invalid_argument);
    EXPECT_THROW(gnrx::MaterialBuilder(std::shared_ptr<gnrx::Shader>()), std::invalid_argument);
}

} // namespace
