/*
 * Tests the steps that turn textured materials into one texture atlas: UV boxes, texel scales,
 * cutting out the used pixels, comparing materials, shrinking and packing. The early steps run on
 * tiny meshes and materials whose results can be worked out by hand. The packing steps run on
 * views that have a size but no real pixels, first through single packer methods and then through
 * pack() as a whole. Expected values depend on the packer's default settings except where a test
 * sets its own.
 */
#include "common/atlas/AtlasLayout.h"
#include "common/atlas/AtlasPacker.h"

#include "AtlasTestSupport.h"

#include "gnrx/Material.h"
#include "gnrx/Mesh.h"
#include "gnrx/MeshBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

using namespace atlastest;
using namespace common::TextureAtlas;
using gnrx::Texture;

// A view of a given size whose pixels are never read.
class SizedView : public ITextureView {
public:
    SizedView(std::uint32_t w, std::uint32_t h) : mW(w), mH(h) {}
    std::uint32_t getWidth() const override { return mW; }
    std::uint32_t getHeight() const override { return mH; }
    std::wstring getName() const override { return L"sized"; }
    std::uint8_t getPixel(std::uint32_t, std::uint32_t, std::uint32_t) const override { return 0; }
    Texture::PixelFormat getFormat() const override { return Texture::RGB8; }
    bool isDefault() const override { return false; }

private:
    std::uint32_t mW, mH;
};

// Puts the sized views into channel 0 and default views into the other three, so that the four
// channels and requiredSizes each hold one element per texture and line up by index.
AtlasInput sizedInput(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& sizes, double required) {
    AtlasInput input;
    for (const auto& [w, h] : sizes) {
        input.views[0].push_back(std::make_shared<SizedView>(w, h));
        for (int c = 1; c < 4; ++c)
            input.views[c].push_back(std::make_shared<DefaultTexView>(0, 0, 0));
        input.requiredSizes.push_back(required);
    }
    return input;
}

// A mesh of the triangles (three vertex indices each) with UV set 0 holding one (u, v) per vertex.
std::shared_ptr<gnrx::Mesh> mesh(const std::vector<double>& vertices, const std::vector<double>& uvs,
                                 const std::vector<std::uint32_t>& triangles) {
    // Vertices are flat x, y, z triples and UVs flat u, v pairs. The number of triangle indices
    // must be a multiple of three, since the loop reads three at a time.
    gnrx::MeshBuilder builder;
    builder.addVertexCoords(vertices);
    if (!uvs.empty())
        builder.addUVCoords(0, uvs);
    for (std::size_t i = 0; i < triangles.size(); i += 3) {
        const std::vector<std::uint32_t> face = {triangles[i], triangles[i + 1], triangles[i + 2]};
        // The same indices pick the vertices and the UVs. Without UVs the face gets no UV index
        // list at all, rather than an empty one for set 0.
        builder.addFace(face, {}, 0, {},
                        uvs.empty() ? std::vector<std::vector<std::uint32_t>>{}
                                    : std::vector<std::vector<std::uint32_t>>{face});
    }
    return builder.createSharedAndReset();
}

// UV boxes are flat, so the third coordinate is zero at both ends.
gnrx::BoundingBox box(double u0, double v0, double u1, double v1) {
    const double lo[3] = {u0, v0, 0};
    const double hi[3] = {u1, v1, 0};
    return gnrx::BoundingBox(lo, hi);
}

} // namespace

