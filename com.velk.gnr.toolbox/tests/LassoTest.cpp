/*
 * Checks the intersector's lasso query and the raster's own pixel and enclosure answers on a grid
 * small enough to work out by hand. The first test turns a polygon or a pixel list into a mask and
 * a model into an intersector handle, then compares the query's answer with the flag in the table
 * row. The second asks an IntersectionRaster directly about rounding, depth, mask origin and empty
 * entries. Both use one matrix and viewport, in which world y runs up while mask rows run down.
 */
#include "ToolboxTestSupport.h"

#include "IntersectionRaster.h"
#include "TriIntersector.h"

#include "util/Triangulator.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace toolboxtest;

// A 16 x 16 viewport whose matrix maps world x and y from 0 to 16 onto it (exactly, in binary): a
// world point (x, y) lands on pixel (round(x), round(16 - y)); z from -1 to 1 is the depth range.
constexpr int SIZE = 16;
const Floats16 MATRIX = boxClip({0, 0, -1}, {SIZE, SIZE, 1});
const std::int32_t VIEWPORT[4] = {0, 0, SIZE, SIZE};

using Polygon = std::vector<std::array<double, 2>>;

// Even-odd test: each polygon edge crossed to the right of the point flips the answer. The strict
// comparisons count a vertex at height y once and skip horizontal edges, which would divide by
// zero. They also make the borders half-open: for the square from 2 to 14, x = 2 is inside and x =
// 14 is outside.
bool inside(const Polygon& poly, double x, double y) {
    bool in = false;
    // Starting j at the last vertex includes the closing edge. For an empty polygon j wraps
    // around, but the loop body never runs.
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const auto& a = poly[i];
        const auto& b = poly[j];
        if ((a[1] > y) != (b[1] > y) && x < (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]) + a[0])
            in = !in;
    }
    return in;
}

// The mask of a lasso: cell (px, py) set when the pixel's centre, world (px, 16 - py), is inside.
std::vector<std::int32_t> maskOf(const Polygon& lasso) {
    // Row-major from the top. The square from 2 to 14 sets columns 2 to 13 and rows 3 to 14, since
    // world y = 2 falls on row 14.
    std::vector<std::int32_t> mask(SIZE * SIZE, 0);
    for (int py = 0; py < SIZE; ++py)
        for (int px = 0; px < SIZE; ++px)
            mask[py * SIZE + px] = inside(lasso, px, SIZE - py) ? 1 : 0;
    return mask;
}

// Cells are given as (px, py) and set to 7, so the rows expecting true also show that a value
// other than 1 counts as set.
std::vector<std::int32_t> maskOfPixels(const std::vector<std::array<int, 2>>& pixels) {
    std::vector<std::int32_t> mask(SIZE * SIZE, 0);
    for (const auto& p : pixels)
        mask[p[1] * SIZE + p[0]] = 7;
    return mask;
}

struct Model {
    std::vector<std::vector<Vector3f>> triangles; // one part each
    std::optional<std::pair<Point, Point>> box = std::nullopt;
};

// Builds a new intersector on each call, so no table row can affect another. The triangles become
// separate parts of one handle, and the last two zeros put the mask's origin at the viewport's
// corner.
bool lasso(const Model& model, const std::vector<std::int32_t>& mask) {
    std::unique_ptr<Intersector> intersector(Intersector::createIntersector());
    util::Triangulator triangulator;
    const std::uint64_t h = intersector->createHandle();
    for (const auto& t : model.triangles)
        intersector->addEntry(h, *gnrtest::meshOf(t, {{0, 1, 2}}), identity().data(), triangulator);
    if (model.box)
        intersector->setOABBox(h, *boxMesh(model.box->first, model.box->second), triangulator);
    return intersector->lassoIntersects(h, MATRIX.data(), VIEWPORT, mask.data(), SIZE, SIZE, 0, 0);
}

} // namespace

