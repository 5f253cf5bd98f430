/*
 * Tests which texture layers TextureAtlasBuilder accepts for an atlas, how it reports refusals,
 * and what process leaves in its outputs, in the builder and in the batch. A typical test pairs
 * quads and materials by index in an AtlasBatch, runs collectCandidates or process, then reads
 * AtlasOutputs and getPlacements. The builder keeps its placements between process calls, so the
 * order of calls matters where a test makes several. The last tests turn to texture order, legacy
 * texture layers and the uv bounds of a mesh.
 */
#include "AtlasTestSupport.h"

#include "gnrx/StatusException.h"
#include "util/base/RuntimeErrorST.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using namespace atlastest;
using core::AtlasBatch;
using core::AtlasOutputs;
using core::TextureAtlasBuilder;

class TextureAtlasBuilderTest : public ::testing::Test {
protected:
    void SetUp() override { shader(); }
};

// The shift is a whole number that moves the range towards 0 to 1; a range that still sticks out
// afterwards becomes the whole unit. So 3.1 to 3.9 shifts by -3 and gives about 0.1 to 0.9, while
// 0.5 to 1.6 shifts by -1 to -0.5 to 0.6, does not fit and becomes 0 to 1.
TEST_F(TextureAtlasBuilderTest, UnitShiftAndNormalizedRange) {
    struct Case {
        float min, max, shift;
        std::array<float, 2> range;
    };
    // The difference 3.1f - 3.0f is written out because in float it is about 0.0999999, further
    // from 0.1f than the four units in the last place that EXPECT_FLOAT_EQ allows.
    const std::vector<Case> cases = {
        {0.2f, 0.7f, 0.0f, {0.2f, 0.7f}},       {3.1f, 3.9f, -3.0f, {3.1f - 3.0f, 3.9f - 3.0f}},
        {0.99995f, 2.0f, -1.0f, {0.0f, 1.0f}},  {0.5f, 1.6f, -1.0f, {0.0f, 1.0f}},
        {0.0f, 1.5f, 0.0f, {0.0f, 1.0f}},       {-1e-9f, -1e-9f, 0.0f, {0.0f, 0.0f}},
        {-0.75f, -0.25f, 1.0f, {0.25f, 0.75f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << " .. " << c.max);
        EXPECT_EQ(TextureAtlasBuilder::getUnitShift(c.min, c.max), c.shift);
        // The case goes into u while v stays at 0.25 to 0.5, so r[1] and r[3] show that the axes
        // are handled apart.
        const auto mesh = quad({{3, {c.min, 0.25f, c.max, 0.5f}}});
        const std::array<float, 4> r = TextureAtlasBuilder::getNormalizedUVRange(*mesh, 3);
        EXPECT_FLOAT_EQ(r[0], c.range[0]);
        EXPECT_FLOAT_EQ(r[2], c.range[1]);
        EXPECT_FLOAT_EQ(r[1], 0.25f);
        EXPECT_FLOAT_EQ(r[3], 0.5f);
    }
    // An empty set falls back to set 0.
    const auto mesh = quad({{0, {0.1f, 0.2f, 0.3f, 0.4f}}});
    EXPECT_EQ(TextureAtlasBuilder::getNormalizedUVRange(*mesh, 5), TextureAtlasBuilder::getNormalizedUVRange(*mesh, 0));
}

// One layer and its expected result. su becomes the first number of colormapTrafo when it is not
// 1, and maxTexSize 0 stands for no scaling. The refusal codes are 1 for the uv range, 2 for a
// layer trafo and 4 for format or size.
struct CandidateCase {
    const char* name;
    Box box;
    bool repeating;
    double su;
    std::int32_t format;
    std::uint32_t width, height;
    std::uint32_t maxTexSize;
    std::uint32_t refusal; // 0: accepted
};

TEST_F(TextureAtlasBuilderTest, CandidatesAcceptOrRefuseEachLayer) {
    // The size cases follow from a border of 12 pixels on each side in an atlas 2048 wide: 2040 +
    // 24 is 2064 and too wide, a largest size of 24 leaves 0 pixels for the picture, and 25 leaves
    // 1.
    const std::vector<CandidateCase> cases = {
        {"shifted v", {0.2f, 3.1f, 0.7f, 3.9f}, false, 1, 3, 64, 64, 0, 0},
        {"u beyond one", {0, 0, 1.5f, 1}, false, 1, 3, 64, 64, 0, 1},
        {"u beyond one, repeating", {0, 0, 1.5f, 1}, true, 1, 3, 64, 64, 0, 0},
        {"almost one to two", {0.99995f, 0, 2, 1}, false, 1, 3, 64, 64, 0, 0},
        {"half to 1.6", {0.5f, 0, 1.6f, 1}, false, 1, 3, 64, 64, 0, 1},
        {"scaled layer", {0.1f, 0.1f, 0.4f, 0.4f}, false, 2, 3, 64, 64, 0, 2},
        {"GREY16", {0, 0, 1, 1}, false, 1, 2, 64, 64, 0, 4},
        {"FLOAT32", {0, 0, 1, 1}, false, 1, 5, 64, 64, 0, 4},
        {"RGBA8", {0, 0, 1, 1}, false, 1, 4, 64, 64, 0, 0},
        {"GREY8", {0, 0, 1, 1}, false, 1, 1, 64, 64, 0, 0},
        {"too wide without scaling", {0, 0, 1, 1}, false, 1, 3, 2040, 100, 0, 4},
        {"too wide, scaling allowed", {0, 0, 1, 1}, false, 1, 3, 2040, 100, 256, 0},
        {"largest size within the border", {0, 0, 1, 1}, false, 1, 3, 64, 64, 24, 4},
        {"largest size just past the border", {0, 0, 1, 1}, false, 1, 3, 64, 64, 25, 0},
    };
    for (const CandidateCase& c : cases) {
        SCOPED_TRACE(c.name);
        TextureAtlasBuilder builder(11, true, c.repeating);
        const TexturePtr t = texture(L"t.png", c.width, c.height, c.format);
        AtlasBatch batch;
        batch.meshes.push_back(quad({{0, c.box}}));
        batch.materials.push_back(material({{0, t}}));
        if (c.su != 1)
            batch.materials[0].setFloatArray(key(L"colormapTrafo"), {c.su, 1, 0, 0, 0});
        TextureAtlasBuilder::Groups groups;
        std::map<TexturePtr, std::uint32_t> refusals;
        builder.collectCandidates(batch, groups, &refusals, c.maxTexSize);
        // An accepted texture yields one pair of mesh 0 and layer 0 and no refusal; a refused one
        // yields no group at all.
        if (c.refusal == 0) {
            ASSERT_EQ(groups.size(), 1u);
            EXPECT_EQ(groups.at(t), (std::vector<TextureAtlasBuilder::Pair>{{0, 0}}));
            EXPECT_TRUE(refusals.empty());
        } else {
            EXPECT_TRUE(groups.empty());
            EXPECT_EQ(refusals, (std::map<TexturePtr, std::uint32_t>{{t, c.refusal}}));
        }
    }
}

TEST_F(TextureAtlasBuilderTest, DirtMapWithoutItsOwnCoordinatesJoinsTheColourMap) {
    TextureAtlasBuilder builder(11, true, false);
    const TexturePtr colour = texture(L"colour.png", 64, 64);
    const TexturePtr other = texture(L"other.png", 64, 64);
    AtlasBatch batch;
    batch.meshes = {quad({{0, {0, 0, 0.5f, 0.5f}}}), quad({{0, {0, 0, 0.5f, 0.5f}}})};
    // Layer 2 has no uv set of its own and falls back to set 0. For mesh 0 it carries the same
    // texture as layer 0, so both can use one place: pairs {0, 0} and {0, 2}. For mesh 1 it
    // carries another texture, which one set of coordinates cannot serve together with colour, so
    // other is refused with code 1.
    batch.materials = {material({{0, colour}, {2, colour}}), material({{0, colour}, {2, other}})};
    TextureAtlasBuilder::Groups groups;
    std::map<TexturePtr, std::uint32_t> refusals;
    builder.collectCandidates(batch, groups, &refusals, 0);
    EXPECT_EQ(groups.at(colour), (std::vector<TextureAtlasBuilder::Pair>{{0, 0}, {0, 2}, {1, 0}}));
    EXPECT_EQ(groups.count(other), 0u);
    EXPECT_EQ(refusals, (std::map<TexturePtr, std::uint32_t>{{other, 1}}));
}

TEST_F(TextureAtlasBuilderTest, RefusalReportJoinsReasonsAndListsPartlyAtlasedTextures) {
    TextureAtlasBuilder builder(11, true, false);
    const TexturePtr t = texture(L"brick.png", 1024, 1024);
    AtlasBatch batch;
    batch.meshes = {quad({{0, {0, 0, 0.25f, 0.25f}}}), quad({{0, {0, 0, 0.25f, 0.25f}}}), quad({{0, {0, 0, 1.5f, 1}}})};
    batch.materials = {material({{0, t}}), material({{0, t}}), material({{0, t}})};
    // The 0.5 makes mesh 1 fail on the layer trafo, and the u range up to 1.5 makes mesh 2 fail on
    // the uv range. Both refusals concern the same texture, so the report has one row with the
    // reasons joined, while mesh 0 still gets its atlas.
    batch.materials[1].setFloatArray(key(L"colormapTrafo"), {1, 1, 0.5, 0, 0});
    AtlasOutputs out;
    StatsRecorder rec;
    EXPECT_EQ(builder.process(batch, out, &rec, true, false, 0), 1u);
    // The refusals are recorded first, the new atlas second.
    ASSERT_EQ(rec.stats.size(), 2u);
    const Stats& refused = rec.stats[0];
    EXPECT_EQ(refused.type, gnr::CT_TEXTURE);
    EXPECT_EQ(refused.values.at(L"Textures not added to atlas: "), std::vector<std::wstring>{L"1"});
    EXPECT_EQ(refused.values.at(L"Name"), std::vector<std::wstring>{L"brick.png"});
    EXPECT_EQ(refused.values.at(L"Reason"), std::vector<std::wstring>{L"uv range; layer trafo"});
    // Atlased for the first mesh only; the others keep texture and coordinates.
    EXPECT_EQ(out.meshes.size(), 1u);
    EXPECT_EQ(out.meshes.count(0), 1u);
    EXPECT_EQ(layer(out.materials.at(0), 0), builder.getPlacements().at(t).at(0).atlas);

    // Without callbacks nothing is reported and the result is the same.
    TextureAtlasBuilder quiet(11, true, false);
    AtlasOutputs quietOut;
    EXPECT_EQ(quiet.process(batch, quietOut, nullptr, true, false, 0), 1u);
    EXPECT_EQ(quietOut.meshes.size(), 1u);
}

TEST_F(TextureAtlasBuilderTest, LaterFetchReusesAnEnclosingPlace) {
    TextureAtlasBuilder builder(11, true, false);
    const TexturePtr t = texture(L"facade.png", 1024, 1024);
    AtlasBatch first;
    first.meshes = {quad({{0, {0, 0, 0.5f, 0.5f}}})};
    first.materials = {material({{0, t}})};
    AtlasOutputs out1;
    EXPECT_EQ(builder.process(first, out1, nullptr, false, false, 0), 1u);
    const TexturePtr atlas = builder.getPlacements().at(t).at(0).atlas;

    AtlasBatch second;
    second.meshes = {quad({{0, {0.1f, 0.2f, 0.4f, 0.3f}}})};
    second.materials = {material({{0, t}})};
    AtlasOutputs out2;
    StatsRecorder rec;
    // The box 0.1 to 0.4 by 0.2 to 0.3 lies inside the placed square 0 to 0.5, so the earlier
    // place serves it: no new atlas, no new placement, no report.
    EXPECT_EQ(builder.process(second, out2, &rec, false, false, 0), 0u);
    EXPECT_TRUE(rec.stats.empty());
    EXPECT_EQ(builder.getAtlasCount(), 1u);
    EXPECT_EQ(builder.getPlacements().at(t).size(), 1u);
    EXPECT_EQ(layer(out2.materials.at(0), 0), atlas);
    const util::Vector2f& c = out2.meshes.at(0)->uvSets[0][0];
    // The atlas is 512 + 2 * 12 = 536 pixels wide. 0.1 * 1024 is source pixel 102.4, the border
    // moves it to 114.4, and 114.4 / 536 is about 0.213.
    EXPECT_FLOAT_EQ(c.x, (0.1f * 1024 + 12) / 536);
    EXPECT_FLOAT_EQ(c.y, (0.2f * 1024 + 12) / 536);

    // A range outside the place makes a new one.
    AtlasBatch third;
    third.meshes = {quad({{0, {0.6f, 0.6f, 0.9f, 0.9f}}})};
    third.materials = {material({{0, t}})};
    AtlasOutputs out3;
    EXPECT_EQ(builder.process(third, out3, nullptr, false, false, 0), 1u);
    EXPECT_EQ(builder.getPlacements().at(t).size(), 2u);
    EXPECT_NE(layer(out3.materials.at(0), 0), atlas);
}

TEST_F(TextureAtlasBuilderTest, RepeatingCoordinatesGetOneWholeTextureRegion) {
    TextureAtlasBuilder builder(11, true, true);
    const TexturePtr t = texture(L"tile.png", 256, 256);
    AtlasBatch batch;
    batch.meshes = {quad({{0, {0, 0, 4, 1}}})};
    batch.materials = {material({{0, t}})};
    const std::vector<util::Vector2f> before = batch.meshes[0]->uvSets[0];
    AtlasOutputs out;
    EXPECT_EQ(builder.process(batch, out, nullptr, false, true, 0), 1u);
    const core::TextureRegionTable& table = out.regions.at(0);
    ASSERT_EQ(table.size(), 1u);
    // The tile of 256 pixels with 12 on each side makes 280, so it spans 12 to 268. These
    // quotients are taken in float and then widened to double; the comparison is exact, so
    // dividing in double would give different numbers.
    const std::array<double, 4> expected = {12.0f / 280.0f, 12.0f / 280.0f, 268.0f / 280.0f, 268.0f / 280.0f};
    EXPECT_EQ(table[0].regions, (std::vector<std::array<double, 4>>{expected}));
    EXPECT_EQ(table[0].faceRegions, std::vector<std::uint32_t>{0});
    const std::vector<util::Vector2f>& after = out.meshes.at(0)->uvSets[0];
    ASSERT_EQ(after.size(), before.size());
    // The coordinates still run from 0 to 4; the place in the atlas is given by the region table
    // alone.
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].x, before[i].x);
        EXPECT_EQ(after[i].y, before[i].y);
    }
}

