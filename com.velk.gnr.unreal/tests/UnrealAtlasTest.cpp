// Texture atlases: the material order with opacity, the groups by opacity mode, the per-material
// records, the size step and packing into several atlases, the atlas material, and a property
// test of the drawn atlases.
#include "ObjExportSupport.h"
#include "UnrealMeshSupport.h"
#include "UnrealTestSupport.h"

#include "unreal/MeshToMaterialAdapter.h"
#include "unreal/UnrealTextureAtlases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace TA = common::TextureAtlas;
using namespace unrealtest;
using unreal::MaterialPtr;
using unreal::MeshPtr;
using unreal::TexturePtr;

// A null diffuse leaves the builder's diffuse map untouched and an empty mode leaves the opacity
// mode unset, so a test can vary one property and keep the others at what the builder gives.
MaterialPtr textured(const TexturePtr& diffuse, double opacity = 1.0, const std::wstring& mode = L"") {
    return material([&](gnrx::MaterialBuilder& b) {
        if (diffuse)
            b.diffuseMap({diffuse}, {diffuse->getURI()->getText()});
        b.opacity(opacity);
        if (!mode.empty())
            b.opacitymap_mode(mode);
    });
}

// A triangle whose UVs span [u0, u1] x [v0, v1] in the given set.
MeshPtr patch(const MaterialPtr& m, double u0, double u1, double v0, double v1, std::uint32_t set = 0) {
    // The triangle starts with no UVs, so the set written below is the only one the mesh has. With
    // set = 2 the result has UVs but no set 0. The three corners cover half of the rectangle, yet
    // their bounding box is all of it.
    MeshSpec spec = triangle(m, {});
    spec.uvSets[set] = {u0, v0, u1, v0, u0, v1};
    return meshOf(spec);
}

// A view of a size and nothing else, for the size step.
class SizeView : public TA::ITextureView {
public:
    SizeView(std::uint32_t w, std::uint32_t h) : mW(w), mH(h) {}
    std::uint32_t getWidth() const override { return mW; }
    std::uint32_t getHeight() const override { return mH; }
    std::wstring getName() const override { return L"size"; }
    std::uint8_t getPixel(std::uint32_t, std::uint32_t, std::uint32_t) const override { return 0; }
    gnrx::Texture::PixelFormat getFormat() const override { return gnrx::Texture::RGB8; }
    bool isDefault() const override { return false; }

private:
    std::uint32_t mW, mH;
};

// Each size becomes one view that is pushed into every channel list, with one required size beside
// it. The lists must stay equal in length, because index i means the same entry in all of them.
TA::AtlasInput sizeInput(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& sizes) {
    TA::AtlasInput input;
    for (const auto& [w, h] : sizes) {
        const auto view = std::make_shared<SizeView>(w, h);
        // One shared view serves all channels, so no channel can ask for a larger size than
        // another.
        for (auto& list : input.views)
            list.push_back(view);
        input.requiredSizes.push_back(1.0);
    }
    return input;
}

class UnrealAtlasTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test touches textures or
    // materials when the world is not running.
    void SetUp() override {
        objtest::World& world = objtest::World::get();
        ASSERT_TRUE(world.running()) << world.whyNotRunning();
    }
};

