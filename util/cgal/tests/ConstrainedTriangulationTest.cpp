/*
 * Checks the ring triangulation by signed areas, triangle counts and refusals. All rings lie one
 * after the other in a single point list, and each entry of the second argument is the index just
 * past a ring's last point. Triangles index into that same list, so a result can be measured
 * directly against the input.
 */
#include "util/cgal/ConstrainedTriangulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using Points = std::vector<std::array<double, 2>>;

// Positive for a counter-clockwise triangle: (0,0), (2,0), (0,2) gives 2.
double signedArea(const Points& p, const std::array<std::uint32_t, 3>& t) {
    const auto& a = p[t[0]];
    const auto& b = p[t[1]];
    const auto& c = p[t[2]];
    return 0.5 * ((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]));
}

} // namespace

TEST(ConstrainedTriangulationTest, OddRegionsOfNestedRingsCounterClockwise) {
    // A 10 x 10 square, a 6 x 6 hole, and an island of 2 x 2 inside the hole; the hole is wound
    // like the outline, as the odd rule does not read windings.
    const Points points = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {2, 2}, {8, 2},
                           {8, 8}, {2, 8},  {4, 4},   {6, 4},  {6, 6}, {4, 6}};
    std::vector<std::array<std::uint32_t, 3>> triangles;
    // The ends 4, 8, 12 cut the list into points 0-3, 4-7 and 8-11.
    ASSERT_TRUE(cgal::triangulateRings(points, {4, 8, 12}, triangles));
    double area = 0;
    for (const auto& t : triangles) {
        EXPECT_GT(signedArea(points, t), 0);
        area += signedArea(points, t);
    }
    // Crossing one ring gets inside, two gets into the hole, three onto the island, so the odd
    // regions cover 68.
    EXPECT_DOUBLE_EQ(area, 100 - 36 + 4);
    // Outline with hole: 8 corners + 2 - 2 = 8 triangles; the island: 2.
    EXPECT_EQ(triangles.size(), 10u);
}

TEST(ConstrainedTriangulationTest, RefusesWhatItDoesNotTakeAsGiven) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string name;
        Points points;
        std::vector<std::size_t> ringEnds;
    };
    const Case cases[] = {
        {"ring of two points", {{0, 0}, {1, 0}, {0, 0}, {1, 0}, {1, 1}}, {2, 5}},
        {"non-finite coordinate", {{0, 0}, {1, 0}, {nan, 1}}, {3}},
        {"repeated point", {{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1}}, {6}},
        {"crossing rings", {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, 2}, {6, 2}, {6, 3}, {2, 3}}, {4, 8}},
        {"self-crossing ring", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, {4}},
        {"hole corner on the outline", {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, 0}, {3, 1}, {1, 1}}, {4, 7}},
        {"overlapping edges", {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 0}, {3, 0}, {2, -1}}, {4, 7}},
        {"all on one line", {{0, 0}, {1, 0}, {2, 0}}, {3}},
        {"ring ends beyond the points", {{0, 0}, {1, 0}, {0, 1}}, {4}},
        {"no ring", {}, {}},
    };
    for (const Case& c : cases) {
        // The leftover triangle makes the emptiness check below meaningful: a refusal has to clear
        // the output, not just leave it alone.
        std::vector<std::array<std::uint32_t, 3>> triangles = {{9, 9, 9}};
        EXPECT_FALSE(cgal::triangulateRings(c.points, c.ringEnds, triangles)) << c.name;
        EXPECT_TRUE(triangles.empty()) << c.name;
    }
}

TEST(ConstrainedTriangulationTest, CollinearCornersOfARingStay) {
    // Corners in the middle of edges are corners of triangles, not skipped.
    const Points points = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {0, 1}};
    std::vector<std::array<std::uint32_t, 3>> triangles;
    ASSERT_TRUE(cgal::triangulateRings(points, {6}, triangles));
    // A simple ring of n corners gives n - 2 triangles, here 6 - 2. Leaving out the two corners
    // inside the bottom edge would give the same area with only 2.
    EXPECT_EQ(triangles.size(), 4u);
    std::vector<bool> used(points.size(), false);
    for (const auto& t : triangles) {
        EXPECT_GT(signedArea(points, t), 0);
        for (std::uint32_t v : t)
            used[v] = true;
    }
    for (std::size_t i = 0; i < used.size(); ++i)
        EXPECT_TRUE(used[i]) << i;
}