TEST_F(TextureAtlasBuilderTest, BatchStaysUnchanged) {
    TextureAtlasBuilder builder(11, true, false);
    const TexturePtr t = texture(L"facade.png", 1024, 1024);
    AtlasBatch batch;
    batch.meshes = {quad({{0, {0, 0, 0.5f, 0.5f}}})};
    batch.materials = {material({{0, t}})};
    // Copies the values before process runs, since the batch holds its mesh by pointer and a write
    // through that pointer would show up in the caller's mesh.
    const util::Mesh meshBefore(*batch.meshes[0]);
    const util::Material materialBefore = batch.materials[0];
    AtlasOutputs out;
    EXPECT_EQ(builder.process(batch, out, nullptr, false, false, 0), 1u);
    EXPECT_NE(out.meshes.at(0), batch.meshes[0]);
    EXPECT_EQ(batch.meshes[0]->uvSets[0][2].x, meshBefore.uvSets[0][2].x);
    EXPECT_EQ(batch.materials[0], materialBefore);
    EXPECT_EQ(layer(batch.materials[0], 0), t);
    const std::wstring* keyText = out.materials.at(0).getStrings(key(L"diffuseMap"));
    ASSERT_NE(keyText, nullptr);
    EXPECT_EQ(keyText[0], L"<generated texture atlas>");
}