TEST_F(UnrealAtlasTest, OpacityOrdersFirstUnlessEqualWithinTheRelativeEpsilon) {
    const TexturePtr big = filled(gnrx::Texture::RGB8, 8, 8, {1, 2, 3});
    const TexturePtr small = filled(gnrx::Texture::RGB8, 4, 4, {1, 2, 3});
    // The closest double above 1.0, about 2.2e-16 away, so any sensible relative epsilon has to
    // treat the two as equal.
    const double next = std::nextafter(1.0, 2.0);
    struct Case {
        const char* name;
        MaterialPtr a, b;
        // What compare must return for (a, b) and for (b, a). Both false means equivalent; both
        // true would break the strict ordering that sorting needs.
        bool aFirst, bFirst;
    };
    // The last row separates the tolerance from an exact comparison: its opacities differ by one
    // step and its textures are the same, so exact ordering would put b first, while the expected
    // answer is neither.
    const Case cases[] = {
        {"lower opacity first", textured(big, 0.5), textured(small, 1.0), true, false},
        {"equal within epsilon: the larger texture first", textured(small, next), textured(big, 1.0), false, true},
        {"equal within epsilon and equal textures: equal", textured(big, next), textured(big, 1.0), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unreal::UnrealMaterialComparator comparator;
        EXPECT_EQ(comparator.compare(c.a.get(), c.b.get()), c.aFirst);
        EXPECT_EQ(comparator.compare(c.b.get(), c.a.get()), c.bFirst);
    }
}

TEST_F(UnrealAtlasTest, OpacityModesMakeGroupsWithAnAtlasEach) {
    // Both materials ask for the same mode and differ in opacity alone. Full opacity has to move
    // this one to the opaque group in spite of its "blend" mode.
    const MaterialPtr opaque = textured(nullptr, 1.0, L"blend");
    const MaterialPtr blend = textured(nullptr, 0.5, L"blend");
    // Neither material has a texture, and each must still get an atlas. The blend mesh comes
    // first, so the lookups below go by mode and material, not by input order.
    const unreal::UnrealTextureAtlases atlases(L"base", {patch(blend, 0, 1, 0, 1), patch(opaque, 0, 1, 0, 1)});
    ASSERT_EQ(atlases.mAtlasMaterialsByMode.size(), 2u);
    ASSERT_EQ(atlases.mAtlasMaterialsByMode.count(unreal::Opaque), 1u);
    ASSERT_EQ(atlases.mAtlasMaterialsByMode.count(unreal::Blend), 1u);
    ASSERT_EQ(atlases.mMaterialAtlases.size(), 2u);
    const auto& o = atlases.mMaterialAtlases.at(opaque);
    const auto& b = atlases.mMaterialAtlases.at(blend);
    EXPECT_NE(o.first, b.first);
    // The second half of each pair is the atlas material, and it must be the same object that the
    // list for the mode holds, not an equal copy.
    EXPECT_EQ(o.second, atlases.mAtlasMaterialsByMode.at(unreal::Opaque)[0]);
    EXPECT_EQ(b.second, atlases.mAtlasMaterialsByMode.at(unreal::Blend)[0]);

    const unreal::UnrealTextureAtlases none(L"base", {});
    EXPECT_TRUE(none.mMaterialAtlases.empty());
    EXPECT_TRUE(none.mAtlasMaterialsByMode.empty());
}

TEST_F(UnrealAtlasTest, MeshesSharingAMaterialMakeOneRecord) {
    const MaterialPtr m = textured(filled(gnrx::Texture::RGB8, 8, 8, {9, 9, 9}));
    const MeshPtr first = patch(m, 0, 0.5, 0, 0.5);
    const MeshPtr second = patch(m, 0.25, 1.0, 0.0, 0.25);
    // The second argument runs parallel to the meshes, so the material appears twice and must
    // still give one record.
    const auto entries = unreal::collectAtlasEntries({first, second}, {m, m});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].material, m);
    EXPECT_EQ(entries[0].texelScaleCount, 2u);
    // The box is the union of both patches: u joins [0, 0.5] and [0.25, 1] into [0, 1], and v
    // joins [0, 0.5] and [0, 0.25] into [0, 0.5]. All these values are exact in binary, so plain
    // equality holds.
    EXPECT_EQ(entries[0].uvBox.getMin()[0], 0.0);
    EXPECT_EQ(entries[0].uvBox.getMax()[0], 1.0);
    EXPECT_EQ(entries[0].uvBox.getMax()[1], 0.5);
    const auto [su1, sv1] = TA::computeTexelScale(*first);
    const auto [su2, sv2] = TA::computeTexelScale(*second);
    // Without these two checks a scale of zero for both meshes would satisfy the sum below.
    ASSERT_GT(su1, 0.0);
    ASSERT_GT(sv1, 0.0);
    // Each mesh adds the mean of its u and v scales. The record keeps the sum and the count apart,
    // so a further mesh can be added without weighting the earlier ones again.
    EXPECT_DOUBLE_EQ(entries[0].texelScaleSum, (su1 + sv1) / 2 + (su2 + sv2) * 0.5);
}

