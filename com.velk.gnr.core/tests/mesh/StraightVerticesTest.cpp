/*
 * Exercises the removal of vertices at which an outline runs almost straight, the angle test for a
 * single corner, and the intersection of two lines in space. The meshes are small, with faces that
 * share vertices, because the number of edges at a vertex helps decide whether it may go. Removal
 * changes the mesh in place, so the tests look at the returned count, the remaining vertices and
 * faces, and the list of removed faces.
 */
#include "util/Mesh.h"
#include "util/PolygonMath.h"

#include <gtest/gtest.h>

namespace {

using util::Mesh;
using util::Vector3f;

// Two unit squares side by side; vertex 6 sits in the middle of their shared edge.
Mesh twoSquares() {
    // Both faces list vertex 6 between 1 and 4, so it has only two edges and can go without
    // opening a gap.
    const std::vector<Vector3f> v{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0.5f, 0}};
    return Mesh("m", v, {Mesh::Polygon({0, 1, 6, 4, 5}), Mesh::Polygon({1, 2, 3, 4, 6})});
}

TEST(RemoveStraightVertices, SharedMidEdgeVertexLeavesBothFacesAndTheVertexList) {
    Mesh m = twoSquares();
    // The count is of face corners, not vertices: vertex 6 leaves two faces, while the vertex list
    // shrinks by one, from 7 to 6.
    EXPECT_EQ(m.removeStraightVertices(2.0f, true, nullptr, false), 2u);
    EXPECT_EQ(m.vertices.size(), 6u);
    EXPECT_EQ(m.faces[0].indices.size(), 4u);
    EXPECT_EQ(m.faces[1].indices.size(), 4u);
}

TEST(RemoveStraightVertices, BoundaryAndBranchingVerticesStay) {
    // A mid-edge vertex on an open boundary edge stays when boundary vertices are kept.
    const std::vector<Vector3f> v{{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    Mesh open("m", v, {Mesh::Polygon({0, 1, 2, 3, 4})});
    // This call must leave the mesh alone, as the next one needs vertex 1 still in place.
    EXPECT_EQ(open.removeStraightVertices(2.0f, true, nullptr, true), 0u);
    EXPECT_EQ(open.removeStraightVertices(2.0f, true, nullptr, false), 1u);
    // Vertex 4 of the two squares has three edges: never removed.
    Mesh m = twoSquares();
    m.removeStraightVertices(2.0f, true, nullptr, false);
    EXPECT_EQ(m.vertices.size(), 6u);
}

TEST(RemoveStraightVertices, QualifyingTriangleIsRemoved) {
    // Vertex 2 is raised by 0.001, so the outline turns at vertex 1 by only about 0.06 degrees and
    // triangle 0, 1, 2 is a sliver.
    const std::vector<Vector3f> v{{0, 0, 0}, {1, 0, 0}, {2, 0.001f, 0}, {1, 1, 0}};
    Mesh m("m", v, {Mesh::Polygon({0, 1, 2}), Mesh::Polygon({0, 2, 3})});
    EXPECT_GE(m.removeStraightVertices(2.0f, false, nullptr, false), 1u);
    EXPECT_EQ(m.faces.size(), 1u);
    // The removed faces are reported by their indices before the call.
    Mesh again("m", v, {Mesh::Polygon({0, 2, 3}), Mesh::Polygon({0, 1, 2})});
    // The old entry 7 shows that the list is replaced, not extended. The sliver is now face 1,
    // which is the index reported.
    std::vector<std::uint32_t> removed{7};
    again.removeStraightVertices(2.0f, false, nullptr, false, &removed);
    EXPECT_EQ(removed, std::vector<std::uint32_t>{1});
    Mesh none = twoSquares();
    // Corners are removed here but no whole face, so the list ends up empty.
    none.removeStraightVertices(2.0f, true, nullptr, false, &removed);
    EXPECT_TRUE(removed.empty());
}

TEST(IsStraightCorner, TurnBelowMaximum) {
    const std::vector<Vector3f> v{{0, 0, 0}, {1, 0, 0}, {2, 0.03f, 0}, {1, 1, 0}};
    const Mesh m("m", v, {Mesh::Polygon({0, 1, 2, 3})});
    EXPECT_TRUE(m.isStraightCorner(m.faces[0], 1, 2.0f)); // about 1.7 degrees
    EXPECT_FALSE(m.isStraightCorner(m.faces[0], 1, 1.0f));
    // At corner 2 the outline doubles back towards (1, 1), a turn of well over 90 degrees.
    EXPECT_FALSE(m.isStraightCorner(m.faces[0], 2, 2.0f));
}

TEST(IntersectLines, ModesAndParallelLines) {
    Vector3f x;
    float s = 0;
    EXPECT_FALSE(util::intersectLines({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, 1, x, s));
    // Each line is a point and a direction; these two meet at (3, 0, 0). Mode 1 gives s as the
    // length along the first line, 3, not the factor 1.5 on its direction.
    ASSERT_TRUE(util::intersectLines({0, 0, 0}, {2, 0, 0}, {3, -1, 0}, {0, 2, 0}, 1, x, s));
    EXPECT_FLOAT_EQ(s, 3.0f);
    EXPECT_FLOAT_EQ(x.x, 3.0f);
    // Mode 2 gives the factor on the second direction: -1 + 0.5 * 2 = 0.
    ASSERT_TRUE(util::intersectLines({0, 0, 0}, {2, 0, 0}, {3, -1, 0}, {0, 2, 0}, 2, x, s));
    EXPECT_FLOAT_EQ(s, 0.5f);
    // The lines pass each other at a distance of 0.01, which is too far; the 0.0001 of the next
    // call still counts as meeting.
    EXPECT_FALSE(util::intersectLines({0, 0, 0}, {1, 0, 0}, {3, -1, 0.01f}, {0, 1, 0}, 0, x, s));
    EXPECT_TRUE(util::intersectLines({0, 0, 0}, {1, 0, 0}, {3, -1, 0.0001f}, {0, 1, 0}, 0, x, s));
}

} // namespace
