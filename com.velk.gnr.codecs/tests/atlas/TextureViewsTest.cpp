/*
 * Checks the views through which the atlas reads textures: constants, whole textures, cut-outs,
 * and multiplied or combined ones. createMaterialViews turns a material into four views in channel
 * order: colour with opacity, occlusion with roughness and metallic, emission, and normals. A view
 * reports its size, format and name, gives single bytes through getPixel and can be written out
 * with createTexture. A channel without a usable map gets a default view, which isDefault tells
 * apart from real content.
 */
#include "common/atlas/TextureViews.h"

#include "AtlasTestSupport.h"

#include "gnrx/Material.h"

#include <gtest/gtest.h>

namespace {

using namespace atlastest;
using namespace common::TextureAtlas;
using gnrx::Texture;

std::shared_ptr<gnrx::Material> material(const std::function<void(gnrx::MaterialBuilder&)>& fill, bool pbr = false) {
    return makeMaterial(fill, pbr);
}

// Needs a view with at least three channels; an alpha channel is not looked at.
std::array<std::uint8_t, 3> firstPixel(const ViewPtr& view) {
    return {view->getPixel(0, 0, 0), view->getPixel(0, 0, 1), view->getPixel(0, 0, 2)};
}

std::wstring pathOf(const TexturePtr& t) {
    return t->getURI()->getPath();
}

} // namespace

TEST(TextureViewsTest, MaterialWithoutTexturesGetsDefaults) {
    const MaterialViews views = createMaterialViews(*material([](gnrx::MaterialBuilder&) {}));
    const ViewPtr& diffuse = views[0];
    EXPECT_TRUE(diffuse->isDefault());
    EXPECT_EQ(diffuse->getWidth(), 32u);
    EXPECT_EQ(diffuse->getHeight(), 32u);
    EXPECT_EQ(diffuse->getFormat(), Texture::RGB8);
    // One part for the colour source and one for the opacity source, both missing here.
    EXPECT_EQ(diffuse->getName(), L"<DEFAULT>;<DEFAULT>");
    const TexturePtr white = diffuse->createTexture();
    ASSERT_EQ(white->getBufferSize(), 32u * 32u * 3u);
    EXPECT_TRUE(std::all_of(white->getBuffer(), white->getBuffer() + white->getBufferSize(),
                            [](std::uint8_t b) { return b == 255; }));
    // Starts at channel 1, hence the index c - 1 below. This material is not PBR, so the name of
    // channel 1 has one part; for PBR materials it has three.
    const std::array<std::uint8_t, 3> expected[] = {{255, 255, 0}, {0, 0, 0}, {127, 127, 255}};
    for (int c = 1; c < 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(views[c]->isDefault());
        EXPECT_EQ(firstPixel(views[c]), expected[c - 1]);
        EXPECT_EQ(views[c]->getName(), L"<DEFAULT>");
    }
}

TEST(TextureViewsTest, OnlyColourTexturesAreChosen) {
    const TexturePtr grey = pattern(8, 8, Texture::GREY8);
    const TexturePtr rgba = pattern(8, 8, Texture::RGBA8);
    // Null and grey entries are passed over, so the result can be null although the list is not
    // empty.
    EXPECT_EQ(findFirstColorTexture({nullptr, grey}), nullptr);
    EXPECT_EQ(findFirstColorTexture({nullptr, grey, rgba}), rgba);
    const MaterialViews views =
        createMaterialViews(*material([&](gnrx::MaterialBuilder& b) { setTextures(b, L"diffuseMap", {grey}); }));
    // A grey diffuse map does not count as a colour texture, so the channel falls back to white as
    // if no map were set.
    EXPECT_TRUE(views[0]->isDefault());
    EXPECT_EQ(firstPixel(views[0]), (std::array<std::uint8_t, 3>{255, 255, 255}));
}

TEST(TextureViewsTest, CutViewMapsIntoItsSource) {
    const TexturePtr source = pattern(64, 8, Texture::RGB8);
    const auto inner = std::make_shared<IdentityTexView>(source);
    // After the inner view come x0, x1, y0, y1 with exclusive ends: 48 - 16 = 32 columns and 6 - 2
    // = 4 rows.
    const CutView cut(inner, 16, 48, 2, 6);
    EXPECT_EQ(cut.getWidth(), 32u);
    EXPECT_EQ(cut.getHeight(), 4u);
    // Scales are source size over cut size, 64 / 32 and 8 / 4. Offsets are fractions of the
    // source, 16 / 64 and 2 / 8.
    EXPECT_EQ(cut.getScaleU(), 2.0);
    EXPECT_EQ(cut.getOffsetU(), 0.25);
    EXPECT_EQ(cut.getScaleV(), 2.0);
    EXPECT_EQ(cut.getOffsetV(), 0.25);
    EXPECT_EQ(cut.getName(), inner->getName());
    const TexturePtr copy = cut.createTexture();
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 32; ++x)
            for (std::uint32_t k = 0; k < 3; ++k)
                ASSERT_EQ(copy->getBuffer()[(y * 32 + x) * 3 + k], inner->getPixel(x + 16, y + 2, k));
}

