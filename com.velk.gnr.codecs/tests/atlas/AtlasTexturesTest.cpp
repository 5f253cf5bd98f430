/*
 * Checks how a packed atlas layout becomes up to four channel textures, UV mappings and metadata.
 * The helpers run that chain in order: materials become entries, entries become an input with
 * views for four channels, a packer lays the input out, and the layout is drawn. Entry j, its
 * view, its cell and its mapping share the index j. Tests with small hand-made layouts pin exact
 * pixels and UVs, while the random one works out the expected pixels from the layout and the
 * source textures.
 */
#include "common/atlas/AtlasTextures.h"
#include "common/atlas/AtlasPacker.h"

#include "AtlasTestSupport.h"

#include "gnr/AttributeMap.h"
#include "gnr/AttributeMapBuilder.h"
#include "gnrx/Material.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <stdexcept>

namespace {

using namespace atlastest;
using namespace common::TextureAtlas;
using gnrx::Texture;

// Gives 3 bytes for RGB8 and 4 for RGBA8. The offset assumes rows without padding, and x and y
// must lie inside the texture: x equal to the width would read the next row.
std::vector<std::uint8_t> pixelAt(const TexturePtr& t, std::uint32_t x, std::uint32_t y) {
    const std::uint32_t b = Texture::getBytesPerPixel(t->getFormat());
    const std::uint8_t* p = t->getBuffer() + (static_cast<std::size_t>(y) * t->getWidth() + x) * b;
    return std::vector<std::uint8_t>(p, p + b);
}

AtlasEntry entryOf(const std::shared_ptr<gnrx::Material>& m) {
    const double lo[3] = {0, 0, 0};
    const double hi[3] = {1, 1, 0};
    return AtlasEntry{m, gnrx::BoundingBox(lo, hi), 1.0, 1};
}

// Input, packed layout and drawn textures of some materials.
struct Drawn {
    std::vector<AtlasEntry> entries;
    AtlasInput input;
    AtlasLayout layout;
    AtlasTextures textures;
};

// Each step takes the result of the one before, so the order is fixed. With force, channels made
// up of defaults come out as textures and not as null.
Drawn draw(const std::vector<std::shared_ptr<gnrx::Material>>& materials, bool force) {
    Drawn d;
    for (const auto& m : materials)
        d.entries.push_back(entryOf(m));
    d.input = createAtlasInput(d.entries);
    SingleAtlasPacker packer;
    packer.texelSize = 1e-9;
    // at(0) throws std::out_of_range if the packer returns no layout, so a failed pack ends the
    // test here and not in the drawing.
    d.layout = packer.pack(d.input).at(0);
    d.textures = createAtlasTextures(d.layout, d.input.views, d.entries, force, L"atlas_");
    return d;
}

// Sorted, so that comparisons do not depend on the order in which the map lists its keys.
std::vector<std::wstring> keysOf(const gnr::AttributeMap& map) {
    std::size_t count = 0;
    const wchar_t* const* keys = map.getKeys(&count);
    std::vector<std::wstring> result(keys, keys + count);
    std::sort(result.begin(), result.end());
    return result;
}

} // namespace

TEST(AtlasTexturesTest, EmptyInputGivesFourConstants) {
    const AtlasTextures t = createAtlasTextures(AtlasLayout{}, {}, {}, false, L"x");
    EXPECT_TRUE(t.mappings.empty());
    // In channel order, the same colours a material without textures gets. They are drawn here
    // although force is false.
    const std::vector<std::uint8_t> expected[] = {{255, 255, 255}, {255, 255, 0}, {0, 0, 0}, {127, 127, 255}};
    for (int c = 0; c < 4; ++c) {
        ASSERT_NE(t.textures[c], nullptr);
        EXPECT_EQ(t.textures[c]->getWidth(), 1u);
        EXPECT_EQ(t.textures[c]->getFormat(), Texture::RGB8);
        EXPECT_EQ(pixelAt(t.textures[c], 0, 0), expected[c]);
    }
}

