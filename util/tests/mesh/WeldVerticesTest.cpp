/*
 * Checks the weld that works on a bare vertex list and face list, and the index cleanup it depends
 * on for its results. weldVertices edits both lists in place, returns how many vertices it
 * removed, and renumbers the faces. A face left with fewer than three distinct corners is emptied
 * but keeps its slot. The tests run on both sides of the 1000-vertex switch between the quadratic
 * and the octree search, since the two must agree on ordinary input but differ on a NaN vertex.
 */
#include "util/polygon/WeldVertices.h"
#include "util/Mesh.h"
#include "util/VertexMerge.h"
#include "util/base/RuntimeErrorST.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using util::Mesh;
using util::Vector3f;
using Polygon = util::Mesh::Polygon;
using Indices = std::vector<std::uint32_t>;

// n vertices on a coarse grid, 1 m apart, none within the weld tolerance of another.
std::vector<Vector3f> spreadVertices(std::size_t n) {
    std::vector<Vector3f> v;
    // Index 41 gives (11, 1, 0) and index 1600 gives (10, 0, 1). Starting x at 10 keeps these
    // points away from the chain that a test places at the origin.
    for (std::size_t i = 0; i < n; ++i)
        v.push_back({float(i % 40) + 10.0f, float(i / 40 % 40), float(i / 1600)});
    return v;
}

TEST(RepeatedIndicesTest, RowsOfTheFaceWalk) {
    struct Case {
        const char* name;
        Indices indices;
        bool changed;
        Indices expected;
    };
    // In the first row the second 1 repeats its neighbour, and the final 0 repeats the first
    // corner across the closing edge. In the second row only 0 and 1 remain, so the whole list is
    // cleared.
    const Case cases[] = {
        {"repeat and closing repeat dropped", {0, 1, 1, 2, 3, 0}, true, {0, 1, 2, 3}},
        {"fewer than three distinct", {0, 1, 1, 0}, true, {}},
        {"unchanged", {0, 1, 2}, false, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        Polygon p(c.indices);
        // The uv list needs one entry per corner before the call, so that its length can be
        // compared with the vertex list afterwards.
        p.uvIndices[3] = Indices(c.indices.size(), 7);
        EXPECT_EQ(p.removeRepeatedIndices(), c.changed) << c.name;
        EXPECT_EQ(p.indices, c.expected) << c.name;
        // Parallel lists follow the vertex list.
        EXPECT_EQ(p.uvIndices[3].size(), c.expected.size()) << c.name;
    }
}

TEST(WeldVerticesTest, ChainedPointsBecomeOneOnBothSearchPaths) {
    // 999 and 1000 sit on either side of the search switch. The assertion on useOctreeSearch makes
    // sure each size really takes the intended path.
    for (std::size_t n : {8u, 999u, 1000u, 2500u}) {
        // Neighbours are 0.0005 apart but the ends are 0.001 apart. All three must still join, at
        // the position of the first.
        std::vector<Vector3f> vertices = {{0, 0, 0}, {0.0005f, 0, 0}, {0.001f, 0, 0}};
        const std::vector<Vector3f> rest = spreadVertices(n - 3);
        vertices.insert(vertices.end(), rest.begin(), rest.end());
        ASSERT_EQ(util::useOctreeSearch(vertices.size(), 0), n >= 1000) << n;
        std::vector<Polygon> faces = {Polygon(Indices{2, 3, 4}), Polygon(Indices{0, 1, 5})};
        EXPECT_EQ(util::weldVertices(vertices, faces), 2u) << n;
        ASSERT_EQ(vertices.size(), n - 2) << n;
        EXPECT_EQ(vertices[0], Vector3f(0, 0, 0)) << n;
        EXPECT_EQ(vertices[1], rest[0]) << n;
        EXPECT_EQ(faces[0].indices, (Indices{0, 1, 2})) << n;
        // 0, 1 and 5 become 0, 0, 3: fewer than three corners, emptied.
        EXPECT_TRUE(faces[1].isEmpty()) << n;
    }
}

TEST(WeldVerticesTest, CoincidingCornersAreDroppedAndListsStayParallel) {
    std::vector<Vector3f> vertices = {{0, 0, 0}, {1, 0, 0}, {1, 0.0003f, 0}, {1, 1, 0}, {0, 1, 0},
                                      {5, 5, 5}, {2, 0, 0}, {2, 0.0002f, 0}, {2, 1, 0}};
    Polygon quad(Indices{0, 1, 2, 3, 4});
    quad.normalIndices = {10, 11, 12, 13, 14};
    quad.uvIndices[0] = {20, 21, 22, 23, 24};
    quad.uvIndices[4] = {30, 31, 32, 33, 34};
    quad.normal = {0, 0, 1};
    // A triangle that collapses to two vertices.
    Polygon sliver(Indices{6, 7, 8});
    sliver.normalIndices = {1, 2, 3};
    std::vector<Polygon> faces = {quad, sliver, Polygon()};
    // Only welded vertices are removed. Vertex 5, which no face uses, stays, and so do 6 and 8
    // after their triangle collapses.
    EXPECT_EQ(util::weldVertices(vertices, faces), 2u);
    // Compacted in order: 2 and 7 gone, the rest moved down.
    EXPECT_EQ(vertices,
              (std::vector<Vector3f>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}, {2, 0, 0}, {2, 1, 0}}));
    // Welding gives {0, 1, 1, 3, 4}, dropping the repeat gives {0, 1, 3, 4}, and closing the gap
    // left by vertex 2 gives {0, 1, 2, 3}. The parallel lists lose their third entry.
    EXPECT_EQ(faces[0].indices, (Indices{0, 1, 2, 3}));
    EXPECT_EQ(faces[0].normalIndices, (Indices{10, 11, 13, 14}));
    EXPECT_EQ(faces[0].uvIndices[0], (Indices{20, 21, 23, 24}));
    EXPECT_EQ(faces[0].uvIndices[4], (Indices{30, 31, 33, 34}));
    EXPECT_TRUE(faces[0].uvIndices[1].empty());
    EXPECT_EQ(faces[0].normal, Vector3f(0, 0, 1));
    EXPECT_TRUE(faces[1].isEmpty());
    EXPECT_TRUE(faces[1].normalIndices.empty());
    EXPECT_TRUE(faces[2].isEmpty());

    // Nothing to weld: nothing changes.
    const std::vector<Vector3f> before = vertices;
    const std::vector<Polygon> facesBefore = faces;
    EXPECT_EQ(util::weldVertices(vertices, faces), 0u);
    EXPECT_EQ(vertices, before);
    EXPECT_EQ(faces[0].indices, facesBefore[0].indices);
}

