#include "util/PointInsideTriangleMesh.h"

#include <gtest/gtest.h>

namespace {

using Floats = std::vector<float>;
using Indices = std::vector<std::uint32_t>;

// The closed unit cube as twelve triangles; the top and bottom diagonals run from corner 0 to 2
// (and 4 to 6), so the ray up through the centre passes exactly through a shared edge twice.
const Floats CUBE{0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0, 1, 1};
const Indices CUBE_TRIANGLES{0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                             1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};

TEST(PointInsideTriangleMesh, RayParityOverTheCube) {
    struct Case {
        Floats point;
        bool inside;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f}, true},   // the ray leaves through the top's shared diagonal: once
        {{0.3f, 0.5f, 0.6f}, true},   // through the middle of one top triangle
        {{0.5f, 1.5f, 0.5f}, false},  // above: the ray misses
        {{0.5f, -0.5f, 0.5f}, false}, // below: in and out again
        {{1.5f, 0.5f, 0.5f}, false},  // beside
    };
    for (const Case& c : cases)
        EXPECT_EQ(util::isPointInsideTriangleMesh(c.point.data(), CUBE, CUBE_TRIANGLES), c.inside)
            << c.point[0] << " " << c.point[1] << " " << c.point[2];
}

TEST(PointInsideTriangleMesh, FlatAndBrokenTrianglesAreIgnored) {
    const float point[3] = {0.2f, 0, 0.2f};
    // A triangle above the point, then the same one shrunk until |det| is below 1e-5.
    const Floats big{0, 1, 0, 1, 1, 0, 0, 1, 1};
    EXPECT_TRUE(util::isPointInsideTriangleMesh(point, big, {0, 1, 2}));
    const Floats tiny{0.2f, 1, 0.2f, 0.2021f, 1, 0.2f, 0.2f, 1, 0.2021f};
    EXPECT_FALSE(util::isPointInsideTriangleMesh(point, tiny, {0, 1, 2}));
    // A triangle naming a vertex that does not exist is skipped.
    EXPECT_FALSE(util::isPointInsideTriangleMesh(point, big, {0, 1, 7}));
    EXPECT_FALSE(util::isPointInsideTriangleMesh(point, {}, {}));
}

} // namespace