TEST_F(TextureAtlasBuilderTest, CoordinatesJustBelowZeroMapIntoTheirPixel) {
    TextureAtlasBuilder builder(11, true, false);
    const TexturePtr t = texture(L"edge.png", 1024, 1024);
    AtlasBatch batch;
    // u is -1e-9 over the whole quad. Shifting it by 1 would round to exactly 1.0f, the far edge
    // of the texture, so it has to count as pixel 0. The range without width then grows to one
    // pixel, 0 to 1/1024.
    batch.meshes = {quad({{0, {-1e-9f, 0.2f, -1e-9f, 0.6f}}})};
    batch.materials = {material({{0, t}})};
    AtlasOutputs out;
    EXPECT_EQ(builder.process(batch, out, nullptr, true, false, 0), 1u);
    const core::AtlasPlacement& p = builder.getPlacements().at(t).at(0);
    EXPECT_EQ(p.ulo, 0.0f);
    EXPECT_FLOAT_EQ(p.uhi, 1.0f / 1024);
    const float wa = static_cast<float>(header(*p.atlas).width);
    for (const util::Vector2f& c : out.meshes.at(0)->uvSets[0]) {
        // Compared in atlas pixels: the coordinate has to lie within the one pixel that starts at
        // p.x, with 0.001 pixel of slack below for rounding.
        EXPECT_GE(c.x * wa, p.x - 1e-3f);
        EXPECT_LE(c.x * wa, p.x + 1.0f);
    }
}

