/*
 * Checks the merging of coplanar faces whose edges overlap without sharing vertices, and the
 * rebuilding of the hole table that goes with it. Plans are built from 2D rings in the plane z =
 * 0, a group of face indices is passed to the merge, and the returned number of merges is compared
 * along with the remaining outline. Cases that must not merge are checked for unchanged indices.
 * The table helpers are also called directly with made-up replacement maps, and seeded random
 * plans compare the merged area with the sum of the parts.
 */
#include "MeshCleanupSupport.h"

#include "cgaltest/SurfaceOracles.h"
#include "util/mesh/FaceLoops.h"
#include "util/mesh/OverlappingEdgeMerge.h"

#include <random>

namespace {

using namespace meshtest;

// The near-miss cases below are built around this length: 0.0007 lies just inside it, 0.01 clearly
// outside.
constexpr float TOLERANCE = 0.0008f;
constexpr float ANGLE_LIMIT = 3.1372292f;

// Faces in the z = 0 plane, each with vertices of its own, from 2D rings.
struct Builder {
    std::vector<Vector3f> vertices;
    std::vector<Polygon> faces;

    // Appends fresh vertices even for points that already exist, so faces made here never share an
    // index and can meet only by position. Returns the index of the new face.
    std::uint32_t add(const std::vector<std::array<float, 2>>& ring) {
        std::vector<std::uint32_t> idx;
        for (const auto& p : ring) {
            idx.push_back(static_cast<std::uint32_t>(vertices.size()));
            vertices.push_back({p[0], p[1], 0});
        }
        // The ring's vertices must already be in the list, because the normal is computed from
        // them.
        faces.push_back(face(vertices, idx));
        return static_cast<std::uint32_t>(faces.size() - 1);
    }
    Mesh mesh() const { return Mesh("plan", vertices, faces); }
};

// Counter-clockwise from the lower left corner when x0 < x1 and y0 < y1, so the normal is +z, the
// bottom edge runs towards +x and the top edge towards -x.
std::vector<std::array<float, 2>> rect(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// The corners of face f as 2D points.
std::vector<std::array<float, 2>> outline(const Mesh& m, std::size_t f) {
    std::vector<std::array<float, 2>> out;
    for (std::uint32_t v : m.faces[f].indices)
        out.push_back({m.vertices[v].x, m.vertices[v].y});
    return out;
}

TEST(OverlappingEdgeMergeTest, SquareStandingOnARectangleIsSplicedIntoItsEdge) {
    const float h = 3;
    Builder b;
    b.add(rect(0, 0, 10, h));
    // The square's bottom edge runs from x = 4 to 5, against the rectangle's top edge, which runs
    // from 10 to 0.
    b.add(rect(4, h, 5, h + 1));
    Mesh m = b.mesh();
    EXPECT_EQ(util::mesh::mergeFacesAlongOverlappingEdges(m, {{0, 1}}, TOLERANCE, ANGLE_LIMIT), 1u);
    expectValidMesh(m, "merged");
    ASSERT_EQ(m.faces.size(), 1u);
    // The walk starts at the rectangle's first corner, leaves the top edge at (5, 3), goes round
    // the square and returns at (4, 3): 4 + 4 = 8 corners, with the overlapped stretch gone.
    const std::vector<std::array<float, 2>> expected = {{0, 0},     {10, 0},    {10, h}, {5, h},
                                                        {5, h + 1}, {4, h + 1}, {4, h},  {0, h}};
    EXPECT_EQ(outline(m, 0), expected);
    EXPECT_NEAR(m.faces[0].normal.z, 1.0f, 1e-6f);
}

TEST(OverlappingEdgeMergeTest, CasesThatDoNotMerge) {
    const float h = 3;
    struct Case {
        const char* name;
        std::vector<std::array<float, 2>> other;
    };
    // The pairs fail for different reasons: the overlap has no length or only 0.0007, the edges
    // themselves are too short, the gap of 0.01 is too wide, or both edges run from larger to
    // smaller x. In the last case the two faces would lie on the same side of the line.
    const std::vector<Case> cases = {
        {"touching the edge's end from beyond", rect(10, h, 11, h + 1)},
        {"touching the edge's start from beyond", rect(-1, h, 0, h + 1)},
        {"overlap within the tolerance", rect(10 - 0.0007f, h, 11, h + 1)},
        {"edges not longer than the tolerance", rect(4, h, 4 + 0.0007f, h + 0.0007f)},
        {"standing off the edge", rect(4, h + 0.01f, 5, h + 1)},
        {"running the same way", {{5, h}, {4, h}, {4, h + 1}, {5, h + 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Builder b;
        b.add(rect(0, 0, 10, h));
        b.add(c.other);
        Mesh m = b.mesh();
        const Mesh before = m;
        EXPECT_EQ(util::mesh::mergeFacesAlongOverlappingEdges(m, {{0, 1}}, TOLERANCE, ANGLE_LIMIT), 0u);
        EXPECT_EQ(m.faces.size(), 2u);
        // Not merging must also leave no trace: the rectangle may not keep corners added while the
        // edges were compared.
        EXPECT_EQ(m.faces[0].indices, before.faces[0].indices);
    }
}

TEST(OverlappingEdgeMergeTest, MergeVisitingAVertexTwiceIsUndone) {
    Builder b;
    b.add(rect(0, 0, 10, 3));
    b.vertices.push_back({4, 3, 0});
    b.vertices.push_back({5, 3, 0});
    b.vertices.push_back({5, 4, 0});
    // The square's last corner is the rectangle's first vertex.
    b.faces.push_back(face(b.vertices, {4, 5, 6, 0}));
    Mesh m = b.mesh();
    const Mesh before = m;
    EXPECT_EQ(util::mesh::mergeFacesAlongOverlappingEdges(m, {{0, 1}}, TOLERANCE, ANGLE_LIMIT), 0u);
    ASSERT_EQ(m.faces.size(), 2u);
    EXPECT_EQ(m.faces[0].indices, before.faces[0].indices);
    // Both faces must get back their own corner lists, not only the one that would have absorbed
    // the other.
    EXPECT_EQ(m.faces[1].indices, before.faces[1].indices);
}

TEST(OverlappingEdgeMergeTest, HolesMergeOnlyWithHoles) {
    // Face 0 with holes 1 and 2 (wound clockwise); hole 2 stands on hole 1's top edge. The face
    // and a hole never merge.
    Builder b;
    b.add(rect(0, 0, 20, 20));
    b.add({{1, 1}, {1, 2}, {5, 2}, {5, 1}});
    // Its closing edge runs from (3, 2) to (2, 2), against hole 1's top edge from (1, 2) to (5,
    // 2), so the two holes can be joined.
    b.add({{2, 2}, {2, 3}, {3, 3}, {3, 2}});
    Mesh holes = b.mesh();
    holes.holes = {0, 1, 2, util::HOLE_GROUP_END};
    Mesh plain = holes;
    // Both orders are given so that the result does not depend on which face comes first in its
    // group.
    EXPECT_EQ(util::mesh::mergeFacesAlongOverlappingEdges(plain, {{0, 2}, {2, 0}}, TOLERANCE, ANGLE_LIMIT), 0u);
    EXPECT_EQ(util::mesh::mergeFacesAlongOverlappingEdges(holes, {{1, 2}}, TOLERANCE, ANGLE_LIMIT), 1u);
    expectValidMesh(holes, "holes merged");
    ASSERT_EQ(holes.faces.size(), 2u);
    EXPECT_EQ(holes.faces[1].indices.size(), 8u);
    // The absorbed hole disappears from the table as well as from the face list.
    EXPECT_EQ(holes.holes, (std::vector<std::uint32_t>{0, 1, util::HOLE_GROUP_END}));

    // A face standing on a hole's edge, running against it, stays apart from it.
    Builder c;
    c.add(rect(0, 0, 20, 20));
    c.add({{1, 1}, {1, 2}, {5, 2}, {5, 1}});
    c.add(rect(2, 2, 3, 3));
    Mesh mixed = c.mesh();
    mixed.holes = {0, 1, util::HOLE_GROUP_END};
    EXPECT_EQ(util::mesh::mergeFacesAlongOverlappingEdges(mixed, {{1, 2}, {2, 1}}, TOLERANCE, ANGLE_LIMIT), 0u);
}

TEST(OverlappingEdgeMergeTest, HolesOfAMergedAwayFaceMoveToTheAbsorbingFace) {
    Builder b;
    b.add(rect(0, 0, 10, 3));                                        // 0
    b.add(rect(4, 3, 6, 5));                                         // 1, merged into 0
    b.add({{4.5f, 3.5f}, {4.5f, 4.5f}, {5.5f, 4.5f}, {5.5f, 3.5f}}); // 2, hole of 1
    Mesh m = b.mesh();
    m.holes = {1, 2, util::HOLE_GROUP_END};
    EXPECT_EQ(util::mesh::mergeFacesAlongOverlappingEdges(m, {{0, 1}}, TOLERANCE, ANGLE_LIMIT), 1u);
    expectValidMesh(m, "hole moved");
    ASSERT_EQ(m.faces.size(), 2u);
    // Face 1 was removed, so its hole moves from index 2 to 1, and the group now starts with face
    // 0. Keeping the old numbers would name a face that no longer exists.
    EXPECT_EQ(m.holes, (std::vector<std::uint32_t>{0, 1, util::HOLE_GROUP_END}));
    EXPECT_EQ(m.faces[0].indices.size(), 8u);
}

TEST(HoleTableAfterMergesTest, RebuildAndExpansion) {
    // Face 4 (with hole 7) was replaced by faces 9 and 10; hole 7 lies inside face 10 only.
    std::vector<Vector3f> v = {{0, 0, 0},       {2, 0, 0},       {2, 1, 0},       {0, 1, 0},        // face 4
                               {0, 0, 0},       {1, 0, 0},       {1, 1, 0},       {0, 1, 0},        // face 9
                               {1, 0, 0},       {2, 0, 0},       {2, 1, 0},       {1, 1, 0},        // face 10
                               {1.2f, 0.2f, 0}, {1.2f, 0.8f, 0}, {1.8f, 0.8f, 0}, {1.8f, 0.2f, 0}}; // hole 7
    // Only the faces named in the table and the map need a shape; the other entries stay empty so
    // that the indices are valid.
    std::vector<Polygon> faces(11);
    faces[4] = face(v, {0, 1, 2, 3});
    faces[9] = face(v, {4, 5, 6, 7});
    faces[10] = face(v, {8, 9, 10, 11});
    faces[7] = face(v, {12, 13, 14, 15});
    // Maps a face to the faces that took its place. Hole 7 spans x from 1.2 to 1.8, inside face 10
    // (1 ... 2) and outside face 9 (0 ... 1), so face 10 becomes its outer face.
    util::FaceLoopMap replaced = {{4, {9, 10}}};
    std::vector<std::uint32_t> out;
    util::rebuildHoleTableAfterMerges(replaced, {4, 7, util::HOLE_GROUP_END}, v, faces, out);
    EXPECT_EQ(out, (std::vector<std::uint32_t>{10, 7, util::HOLE_GROUP_END}));

    // With nothing replaced the table comes back as it was, and out no longer holds the earlier
    // result.
    util::rebuildHoleTableAfterMerges({}, {4, 7, util::HOLE_GROUP_END}, v, faces, out);
    EXPECT_EQ(out, (std::vector<std::uint32_t>{4, 7, util::HOLE_GROUP_END}));

    // A single replacement takes every hole, expanded through several levels.
    util::FaceLoopMap chain = {{4, {9}}, {9, {10}}, {7, {2, 3}}};
    util::rebuildHoleTableAfterMerges(chain, {4, 7, util::HOLE_GROUP_END}, v, faces, out);
    EXPECT_EQ(out, (std::vector<std::uint32_t>{10, 2, 3, util::HOLE_GROUP_END}));

    std::vector<std::uint32_t> expanded;
    util::expandReplacedFace(chain, 4, expanded);
    // A face without an entry stands for itself, and results are appended, so 10 from the first
    // call is kept in front of 5.
    util::expandReplacedFace(chain, 5, expanded);
    EXPECT_EQ(expanded, (std::vector<std::uint32_t>{10, 5}));
}

TEST(HoleTableAfterMergesTest, RemoveRepeatedIndices) {
    struct Case {
        std::vector<std::uint32_t> in;
        std::vector<std::uint32_t> out;
        bool changed;
    };
    // In the first case the second 1 goes, and so does the last 0, because the ring closes onto
    // its first corner. In the second only 0 and 1 would remain, too few for a face, so the lists
    // are emptied.
    const Case cases[] = {
        {{0, 1, 1, 2, 3, 0}, {0, 1, 2, 3}, true},
        {{0, 1, 1, 0}, {}, true},
        {{0, 1, 2}, {0, 1, 2}, false},
    };
    for (const Case& c : cases) {
        Polygon p(c.in);
        // The UV list must lose the same corners as the vertex list, or the two would no longer
        // match corner by corner.
        p.uvIndices[2] = c.in;
        EXPECT_EQ(p.removeRepeatedIndices(), c.changed);
        EXPECT_EQ(p.indices, c.out);
        EXPECT_EQ(p.uvIndices[2], c.out);
    }
    // With per-edge normals each kept corner takes the normal of the last corner of its run: the
    // edge that leaves the run.
    Polygon p(std::vector<std::uint32_t>{0, 1, 1, 2, 3, 0});
    p.edgeNormals = true;
    // Corner 1 occurs at positions 1 and 2, with normals 11 and 12, and keeps 12. The run of 0
    // wraps from position 5 to position 0, so its last corner is the first entry and 10 is kept,
    // not 15.
    p.normalIndices = {10, 11, 12, 13, 14, 15};
    EXPECT_TRUE(p.removeRepeatedIndices());
    EXPECT_EQ(p.normalIndices, (std::vector<std::uint32_t>{10, 12, 13, 14}));
}

TEST(OverlappingEdgeMergeTest, SeededSquaresOnRectanglesGiveSimpleOutlines) {
    for (unsigned seed = 1; seed <= 25; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const float w = 10.0f + 10.0f * unit(rng), h = 2.0f + 3.0f * unit(rng);
        Builder b;
        b.add(rect(0, 0, w, h));
        double area = double(w) * h;
        std::vector<std::uint32_t> group = {0};
        // Side 0 places squares on the top edge, side 1 below the bottom edge, where y0 = -s puts
        // the top of the square on y = 0.
        for (int side = 0; side < 2; ++side) {
            float x = 0.3f * unit(rng) + 0.01f;
            while (true) {
                const float s = 0.2f + 1.5f * unit(rng);
                // Stops before a square comes within 0.01 of the right end, so each one overlaps
                // the rectangle along its full width.
                if (x + s > w - 0.01f)
                    break;
                const float y0 = side == 0 ? h : -s;
                group.push_back(b.add(rect(x, y0, x + s, y0 + s)));
                area += double(s) * s;
                // A gap of at least 0.05 keeps neighbouring squares from touching, so the only
                // possible merges are with the rectangle.
                x += s + 0.05f + unit(rng);
            }
        }
        // The rectangle stays first in the group; only the order in which the squares follow is
        // mixed.
        std::shuffle(group.begin() + 1, group.end(), rng);
        Mesh m = b.mesh();
        // Each square is one merge, so the count is the group's size without the rectangle.
        EXPECT_EQ(util::mesh::mergeFacesAlongOverlappingEdges(m, {group}, TOLERANCE, ANGLE_LIMIT), group.size() - 1);
        expectValidMesh(m, "merged");
        ASSERT_EQ(m.faces.size(), 1u);
        std::vector<cgaltest::Point2> ring;
        for (const auto& p : outline(m, 0))
            ring.push_back({p[0], p[1]});
        double signedArea = 0;
        EXPECT_TRUE(cgaltest::isSimplePolygon(ring, signedArea));
        // The squares lie outside the rectangle, so the areas simply add up. The sign is checked
        // too: a clockwise outline would give a negative area. The tolerance grows with the area
        // to allow for float coordinates.
        EXPECT_NEAR(signedArea, area, 1e-4 * area);
    }
}

} // namespace