TEST(ToolboxLasso, ModelsAgainstMasks) {
    const Polygon square = {{2, 2}, {14, 2}, {14, 14}, {2, 14}};
    // A U: the notch runs from x 5.5 to 10.5, y 7 up to the top.
    const Polygon u = {{2, 2}, {14, 2}, {14, 14}, {10.5, 14}, {10.5, 7}, {5.5, 7}, {5.5, 14}, {2, 14}};
    // With each cell set, a false answer can only come from leaving the mask, the depth range or
    // the box test.
    const std::vector<std::int32_t> full(SIZE * SIZE, 1);
    const std::vector<Vector3f> inSquare = {{4, 4, 0}, {12, 4, 0}, {8, 12, 0}};
    struct Row {
        const char* what;
        Model model;
        std::vector<std::int32_t> mask;
        bool enclosed;
    };
    // In the U's failing row the three vertices lie on set cells, but the edge at y = 12 follows
    // mask row 4, whose cells 6 to 10 are clear, so testing vertices alone would wrongly pass. The
    // box rows show that a box can only reject: one wholly off the mask fails the model, while
    // clear cells beneath a box do not matter.
    const std::vector<Row> rows = {
        {"a convex model inside", {{inSquare}}, maskOf(square), true},
        {"a convex model across the lasso's border", {{{{4, 4, 0}, {20, 4, 0}, {8, 12, 0}}}}, maskOf(square), false},
        {"vertices in both arms of a U and below, an edge across its notch",
         {{{{4, 12, 0}, {12, 12, 0}, {8, 4, 0}}}},
         maskOf(u),
         false},
        {"inside one arm of the U", {{{{2.5f, 12, 0}, {5, 12, 0}, {3.5f, 4, 0}}}}, maskOf(u), true},
        {"a second part outside fails the model", {{inSquare, {{-5, 5, 0}, {1, 5, 0}, {0, 6, 0}}}}, full, false},
        {"a vertex with depth 1.25 (z = 1.5)", {{{{4, 4, 0}, {12, 4, 1.5f}, {8, 12, 0}}}}, full, false},
        {"a vertex with depth 0.95", {{{{4, 4, 0}, {12, 4, 0.9f}, {8, 12, 0}}}}, full, true},
        {"a vertex on px = maskWidth", {{{{4, 4, 0}, {16, 4, 0}, {8, 12, 0}}}}, full, false},
        {"a vertex on px = maskWidth - 1", {{{{4, 4, 0}, {15, 4, 0}, {8, 12, 0}}}}, full, true},
        {"a vertex on py = maskHeight (y = 0)", {{{{4, 0, 0}, {12, 4, 0}, {8, 12, 0}}}}, full, false},
        {"x = 2.5 rounds to pixel 3",
         {{{{2.5f, 5, 0}, {2.5f, 6, 0}, {2.5f, 7, 0}}}},
         maskOfPixels({{3, 11}, {3, 10}, {3, 9}}),
         true},
        {"... not to pixel 2",
         {{{{2.5f, 5, 0}, {2.5f, 6, 0}, {2.5f, 7, 0}}}},
         maskOfPixels({{2, 11}, {2, 10}, {2, 9}}),
         false},
        {"x = -0.5 rounds to pixel -1, outside", {{{{-0.5f, 5, 0}, {1, 5, 0}, {1, 6, 0}}}}, full, false},
        {"a box left of the mask decides alone",
         {{inSquare}, std::pair{Point{-30, 0, 0}, Point{-20, 5, 0.5}}},
         full,
         false},
        {"a box partly over the mask decides nothing",
         {{inSquare}, std::pair{Point{-5, 0, 0}, Point{5, 5, 0.5}}},
         full,
         true},
        {"a box partly over the mask, the parts outside the lasso",
         {{inSquare}, std::pair{Point{-5, 0, 0}, Point{5, 5, 0.5}}},
         maskOfPixels({{5, 11}}),
         false},
        {"a triangle within one pixel: its degenerate edges pass",
         {{{{5, 5, 0}, {5.1f, 5.1f, 0}, {4.9f, 5.2f, 0}}}},
         maskOfPixels({{5, 11}}),
         true},
        {"a box alone, over the mask", {{}, std::pair{Point{3, 3, 0}, Point{5, 5, 0.5}}}, maskOfPixels({{0, 0}}), true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(lasso(row.model, row.mask), row.enclosed) << row.what;
}

TEST(ToolboxLasso, PixelsAndEmptyEntries) {
    const std::vector<std::int32_t> full(SIZE * SIZE, 1);
    const toolbox::IntersectionRaster raster(MATRIX.data(), VIEWPORT, full.data(), SIZE, SIZE, 0, 0);
    struct Case {
        Vector3f p;
        std::int64_t px, py;
        bool depth;
    };
    // Halves round away from zero: -2.5 gives -3, and y = 5.5 gives 16 - 5.5 = 10.5, so row 11.
    // Depth is (z + 1) / 2 with its lower end included, and the pixel is still expected when the
    // depth is out of range.
    const Case cases[] = {
        {{2.5f, 5, 0}, 3, 11, true},    {{-0.5f, 5, 0}, -1, 11, true}, {{-2.5f, 5, 0}, -3, 11, true},
        {{4.4f, 4.6f, 0}, 4, 11, true}, {{5, 5, -1}, 5, 11, true},     {{5, 5, 1.0001f}, 5, 11, false},
        {{5, 5, -1.5f}, 5, 11, false},  {{5, 5.5f, 0}, 5, 11, true},   {{5, 4.5f, 0}, 5, 12, true},
    };
    for (const Case& c : cases) {
        const auto px = raster.toPixel(c.p);
        EXPECT_EQ(px.x, c.px) << c.p.x;
        EXPECT_EQ(px.y, c.py) << c.p.y;
        EXPECT_EQ(px.depthInRange, c.depth) << c.p.z;
    }
    // The mask's origin moves the pixels; its rows run from the top.
    const toolbox::IntersectionRaster shifted(MATRIX.data(), VIEWPORT, full.data(), SIZE, SIZE, 2, 3);
    // Viewport pixel (5, 11) less the origin (2, 3) is mask cell (3, 8).
    EXPECT_EQ(shifted.toPixel({5, 5, 0}).x, 3);
    EXPECT_EQ(shifted.toPixel({5, 5, 0}).y, 8);
    // Each axis needs its own bounds check: (16, 0) as a flat index is 16, which is the set cell
    // (0, 1).
    EXPECT_FALSE(raster.isSet(SIZE, 0));
    EXPECT_FALSE(raster.isSet(0, SIZE));
    EXPECT_TRUE(raster.isSet(SIZE - 1, SIZE - 1));

    // An entry with no parts and no box is enclosed by any lasso; a box without corners is not.
    const std::vector<std::int32_t> empty(SIZE * SIZE, 0);
    const toolbox::IntersectionRaster none(MATRIX.data(), VIEWPORT, empty.data(), SIZE, SIZE, 0, 0);
    toolbox::TriIntersector::Entry entry;
    EXPECT_TRUE(none.encloses(entry));
    entry.box = std::make_shared<util::TriangleMesh>(util::TriangleMesh::FloatList{}, std::nullopt,
                                                     util::TriangleMesh::UVLists{}, util::TriangleMesh::IndexList{},
                                                     std::nullopt);
    // The full mask rules out clear cells as the reason for the false answer.
    EXPECT_FALSE(raster.encloses(entry));
}
