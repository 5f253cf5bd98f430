/*
 * Measures faces of small meshes whose sizes can be read off their coordinates, with y pointing
 * up. The tests cover the rectangle and extent of a face, the search for the bottom face and its
 * lowest edge, and the wrapping of face and edge numbers. Most functions answer through reference
 * arguments, so many of these start at values such as 99 that no correct answer has. Several cases
 * pin down which candidate wins when two are equally low.
 */
#include "util/Mesh.h"
#include "util/mesh/FaceMeasures.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

using util::Matrixf;
using util::Mesh;
using util::Vector3f;

namespace {

Mesh::Polygon face(std::vector<std::uint32_t> corners) {
    Mesh::Polygon p(corners);
    return p;
}

// Axis-aligned unit box: faces 0 side (x = 0), 1 bottom (y = 0, normal down), 2 top, 3..5 sides.
Mesh box(bool sideFirst) {
    // The box measures 2 along x and 1 along y and z, so the bottom has two edges of length 2 and
    // two of length 1.
    std::vector<Vector3f> v{{0, 0, 0}, {2, 0, 0}, {2, 0, 1}, {0, 0, 1}, {0, 1, 0}, {2, 1, 0}, {2, 1, 1}, {0, 1, 1}};
    std::vector<Mesh::Polygon> f;
    const Mesh::Polygon side = face({0, 3, 7, 4});
    // The side at x = 0 comes either first or last. When it is last, the other faces move down by
    // one: bottom 0, top 1.
    if (sideFirst)
        f.push_back(side);
    f.push_back(face({0, 1, 2, 3}));
    f.push_back(face({4, 7, 6, 5}));
    f.push_back(face({1, 5, 6, 2}));
    f.push_back(face({0, 4, 5, 1}));
    f.push_back(face({3, 2, 6, 7}));
    if (!sideFirst)
        f.push_back(side);
    Mesh m("box", v, f);
    // The faces are built from corner lists alone, so their normals are computed here before
    // anything is measured.
    util::mesh::updateFaceNormals(m);
    return m;
}

} // namespace

TEST(MeshFaceMeasuresTest, EdgeAlignedRectAndExtent) {
    Mesh m("r", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, std::vector<Mesh::Polygon>{face({0, 1, 2, 3})});
    util::mesh::updateFaceNormals(m);
    Vector3f x, y, lo, hi;
    float w, h;
    util::mesh::getEdgeAlignedFaceRect(m, 0, Matrixf::identity(), 0, x, y, w, h, lo, hi);
    EXPECT_FLOAT_EQ(w, 2);
    EXPECT_FLOAT_EQ(h, 1);
    EXPECT_EQ(x, (Vector3f{1, 0, 0}));
    EXPECT_EQ(y, (Vector3f{0, 1, 0}));
    float offset, extent;
    // The quad lies in the plane z = 0, so it has no extent along z.
    util::mesh::getFaceExtent(m, 0, Matrixf::identity(), Vector3f{0, 0, 1}, offset, extent);
    EXPECT_NEAR(extent, 0, 1e-7);

    // A zero-length edge e moves on to the next edge, whose start becomes the origin.
    Mesh d("d", {{0, 0, 0}, {0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}},
           std::vector<Mesh::Polygon>{face({0, 1, 2, 3, 4})});
    util::mesh::updateFaceNormals(d);
    // Edge 0 joins two vertices at the same position. The result comes from edge 1, which runs 2
    // units along x.
    util::mesh::getEdgeAlignedFaceRect(d, 0, Matrixf::identity(), 0, x, y, w, h, lo, hi);
    EXPECT_FLOAT_EQ(w, 2);
    EXPECT_EQ(x, (Vector3f{1, 0, 0}));
}

TEST(MeshFaceMeasuresTest, BottomFaceBeatsTouchingSide) {
    // The side face shares the edge at y = 0 with the bottom, so the lowest height alone does not
    // decide. Trying both orders shows that the winner does not depend on which face comes first.
    for (const bool sideFirst : {false, true}) {
        const Mesh m = box(sideFirst);
        const std::uint32_t bottom = sideFirst ? 1 : 0;
        EXPECT_EQ(util::mesh::findBottomFace(m), bottom) << sideFirst;
        std::uint32_t f = 99, e = 99;
        util::mesh::findLowestEdge(m, f, e);
        EXPECT_EQ(f, bottom) << sideFirst;
        EXPECT_EQ(e, 0u) << sideFirst; // edges 0 and 2 have length 2: the lower index wins
    }
}