TEST(WeldVerticesTest, NaNVertexInALargeListFailsBeforeAnythingChanges) {
    std::vector<Vector3f> vertices = spreadVertices(1200);
    // A pair that can be welded comes well before the NaN vertex, so a weld applied while still
    // searching would show up in the checks after the error.
    vertices[5] = vertices[4];
    vertices[700] = {std::nanf(""), 0, 0};
    std::vector<Polygon> faces = {Polygon(Indices{3, 4, 5, 6})};
    const std::vector<Vector3f> before = vertices;
    try {
        util::weldVertices(vertices, faces);
        FAIL() << "no error";
    } catch (const util::RuntimeErrorST& e) {
        EXPECT_STREQ(e.what(), "Merge failed : Vertex (nan, 0, 0) not found in octree.");
    }
    EXPECT_EQ(vertices.size(), before.size());
    // If vertex 5 had been removed, this slot would hold the former vertex 6.
    EXPECT_EQ(vertices[5], before[5]);
    EXPECT_EQ(faces[0].indices, (Indices{3, 4, 5, 6}));

    // Below 1000 vertices the quadratic search just keeps the NaN vertex apart.
    std::vector<Vector3f> small(before.begin(), before.begin() + 999);
    small[700] = {std::nanf(""), 0, 0};
    // The one removal is the coincident pair 4 and 5. The face list still has its original indices
    // because the failed call left it alone.
    EXPECT_EQ(util::weldVertices(small, faces), 1u);
    EXPECT_EQ(small.size(), 998u);
}

} // namespace