TEST_F(UnrealAtlasTest, TheSizeStepKeepsTheAspectAndAMinimumSide) {
    struct Case {
        std::uint32_t w, h, expectedW, expectedH;
    };
    // The longer side is capped at 8166 and the shorter follows: 5000 * 8166 / 10000 = 4083, and
    // 10 * 8166 / 9000 = 9.07 gives 9. For 9000 x 5 the scaled side would be 4.5, and the minimum
    // lifts it to 6. Sizes at or below the cap pass unchanged.
    const Case cases[] = {{10000, 5000, 8166, 4083},
                          {9000, 10, 8166, 9},
                          {9000, 5, 8166, 6},
                          {8166, 8166, 8166, 8166},
                          {100, 40, 100, 40}};
    unreal::MultipleAtlasPacker packer;
    for (const Case& c : cases) {
        const auto sizes = packer.collectSizes(sizeInput({{c.w, c.h}}));
        EXPECT_EQ(sizes[0], (TA::AtlasSize{c.expectedW, c.expectedH, 4})) << c.w << "x" << c.h;
    }
    // Each clamped size, with the margin, fits one empty atlas.
    const auto layouts = packer.pack(sizeInput({{10000, 5000}, {8166, 8166}}));
    ASSERT_EQ(layouts.size(), 2u);
    EXPECT_EQ(layouts[0].width, 8192u);
    // The packer's -1 is a logic error, not an index.
    packer.maxTextureSize = 9000;
    EXPECT_THROW(packer.pack(sizeInput({{9000, 9000}})), std::logic_error);
}

TEST_F(UnrealAtlasTest, TexturesThatOverflowOneAtlasOpenTheNext) {
    std::vector<TA::AtlasEntry> entries;
    for (std::uint8_t k = 0; k < 3; ++k) {
        const MaterialPtr m = textured(filled(gnrx::Texture::RGB8, 64, 64, {k, k, k}));
        // The record is written by hand, without a mesh: the UV box is the whole texture, and a
        // scale sum of 1.0 over a count of 1 makes the mean scale 1.
        entries.push_back({m, gnrx::BoundingBox({0, 0, 0}, {1, 1, 0}), 1.0, 1});
    }
    unreal::MultipleAtlasPacker packer;
    // A 64 texel side plus 26 of margin makes the 90. Two cells side by side would need 180 of the
    // 128 available, in either direction.
    packer.atlasSize = 128; // one 90 x 90 cell per atlas
    const auto atlases = unreal::createAtlases(entries, L"base", packer);
    ASSERT_EQ(atlases.size(), 3u);
    // The order must match the channel index of drawn.textures: 0 diffuse, 1 roughness and
    // metallic, 2 emissive, 3 normal. Atlas 1 thus names its last texture base_1NormalAtlas.
    const wchar_t* suffixes[] = {L"DiffuseAtlas", L"RoughnessMetallicAtlas", L"EmissiveAtlas", L"NormalAtlas"};
    for (std::size_t i = 0; i < atlases.size(); ++i) {
        ASSERT_EQ(atlases[i]->record.entries.size(), 1u);
        EXPECT_EQ(atlases[i]->drawn.mappings.size(), 1u);
        for (int c = 0; c < 4; ++c) {
            // The materials have a diffuse map alone, yet all four channels must be drawn. The
            // assertion also stops the test before a null texture is dereferenced below.
            ASSERT_NE(atlases[i]->drawn.textures[c], nullptr) << c;
            EXPECT_EQ(atlases[i]->drawn.textures[c]->getURI()->getQueryValue(gnrx::URI::QUERY_TEXTURE_NAME),
                      L"base_" + std::to_wstring(i) + suffixes[c]);
        }
    }
}

TEST_F(UnrealAtlasTest, TheAtlasMaterialRefersToTheChannelTextures) {
    const MaterialPtr m = textured(filled(gnrx::Texture::RGB8, 8, 8, {1, 2, 3}));
    const auto atlases = unreal::createAtlases(unreal::collectAtlasEntries({patch(m, 0, 1, 0, 1)}, {m}), L"a");
    ASSERT_EQ(atlases.size(), 1u);
    const auto& t = atlases[0]->drawn.textures;
    const MaterialPtr atlasMaterial = unreal::createAtlasMaterial(*atlases[0]);
    // Gives an empty text when the map holds no valid texture, so an unset map can be compared
    // like any other.
    const auto uriOf = [](const std::vector<TexturePtr>& map) {
        const TexturePtr first = unreal::getFirstValidTexture(map);
        return first ? first->getURI()->getText() : std::wstring();
    };
    EXPECT_EQ(uriOf(atlasMaterial->diffuseMap()), t[0]->getURI()->getText());
    EXPECT_EQ(uriOf(atlasMaterial->emissiveMap()), t[2]->getURI()->getText());
    // Metallic and occlusion both point at the packed texture of channel 1, while the separate
    // roughness map stays unset.
    EXPECT_EQ(uriOf(atlasMaterial->metallicMap()), t[1]->getURI()->getText());
    EXPECT_EQ(uriOf(atlasMaterial->occlusionMap()), t[1]->getURI()->getText());
    EXPECT_EQ(uriOf(atlasMaterial->normalMap()), t[3]->getURI()->getText());
    EXPECT_EQ(uriOf(atlasMaterial->roughnessMap()), L"");
    // If the packed texture had no URI text, the metallic and occlusion checks above would also
    // pass for maps that were never set.
    EXPECT_NE(t[1]->getURI()->getText(), L"");
}

