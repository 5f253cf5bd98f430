/*
 * Pins down what mergeVertices does to a mesh in place: which close vertices become one, which
 * pairs must stay apart, and how indices, hole groups, marks and the list of removed faces follow.
 * Most cases build a few vertices by hand, call the merge and compare exact indices, because
 * survivors are renumbered to close the gaps. The return value counts merged vertices only, so the
 * vertex list can shrink by more than that. The last test covers the two search paths, which treat
 * a NaN vertex differently.
 */
#include "MeshCleanupSupport.h"

#include "util/base/RuntimeErrorST.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/VertexWeld.h"

#include <cmath>
#include <limits>

using namespace meshtest;

namespace {

// Vertex 3 lies 0.0003 from vertex 1 and vertex 5 lies 0.0002 from vertex 2, both inside the 8e-4
// tolerance used by the callers. Vertices 0 and 4 have no partner.
Mesh twoSeparateTriangles() {
    // Two triangles sharing the edge (1, 0, 0) - (0, 1, 0), each with vertices of its own.
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0.0003f}, {1, 1, 0}, {0.0002f, 1, 0}};
    Mesh m("two", v, {Polygon({0, 1, 2}), Polygon({3, 4, 5})});
    util::mesh::updateFaceNormals(m);
    return m;
}

} // namespace