TEST_F(TextureAtlasBuilderTest, AtlasDimensionOutsideZeroToThirtyIsRefused) {
    for (const std::int32_t dim : {-1, 31, 64}) {
        try {
            TextureAtlasBuilder builder(dim, false, false);
            ADD_FAILURE() << dim;
        } catch (const gnrx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), gnr::STATUS_ILLEGAL_VALUE);
            EXPECT_NE(std::string(e.what()).find(std::to_string(dim)), std::string::npos) << e.what();
        }
    }
    // The side is two to the power of the dimension: 0 gives 1 and 30 gives 1073741824, which
    // still fits an unsigned 32-bit number.
    EXPECT_EQ(TextureAtlasBuilder(0, false, false).getWidth(), 1u);
    EXPECT_EQ(TextureAtlasBuilder(30, false, false).getHeight(), 1u << 30);
}

TexturePtr zeros(std::uint32_t w, std::uint32_t h) {
    // make_unique sets the array to zero, so textures with equal w * h hold identical bytes.
    return std::make_shared<util::SimpleTexture>(L"z.png", w, h, 3, std::make_unique<std::uint8_t[]>(w * h * 3));
}

TEST_F(TextureAtlasBuilderTest, TextureOrderComparesDescriptorThenSizeThenAddress) {
    // Equal bytes give equal digests: height decides, then width, then the address.
    const TexturePtr wide = zeros(8, 4), tall = zeros(4, 8), wide2 = zeros(8, 4), squat = zeros(16, 2);
    // All four hold 32 pixels, 96 zero bytes. squat (height 2) comes before wide (4), and wide
    // before tall (8), although their widths run the other way.
    const core::TextureOrder less;
    EXPECT_TRUE(less(wide, tall));
    EXPECT_FALSE(less(tall, wide));
    EXPECT_TRUE(less(squat, wide));
    EXPECT_EQ(less(wide, wide2), wide.get() < wide2.get());
    EXPECT_FALSE(less(wide, wide));
    // Different digests decide before the size.
    const TexturePtr a = texture(L"a.png", 4, 8), b = texture(L"b.png", 8, 4);
    const bool digestLess = std::memcmp(header(*a).md5, header(*b).md5, 16) < 0;
    EXPECT_EQ(less(a, b), digestLess);
}