TEST_F(UnrealAtlasTest, AMeshWithoutUVSetZeroGetsTheWholeTexture) {
    const MaterialPtr m = textured(filled(gnrx::Texture::RGB8, 48, 40, {5, 6, 7}));
    // The UVs lie in set 2. Were their range used, the cell would cover a quarter of each side, 12
    // x 10 texels, instead of the 48 x 40 expected below.
    const auto instance = InstanceMaker::make({patch(m, 0.25, 0.5, 0.25, 0.5, 2)});
    const auto atlases = unreal::createTextureAtlases(L"a", {instance});
    ASSERT_EQ(atlases->mMaterialAtlases.count(m), 1u);
    const auto& mapping = atlases->mMaterialAtlases.at(m).first->drawn.mappings.at(0);
    const auto& atlas = *atlases->mMaterialAtlases.at(m).first;
    EXPECT_EQ(mapping.scaleU, 1.0);
    EXPECT_EQ(mapping.offsetU, 0.0);
    // Mapping bounds are fractions of the atlas, so multiplying by the layout size gives texels.
    // The result shows that the texture is placed at its own size, without the margin.
    EXPECT_DOUBLE_EQ((mapping.uMax - mapping.uMin) * atlas.record.layout.width, 48.0);
    EXPECT_DOUBLE_EQ((mapping.vMax - mapping.vMin) * atlas.record.layout.height, 40.0);
}

TEST_F(UnrealAtlasTest, PrototypesAndMeshesWithoutUVsStayOutOfTheAtlases) {
    const MaterialPtr m = textured(filled(gnrx::Texture::RGB8, 8, 8, {1, 1, 1}));
    const MaterialPtr plain = textured(filled(gnrx::Texture::RGB8, 8, 8, {2, 2, 2}));
    // The first instance has a texture and UVs, so only the way it is made can keep it out; the
    // second mesh has no UV set at all. Each has its own material, so either one slipping through
    // would leave a key in the map.
    const auto atlases = unreal::createTextureAtlases(
        L"a", {InstanceMaker::make({patch(m, 0, 1, 0, 1)}, nullptr, 0), instanceOf({triangle(plain, {})})});
    EXPECT_TRUE(atlases->mMaterialAtlases.empty());
}

