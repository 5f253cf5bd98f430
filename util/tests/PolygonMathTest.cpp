/*
 * Checks normal, plane and area of polygons given as vertices, with an index list that picks the
 * corners and their order. Corner order decides the sign of the normal, while the area comes out
 * positive either way. Input without an area has a defined result as well: a fallback normal with
 * a false return, or an area of 0.
 */
#include "util/PolygonMath.h"

#include <gtest/gtest.h>

namespace {

using util::Vector3f;

const std::vector<Vector3f> SQUARE = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

TEST(PolygonMathTest, NormalFollowsCornerOrder) {
    struct Case {
        std::vector<std::uint32_t> indices;
        Vector3f normal;
        bool ok;
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, {0, 0, 1}, true}, {{3, 2, 1, 0}, {0, 0, -1}, true}, {{0, 1}, {0, 1, 0}, false},
        {{0, 0, 0}, {0, 1, 0}, false},   {{0, 1, 0, 1}, {0, 1, 0}, false},
    };
    for (const Case& c : cases) {
        // No case expects this value, so a normal left unwritten on failure would be noticed.
        // Failing input must give (0, 1, 0): too few corners, one corner repeated, or a path that
        // runs back over itself.
        Vector3f n{7, 7, 7};
        EXPECT_EQ(util::computePolygonNormal(SQUARE, &c.indices, n), c.ok);
        EXPECT_EQ(n, c.normal);
    }
    Vector3f all;
    // A null index list stands for all vertices in their order.
    EXPECT_TRUE(util::computePolygonNormal(SQUARE, nullptr, all));
    EXPECT_EQ(all, (Vector3f{0, 0, 1}));
}

TEST(PolygonMathTest, PlaneOfAllVertices) {
    const std::vector<Vector3f> raised = {{0, 0, 2}, {1, 0, 2}, {1, 1, 2}};
    float plane[4];
    util::computePolygonPlane(raised, plane);
    EXPECT_EQ(plane[0], 0.0f);
    EXPECT_EQ(plane[1], 0.0f);
    EXPECT_EQ(plane[2], 1.0f);
    // The fourth value makes normal * point + d zero on the plane: 1 * 2 - 2 = 0.
    EXPECT_EQ(plane[3], -2.0f);
}

TEST(PolygonMathTest, AreaAcrossTheDominantAxis) {
    const std::vector<Vector3f> xz = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    EXPECT_DOUBLE_EQ(util::computePolygonArea(xz, std::vector<std::uint32_t>{0, 1, 2, 3}, Vector3f{0, 1, 0}), 1.0);
    EXPECT_DOUBLE_EQ(util::computePolygonArea(xz, std::vector<std::uint32_t>{0, 1}, Vector3f{0, 1, 0}), 0.0);
    EXPECT_DOUBLE_EQ(util::computePolygonArea(SQUARE, std::vector<std::uint32_t>{0, 1, 2, 3}, Vector3f{0, 0, 1}), 1.0);
    // A tilted square of side 2 seen along its unit normal.
    const float r = 0.70710678f;
    // Seen along y or z, the square shrinks to 2 * 1.414 = 2.83. Dividing by the normal's
    // component 0.7071 restores 4, which works only with a unit normal.
    const std::vector<Vector3f> tilted = {{0, 0, 0}, {2, 0, 0}, {2, 2 * r, 2 * r}, {0, 2 * r, 2 * r}};
    EXPECT_NEAR(util::computePolygonArea(tilted, std::vector<std::uint32_t>{0, 1, 2, 3}, Vector3f{0, -r, r}), 4.0,
                1e-5);
}

TEST(PolygonMathTest, AreaOfALargePolygonUsesTheHeap) {
    // A 40-gon approximating the unit circle, above the stack limit of 30 corners.
    std::vector<Vector3f> circle;
    std::vector<std::uint32_t> indices;
    const int n = 40;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * 3.14159265358979 * i / n;
        // The negative sine makes the corners run counterclockwise around +y, matching the normal
        // passed below.
        circle.push_back(Vector3f{float(std::cos(a)), 0, float(-std::sin(a))});
        indices.push_back(static_cast<std::uint32_t>(i));
    }
    // Forty triangles from the centre, each 0.5 * sin(2 * pi / 40), sum to about 3.129, a little
    // less than pi for the circle.
    const double expected = 0.5 * n * std::sin(2 * 3.14159265358979 / n);
    EXPECT_NEAR(util::computePolygonArea(circle, indices, Vector3f{0, 1, 0}), expected, 1e-5);
}

} // namespace