TEST_F(TextureAtlasBuilderTest, LegacyTextureLayers) {
    const TexturePtr t = texture(L"x.png", 2, 2);
    // Legacy number k ends up in layer k for 0 to 9; -1 and 10 below are the nearest values
    // outside on either side.
    for (std::int32_t k = 0; k < 10; ++k) {
        util::Material m(shader());
        m.setLegacyTexture(k, t);
        EXPECT_EQ(layer(m, static_cast<std::size_t>(k)), t) << k;
    }
    util::Material m(shader());
    for (const std::int32_t bad : {-1, 10}) {
        try {
            m.setLegacyTexture(bad, t);
            ADD_FAILURE() << bad;
        } catch (const util::RuntimeErrorST& e) {
            EXPECT_EQ(std::string(e.what()), "unknown legacy texture " + std::to_string(bad));
        }
    }
}

TEST_F(TextureAtlasBuilderTest, UVBoundsCountOnlyReferencedCoordinates) {
    auto mesh = quad({{1, {0.25f, 0.5f, 0.75f, 2.0f}}});
    mesh->uvSets[1].push_back({-5, 9}); // referenced by no face
    float lo = 42, hi = 43;
    // The second argument selects the axis, 0 for u and 1 for v. If the stray point counted, the
    // low u would be -5 and the high v 9.
    mesh->getUVBounds(1, 0, lo, hi);
    EXPECT_EQ(lo, 0.25f);
    EXPECT_EQ(hi, 0.75f);
    mesh->getUVBounds(1, 1, lo, hi);
    EXPECT_EQ(lo, 0.5f);
    EXPECT_EQ(hi, 2.0f);
    lo = 42;
    hi = 43;
    mesh->getUVBounds(4, 0, lo, hi); // no coordinates: untouched
    EXPECT_EQ(lo, 42.0f);
    EXPECT_EQ(hi, 43.0f);
    mesh->faces[0].uvIndices[1].clear(); // coordinates, but no face uses them
    mesh->getUVBounds(1, 0, lo, hi);
    // With coordinates but no reference to them, the bounds come back inverted, low above high,
    // unlike the untouched values for a missing set. Such a set counts as empty and is not
    // atlasable.
    EXPECT_EQ(lo, std::numeric_limits<float>::max());
    EXPECT_EQ(hi, std::numeric_limits<float>::lowest());
    EXPECT_TRUE(TextureAtlasBuilder::isUVSetEmpty(*mesh, 1));
    EXPECT_FALSE(TextureAtlasBuilder::isUVSetAtlasable(*mesh, 1, true));
}

} // namespace
