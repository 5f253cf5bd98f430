/*
 * Checks the intersection of a line with one triangle, then the location of a point on a mesh
 * along a direction. Results come back through reference arguments: the line test fills a distance
 * and two weights, the mesh search three vertex indices and a weight for each. The mesh cases
 * share a small square in which every expected weight can be worked out by hand.
 */
#include "util/polygon/TriangleLocation.h"
#include "util/TriangleMesh.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using util::Vector3f;

// Two triangles in the plane z = 0: (0,0)-(2,0)-(0,2) and (2,0)-(2,2)-(0,2).
std::unique_ptr<util::TriangleMesh> square() {
    return std::make_unique<util::TriangleMesh>(util::TriangleMesh::FloatList{0, 0, 0, 2, 0, 0, 0, 2, 0, 2, 2, 0},
                                                std::nullopt, util::TriangleMesh::UVLists{},
                                                util::TriangleMesh::IndexList{0, 1, 2, 1, 3, 2}, std::nullopt);
}

TEST(IntersectLineTriangleTest, HitsBehindAndParallelMisses) {
    float t = 0, u = 0, v = 0;
    const Vector3f a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};
    // The line is not a ray: 1 + t * 1 = 0 gives t = -1, and a negative t still counts as a hit.
    ASSERT_TRUE(util::intersectLineTriangle({0.25f, 0.25f, 1}, {0, 0, 1}, a, b, c, t, u, v));
    EXPECT_FLOAT_EQ(t, -1.0f); // behind the origin
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(v, 0.25f);
    // A line in the triangle's plane never hits; nor does one that misses it.
    EXPECT_FALSE(util::intersectLineTriangle({-1, 0.25f, 0}, {1, 0, 0}, a, b, c, t, u, v));
    // The line meets the plane at (0.8, 0.8), where u + v = 1.6 exceeds 1, so the point lies
    // beyond the slanted edge.
    EXPECT_FALSE(util::intersectLineTriangle({0.8f, 0.8f, 1}, {0, 0, -1}, a, b, c, t, u, v));
}

TEST(LocatePointOnTrianglesTest, Cases) {
    const auto mesh = square();
    const Vector3f up{0, 0, 1};
    struct Case {
        const char* name;
        Vector3f p, d;
        // Matters for points outside the mesh: true extrapolates the weights over the triangle,
        // false clamps to its edge, so (3,1) becomes (2,1).
        bool nearestTriangle;
        std::array<std::uint64_t, 3> indices;
        std::array<float, 3> weights;
    };
    // Weights follow the order of the indices and sum to 1. For 1, 3, 2: 0.25 * (2,0) + 0.5 *
    // (2,2) + 0.25 * (0,2) = (1.5,1.5).
    const Case cases[] = {
        {"above the first triangle, looking down", {0.5f, 0.5f, 3}, {0, 0, -1}, true, {0, 1, 2}, {0.5f, 0.25f, 0.25f}},
        {"below the second, looking up", {1.5f, 1.5f, -2}, {0, 0, 1}, false, {1, 3, 2}, {0.25f, 0.5f, 0.25f}},
        {"on a vertex", {2, 0, 1}, {0, 0, -1}, true, {0, 1, 2}, {0, 1, 0}},
        // Outside: the nearest edge is (2,0)-(2,2) of the second triangle; weights extrapolate.
        {"outside, nearest triangle", {3, 1, 1}, {0, 0, -1}, true, {1, 3, 2}, {0.5f, 1.0f, -0.5f}},
        {"outside, nearest edge", {3, 1, 1}, {0, 0, -1}, false, {1, 3, 2}, {0.5f, 0.5f, 0}},
        // Parallel to the plane: the point itself (z = 0 here) is located.
        {"parallel direction", {3, 1, 0}, {1, 0, 0}, false, {1, 3, 2}, {0.5f, 0.5f, 0}},
    };
    for (const Case& c : cases) {
        // No case expects a 9, so an output left unwritten fails the comparison.
        std::array<std::uint64_t, 3> indices{9, 9, 9};
        std::array<float, 3> weights{9, 9, 9};
        util::locatePointOnTriangles(c.p, c.d, *mesh, up, indices, weights, c.nearestTriangle);
        EXPECT_EQ(indices, c.indices) << c.name;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(weights[k], c.weights[k], 1e-6f) << c.name << " weight " << k;
    }
}

TEST(LocatePointOnTrianglesTest, EmptyMeshLeavesOutputs) {
    // One vertex but no triangles, so there is nothing to locate on.
    const util::TriangleMesh empty(util::TriangleMesh::FloatList{0, 0, 0}, std::nullopt, util::TriangleMesh::UVLists{},
                                   util::TriangleMesh::IndexList{}, std::nullopt);
    std::array<std::uint64_t, 3> indices{7, 8, 9};
    std::array<float, 3> weights{0.1f, 0.2f, 0.3f};
    for (const bool nearest : {true, false}) {
        util::locatePointOnTriangles({0, 0, 1}, {0, 0, -1}, empty, {0, 0, 1}, indices, weights, nearest);
        EXPECT_EQ(indices, (std::array<std::uint64_t, 3>{7, 8, 9}));
        EXPECT_EQ(weights, (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
    }
}

} // namespace