// Seeded random textures and UV ranges: cells never overlap, every patch lies in the atlas, and
// the atlas pixel at a patch's centre is the source pixel it maps there.
TEST_F(UnrealAtlasTest, DrawnAtlasesHoldEveryPatchWhereItsEntrySaysProperty) {
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        // All data of a round comes from this one generator, so the traced seed is enough to
        // replay a failure with the same toolchain. Adding or moving a draw changes everything
        // drawn after it.
        std::mt19937 random(seed);
        const auto between = [&](double lo, double hi) {
            return std::uniform_real_distribution<double>(lo, hi)(random);
        };
        const auto pick = [&](std::uint32_t lo, std::uint32_t hi) {
            return std::uniform_int_distribution<std::uint32_t>(lo, hi)(random);
        };
        std::vector<MeshPtr> meshes;
        std::vector<TexturePtr> sources;
        const std::uint32_t count = pick(2, 7);
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::uint32_t w = pick(64, 96), h = pick(64, 96);
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w) * h * 3);
            // Random bytes make a shifted lookup visible: a wrong texel matches in one channel
            // with a chance of only 1 in 256.
            for (std::uint8_t& b : bytes)
                b = static_cast<std::uint8_t>(pick(0, 255));
            sources.push_back(texture(gnrx::Texture::RGB8, w, h, bytes, L"src" + std::to_wstring(k)));
            // A start of at most 0.4 leaves at least 0.6 to the edge, so the extent drawn from
            // 0.55 up to the remainder is a valid range and the patch never leaves [0, 1].
            const double u0 = between(0, 0.4), v0 = between(0, 0.4);
            meshes.push_back(
                patch(textured(sources.back()), u0, u0 + between(0.55, 1.0 - u0), v0, v0 + between(0.55, 1.0 - v0)));
        }
        const unreal::UnrealTextureAtlases atlases(L"p", meshes);
        // Several materials can share an atlas; this set limits the layout checks at the end of
        // the loop to one run per atlas.
        std::set<const unreal::DrawnAtlas*> seen;
        for (std::uint32_t k = 0; k < count; ++k) {
            const unreal::DrawnAtlas& atlas = *atlases.mMaterialAtlases.at(meshes[k]->getMaterials()[0]).first;
            const auto& mappings = atlas.drawn.mappings;
            // The search goes by material because the order inside an atlas need not be the order
            // of the meshes.
            const auto found = std::find_if(mappings.begin(), mappings.end(), [&](const TA::UVMapping& m) {
                return m.material == meshes[k]->getMaterials()[0];
            });
            ASSERT_NE(found, mappings.end());
            const TA::UVMapping& e = *found;
            for (const double v : {e.uMin, e.uMax, e.vMin, e.vMax}) {
                EXPECT_GE(v, 0.0);
                EXPECT_LE(v, 1.0);
            }
            EXPECT_LT(e.uMin, e.uMax);
            EXPECT_LT(e.vMin, e.vMax);

            const gnrx::Texture& drawn = *atlas.drawn.textures[0];
            const double W = drawn.getWidth(), H = drawn.getHeight();
            // The bounds are whole texels divided by the atlas size, so the product can land just
            // below the integer. Rounding restores it where truncation would be one texel off.
            const auto left = static_cast<std::int64_t>(std::lround(e.uMin * W));
            const auto top = static_cast<std::int64_t>(std::lround(e.vMin * H));
            // The middle of the patch lies well away from its border, so the margin around the
            // cell cannot affect the compared pixel.
            const auto px = static_cast<std::int64_t>((std::lround(e.uMin * W) + std::lround(e.uMax * W)) / 2);
            const auto py = static_cast<std::int64_t>((std::lround(e.vMin * H) + std::lround(e.vMax * H)) / 2);
            const gnrx::Texture& source = *sources[k];
            // One atlas texel stands for one source texel, so the distance from the patch's left
            // edge carries over, and offsetU says where the patch starts in the source. With px =
            // 37, left = 13, offsetU = 0.25 and a source 80 wide, sx = 37 - 13 + 20 = 44.
            const std::int64_t sx = px - left + std::lround(e.offsetU * source.getWidth());
            const std::int64_t sy = py - top + std::lround(e.offsetV * source.getHeight());
            // These bounds guard the raw buffer reads below, which do no checking of their own.
            ASSERT_LT(sx, source.getWidth());
            ASSERT_LT(sy, source.getHeight());
            // The drawn texture may use another pixel size than the 3 byte source, so each buffer
            // is indexed with its own stride and the first three channels are compared.
            const std::size_t bpp = gnrx::Texture::getBytesPerPixel(drawn.getFormat());
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(drawn.getBuffer()[(py * drawn.getWidth() + px) * bpp + c],
                          source.getBuffer()[(sy * source.getWidth() + sx) * 3 + c])
                    << "material " << k << " channel " << c;

            // This skip must stay below the pixel check, which has to run for every material, even
            // when its atlas was seen before.
            if (!seen.insert(&atlas).second)
                continue;
            const auto& rects = atlas.record.layout.rects;
            for (std::size_t i = 0; i < rects.size(); ++i) {
                EXPECT_LE(rects[i].x1, atlas.record.layout.width);
                EXPECT_LE(rects[i].y1, atlas.record.layout.height);
                // Starting at i + 1 visits each pair once. The strict comparisons let cells touch:
                // one ending at x1 = 90 and another starting at x0 = 90 do not overlap.
                for (std::size_t j = i + 1; j < rects.size(); ++j)
                    EXPECT_FALSE(rects[i].x0 < rects[j].x1 && rects[j].x0 < rects[i].x1 && rects[i].y0 < rects[j].y1 &&
                                 rects[j].y0 < rects[i].y1)
                        << i << " overlaps " << j;
            }
        }
    }
}

} // namespace
