#include "util/mesh/TriangleBoxOverlap.h"

#include "cgaltest/RayOracles.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using util::Vector3f;

const Vector3f ORIGIN{0, 0, 0};
const Vector3f UNIT{1, 1, 1};

} // namespace

TEST(TriangleBoxOverlap, CasesAroundTheUnitCube) {
    struct Case {
        const char* what;
        Vector3f a, b, c;
        bool overlaps;
    };
    const Case cases[] = {
        {"inside", {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, true},
        {"enclosing the cube's cross-section", {-10, -10, 0}, {10, -10, 0}, {0, 20, 0}, true},
        {"touching a face from outside", {1, -0.5f, -0.5f}, {1, 0.5f, -0.5f}, {1, 0, 0.5f}, true},
        {"just off a face", {1.0001f, -0.5f, -0.5f}, {1.0001f, 0.5f, -0.5f}, {1.0001f, 0, 0.5f}, false},
        {"touching an edge with a vertex", {1, 1, 0}, {2, 1, 0}, {2, 2, 0}, true},
        {"touching a corner with a vertex", {1, 1, 1}, {2, 1, 1}, {1, 2, 1}, true},
        // Every box axis overlaps, but the edge-axis cross product (1, 1, 0) x z separates.
        {"beyond a cube edge, separated by an edge axis", {1.6f, 0.5f, -1}, {0.5f, 1.6f, -1}, {1.6f, 0.5f, 1}, false},
        // Box axes and edge axes overlap; only the plane x + y + z = 3.1 misses the corner.
        {"plane past the corner", {3.1f, 0, 0}, {0, 3.1f, 0}, {0, 0, 3.1f}, false},
        {"plane through the corner", {3, 0, 0}, {0, 3, 0}, {0, 0, 3}, true},
        {"degenerate triangle through the cube", {-2, 0, 0}, {2, 0, 0}, {0, 0, 0}, true},
        {"degenerate triangle beside it", {-2, 0, 1.5f}, {2, 0, 1.5f}, {0, 0, 1.5f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(util::mesh::triangleBoxOverlap(c.a, c.b, c.c, ORIGIN, UNIT), c.overlaps) << c.what;
    // The box is moved by its centre and sized by its half extents.
    EXPECT_TRUE(
        util::mesh::triangleBoxOverlap({10, 0, 0}, {10.5f, 0, 0}, {10, 0.5f, 0}, {10, 0, 0}, {0.1f, 0.1f, 0.1f}));
    EXPECT_FALSE(
        util::mesh::triangleBoxOverlap({10, 0, 0.2f}, {10.5f, 0, 0.2f}, {10, 0.5f, 0.2f}, {10, 0, 0}, {1, 1, 0.1f}));
}

// Random triangles against CGAL's exact triangle-box test, leaving out those whose answer changes
// when the box grows or shrinks by 1e-4 (single precision decides those either way).
TEST(TriangleBoxOverlap, AgreesWithTheExactTestAwayFromTouching) {
    std::mt19937 rng(140);
    std::uniform_real_distribution<float> coordinate(-3, 3);
    std::uniform_real_distribution<float> extent(0.05f, 2);
    int compared = 0;
    int overlapping = 0;
    for (int i = 0; i < 20000; ++i) {
        const Vector3f v[3] = {{coordinate(rng), coordinate(rng), coordinate(rng)},
                               {coordinate(rng), coordinate(rng), coordinate(rng)},
                               {coordinate(rng), coordinate(rng), coordinate(rng)}};
        const Vector3f c{coordinate(rng) / 3, coordinate(rng) / 3, coordinate(rng) / 3};
        const Vector3f h{extent(rng), extent(rng), extent(rng)};
        const std::array<std::array<double, 3>, 3> t = {
            {{v[0].x, v[0].y, v[0].z}, {v[1].x, v[1].y, v[1].z}, {v[2].x, v[2].y, v[2].z}}};
        const auto exact = [&](double grow) {
            return cgaltest::triangleMeetsBox(t, {c.x - h.x - grow, c.y - h.y - grow, c.z - h.z - grow},
                                              {c.x + h.x + grow, c.y + h.y + grow, c.z + h.z + grow});
        };
        const bool grown = exact(1e-4);
        if (grown != exact(-1e-4))
            continue;
        ++compared;
        overlapping += grown;
        ASSERT_EQ(util::mesh::triangleBoxOverlap(v[0], v[1], v[2], c, h), grown) << "case " << i;
    }
    EXPECT_GT(compared, 19000);
    EXPECT_GT(overlapping, 3000);
    EXPECT_LT(overlapping, compared - 3000);
}
