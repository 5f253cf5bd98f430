/*
 * Pins the order that MaterialGroupOrder puts on materials. One test builds materials that differ
 * in chosen properties and asks the comparator both ways round: two materials of which neither is
 * less than the other belong to one group, while the remaining pairs must be ordered in exactly
 * one direction. Three closing checks fix which side comes first.
 */
#include "NodeContentSupport.h"
#include "atlas/AtlasTestSupport.h"

#include "scenelayer/MergeableNodeContent.h"

#include <gtest/gtest.h>

namespace {

using nodetest::MaterialSpec;

std::shared_ptr<gnrx::Texture> texture(gnrx::Texture::PixelFormat format, std::uint8_t value) {
    return atlastest::makeTexture(
        4, 4, format, [value](std::uint32_t, std::uint32_t, std::uint32_t) { return value; }, L"t");
}

// Which materials share a node mesh and in which order the meshes come.
TEST(MaterialGroupOrderTest, GroupsByTextureFormatAndTransparencyOnly) {
    const MaterialGroupOrder less;
    const auto red = nodetest::makeMaterial(nodetest::colored({1, 0, 0}));
    const auto blue = nodetest::makeMaterial(nodetest::colored({0, 0, 1}));
    const auto halfTransparent = nodetest::makeMaterial(nodetest::colored({1, 0, 0}, 0.5));
    const auto quarterTransparent = nodetest::makeMaterial(nodetest::colored({0, 1, 0}, 0.25));
    // The pixel values of a and b differ (10 and 200) while alpha repeats the 10 of a, so the
    // format alone can separate texturedA from texturedAlpha.
    MaterialSpec a, b, alpha;
    a.diffuseMap = {texture(gnrx::Texture::RGB8, 10)};
    b.diffuseMap = {texture(gnrx::Texture::RGB8, 200)};
    alpha.diffuseMap = {texture(gnrx::Texture::RGBA8, 10)};
    const auto texturedA = nodetest::makeMaterial(a);
    const auto texturedB = nodetest::makeMaterial(b);
    const auto texturedAlpha = nodetest::makeMaterial(alpha);

    struct Case {
        const char* what;
        std::shared_ptr<gnrx::Material> first, second;
        bool equivalent;
    };
    const Case cases[] = {
        {"diffuse colours", red, blue, true},
        {"opacity values", halfTransparent, quarterTransparent, true},
        {"textures of one pixel format", texturedA, texturedB, true},
        {"opaque before transparent", red, halfTransparent, false},
        {"untextured before textured", halfTransparent, texturedA, false},
        {"pixel format order", texturedA, texturedAlpha, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Ordered containers need a strict order, in which nothing is less than itself.
        EXPECT_FALSE(less(c.first, c.first));
        if (c.equivalent) {
            EXPECT_FALSE(less(c.first, c.second));
            EXPECT_FALSE(less(c.second, c.first));
        } else {
            EXPECT_NE(less(c.first, c.second), less(c.second, c.first));
        }
    }
    EXPECT_TRUE(less(red, halfTransparent));
    // halfTransparent is untextured and texturedA is opaque, so this pair shows that having a
    // texture outranks transparency.
    EXPECT_TRUE(less(halfTransparent, texturedA));
    // Asking the enumerators themselves keeps the expectation independent of which format has the
    // lower value.
    EXPECT_EQ(less(texturedA, texturedAlpha), gnrx::Texture::RGB8 < gnrx::Texture::RGBA8);
}

} // namespace
