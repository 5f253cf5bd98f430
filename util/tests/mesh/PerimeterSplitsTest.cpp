/*
 * Checks that splitting a run of a face's edges at given distances inserts the right corners and
 * sorts the edges into segments. The table test gives each case a fresh square and compares
 * segments, corner positions, normal and UVs after the call. A second test passes bad input and
 * expects an unchanged face.
 */
#include "util/mesh/PerimeterSplits.h"
#include "MeshCleanupSupport.h"

#include <stdexcept>

namespace {

using namespace meshtest;
using Segments = std::vector<std::vector<std::uint32_t>>;

// The square (0,0) (10,0) (10,10) (0,10) in the x-y plane, its UVs the coordinates / 10.
Mesh square10() {
    const std::vector<Vector3f> v = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    Mesh m("square", v, {face(v, {0, 1, 2, 3})});
    m.uvSets[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m.faces[0].uvIndices[0] = {0, 1, 2, 3};
    return m;
}

// Resolves face 0 to positions in corner order, so the cases need not know where an inserted
// vertex is stored.
std::vector<Vector3f> corners(const Mesh& m) {
    std::vector<Vector3f> out;
    for (std::uint32_t v : m.faces[0].indices)
        out.push_back(m.vertices[v]);
    return out;
}

TEST(PerimeterSplitsTest, SplitsAlongTheRun) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> run;
        std::vector<float> ends;
        std::vector<float> splits;
        Segments segments;
        std::vector<Vector3f> corners;
    };
    // The ends are running lengths at the end of each run edge, and splits use the same scale.
    // Ends {10} with splits 2.5 and 5 give new corners at x = 2.5 and 5 and three segments. A
    // split 0.0005 from a corner reuses that corner; one past the run yields an empty segment.
    const std::vector<Case> cases = {
        {"one edge split twice",
         {0},
         {10},
         {2.5f, 5},
         {{0}, {1}, {2}},
         {{0, 0, 0}, {2.5f, 0, 0}, {5, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}},
        {"split on the start of an edge",
         {0, 1},
         {10, 20},
         {10.0005f},
         {{0}, {1}},
         {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}},
        {"split on the end of an edge",
         {0, 1},
         {10, 20},
         {9.9995f, 15},
         {{0}, {1}, {2}},
         {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {10, 10, 0}, {0, 10, 0}}},
        {"run starting at corner 2",
         {2},
         {10},
         {5},
         {{2}, {3}},
         {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {5, 10, 0}, {0, 10, 0}}},
        {"splits beyond the run",
         {0},
         {10},
         {5, 30, 40},
         {{0}, {1}, {}, {}},
         {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}},
        {"empty run", {}, {}, {5}, {}, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m = square10();
        // The stale entry shows that the output is replaced: an empty run must leave no segments.
        Segments segments = {{99}};
        util::mesh::insertPerimeterSplits(m, 0, c.run, c.ends, c.splits, segments);
        EXPECT_EQ(segments, c.segments);
        EXPECT_EQ(corners(m), c.corners);
        expectValidMesh(m, c.name);
        EXPECT_NEAR(m.faces[0].normal.z, 1.0f, 1e-6f);
        // Texture coordinates follow the positions.
        for (std::size_t k = 0; k < m.faces[0].indices.size(); ++k) {
            const Vector3f& p = m.vertices[m.faces[0].indices[k]];
            const util::Vector2f& uv = m.uvSets[0][m.faces[0].uvIndices[0][k]];
            EXPECT_NEAR(uv.x, p.x / 10, 1e-6f);
            EXPECT_NEAR(uv.y, p.y / 10, 1e-6f);
        }
    }
}

TEST(PerimeterSplitsTest, RunCornerOutOfRangeLeavesTheFace) {
    Mesh m = square10();
    Segments segments;
    try {
        // Corner 3 exists and could take the split at 5, but corner 4 does not, so the run must be
        // checked before the first insertion.
        util::mesh::insertPerimeterSplits(m, 0, {3, 4}, {10, 20}, {5, 15}, segments);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "perimeter run corner out of range");
    }
    EXPECT_EQ(m.faces[0].indices, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(m.vertices.size(), 4u);
    // Two run corners with one end length: the lists must match in size.
    EXPECT_THROW(util::mesh::insertPerimeterSplits(m, 0, {0, 1}, {10}, {5}, segments), std::invalid_argument);
    EXPECT_EQ(m.faces[0].indices, (std::vector<std::uint32_t>{0, 1, 2, 3}));
}

} // namespace
