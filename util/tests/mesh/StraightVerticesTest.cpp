#include "MeshCleanupSupport.h"

#include "util/Mesh.h"
#include "util/PolygonMath.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/StraightVertices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using util::Mesh;
using util::Vector3f;

// Two unit squares side by side; vertex 6 sits in the middle of their shared edge.
Mesh twoSquares() {
    const std::vector<Vector3f> v{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0.5f, 0}};
    return Mesh("m", v, {Mesh::Polygon({0, 1, 6, 4, 5}), Mesh::Polygon({1, 2, 3, 4, 6})});
}

TEST(RemoveStraightVertices, SharedMidEdgeVertexLeavesBothFacesAndTheVertexList) {
    Mesh m = twoSquares();
    EXPECT_EQ(util::mesh::removeStraightVertices(m, 2.0f, true, nullptr, false), 2u);
    EXPECT_EQ(m.vertices.size(), 6u);
    EXPECT_EQ(m.faces[0].indices.size(), 4u);
    EXPECT_EQ(m.faces[1].indices.size(), 4u);
}

TEST(RemoveStraightVertices, BoundaryAndBranchingVerticesStay) {
    // A mid-edge vertex on an open boundary edge stays when boundary vertices are kept.
    const std::vector<Vector3f> v{{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    Mesh open("m", v, {Mesh::Polygon({0, 1, 2, 3, 4})});
    EXPECT_EQ(util::mesh::removeStraightVertices(open, 2.0f, true, nullptr, true), 0u);
    EXPECT_EQ(util::mesh::removeStraightVertices(open, 2.0f, true, nullptr, false), 1u);
    // Vertex 4 of the two squares has three edges: never removed.
    Mesh m = twoSquares();
    util::mesh::removeStraightVertices(m, 2.0f, true, nullptr, false);
    EXPECT_EQ(m.vertices.size(), 6u);
}

TEST(RemoveStraightVertices, QualifyingTriangleIsRemoved) {
    const std::vector<Vector3f> v{{0, 0, 0}, {1, 0, 0}, {2, 0.001f, 0}, {1, 1, 0}};
    Mesh m("m", v, {Mesh::Polygon({0, 1, 2}), Mesh::Polygon({0, 2, 3})});
    EXPECT_GE(util::mesh::removeStraightVertices(m, 2.0f, false, nullptr, false), 1u);
    EXPECT_EQ(m.faces.size(), 1u);
    // The removed faces are reported by their indices before the call.
    Mesh again("m", v, {Mesh::Polygon({0, 2, 3}), Mesh::Polygon({0, 1, 2})});
    std::vector<std::uint32_t> removed{7};
    util::mesh::removeStraightVertices(again, 2.0f, false, nullptr, false, &removed);
    EXPECT_EQ(removed, std::vector<std::uint32_t>{1});
    Mesh none = twoSquares();
    util::mesh::removeStraightVertices(none, 2.0f, true, nullptr, false, &removed);
    EXPECT_TRUE(removed.empty());
}

// The two squares with vertex 6 moved off the shared edge so that the edges meet at the angle.
Mesh twoSquaresBentAt(double degrees) {
    Mesh m = twoSquares();
    m.vertices[6].x = 1.0f + static_cast<float>(0.5 * std::tan((180.0 - degrees) / 2.0 * M_PI / 180.0));
    util::mesh::updateFaceNormals(m);
    return m;
}

TEST(RemoveStraightVertices, AngleTolerance) {
    struct Row {
        double degrees;
        std::size_t removed;
    };
    for (const Row& r : {Row{178.5, 2}, Row{177.5, 0}, Row{180.0, 2}}) {
        Mesh m = twoSquaresBentAt(r.degrees);
        EXPECT_EQ(util::mesh::removeStraightVertices(m, 2.0f, false, nullptr, false), r.removed) << r.degrees;
        meshtest::expectValidMesh(m, "bent");
    }
}

TEST(RemoveStraightVertices, UVsOffInOneFaceKeepTheVertexInBoth) {
    Mesh m = twoSquares();
    // Face 0 runs 1 -> 6 -> 4 with UVs on the line; face 1 runs 4 -> 6 -> 1 with UVs bent at 6.
    m.uvSets[0] = {{0, 0}, {1, 0}, {1, 0.5f}, {1, 1}, {0, 1}, {0.3f, 0.5f}};
    m.faces[0].uvIndices[0] = {0, 1, 2, 3, 4};
    m.faces[1].uvIndices[0] = {1, 1, 3, 3, 5};
    ASSERT_TRUE(m.isCornerUVLinear(m.faces[0], 2));
    ASSERT_FALSE(m.isCornerUVLinear(m.faces[1], 4));
    EXPECT_EQ(util::mesh::removeStraightVertices(m, 2.0f, true, nullptr, false), 0u);
    EXPECT_EQ(m.faces[0].indices.size(), 5u);
    EXPECT_EQ(m.faces[1].indices.size(), 5u);
    // Unchecked, the UVs do not matter.
    EXPECT_EQ(util::mesh::removeStraightVertices(m, 2.0f, false, nullptr, false), 2u);
    meshtest::expectValidMesh(m, "unchecked");
}

TEST(RemoveStraightVertices, SelectionLimitsCandidatesAndIsRenumbered) {
    // Two squares with a straight vertex on each outer side: 6 on the left, 7 on the right.
    const std::vector<Vector3f> v{{0, 0, 0}, {1, 0, 0}, {2, 0, 0},    {2, 1, 0},
                                  {1, 1, 0}, {0, 1, 0}, {0, 0.5f, 0}, {2, 0.5f, 0}};
    Mesh m("m", v, {Mesh::Polygon({0, 1, 4, 5, 6}), Mesh::Polygon({1, 2, 7, 3, 4})});
    util::mesh::updateFaceNormals(m);
    std::vector<bool> selection{false, false, false, false, false, false, false, true};
    EXPECT_EQ(util::mesh::removeStraightVertices(m, 2.0f, false, &selection, false), 1u);
    EXPECT_EQ(m.vertices.size(), 7u);
    EXPECT_EQ(selection, (std::vector<bool>(7, false)));
    EXPECT_EQ(m.faces[0].indices.size(), 5u);
    EXPECT_EQ(m.faces[1].indices.size(), 4u);

    // Vertex 6 in the middle of the shared edge has a third edge to the unselected vertex 7:
    // selected with its edge neighbours, it still stays in every face.
    const std::vector<Vector3f> w{{0, 0, 0}, {1, 0, 0}, {2, 0, 0},    {2, 1, 0},
                                  {1, 1, 0}, {0, 1, 0}, {1, 0.5f, 0}, {0, 0.5f, 0}};
    Mesh branched("m", w, {Mesh::Polygon({0, 1, 6, 7}), Mesh::Polygon({7, 6, 4, 5}), Mesh::Polygon({1, 2, 3, 4, 6})});
    util::mesh::updateFaceNormals(branched);
    std::vector<bool> some{false, true, false, false, true, false, true, false};
    EXPECT_EQ(util::mesh::removeStraightVertices(branched, 2.0f, false, &some, false), 0u);
    for (const Mesh::Polygon& f : branched.faces)
        EXPECT_NE(std::find(f.indices.begin(), f.indices.end(), 6u), f.indices.end());
}

TEST(IsStraightCorner, TurnBelowMaximum) {
    const std::vector<Vector3f> v{{0, 0, 0}, {1, 0, 0}, {2, 0.03f, 0}, {1, 1, 0}};
    const Mesh m("m", v, {Mesh::Polygon({0, 1, 2, 3})});
    EXPECT_TRUE(m.isStraightCorner(m.faces[0], 1, 2.0f)); // about 1.7 degrees
    EXPECT_FALSE(m.isStraightCorner(m.faces[0], 1, 1.0f));
    EXPECT_FALSE(m.isStraightCorner(m.faces[0], 2, 2.0f));
}

TEST(IntersectLines, ModesAndParallelLines) {
    Vector3f x;
    float s = 0;
    EXPECT_FALSE(util::intersectLines({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, 1, x, s));
    ASSERT_TRUE(util::intersectLines({0, 0, 0}, {2, 0, 0}, {3, -1, 0}, {0, 2, 0}, 1, x, s));
    EXPECT_FLOAT_EQ(s, 3.0f);
    EXPECT_FLOAT_EQ(x.x, 3.0f);
    ASSERT_TRUE(util::intersectLines({0, 0, 0}, {2, 0, 0}, {3, -1, 0}, {0, 2, 0}, 2, x, s));
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FALSE(util::intersectLines({0, 0, 0}, {1, 0, 0}, {3, -1, 0.01f}, {0, 1, 0}, 0, x, s));
    EXPECT_TRUE(util::intersectLines({0, 0, 0}, {1, 0, 0}, {3, -1, 0.0001f}, {0, 1, 0}, 0, x, s));
}

} // namespace