TEST(AtlasLayoutTest, UVBoxIsShiftedIntoTheFirstRepeat) {
    codecstest::ensureRuntime();
    // A mesh without UVs is given the unit square as its box.
    const auto without = mesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, {0, 1, 2});
    const gnrx::BoundingBox unit = getUVBoundingBox(*without);
    EXPECT_EQ(unit.getMin(), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(unit.getMax(), (std::vector<double>{1, 1, 0}));

    // Whole repeats are taken off until the minimum lies in the first one: u loses 2, so 2.25 to
    // 2.75 becomes 0.25 to 0.75, and v gains 1, so -0.5 to 0.25 becomes 0.5 to 1.25. The box keeps
    // its extent, which is why its maximum may pass 1. These fractions are exact in binary and can
    // be compared for equality.
    const auto shifted = mesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {2.25, -0.5, 2.75, -0.5, 2.5, 0.25}, {0, 1, 2});
    const gnrx::BoundingBox b = getUVBoundingBox(*shifted);
    EXPECT_EQ(b.getMin(), (std::vector<double>{0.25, 0.5, 0}));
    EXPECT_EQ(b.getMax(), (std::vector<double>{0.75, 1.25, 0}));
}

TEST(AtlasLayoutTest, TexelScaleOfRegularAndDegenerateMappings) {
    const std::vector<double> square = {0, 0, 0, 2, 0, 0, 0, 2, 0};
    struct Case {
        const char* what;
        std::vector<double> vertices;
        std::vector<double> uvs;
        double su, sv;
    };
    // The scale is the length in space that one UV repeat covers: u runs from 0 to 1 over 2 units
    // and v over 4, giving 2 and 4. It is 0 for a direction in which the UVs do not change and for
    // a triangle without area.
    const Case cases[] = {
        {"one repeat over 2 by 4", {0, 0, 0, 2, 0, 0, 0, 4, 0}, {0, 0, 1, 0, 0, 1}, 2.0, 4.0},
        // u = x / 2 + y along a line of UV space: its in-plane gradient has length sqrt(1.25).
        {"collinear UVs", square, {0, 0, 1, 0, 2, 0}, 1.0 / std::sqrt(1.25), 0.0},
        {"one UV point", square, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, 0.0, 0.0},
        {"no area in space", {0, 0, 0, 1, 0, 0, 2, 0, 0}, {0, 0, 1, 0, 2, 0}, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [su, sv] = computeTriangleTexelScale(c.vertices, c.uvs, {0, 1, 2}, {0, 1, 2});
        EXPECT_NEAR(su, c.su, 1e-12);
        EXPECT_NEAR(sv, c.sv, 1e-12);
    }
    codecstest::ensureRuntime();
    // With a single triangle, the scale of the mesh is that of the triangle.
    const auto [mu, mv] = computeTexelScale(*mesh({0, 0, 0, 2, 0, 0, 0, 4, 0}, {0, 0, 1, 0, 0, 1}, {0, 1, 2}));
    EXPECT_NEAR(mu, 2.0, 1e-12);
    EXPECT_NEAR(mv, 4.0, 1e-12);
    const auto none = computeTexelScale(*mesh({0, 0, 0, 2, 0, 0, 0, 4, 0}, {}, {0, 1, 2}));
    EXPECT_EQ(none, (std::pair<double, double>{0.0, 0.0}));
}

TEST(AtlasLayoutTest, AtlasInputCutsTheUsedPixels) {
    const auto m = makeMaterial(
        [](gnrx::MaterialBuilder& b) { setTextures(b, L"diffuseMap", {pattern(100, 40, Texture::RGB8, L"diffuse")}); });
    struct Case {
        double u0, u1;
        std::uint32_t x0, x1;
    };
    // x0 is the first pixel used and x1 the one after the last, in a texture 100 pixels wide. A
    // box without width still keeps one pixel, 0.995 rounds down to pixel 99, and a box that
    // crosses the repeat border at 1.0 needs the full width.
    const Case cases[] = {{0.5, 0.5, 50, 51}, {0.25, 1.0, 25, 100}, {0.25, 1.5, 0, 100}, {0.995, 1.0, 99, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.u0);
        // The 6.0 and 3 act as a sum and its count: their mean, 2.0, is the texel scale used in
        // the required size.
        AtlasEntry entry{m, box(c.u0, 0.25, c.u1, 0.5), 6.0, 3};
        const AtlasInput input = createAtlasInput({entry});
        const ViewPtr& view = input.views[0][0];
        ASSERT_EQ(view->getWidth(), c.x1 - c.x0);
        // The box covers v from 0.25 to 0.5, which is 10 of the 40 rows.
        EXPECT_EQ(view->getHeight(), 10u);
        EXPECT_DOUBLE_EQ(view->getOffsetU(), c.x0 / 100.0);
        EXPECT_DOUBLE_EQ(view->getOffsetV(), 0.25);
        // The longer side of the box decides: the second case gives 2.0 * 0.75 = 1.5, while the
        // first has no width and takes its height, 2.0 * 0.25 = 0.5.
        EXPECT_DOUBLE_EQ(input.requiredSizes[0], 2.0 * std::max(c.u1 - c.u0, 0.25));
        // Default channels are not cut.
        EXPECT_EQ(input.views[3][0]->getWidth(), 32u);
    }
    // A box repeating along both axes keeps the views and the mean texel scale.
    const AtlasInput whole = createAtlasInput({AtlasEntry{m, box(0.0, 0.0, 3.0, 2.0), 6.0, 3}});
    EXPECT_EQ(whole.views[0][0]->getWidth(), 100u);
    // This is 6.0 / 3 alone, not multiplied by the 3 repeats of the longer side.
    EXPECT_EQ(whole.requiredSizes[0], 2.0);
}

TEST(AtlasLayoutTest, MaterialsCompareByTexturesAndQuantisedValues) {
    const TexturePtr a = pattern(16, 16, Texture::RGB8, L"a");
    // The same pixels in another object under another name, so that equality has to come from the
    // content.
    const TexturePtr sameAsA = pattern(16, 16, Texture::RGB8, L"copy of a");
    const TexturePtr larger = pattern(32, 16, Texture::RGB8, L"larger");
    const auto with = [](const TexturePtr& t, double roughness) {
        return makeMaterial(
            [&](gnrx::MaterialBuilder& b) {
                if (t)
                    setTextures(b, L"diffuseMap", {t});
                b.setFloat(L"roughness", roughness);
            },
            true);
    };
    // The comparator caches by material address: the materials outlive it.
    const auto half = with(a, 0.5);
    // 0.5001 falls into the same quantisation step as 0.5, while 0.6 falls into another.
    const auto halfCopy = with(sameAsA, 0.5001);
    const auto more = with(a, 0.6);
    const auto plain = with(nullptr, 0.5);
    const auto wide = with(larger, 0.5);
    MaterialComparator less;
    // The comparator only orders, so two materials count as equal when neither comes before the
    // other.
    const auto equal = [&](const auto& x, const auto& y) { return !less(x, y) && !less(y, x); };
    EXPECT_TRUE(equal(half, halfCopy));
    EXPECT_FALSE(equal(half, more));
    EXPECT_TRUE(less(half, more));
    // No texture orders first, then the larger texture.
    EXPECT_TRUE(less(plain, half));
    EXPECT_FALSE(less(half, plain));
    EXPECT_TRUE(less(wide, half));
    // A strict ordering must not put an element before itself; sorts and ordered containers rely
    // on that.
    EXPECT_FALSE(less(half, half));
    // A copy keeps its own cache.
    MaterialComparator copy(less);
    EXPECT_TRUE(copy(half, more));
}

TEST(AtlasLayoutTest, TexelSizeReducesToWholeCells) {
    SingleAtlasPacker packer;
    packer.texelSize = 1.0;
    struct Case {
        double d;
        std::uint32_t expected;
    };
    // Sizes only go down: 1.0 asks for 1024 and 2.5 for 2560, and both stay at 1024. The 0.3 asks
    // for 307.2 yet ends at 490, because the size follows what a whole cell can hold and not the
    // exact figure.
    for (const Case& c : {Case{0.3, 490}, Case{1.0, 1024}, Case{2.5, 1024}}) {
        SCOPED_TRACE(c.d);
        std::vector<AtlasSize> sizes = {{1024, 1024, 4}};
        packer.reduceByTexelSize(sizes, {c.d * 1024});
        EXPECT_EQ(sizes[0].width, c.expected);
        EXPECT_EQ(sizes[0].height, c.expected);
    }
}

TEST(AtlasLayoutTest, AreaReductionShrinksUntilOneAtlasHoldsAll) {
    SingleAtlasPacker packer;
    // Together these are 210 million texels, some fifty times the 4194304 of a 2048 by 2048 atlas,
    // so the reduction has to take many steps.
    std::vector<AtlasSize> sizes(300, AtlasSize{1000, 700, 4});
    sizes.push_back({10, 10, 4});
    std::vector<double> required(sizes.size());
    for (std::size_t j = 0; j < required.size(); ++j)
        required[j] = 100.0 + static_cast<double>(j);
    SingleAtlasPacker::ShrinkQueue queue = packer.createShrinkQueue(sizes, required);
    EXPECT_EQ(queue.size(), 300u); // the entry at minSize never enters
    packer.reduceToArea(sizes, queue);
    std::uint64_t area = 0;
    for (const AtlasSize& s : sizes) {
        // The area of the cell is summed, not width times height, since a cell can be larger than
        // the texture in it.
        area += packer.cellArea(s);
        EXPECT_GE(s.width, packer.minSize);
        EXPECT_GE(s.height, packer.minSize);
    }
    EXPECT_LE(area, 2048ull * 2048ull);

    // A size reaching minSize leaves the queue.
    std::vector<AtlasSize> one = {{12, 12, 4}};
    SingleAtlasPacker::ShrinkQueue single = packer.createShrinkQueue(one, {1.0});
    // One step takes 12 down to the minimum of 10 and no further.
    packer.shrinkStep(one, single);
    EXPECT_EQ(one[0], (AtlasSize{10, 10, 4}));
    EXPECT_TRUE(single.empty());
}

TEST(AtlasLayoutTest, PackingGivesOneAtlasOrRefusesToSpillIntoMore) {
    SingleAtlasPacker packer;
    packer.texelSize = 1.0;
    // A required size this large keeps the reduction by texel size from shrinking anything, so the
    // sizes below show the limit on large textures alone.
    const AtlasInput input = sizedInput({{200, 100}, {3000, 1000}, {40, 40}}, 1e9);
    const std::vector<AtlasLayout> layouts = packer.pack(input);
    ASSERT_EQ(layouts.size(), 1u);
    const AtlasLayout& layout = layouts[0];
    // The largest is limited to maxTextureSize.
    EXPECT_EQ(layout.sizes[1], (AtlasSize{2026, 675, 4}));
    // The limit keeps the proportions: as 3000 becomes 2026, 1000 becomes 675.3 and is cut to 675.
    // The smaller texture keeps its size.
    EXPECT_EQ(layout.sizes[0], (AtlasSize{200, 100, 4}));
    EXPECT_EQ(layout.indices, (std::vector<std::uint32_t>{0, 1, 2}));
    for (const AtlasRect& r : layout.rects) {
        EXPECT_EQ(r.bin, 0);
        EXPECT_LE(r.x1, layout.width);
        EXPECT_LE(r.y1, layout.height);
    }
    // A rectangle spans the whole cell, so the 200 by 100 texture takes up 256 by 128.
    EXPECT_EQ(layout.rects[0].x1 - layout.rects[0].x0, 256u);
    EXPECT_EQ(layout.rects[0].y1 - layout.rects[0].y0, 128u);

    SingleAtlasPacker tiny;
    // Ten textures of 40 by 40 have 16000 texels against 4096 in this atlas, and shrinking does
    // not make them fit. pack() must then throw instead of returning a second layout. The lower
    // maxTextureSize goes with the smaller atlas: 42 is 22 below 64, as 2026 is below 2048.
    tiny.atlasSize = 64;
    tiny.maxTextureSize = 42;
    try {
        tiny.pack(sizedInput(std::vector<std::pair<std::uint32_t, std::uint32_t>>(10, {40, 40}), 1e9));
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Texture atlas does not fit into one 64x64 image.");
    }
}
