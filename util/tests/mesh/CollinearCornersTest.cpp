#include "MeshCleanupSupport.h"

#include "util/mesh/CollinearCorners.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using util::Mesh;
using util::Vector3f;

constexpr float TOLERANCE = 0.0008f;

// A 3 x 3 square whose bottom side carries the given extra corners.
Mesh squareWithBottomCorners(const std::vector<Vector3f>& extra) {
    std::vector<Vector3f> v{{0, 0, 0}};
    v.insert(v.end(), extra.begin(), extra.end());
    v.insert(v.end(), {{3, 0, 0}, {3, 3, 0}, {0, 3, 0}});
    std::vector<std::uint32_t> corners(v.size());
    for (std::uint32_t i = 0; i < corners.size(); ++i)
        corners[i] = i;
    Mesh m("m", v, {Mesh::Polygon(corners)});
    util::mesh::updateFaceNormals(m);
    return m;
}

// The offset below the bottom side at x = 1.5 at which the smaller distance of the corner's
// neighbours from the lines through it is d.
float offsetForDistance(double d) {
    return static_cast<float>(std::sqrt(2.25 * d * d / (9.0 - d * d)));
}

TEST(RemoveCollinearCorners, DistanceAgainstTolerance) {
    struct Row {
        double distance;
        bool removed;
    };
    for (const Row& r : {Row{0.0007, true}, Row{0.0009, false}}) {
        SCOPED_TRACE(r.distance);
        const float h = offsetForDistance(r.distance);
        Mesh m = squareWithBottomCorners({{1.5f, -h, 0}});
        const Vector3f& p = m.vertices[0];
        const Vector3f& c = m.vertices[1];
        const Vector3f& n = m.vertices[2];
        const double value = std::min(util::pointLineDistanceSquared(n, c, p), util::pointLineDistanceSquared(p, c, n));
        EXPECT_NEAR(std::sqrt(value), r.distance, 1e-6);
        util::mesh::removeCollinearCorners(m, TOLERANCE, nullptr);
        meshtest::expectValidMesh(m, "collinear");
        EXPECT_EQ(m.faces[0].indices.size(), r.removed ? 4u : 5u);
        EXPECT_EQ(m.vertices.size(), r.removed ? 4u : 5u);
    }
}

TEST(RemoveCollinearCorners, SmallerValueFirstThenNeighbourReevaluated) {
    struct Row {
        const char* name;
        std::vector<Vector3f> extra;
        std::vector<Vector3f> kept; // the extra corners that stay
    };
    const std::vector<Row> rows{
        // Both qualify; the first has the smaller value, and without it the second no longer does.
        {"smaller first", {{1, -0.0007f, 0}, {1.5f, -0.0008f, 0}}, {{1.5f, -0.0008f, 0}}},
        // The same pair mirrored: now the second has the smaller value and goes.
        {"smaller first, mirrored", {{1.5f, -0.0008f, 0}, {2, -0.0007f, 0}}, {{1.5f, -0.0008f, 0}}},
        // Equal values (a mirror-symmetric pair): the lower position goes first.
        {"tie by position", {{1, -0.0006f, 0}, {2, -0.0006f, 0}}, {{2, -0.0006f, 0}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Mesh m = squareWithBottomCorners(r.extra);
        util::mesh::removeCollinearCorners(m, TOLERANCE, nullptr);
        meshtest::expectValidMesh(m, r.name);
        ASSERT_EQ(m.faces.size(), 1u);
        ASSERT_EQ(m.faces[0].indices.size(), 4u + r.kept.size());
        for (std::size_t k = 0; k < r.kept.size(); ++k)
            EXPECT_EQ(m.vertices[m.faces[0].indices[1 + k]], r.kept[k]);
    }
}

TEST(RemoveCollinearCorners, SelectionAndCollapsedFaces) {
    // Only selected vertices are candidates; the selection is compacted with the vertices.
    Mesh m = squareWithBottomCorners({{1, 0, 0}, {2, 0, 0}});
    std::vector<bool> selection{false, false, true, false, false, false};
    util::mesh::removeCollinearCorners(m, TOLERANCE, &selection);
    EXPECT_EQ(m.faces[0].indices.size(), 5u);
    EXPECT_EQ(m.vertices.size(), 5u);
    EXPECT_EQ(selection, (std::vector<bool>{false, false, false, false, false}));

    // A sliver triangle beside a kept face loses a corner, is emptied and removed.
    const std::vector<Vector3f> v{{0, 0, 0}, {1, 0.0001f, 0}, {2, 0, 0}, {2, 2, 0}};
    Mesh sliver("m", v, {Mesh::Polygon({0, 1, 2}), Mesh::Polygon({0, 2, 3})});
    util::mesh::updateFaceNormals(sliver);
    util::mesh::removeCollinearCorners(sliver, TOLERANCE, nullptr);
    meshtest::expectValidMesh(sliver, "sliver");
    ASSERT_EQ(sliver.faces.size(), 1u);
    EXPECT_EQ(sliver.faces[0].indices.size(), 3u);
    EXPECT_EQ(sliver.vertices.size(), 3u);

    // A face with fewer than three corners is emptied by the face pass.
    Mesh::Polygon line({0, 1});
    EXPECT_TRUE(util::removeCollinearFaceCorners(v, line, 1e-6, nullptr));
    EXPECT_TRUE(line.isEmpty());
    // A face without candidates is reported unchanged.
    Mesh::Polygon square({0, 2, 3});
    EXPECT_FALSE(util::removeCollinearFaceCorners(v, square, 1e-6, nullptr));
}

TEST(RemoveCollinearCorners, RemovedCornersRepeatThePrecedingKeptVertex) {
    const std::vector<Vector3f> v{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}};
    Mesh::Polygon face({1, 2, 3, 4, 5, 0});
    ASSERT_TRUE(util::removeCollinearFaceCorners(v, face, 1e-6, nullptr));
    EXPECT_EQ(face.indices, (std::vector<std::uint32_t>{0, 0, 3, 4, 5, 0}));
}

} // namespace