TEST(VertexMergeTest, Examples) {
    {
        SCOPED_TRACE("separately built triangles");
        Mesh m = twoSeparateTriangles();
        EXPECT_EQ(util::mesh::mergeVertices(m, 8e-4f), 2u);
        EXPECT_EQ(m.vertices.size(), 4u);
        EXPECT_EQ(m.faces[0].indices, (std::vector<std::uint32_t>{0, 1, 2}));
        // Vertex 3 becomes 1 and vertex 5 becomes 2. Vertex 4 then moves down into slot 3, so {3,
        // 4, 5} reads {1, 3, 2}.
        EXPECT_EQ(m.faces[1].indices, (std::vector<std::uint32_t>{1, 3, 2}));
        for (const Polygon& f : m.faces)
            EXPECT_GT(f.normal.z, 0.99f);
        expectValidMesh(m, "triangles");
    }
    {
        SCOPED_TRACE("close opposite corners");
        // Two lobes meeting where corners 0 and 2 almost touch.
        const std::vector<Vector3f> v = {{0, 0, 0}, {2, -1, 0}, {0.0005f, 0, 0}, {2, 1, 0}};
        Mesh m("pinch", v, {Polygon({0, 1, 2, 3})});
        util::mesh::updateFaceNormals(m);
        // Corners 0 and 2 are 0.0005 apart, inside the tolerance, yet they are not neighbours in
        // the face. Joining them would make the outline pass through one vertex twice.
        EXPECT_EQ(util::mesh::mergeVertices(m, 8e-4f), 0u);
        EXPECT_EQ(m.vertices.size(), 4u);
        EXPECT_EQ(m.faces[0].indices, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    }
    {
        SCOPED_TRACE("a merge that would flip a face");
        // Vertex 5 would move onto vertex 0, below the edge (3, 4) of its thin triangle.
        const std::vector<Vector3f> v = {{0.5f, -0.1f, 0}, {0, -1, 0}, {1, -1, 0},
                                         {0, 0, 0},        {1, 0, 0},  {0.5f, 0.2f, 0}};
        Mesh m("flip", v, {face(v, {0, 1, 2}), face(v, {3, 4, 5})});
        // The distance from vertex 5 to vertex 0 is 0.3, just under the tolerance of 0.31. With
        // its tip at y = -0.1 instead of 0.2, triangle (3, 4, 5) would turn clockwise and face
        // down.
        EXPECT_EQ(util::mesh::mergeVertices(m, 0.31f), 0u);
        EXPECT_EQ(m.vertices.size(), 6u);
        EXPECT_GT(m.faces[1].normal.z, 0.99f);
    }
    for (bool holeMode : {false, true}) {
        SCOPED_TRACE(holeMode ? "hole near its outer face, hole mode" : "hole near its outer face");
        const float e = 0.0003f;
        const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0},     {1, 1, 0},         {0, 1, 0},
                                         {e, e, 0}, {e, 1 - e, 0}, {1 - e, 1 - e, 0}, {1 - e, e, 0}};
        // A hole group lists the outer face, then its hole faces, then the end marker: here face 1
        // is a hole of face 0.
        Mesh m("holed", v, {Polygon({0, 1, 2, 3}), Polygon({4, 5, 6, 7})}, {0, 1, util::HOLE_GROUP_END});
        util::mesh::updateFaceNormals(m);
        // Each inner corner is about 0.00042 from an outer one (0.0003 times the square root of
        // 2), so all four pairs are within tolerance. Merging them would lay the hole exactly on
        // its outer face.
        EXPECT_EQ(util::mesh::mergeVertices(m, 8e-4f, 0, 0, false, nullptr, holeMode), 0u);
        EXPECT_EQ(m.vertices, v);
        EXPECT_EQ(m.faces.size(), 2u);
        EXPECT_EQ(m.holes, (std::vector<std::uint32_t>{0, 1, util::HOLE_GROUP_END}));
    }
    for (bool holeMode : {false, true}) {
        SCOPED_TRACE(holeMode ? "a face filling a hole, hole mode" : "a face filling a hole");
        // Face 1 fills hole 2 of face 0 with corners 3e-4 off; welded, they sit where the hole's
        // corners were.
        const float e = 0.0003f;
        const std::vector<Vector3f> v = {{0, 0, 0},     {4, 0, 0},     {4, 4, 0},     {0, 4, 0},
                                         {1 + e, 1, 0}, {3 + e, 1, 0}, {3 + e, 3, 0}, {1 + e, 3, 0},
                                         {1, 1, 0},     {1, 3, 0},     {3, 3, 0},     {3, 1, 0}};
        Mesh m("filled", v, {face(v, {0, 1, 2, 3}), face(v, {4, 5, 6, 7}), face(v, {8, 9, 10, 11})},
               {0, 2, util::HOLE_GROUP_END});
        EXPECT_EQ(util::mesh::mergeVertices(m, 1e-3f, 0, 0, false, nullptr, holeMode), 4u);
        ASSERT_EQ(m.vertices.size(), 8u);
        EXPECT_EQ(m.faces[1].indices, (std::vector<std::uint32_t>{4, 5, 6, 7}));
        // The lower index of each pair survives, although the position comes from the hole's
        // corner. Vertices 8, 9, 10 and 11 map to 4, 7, 6 and 5, which keeps the hole wound
        // against the face that fills it.
        EXPECT_EQ(m.faces[2].indices, (std::vector<std::uint32_t>{4, 7, 6, 5}));
        EXPECT_EQ(m.vertices[4], (Vector3f{1, 1, 0}));
        EXPECT_EQ(m.vertices[6], (Vector3f{3, 3, 0}));
        EXPECT_EQ(m.holes, (std::vector<std::uint32_t>{0, 2, util::HOLE_GROUP_END}));
    }
    {
        SCOPED_TRACE("first at the old count after an append");
        std::mt19937 rng(3);
        Mesh old = jitteredGrid(2, 2, 0.0f, 0.0f, rng);
        // Two old vertices on one spot stay apart: only appended vertices may merge away.
        old.vertices.push_back(old.vertices[4]);
        old.faces.push_back(Polygon({9, 5, 8}));
        util::mesh::updateFaceNormals(old);
        // Copied after the duplicate was added, so the count and the comparison below cover both
        // vertices on that spot.
        const std::vector<Vector3f> oldVertices = old.vertices;
        Mesh added = soup(triangulated(jitteredGrid(2, 2, 0.0f, 0.0f, rng)), 0.0002f, rng);
        Mesh m = old;
        m.append(added, false);
        const auto oldCount = static_cast<std::uint32_t>(oldVertices.size());
        const std::size_t removed = util::mesh::mergeVertices(m, 1e-3f, oldCount, 0);
        EXPECT_EQ(removed, 24u); // every appended vertex lands on an old one
        ASSERT_EQ(m.vertices.size(), oldVertices.size());
        EXPECT_EQ(m.vertices, oldVertices);
        expectValidMesh(m, "append");
    }
    {
        SCOPED_TRACE("partial marks");
        Mesh m = twoSeparateTriangles();
        // Vertex 4 (an unshared corner) and vertex 5 (the partner of 2) are unmarked.
        std::vector<bool> marks = {true, true, true, true, false, false};
        // Vertices 1 and 3 are both marked and merge. Vertex 5 stays although vertex 2 is only
        // 0.0002 away, because it is unmarked.
        EXPECT_EQ(util::mesh::mergeVertices(m, 8e-4f, 0, 0, false, nullptr, false, &marks), 1u);
        ASSERT_EQ(m.vertices.size(), 5u);
        EXPECT_EQ(m.faces[1].indices, (std::vector<std::uint32_t>{1, 3, 4}));
        EXPECT_EQ(m.vertices[4], (Vector3f{0.0002f, 1, 0}));
        // The marks are compacted along with the vertices: the entry of removed vertex 3 goes, and
        // the two unmarked entries move down.
        EXPECT_EQ(marks, (std::vector<bool>{true, true, true, false, false}));
    }
}