TEST(AtlasTexturesTest, DefaultChannelsAreDrawnOnlyWhenTheyCarryValues) {
    RawRuntime raw;
    const auto plain = makeMaterial([](gnrx::MaterialBuilder&) {});
    // This material is not PBR, so its roughness adds no value to channel 1 and the channel stays
    // undrawn.
    const auto plain2 = makeMaterial([](gnrx::MaterialBuilder& b) { b.setFloat(L"roughness", 0.3); });
    const Drawn none = draw({plain, plain2}, false);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(none.textures.textures[c], nullptr) << c;
    // Mappings are made per entry and not per drawn texture, so there are two even when no channel
    // is drawn.
    EXPECT_EQ(none.textures.mappings.size(), 2u);

    const Drawn forced = draw({plain, plain2}, true);
    for (int c = 0; c < 4; ++c)
        EXPECT_NE(forced.textures.textures[c], nullptr) << c;
    EXPECT_EQ(forced.textures.textures[3]->getURI()->getQueryValue(gnrx::URI::QUERY_TEXTURE_NAME),
              L"atlas_NormalAtlas");

    // PBR materials that differ only in roughness keep their constants in a channel-1 atlas.
    const auto rough = [](double r) {
        return makeMaterial(
            [r](gnrx::MaterialBuilder& b) {
                b.setFloat(L"roughness", r);
                b.setFloat(L"metallic", 0.0);
            },
            true);
    };
    const Drawn pbr = draw({rough(0.2), rough(0.8)}, false);
    EXPECT_EQ(pbr.textures.textures[0], nullptr);
    EXPECT_EQ(pbr.textures.textures[2], nullptr);
    EXPECT_EQ(pbr.textures.textures[3], nullptr);
    const TexturePtr orm = pbr.textures.textures[1];
    ASSERT_NE(orm, nullptr);
    // A channel can be drawn smaller than the layout, so the cells must be scaled by the same
    // factor before they address pixels of orm.
    const double s = getAtlasScale(pbr.input.views[1], pbr.layout.sizes);
    const AtlasLayout scaled = scaleLayout(pbr.layout, s);
    // Roughness times 255: 0.2 gives 51 and 0.8 gives 204. Red is 255 because there is no
    // occlusion texture, and blue is 0 because metallic is 0.
    const std::uint8_t green[] = {51, 204};
    for (int j = 0; j < 2; ++j) {
        const AtlasRect& r = scaled.rects[j];
        EXPECT_EQ(pixelAt(orm, (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2), (std::vector<std::uint8_t>{255, green[j], 0}));
    }
    // Atlas is not handed the drawn textures, yet its answers must agree with them. An undrawn
    // channel reports 0 x 0.
    Atlas atlas{pbr.layout, pbr.input, pbr.entries, false};
    EXPECT_TRUE(atlas.isChannelNeeded(1));
    EXPECT_FALSE(atlas.isChannelNeeded(0));
    EXPECT_EQ(atlas.getChannelSize(1), (std::pair<std::uint32_t, std::uint32_t>{orm->getWidth(), orm->getHeight()}));
    EXPECT_EQ(atlas.getChannelSize(0), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
}

TEST(AtlasTexturesTest, TextureIsCentredInItsCellWithRepeatedEdges) {
    const TexturePtr t = pattern(200, 100, Texture::RGB8);
    const std::uint32_t a = 512;
    std::vector<std::uint8_t> atlasBytes(static_cast<std::size_t>(a) * 256 * 4, 0);
    // The fields are bin, x0, x1, y0, y1, with exclusive ends. The 200 x 100 texture leaves (256 -
    // 200) / 2 = 28 columns on either side and (128 - 100) / 2 = 14 rows above and below.
    const AtlasRect cell{0, 0, 256, 0, 128};
    blitWithMargin(*t, cell, atlasBytes.data(), a, 256, 4);
    const auto at = [&](std::uint32_t x, std::uint32_t y, std::uint32_t k) {
        return atlasBytes[(static_cast<std::size_t>(y) * a + x) * 4 + k];
    };
    EXPECT_EQ(at(28, 14, 0), t->getBuffer()[0]);
    EXPECT_EQ(at(28, 14, 3), 255); // an RGB texture in an RGBA atlas is opaque
    // The last source pixel (199, 99) lands at 28 + 199 = 227 and 14 + 99 = 113.
    EXPECT_EQ(at(227, 113, 2), pixelAt(t, 199, 99)[2]);
    EXPECT_EQ(at(0, 0, 1), t->getBuffer()[1]);          // corner repeats the corner pixel
    EXPECT_EQ(at(255, 127, 0), pixelAt(t, 199, 99)[0]); // and the opposite one
    EXPECT_EQ(at(100, 3, 0), pixelAt(t, 72, 0)[0]);     // top rows repeat the first row
    EXPECT_EQ(at(256, 10, 3), 0);                       // nothing beyond the cell

    AtlasLayout layout;
    layout.width = a;
    layout.height = 256;
    layout.sizes = {{200, 100, 4}};
    layout.rects = {cell};
    layout.indices = {0};
    const auto views = ViewList{std::make_shared<IdentityTexView>(t)};
    const std::vector<UVMapping> m = createUVMappings({AtlasEntry{}}, views, layout);
    ASSERT_EQ(m.size(), 1u);
    // The mapping frames the texture without its margin: columns 28 to 228 and rows 14 to 114.
    // Both divisors are powers of two, so the float quotients are exact and can be compared with
    // EXPECT_EQ.
    EXPECT_EQ(m[0].uMin, static_cast<double>(28.0f / 512.0f));
    EXPECT_EQ(m[0].uMax, static_cast<double>(228.0f / 512.0f));
    EXPECT_EQ(m[0].vMin, static_cast<double>(14.0f / 256.0f));
    EXPECT_EQ(m[0].vMax, static_cast<double>(114.0f / 256.0f));
    EXPECT_EQ(m[0].scaleU, 1.0);
    EXPECT_EQ(m[0].offsetU, 0.0);
}

TEST(AtlasTexturesTest, SmallDefaultsAreDrawnAtAPowerOfTwoScale) {
    RawRuntime raw;
    AtlasLayout layout;
    layout.width = 1024;
    layout.height = 512;
    layout.sizes = {{490, 490, 4}, {500, 480, 4}};
    layout.rects = {{0, 0, 512, 0, 512}, {0, 512, 1024, 0, 512}};
    layout.indices = {0, 1};
    const ViewList normals = {std::make_shared<DefaultTexView>(127, 127, 255),
                              std::make_shared<DefaultTexView>(127, 127, 255)};
    // Default views are 32 x 32. At 0.125 the smallest side, 480, keeps 60 pixels; at 0.0625 it
    // would have 30, fewer than the default itself.
    EXPECT_EQ(getAtlasScale(normals, layout.sizes), 0.125);
    EXPECT_EQ(composeChannelAtlas(normals, layout, 3, false, L"n"), nullptr);
    const TexturePtr drawn = composeChannelAtlas(normals, layout, 3, true, L"n");
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->getWidth(), 128u);
    EXPECT_EQ(drawn->getHeight(), 64u);
    EXPECT_EQ(pixelAt(drawn, 5, 5), (std::vector<std::uint8_t>{127, 127, 255}));

    // A size that rounds to 0 at that scale is drawn at 1 x 1 (the encoder is never asked for 0).
    layout.sizes[1] = {3, 3, 4};
    // A 25 x 25 cell around the 3 x 3 size. At 0.125 a side of 3 becomes 0.375, which rounds to 0.
    layout.rects[1] = {0, 512, 537, 0, 25};
    const TexturePtr tiny = composeChannelAtlas(normals, layout, 3, true, L"n");
    ASSERT_NE(tiny, nullptr);
    EXPECT_EQ(pixelAt(tiny, 65, 1), (std::vector<std::uint8_t>{127, 127, 255}));
}

TEST(AtlasTexturesTest, MetadataNamesTheSourceTextures) {
    const TexturePtr diffuse = pattern(64, 32, Texture::RGB8, L"brick");
    const auto textured = makeMaterial([&](gnrx::MaterialBuilder& b) { setTextures(b, L"diffuseMap", {diffuse}); });
    const auto plain = makeMaterial([](gnrx::MaterialBuilder&) {});
    const TexturePtr atlas = pattern(256, 128, Texture::RGB8, L"atlas");
    // The fields are material, uMax, uMin, vMax, vMin. On the 256 x 128 atlas this one spans
    // columns 64 to 128 and rows 0 to 0.75 * 128 = 96, hence position 64,0 and size 64x96. The
    // second spans columns 128 to 256 and rows 32 to 64.
    UVMapping first{textured, 0.5, 0.25, 0.75, 0.0};
    UVMapping second{plain, 1.0, 0.5, 0.5, 0.25};

    const auto one = createAtlasMetadata({atlas, nullptr, nullptr, nullptr}, {first});
    ASSERT_TRUE(one[0]);
    EXPECT_FALSE(one[1]);
    const gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap> map(one[0]->createAttributeMap());
    // With a single mapping the values are plain strings, and neither patch keys nor a count are
    // written.
    EXPECT_EQ(keysOf(*map),
              (std::vector<std::wstring>{L"Atlas Size", L"Source Size", L"Source Texture Name", L"Type"}));
    EXPECT_STREQ(map->getString(L"Type"), L"Diffuse");
    EXPECT_STREQ(map->getString(L"Atlas Size"), L"256x128");
    EXPECT_STREQ(map->getString(L"Source Size"), L"64x32");
    // Channel 0 joins the names of its colour and opacity sources, and this material has no
    // opacity map. The right side is a std::wstring, so text is compared and not pointers.
    EXPECT_EQ(map->getString(L"Source Texture Name"), diffuse->getURI()->getPath() + L";<DEFAULT>");

    // Neither material has a normal map, so both sources are the 32 x 32 default, even though one
    // has a 64 x 32 diffuse texture.
    const auto two = createAtlasMetadata({nullptr, nullptr, nullptr, atlas}, {first, second});
    ASSERT_TRUE(two[3]);
    const gnrx::GNRUtils::ObjectPtr<const gnr::AttributeMap> many(two[3]->createAttributeMap());
    EXPECT_EQ(keysOf(*many), (std::vector<std::wstring>{L"Atlas Size", L"Patch Position", L"Patch Size", L"Source Size",
                                                        L"Source Texture Name", L"Subtexture Count", L"Type"}));
    EXPECT_STREQ(many->getString(L"Type"), L"Normal");
    EXPECT_EQ(many->getInt(L"Subtexture Count"), 2);
    // With two mappings the values of the single materials are arrays in mapping order.
    const auto strings = [&](const wchar_t* key) {
        std::size_t count = 0;
        const wchar_t* const* values = many->getStringArray(key, &count);
        return std::vector<std::wstring>(values, values + count);
    };
    EXPECT_EQ(strings(L"Patch Position"), (std::vector<std::wstring>{L"64,0", L"128,32"}));
    EXPECT_EQ(strings(L"Patch Size"), (std::vector<std::wstring>{L"64x96", L"128x32"}));
    EXPECT_EQ(strings(L"Source Size"), (std::vector<std::wstring>{L"32x32", L"32x32"}));
    EXPECT_EQ(strings(L"Source Texture Name"), (std::vector<std::wstring>{L"<DEFAULT>", L"<DEFAULT>"}));
    // The key table is visited in key order.
    std::vector<std::wstring> order;
    for (const auto& [key, make] : metadataCallbacks())
        order.push_back(key);
    EXPECT_EQ(order,
              (std::vector<std::wstring>{L"Patch Position", L"Patch Size", L"Source Size", L"Source Texture Name"}));
    try {
        // Channels run from 0 to 3, so 4 is the first invalid one. EXPECT_THROW alone would not
        // check the message.
        getChannelType(4);
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Unknown texture type.");
    }
}

TEST(AtlasTexturesTest, RandomLayoutsDrawEveryTextureIntoItsOwnCell) {
    RawRuntime raw;
    // The seed is fixed, but std::uniform_int_distribution may give other sizes on another
    // standard library, so the expectations below are computed and not written out.
    std::mt19937 random(42);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Sides of at least 32, the size of the other channels' defaults, keep channel 0 unscaled;
        // the last round shrinks textures to fit.
        std::uniform_int_distribution<std::uint32_t> side(32, round == 2 ? 400 : 90);
        const std::size_t n = 150 + 75 * round;
        ViewList views;
        AtlasInput input;
        for (std::size_t j = 0; j < n; ++j) {
            // One RGBA texture in five makes the whole atlas RGBA8, so the RGB ones must be
            // widened with an alpha of 255.
            const Texture::PixelFormat format = j % 5 == 0 ? Texture::RGBA8 : Texture::RGB8;
            views.push_back(std::make_shared<IdentityTexView>(
                pattern(side(random), side(random), format, L"t", static_cast<std::uint32_t>(j))));
            input.views[0].push_back(views.back());
            for (int c = 1; c < 4; ++c)
                input.views[c].push_back(std::make_shared<DefaultTexView>(0, 0, 0));
            input.requiredSizes.push_back(1e9);
        }
        SingleAtlasPacker packer;
        const AtlasLayout layout = packer.pack(input).at(0);
        const std::vector<AtlasEntry> entries(n);
        const AtlasTextures drawn = createAtlasTextures(layout, input.views, entries, false, L"r");
        const TexturePtr atlas = drawn.textures[0];
        ASSERT_NE(atlas, nullptr);
        ASSERT_EQ(atlas->getFormat(), Texture::RGBA8);
        // Equal widths show that channel 0 was drawn unscaled. The loops below rely on it when
        // they use layout.width as the row length.
        ASSERT_EQ(atlas->getWidth(), layout.width);

        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j) {
                // Cells have exclusive ends, so two are disjoint when one ends at or before the
                // start of the other in x or in y; touching is allowed. Positions alone can be
                // compared because the bins are asserted to be 0 below.
                const AtlasRect& a = layout.rects[i];
                const AtlasRect& b = layout.rects[j];
                ASSERT_TRUE(a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0) << i << " and " << j;
            }
        for (std::size_t j = 0; j < n; ++j) {
            const AtlasRect& r = layout.rects[j];
            ASSERT_EQ(r.bin, 0);
            // The packer may have reduced the size, so the expected pixels come from the view
            // fitted to the packed size.
            const TexturePtr source =
                fitViewToSize(views[j], layout.sizes[j].width, layout.sizes[j].height)->createTexture();
            const std::uint32_t w = source->getWidth(), h = source->getHeight();
            // Integer division puts an odd spare pixel after the texture: 5 spare columns leave 2
            // before and 3 behind. The arithmetic is unsigned, so w and h must not exceed the
            // cell.
            const std::uint32_t tx0 = r.x0 + (r.x1 - r.x0 - w) / 2;
            const std::uint32_t ty0 = r.y0 + (r.y1 - r.y0 - h) / 2;
            const bool rgb = source->getFormat() == Texture::RGB8;
            // Inside the texture its pixels, in the margin the nearest edge pixel.
            for (std::uint32_t y = r.y0; y < r.y1; ++y)
                for (std::uint32_t x = r.x0; x < r.x1; ++x) {
                    // In the left margin x - tx0 is negative and would wrap in 32 unsigned bits,
                    // hence the signed 64-bit arithmetic before the clamp. With tx0 = 110, x = 100
                    // gives -10 and so source column 0.
                    const std::uint32_t sx = std::clamp<std::int64_t>(std::int64_t(x) - tx0, 0, w - 1);
                    const std::uint32_t sy = std::clamp<std::int64_t>(std::int64_t(y) - ty0, 0, h - 1);
                    const std::uint8_t* want = source->getBuffer() + (std::size_t(sy) * w + sx) * (rgb ? 3 : 4);
                    const std::uint8_t* got = atlas->getBuffer() + (std::size_t(y) * layout.width + x) * 4;
                    const bool same = std::memcmp(want, got, rgb ? 3 : 4) == 0 && (!rgb || got[3] == 255);
                    ASSERT_TRUE(same) << "entry " << j << " at " << x << "," << y;
                }
            const UVMapping& m = drawn.mappings[j];
            // The UVs are float quotients, so multiplying back can miss the whole pixel by a
            // little; hence the tolerance.
            EXPECT_NEAR(m.uMin * layout.width, tx0, 1e-3);
            EXPECT_NEAR(m.uMax * layout.width, tx0 + w, 1e-3);
            EXPECT_NEAR(m.vMin * layout.height, ty0, 1e-3);
            EXPECT_NEAR(m.vMax * layout.height, ty0 + h, 1e-3);
        }

        // Scaled down, rounded cells can be narrower than their rounded textures: every write
        // stays inside its cell and the buffer.
        for (const double s : {0.5, 0.25, 0.125, 0.0625, 0.03125}) {
            SCOPED_TRACE(s);
            const AtlasLayout scaled = scaleLayout(layout, s);
            // 77 marks untouched bytes. It must differ from the red value 1 of the solid textures,
            // the byte compared at the end.
            std::vector<std::uint8_t> buffer(static_cast<std::size_t>(scaled.width) * scaled.height * 3, 77);
            std::vector<bool> covered(static_cast<std::size_t>(scaled.width) * scaled.height, false);
            for (std::size_t j = 0; j < n; ++j) {
                const AtlasRect& r = scaled.rects[j];
                const TexturePtr t = solid(std::max(scaled.sizes[j].width, 1u), std::max(scaled.sizes[j].height, 1u),
                                           Texture::RGB8, {1, 2, 3});
                blitWithMargin(*t, r, buffer.data(), scaled.width, scaled.height, 3);
                // A rounded cell may reach past the rounded atlas. Without the cut at its edge,
                // the index would run into the next row or past the end of covered.
                for (std::uint32_t y = r.y0; y < std::min(r.y1, scaled.height); ++y)
                    for (std::uint32_t x = r.x0; x < std::min(r.x1, scaled.width); ++x)
                        covered[static_cast<std::size_t>(y) * scaled.width + x] = true;
            }
            // Both directions are checked: a cell pixel left out still shows 77, and a write
            // outside the cells shows 1.
            for (std::size_t p = 0; p < covered.size(); ++p)
                ASSERT_EQ(buffer[3 * p], covered[p] ? 1 : 77) << p;
        }
    }
}