TEST(MeshFaceMeasuresTest, BottomEdge) {
    // A wall quad standing on the ground.
    Mesh wall("w", {{0, 1, 0}, {0, 0, 0}, {3, 0, 0}, {3, 1, 0}}, std::vector<Mesh::Polygon>{face({0, 1, 2, 3})});
    std::uint32_t e = 99;
    // Edge 1, from vertex 1 to vertex 2, is the one with both ends at y = 0.
    util::mesh::findBottomEdge(wall, 0, e);
    EXPECT_EQ(e, 1u);
    // The longest bottom edge is not the last one.
    Mesh flat("f", {{0, 0, 0}, {5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {0, 1, 0}},
              std::vector<Mesh::Polygon>{face({0, 1, 2, 3, 4})});
    // Edges 0 and 1 both lie at y = 0, with lengths 5 and 1.
    util::mesh::findBottomEdge(flat, 0, e);
    EXPECT_EQ(e, 0u);
    // A triangle on one corner: the touching edges' upper ends are equal, the later one wins.
    Mesh tri("t", {{0, 0, 0}, {1, 1, 0}, {-1, 1, 0}}, std::vector<Mesh::Polygon>{face({0, 1, 2})});
    // Edges 0 and 2 meet at the corner at y = 0 and both rise to y = 1.
    util::mesh::findBottomEdge(tri, 0, e);
    EXPECT_EQ(e, 2u);
    // A face without corners leaves the edge alone.
    Mesh empty("e", {{0, 0, 0}}, std::vector<Mesh::Polygon>{Mesh::Polygon{}});
    e = 7;
    util::mesh::findBottomEdge(empty, 0, e);
    EXPECT_EQ(e, 7u);
}

TEST(MeshFaceMeasuresTest, ResolveFaceEdgeIndex) {
    std::vector<Vector3f> v;
    std::vector<Mesh::Polygon> faces;
    for (std::uint32_t i = 0; i < 4; ++i) {
        v.insert(v.end(), {{float(i), 0, 0}, {float(i) + 1, 0, 0}, {float(i), 0, 1}});
        faces.push_back(face({3 * i, 3 * i + 1, 3 * i + 2}));
    }
    const Mesh four("four", v, faces);
    struct Case {
        std::int32_t face, wantFace;
    };
    // Face numbers wrap over the four faces in both directions: -1 becomes 3, 5 becomes 1 and -4
    // becomes 0. Edge -1 becomes 2, the last edge of a triangle. Without holes, the up value stays
    // 1.
    for (const Case c : {Case{-1, 3}, Case{5, 1}, Case{0, 0}, Case{-4, 0}}) {
        std::int32_t up = 1, f = c.face, e = -1;
        ASSERT_TRUE(util::mesh::resolveFaceEdgeIndex(four, up, f, e));
        EXPECT_EQ(f, c.wantFace) << c.face;
        EXPECT_EQ(e, 2);
        EXPECT_EQ(up, 1);
    }

    // One 4-corner face with a 4-corner hole.
    const Mesh holed("h", {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}, {1, 0, 1}, {1, 0, 3}, {3, 0, 3}, {3, 0, 1}},
                     {face({0, 3, 2, 1}), face({4, 7, 6, 5})}, {0, 1, util::HOLE_GROUP_END});
    struct EdgeCase {
        std::int32_t edge, wantFace, wantEdge, wantUp;
    };
    // Edge numbers run on from the outer face into its hole, 8 in all. Edge 5 is 5 - 4 = 1 on face
    // 1, and -1 wraps to 7, which is edge 3 there. Landing on the hole flips the sign of up; edge
    // 2 stays on face 0 and leaves it alone.
    for (const EdgeCase c : {EdgeCase{5, 1, 1, -1}, EdgeCase{-1, 1, 3, -1}, EdgeCase{2, 0, 2, 1}}) {
        std::int32_t up = 1, f = 0, e = c.edge;
        ASSERT_TRUE(util::mesh::resolveFaceEdgeIndex(holed, up, f, e));
        EXPECT_EQ(f, c.wantFace) << c.edge;
        EXPECT_EQ(e, c.wantEdge) << c.edge;
        EXPECT_EQ(up, c.wantUp) << c.edge;
    }

    // Nothing to wrap over: no answer instead of a division by zero.
    const Mesh allHoles("a", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {face({0, 1, 2}), face({0, 2, 1})},
                        {0, 1, util::HOLE_GROUP_END, 1, 0, util::HOLE_GROUP_END});
    // Each of the two faces is listed as a hole of the other, so no outer face is left to count.
    std::int32_t up = 1, f = 0, e = 0;
    EXPECT_FALSE(util::mesh::resolveFaceEdgeIndex(allHoles, up, f, e));
    // Here a face exists, but it has no corners and so no edge to wrap over.
    const Mesh noCorners("n", {{0, 0, 0}}, std::vector<Mesh::Polygon>{Mesh::Polygon{}});
    EXPECT_FALSE(util::mesh::resolveFaceEdgeIndex(noCorners, up, f, e));
}
