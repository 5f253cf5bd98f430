/*
 * Feeds small hand-made meshes to the face cleanup functions and checks the faces, index lists and
 * return values left behind. cleanupFaceIndices works on corners, pinched faces and holes; its
 * flags choose whether emptied faces stay, whether pinched faces stay whole and whether the hole
 * checks are skipped. The removal functions are tested by what they count, which faces survive and
 * which vertices go along.
 */
#include "MeshTestSupport.h"
#include "util/mesh/FaceCleanup.h"

#include <vector>

namespace {

using namespace meshtest;

std::vector<Vector3f> grid() {
    // 0 (0,0) 1 (1,0) 2 (1,1) 3 (-1,1) 4 (-1,0) 5 (2,0) 6 (3,0)
    return {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
}

TEST(CleanupFaceIndicesTest, RepeatedCornersGoFromEveryIndexList) {
    // Corner positions 2 and 4 repeat their predecessor and position 5 repeats the first corner
    // across the closing edge, so positions 0, 1 and 3 stay: normals 10, 11, 13 and UVs 20, 21,
    // 23. Face {0, 1, 0} has two distinct corners and is emptied.
    Mesh mesh("m", grid(), {Polygon({0, 1, 1, 2, 2, 0}), Polygon({0, 1, 0}), Polygon({0, 1, 2})});
    mesh.faces[0].normalIndices = {10, 11, 12, 13, 14, 15};
    mesh.faces[0].uvIndices[4] = {20, 21, 22, 23, 24, 25};
    EXPECT_TRUE(util::mesh::cleanupFaceIndices(mesh, true, false, nullptr, true));
    EXPECT_EQ(mesh.faces[0].indices, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(mesh.faces[0].normalIndices, (std::vector<std::uint32_t>{10, 11, 13}));
    EXPECT_EQ(mesh.faces[0].uvIndices[4], (std::vector<std::uint32_t>{20, 21, 23}));
    EXPECT_TRUE(mesh.faces[1].isEmpty()); // kept, but emptied
    ASSERT_EQ(mesh.faces.size(), 3u);

    std::vector<std::uint32_t> removed{99};
    // The corners are already in order, so the result is false although the emptied face 1 is now
    // dropped. The removed list is replaced, which is why 99 is gone.
    EXPECT_FALSE(util::mesh::cleanupFaceIndices(mesh, false, false, &removed, true));
    EXPECT_EQ(removed, (std::vector<std::uint32_t>{1}));
    ASSERT_EQ(mesh.faces.size(), 2u);
    EXPECT_EQ(mesh.faces[1].indices, (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(CleanupFaceIndicesTest, FacesVisitingAVertexTwiceAreSplit) {
    const Polygon pinched({0, 1, 2, 0, 3, 4});
    Mesh kept("m", grid(), {pinched});
    EXPECT_FALSE(util::mesh::cleanupFaceIndices(kept, false, true, nullptr, true));
    EXPECT_EQ(kept.faces[0].indices, pinched.indices);

    Mesh split("m", grid(), {pinched});
    // The face passes vertex 0 twice, at positions 0 and 3, and is cut there. Both parts run
    // counter-clockwise seen from +z, hence equal normals.
    EXPECT_TRUE(util::mesh::cleanupFaceIndices(split, false, false, nullptr, true));
    ASSERT_EQ(split.faces.size(), 2u);
    EXPECT_EQ(split.faces[0].indices, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(split.faces[1].indices, (std::vector<std::uint32_t>{0, 3, 4}));
    expectNear(split.faces[0].normal, Vector3f{0, 0, 1});
    expectNear(split.faces[1].normal, Vector3f{0, 0, 1});
}

TEST(CleanupFaceIndicesTest, HoleOutsideItsOuterFaceIsEmptied) {
    const std::vector<Vector3f> v = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0},   {0, 4, 0},   {1, 1, 0},   {1, 2, 0},
                                     {2, 2, 0}, {2, 1, 0}, {10, 10, 0}, {10, 11, 0}, {11, 11, 0}, {11, 10, 0}};
    Mesh mesh("m", v, {face(v, {0, 1, 2, 3}), face(v, {4, 5, 6, 7}), face(v, {8, 9, 10, 11})},
              std::vector<std::uint32_t>{0, 1, 2, util::HOLE_GROUP_END});
    // Face 1 lies inside the 4 x 4 outer square and stays; face 2 starts at (10, 10). Emptied
    // faces are kept here, so index 2 stays valid for the check.
    EXPECT_TRUE(util::mesh::cleanupFaceIndices(mesh, true, false, nullptr, false));
    EXPECT_FALSE(mesh.faces[1].isEmpty());
    EXPECT_TRUE(mesh.faces[2].isEmpty());
    // Skipping the checks leaves it.
    Mesh skipped("m", v, {face(v, {0, 1, 2, 3}), face(v, {4, 5, 6, 7}), face(v, {8, 9, 10, 11})},
                 std::vector<std::uint32_t>{0, 1, 2, util::HOLE_GROUP_END});
    EXPECT_FALSE(util::mesh::cleanupFaceIndices(skipped, true, false, nullptr, true));
    EXPECT_FALSE(skipped.faces[2].isEmpty());
}

TEST(RemoveFacesBelowAreaTest, ThresholdIsStrictAndKeepLeavesEmptyFaces) {
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0},      {1, 1, 0},           {0, 1, 0},
                                     {5, 0, 0}, {5.001f, 0, 0}, {5.001f, 0.001f, 0}, {5, 0.001f, 0},
                                     {9, 0, 0}, {9.5f, 0, 0},   {9.5f, 1, 0}};
    const std::vector<Polygon> faces = {face(v, {0, 1, 2, 3}), face(v, {4, 5, 6, 7}), face(v, {8, 9, 10})};
    struct Case {
        float area;
        std::size_t emptied;
    };
    // The areas are 1, just under 1e-6 (5.001f is about 0.00099993 above 5) and 0.25. A threshold
    // of 0.25f therefore spares the triangle, and 0.2500001f takes it.
    for (const Case c : {Case{1e-6f, 1}, Case{0.25f, 1}, Case{0.2500001f, 2}, Case{2.0f, 3}}) {
        Mesh keep("m", v, faces);
        EXPECT_EQ(util::mesh::removeFacesBelowArea(keep, c.area, true), c.emptied) << c.area;
        EXPECT_EQ(keep.faces.size(), 3u);
        Mesh drop("m", v, faces);
        EXPECT_EQ(util::mesh::removeFacesBelowArea(drop, c.area, false), c.emptied) << c.area;
        EXPECT_EQ(drop.faces.size(), 3u - c.emptied);
    }
    Mesh drop("m", v, faces);
    util::mesh::removeFacesBelowArea(drop, 1e-6f, false);
    EXPECT_EQ(drop.vertices.size(), 7u); // the small face's vertices went with it
}

TEST(RemoveEmptyFacesTest, NothingToRemoveKeepsEveryFace) {
    Mesh mesh = square();
    EXPECT_EQ(util::mesh::removeEmptyFaces(mesh), 0u);
    EXPECT_EQ(mesh.faces[0].indices, (std::vector<std::uint32_t>{0, 1, 2, 3}));
}

} // namespace