TEST(TextureViewsTest, MultiplyRoundsInTheViewAndTruncatesInTheTexture) {
    struct Case {
        double factor;
        std::uint8_t in;
        std::uint8_t view;
        std::uint8_t texture;
    };
    // The two paths part at 0.5 * 255 = 127.5, which is 128 in the view and 127 in the texture.
    // 2.0 * 200 = 400 is capped at 255 in both and does not wrap around to 144.
    const Case cases[] = {{0.5, 255, 128, 127}, {1.0, 200, 200, 200}, {2.0, 200, 255, 255}, {0.0, 90, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        const TexturePtr t = solid(2, 2, Texture::RGB8, {c.in, c.in, c.in});
        MultiplyTexView view({c.factor, c.factor, c.factor});
        // getPixel reads through the inner view, so it has to be attached before the first read.
        view.setInner(view.createTextureView({t}));
        EXPECT_FALSE(view.isDefault());
        EXPECT_EQ(view.getPixel(1, 1, 2), c.view);
        const TexturePtr multiplied = multiplyTexture(t, c.factor, c.factor, c.factor, c.factor);
        // Byte 5 is channel 2 of pixel 1, as in the view check above.
        EXPECT_EQ(multiplied->getBuffer()[5], c.texture);
    }
    const TexturePtr t = solid(2, 2, Texture::RGB8, {1, 2, 3});
    EXPECT_EQ(multiplyTexture(t, 1.0, 1.0, 1.0, 1.0), t);
}

TEST(TextureViewsTest, DiffuseAndOpacityCombine) {
    const TexturePtr rgba = pattern(16, 8, Texture::RGBA8, L"rgba");
    const TexturePtr opacity = pattern(16, 8, Texture::GREY8, L"opacity", 3);
    const auto onlyDiffuse =
        createMaterialViews(*material([&](gnrx::MaterialBuilder& b) { setTextures(b, L"diffuseMap", {rgba}); }));
    // Without an opacity map the alpha of the RGBA texture is dropped, so the view is RGB8.
    EXPECT_EQ(onlyDiffuse[0]->getFormat(), Texture::RGB8);
    EXPECT_EQ(onlyDiffuse[0]->getWidth(), 16u);
    EXPECT_EQ(onlyDiffuse[0]->getHeight(), 8u);
    const TexturePtr rgb = onlyDiffuse[0]->createTexture();
    EXPECT_EQ(rgb->getFormat(), Texture::RGB8);
    // Green of pixel 5, at 3 bytes per pixel in the result and 4 in the source.
    EXPECT_EQ(rgb->getBuffer()[3 * 5 + 1], rgba->getBuffer()[4 * 5 + 1]);
    EXPECT_EQ(onlyDiffuse[0]->getName(), pathOf(rgba) + L";<DEFAULT>");

    const auto both = createMaterialViews(*material([&](gnrx::MaterialBuilder& b) {
        setTextures(b, L"diffuseMap", {rgba});
        setTextures(b, L"opacityMap", {pattern(16, 8, Texture::RGB8, L"rgb opacity"), opacity});
    }));
    EXPECT_EQ(both[0]->getFormat(), Texture::RGBA8);
    // The first colour texture of the opacity array gives the alpha, as its luminance.
    EXPECT_EQ(both[0]->getPixel(2, 1, 0), rgba->getBuffer()[(1 * 16 + 2) * 4]);
    EXPECT_FALSE(both[0]->isDefault());
}

TEST(TextureViewsTest, MetalRoughnessPacksThreeTexturesAndNamesItsFactors) {
    const TexturePtr occlusion = pattern(8, 8, Texture::RGB8, L"occlusion", 1);
    const TexturePtr roughness = pattern(8, 8, Texture::RGB8, L"roughness", 2);
    const TexturePtr metallic = pattern(8, 8, Texture::RGBA8, L"metallic", 3);
    const auto views = createMaterialViews(*material(
        [&](gnrx::MaterialBuilder& b) {
            setTextures(b, L"occlusionMap", {occlusion});
            setTextures(b, L"roughnessMap", {roughness});
            setTextures(b, L"metallicMap", {metallic});
            b.setFloat(L"roughness", 1.0);
            b.setFloat(L"metallic", 1.0);
        },
        true));
    const ViewPtr& orm = views[1];
    EXPECT_FALSE(orm->isDefault());
    // Roughness and metallic carry their factors in the name, so the same textures with other
    // factors get another name.
    EXPECT_EQ(orm->getName(), pathOf(occlusion) + L";1.000000*" + pathOf(roughness) + L";1.000000*" + pathOf(metallic));
    // Steps of 9 in an 8 x 8 image walk the diagonal from (0, 0) to (7, 7).
    for (std::uint32_t p = 0; p < 64; p += 9) {
        const std::uint32_t x = p % 8, y = p / 8;
        // Red comes from the red of occlusion, green from the green of roughness and blue from the
        // blue of metallic. The factors of 1.0 leave the bytes unchanged. metallic is RGBA, hence
        // its 4 bytes per pixel.
        EXPECT_EQ(orm->getPixel(x, y, 0), occlusion->getBuffer()[p * 3 + 0]);
        EXPECT_EQ(orm->getPixel(x, y, 1), roughness->getBuffer()[p * 3 + 1]);
        EXPECT_EQ(orm->getPixel(x, y, 2), metallic->getBuffer()[p * 4 + 2]);
    }

    // Without textures the factors scale white constants.
    const auto constants = createMaterialViews(*material(
        [](gnrx::MaterialBuilder& b) {
            b.setFloat(L"roughness", 0.25);
            b.setFloat(L"metallic", 0.0);
            b.setFloat(L"emissive.r", 0.5);
        },
        true));
    // Factors alone do not end the default state: without textures the view is still a 32 x 32
    // constant.
    EXPECT_TRUE(constants[1]->isDefault());
    EXPECT_EQ(constants[1]->getWidth(), 32u);
    EXPECT_EQ(constants[1]->getName(), L"<DEFAULT>;0.250000*<DEFAULT>;0.000000*<DEFAULT>");
    // 0.25 * 255 = 63.75 is cut to 63. Occlusion has no factor in the name and stays at 255.
    EXPECT_EQ(firstPixel(constants[1]), (std::array<std::uint8_t, 3>{255, 63, 0}));
    EXPECT_EQ(constants[2]->getName(), L"<DEFAULT>");
    // 0.5 * 255 = 127.5 is rounded up here, while the roughness above is truncated.
    EXPECT_EQ(constants[2]->getPixel(0, 0, 0), 128);
}

TEST(TextureViewsTest, MultiTextureSizeComesFromRealComponents) {
    const auto none = createMaterialViews(*material([](gnrx::MaterialBuilder&) {}));
    EXPECT_EQ(none[0]->getWidth(), 32u);
    const auto wide = createMaterialViews(
        *material([&](gnrx::MaterialBuilder& b) { setTextures(b, L"opacityMap", {pattern(64, 16, Texture::RGB8)}); }));
    // The size is that of the opacity texture; the 32 x 32 default in place of the missing colour
    // map does not count.
    EXPECT_EQ(wide[0]->getWidth(), 64u);
    EXPECT_EQ(wide[0]->getHeight(), 16u);
}

TEST(TextureViewsTest, FittingResizesOnlyWhenTheSizeDiffers) {
    RawRuntime raw;
    const ViewPtr view = std::make_shared<IdentityTexView>(pattern(8, 4, Texture::RGBA8));
    // A view that already fits comes back as the same pointer. The count of one encode at the end
    // includes this call, so it must not reach the encoder.
    EXPECT_EQ(fitViewToSize(view, 8, 4), view);
    const ViewPtr fitted = fitViewToSize(view, 4, 2);
    EXPECT_EQ(fitted->getWidth(), 4u);
    EXPECT_EQ(fitted->getHeight(), 2u);
    EXPECT_EQ(fitted->getFormat(), Texture::RGBA8);
    // Halving both sides makes pixel (1, 1) come from source pixel (2, 2). Channel 3 shows that
    // alpha is resized too.
    EXPECT_EQ(fitted->getPixel(1, 1, 3), view->getPixel(2, 2, 3));
    EXPECT_EQ(rawWorld().encodes, 1);
}