TEST(VertexMergeTest, ZeroToleranceWeldsOnlyCoincidentVertices) {
    Mesh m = twoSeparateTriangles();
    // Puts one pair exactly on the same spot. The other pair stays 0.0002 apart and must survive a
    // tolerance of zero.
    m.vertices[3] = m.vertices[1];
    m.resetCache();
    EXPECT_EQ(util::mesh::mergeVertices(m, 0.0f), 1u);
    EXPECT_EQ(m.vertices.size(), 5u);
}

TEST(VertexMergeTest, CollapsedFacesAreReportedInAscendingOrder) {
    // Vertices 3 and 4 are 0.0001 apart and vertices 6 and 8 are 0.0002 apart, so faces 1 and 2
    // each lose a corner and collapse.
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0},       {5, 5, 0}, {5.0001f, 5, 0}, {5, 6, 0},
                                     {7, 0, 0}, {8, 0, 0}, {7, 0.0002f, 0}, {9, 9, 0}, {10, 9, 0},      {9, 10, 0}};
    Mesh m("m", v, {Polygon({0, 1, 2}), Polygon({3, 4, 5}), Polygon({6, 7, 8}), Polygon({9, 10, 11})});
    util::mesh::updateFaceNormals(m);
    // The stale entry shows that the merge replaces the content of the list instead of appending
    // to it.
    std::vector<std::uint32_t> removedFaces = {99};
    EXPECT_EQ(util::mesh::mergeVertices(m, 8e-4f, 0, 0, false, &removedFaces), 2u);
    EXPECT_EQ(removedFaces, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(m.faces.size(), 2u);
    // Two of the 12 vertices merge away, and four more (3, 5, 6 and 7) go because only the
    // collapsed faces used them.
    EXPECT_EQ(m.vertices.size(), 6u);

    Mesh kept("m", v, {Polygon({0, 1, 2}), Polygon({3, 4, 5}), Polygon({6, 7, 8}), Polygon({9, 10, 11})});
    util::mesh::updateFaceNormals(kept);
    EXPECT_EQ(util::mesh::mergeVertices(kept, 8e-4f, 0, 0, true, &removedFaces), 2u);
    EXPECT_EQ(kept.faces.size(), 4u);
    // With keep faces set, a collapsed face stays in its slot as an empty one, so the indices of
    // later faces still hold.
    EXPECT_TRUE(kept.faces[1].isEmpty());
    EXPECT_EQ(kept.vertices.size(), 10u); // unused vertices stay with keep faces
}

TEST(VertexMergeTest, NaNVertexFailsOnTheOctreePathOnly) {
    std::mt19937 rng(17);
    Mesh base = soup(triangulated(jitteredGrid(20, 17, 0.0f, 0.5f, rng)), 0.0001f, rng);
    // 666 triangles with vertices of their own use 1998 vertices, which leaves 1998 and 1999 for
    // the extra face added below.
    base.vertices.resize(2000);
    base.faces.resize(666);
    base.faces.push_back(Polygon({1998, 1999, 0}));
    base.vertices[1999] = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
    util::mesh::updateFaceNormals(base);
    Mesh m = base;
    try {
        util::mesh::mergeVertices(m, 1e-3f, 0, 0);
        FAIL() << "no exception";
    } catch (const util::RuntimeErrorST& e) {
        EXPECT_STREQ(e.what(), "Merge failed : Vertex (nan, 0, 0) not found in octree.");
    }
    // The failed call must leave the mesh as it was. The same mesh is then merged again below.
    EXPECT_EQ(m.faces.size(), base.faces.size());
    EXPECT_EQ(m.vertices.size(), base.vertices.size());
    EXPECT_EQ(m.faces[5].indices, base.faces[5].indices);
    // 500 candidates: brute force, where the NaN vertex simply finds no partner.
    EXPECT_NO_THROW(util::mesh::mergeVertices(m, 1e-3f, 1500, 1500));
    EXPECT_TRUE(std::isnan(m.vertices.back().x));
}
