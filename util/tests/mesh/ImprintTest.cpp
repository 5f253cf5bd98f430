/*
 * Runs util::mesh::imprint on small hand-made faces in the plane z = 0 and checks the exact
 * structure that results, beyond its area. A footprint is extruded to a prism through that plane,
 * and imprintBy cuts the target in place and returns the outcome as a number: 0 unchanged, 1
 * nothing left, 2 partly removed. The tests then look at corners, hole groups, materials, normals
 * and UVs of what remains. Several compare with a copy taken before the cut, since the call
 * overwrites its target.
 */
#include "MeshCleanupSupport.h"

#include "util/Mesh.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/Imprint.h"
#include "util/mesh/SingleFaceMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>

namespace {

using util::Mesh;
using util::Vector3f;
using Indices = std::vector<std::uint32_t>;
using Ring = std::vector<std::array<float, 2>>;

// A closed prism over a footprint in the plane z = 0 (counter-clockwise), from z = -1 to z = 1.
std::unique_ptr<Mesh> prism(const Ring& footprint) {
    // The footprint's points become the vertices of a single face in the order given, so the
    // caller's winding decides which way that face points.
    std::vector<Vector3f> v;
    Indices idx;
    for (const auto& p : footprint) {
        idx.push_back(static_cast<std::uint32_t>(v.size()));
        v.push_back({p[0], p[1], 0});
    }
    Mesh base("base", v, Mesh::Polygon(idx));
    util::mesh::updateFaceNormals(base);
    return util::mesh::extrudeFaceToPrism(base, 0, {0, 0, 1}, -1, 1);
}

// Axis-aligned rectangles in z = 0: the outer one counter-clockwise, holes clockwise.
Mesh rectangleWithHoles(const std::array<float, 4>& outer, const std::vector<std::array<float, 4>>& holeRects) {
    std::vector<Vector3f> v;
    std::vector<Mesh::Polygon> faces;
    // The vertices are stored counter-clockwise in both cases; only the index order changes, and
    // with it the direction of the face normal.
    const auto add = [&](const std::array<float, 4>& r, bool clockwise) {
        const auto b = static_cast<std::uint32_t>(v.size());
        v.push_back({r[0], r[1], 0});
        v.push_back({r[2], r[1], 0});
        v.push_back({r[2], r[3], 0});
        v.push_back({r[0], r[3], 0});
        faces.push_back(clockwise ? Mesh::Polygon({b, b + 3, b + 2, b + 1}) : Mesh::Polygon({b, b + 1, b + 2, b + 3}));
    };
    // Has to come before the holes, because the hole group below refers to the outer face as face
    // 0.
    add(outer, false);
    Indices holes;
    if (!holeRects.empty()) {
        holes.push_back(0);
        for (const auto& h : holeRects) {
            // Read before add() appends the face, so the current size is the index the hole is
            // about to get.
            holes.push_back(static_cast<std::uint32_t>(faces.size()));
            add(h, true);
        }
        holes.push_back(util::HOLE_GROUP_END);
    }
    Mesh m("target", v, faces, holes);
    util::mesh::updateFaceNormals(m);
    return m;
}

// Rounds to four decimals so that tiny float differences don't matter. The set forgets the start
// corner, the winding and repeated corners, and sorts by x and then y, so its first entry is the
// lowest of the leftmost corners.
std::set<std::pair<float, float>> cornersOf(const Mesh& m, std::size_t face) {
    std::set<std::pair<float, float>> out;
    for (std::uint32_t v : m.faces.at(face).indices)
        out.insert({std::round(m.vertices[v].x * 1e4f) / 1e4f, std::round(m.vertices[v].y * 1e4f) / 1e4f});
    return out;
}

// The prism is a temporary that lives until the imprint has returned.
int imprintBy(Mesh& m, const Ring& footprint) {
    return static_cast<int>(util::mesh::imprint(m, *prism(footprint), {{0, 0, 1}, -30, 30, 8e-4f}));
}

// The target is a 2 x 1 rectangle in each case, with an area of 2 before holes.
TEST(Imprint, Cases) {
    struct Case {
        std::string name;
        std::vector<std::array<float, 4>> holes;
        Ring cutter;
        int result;
        double area;
        std::size_t faces;
        std::size_t holeGroups;
    };
    // Its outer sides lie exactly on the target's edges, while the wide variant below overshoots
    // them; both must leave the same half.
    const Ring leftHalf{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Areas by hand: the untouched hole takes 0.25 * 0.5 = 0.125 from the right half, leaving
    // 0.875. The touched hole keeps 0.5 * 0.5 = 0.25 beyond x = 1, leaving 0.75, and becomes a
    // notch in the outline, so its face and group go away. With the cutter inside the hole no
    // material is hit and 2 - 0.75 = 1.25 stays.
    const Case cases[] = {
        {"miss", {}, {{5, 0}, {6, 0}, {6, 1}, {5, 1}}, 0, 2.0, 1, 0},
        {"cover", {}, {{-1, -1}, {3, -1}, {3, 2}, {-1, 2}}, 1, 0.0, 0, 0},
        {"left half", {}, leftHalf, 2, 1.0, 1, 0},
        {"wide left half", {}, {{-1, -1}, {1, -1}, {1, 2}, {-1, 2}}, 2, 1.0, 1, 0},
        {"untouched hole", {{1.5f, 0.25f, 1.75f, 0.75f}}, leftHalf, 2, 0.875, 2, 1},
        {"touched hole", {{0.75f, 0.25f, 1.5f, 0.75f}}, leftHalf, 2, 0.75, 1, 0},
        {"cutter inside hole",
         {{0.25f, 0.25f, 1.75f, 0.75f}},
         {{0.5f, 0.4f}, {1.5f, 0.4f}, {1.5f, 0.6f}, {0.5f, 0.6f}},
         0,
         1.25,
         2,
         1},
        {"covered hole", {{0.25f, 0.25f, 0.75f, 0.75f}}, leftHalf, 2, 1.0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m = rectangleWithHoles({0, 0, 2, 1}, c.holes);
        const Mesh before = m;
        EXPECT_EQ(imprintBy(m, c.cutter), c.result);
        EXPECT_NEAR(m.getArea(), c.area, 1e-6);
        EXPECT_EQ(m.faces.size(), c.faces);
        // Counts the outer faces that still own holes, not the holes themselves.
        EXPECT_EQ(Mesh::HoleMap(m.holes).holesByOuter.size(), c.holeGroups);
        meshtest::expectValidMesh(m, c.name);
        // An unchanged result promises the same vertices, indices and hole list in the same order,
        // not just an equal shape.
        if (c.result == 0) {
            EXPECT_EQ(m.vertices, before.vertices);
            ASSERT_EQ(m.faces.size(), before.faces.size());
            for (std::size_t f = 0; f < m.faces.size(); ++f)
                EXPECT_EQ(m.faces[f].indices, before.faces[f].indices);
            EXPECT_EQ(m.holes, before.holes);
        }
        // Outer faces must still point to +z and hole faces to -z; the sign folds both into one
        // test. A fully covered target has no faces and skips the loop.
        for (std::size_t f = 0; f < m.faces.size(); ++f)
            EXPECT_GT(m.faces[f].normal.z * (m.isHoleFace(static_cast<std::uint32_t>(f)) ? -1 : 1), 0.99f);
    }
}

TEST(Imprint, RightHalfKeepsRealCornersAndDropsStraightCutVertices) {
    // The cutter's side edges stand on the two new corners of the right half.
    Mesh exact = rectangleWithHoles({0, 0, 2, 1}, {});
    EXPECT_EQ(imprintBy(exact, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}), 2);
    ASSERT_EQ(exact.faces.size(), 1u);
    EXPECT_EQ(cornersOf(exact, 0), (std::set<std::pair<float, float>>{{1, 0}, {2, 0}, {2, 1}, {1, 1}}));
    // The removed half's vertices must be gone from the mesh too, not merely unused by the face.
    EXPECT_EQ(exact.vertices.size(), 4u);

    // A slanted cutter face whose plane also runs through the right half (from (1.45, 0) to
    // (1.55, 1)) splits it; the joined half keeps no vertex of that cut.
    Mesh slanted = rectangleWithHoles({0, 0, 2, 1}, {});
    // The slanted side runs from (0.55, -9) to (1, -4.5), below the target, and gains 1 in x per
    // 10 in y. Extended upwards, its plane reaches x = 1 + 4.5 / 10 = 1.45 at y = 0.
    EXPECT_EQ(imprintBy(slanted, {{-1, -10}, {0.55f, -9}, {1, -4.5f}, {1, 2}, {-1, 2}}), 2);
    ASSERT_EQ(slanted.faces.size(), 1u);
    EXPECT_EQ(cornersOf(slanted, 0), (std::set<std::pair<float, float>>{{1, 0}, {2, 0}, {2, 1}, {1, 1}}));
    // cornersOf merges repeated corners, so the index count is needed to show that the outline has
    // exactly four.
    EXPECT_EQ(slanted.faces[0].indices.size(), 4u);
    EXPECT_NEAR(slanted.getArea(), 1.0, 1e-6);
    meshtest::expectValidMesh(slanted, "slanted");
}

// Expects four faces afterwards: two outer pieces and one hole for each.
TEST(Imprint, UntouchedHoleGoesToThePieceHoldingIt) {
    // A cutter band across the middle splits the rectangle in two; each half keeps its hole.
    Mesh m = rectangleWithHoles({0, 0, 6, 1}, {{0.5f, 0.25f, 1, 0.75f}, {5, 0.25f, 5.5f, 0.75f}});
    EXPECT_EQ(imprintBy(m, {{2, -1}, {4, -1}, {4, 2}, {2, 2}}), 2);
    ASSERT_EQ(m.faces.size(), 4u);
    const Mesh::HoleMap holes(m.holes);
    ASSERT_EQ(holes.holesByOuter.size(), 2u);
    for (const auto& [outer, list] : holes.holesByOuter) {
        ASSERT_EQ(list.size(), 1u);
        // The pieces span x from 0 to 2 and from 4 to 6, so any corner tells the side, and x = 3
        // separates them.
        const Vector3f& outerCorner = m.vertices[m.faces[outer].indices[0]];
        const Vector3f& holeCorner = m.vertices[m.faces[list[0]].indices[0]];
        EXPECT_EQ(outerCorner.x < 3, holeCorner.x < 3) << "outer " << outer;
    }
    // The band removes 2 of the 6, and the two holes take 0.25 each.
    EXPECT_NEAR(m.getArea(), 4.0 - 0.5, 1e-6);
    meshtest::expectValidMesh(m, "band");
}

// A target without faces reports 1, nothing left, although there was nothing to cut, and points
// that belong to no face are removed.
TEST(Imprint, EmptyTargets) {
    Mesh none("none");
    EXPECT_EQ(imprintBy(none, {{0, 0}, {1, 0}, {1, 1}}), 1);
    Mesh noFaces("points only", {{0, 0, 0}, {1, 0, 0}}, std::vector<Mesh::Polygon>{});
    EXPECT_EQ(imprintBy(noFaces, {{0, 0}, {1, 0}, {1, 1}}), 1);
    EXPECT_TRUE(noFaces.vertices.empty());
}

} // namespace

namespace {

// The UVs are a linear function of position, u = x / 2 and v = y / 3, so the right value is known
// even for corners the cut creates: at x = 0.8, u must be 0.4.
TEST(Imprint, SplitFaceKeepsMaterialAndAttributes) {
    // Two faces of materials A and B, each corner with a normal and a UV; a band through the
    // first splits it in two, the second is missed. The appended piece keeps material A.
    std::vector<Vector3f> v{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {0, 2, 0}, {2, 2, 0}, {2, 3, 0}, {0, 3, 0}};
    std::vector<Mesh::Polygon> f{Mesh::Polygon({0, 1, 2, 3}), Mesh::Polygon({4, 5, 6, 7})};
    Mesh m("materials", v, f);
    m.normals = {{0, 0, 1}};
    for (const Vector3f& p : v)
        m.uvSets[0].push_back({p.x / 2, p.y / 3});
    for (Mesh::Polygon& p : m.faces) {
        p.normalIndices.assign(p.indices.size(), 0);
        // The UVs were added in vertex order, so the vertex indices serve as UV indices too.
        p.uvIndices[0] = p.indices;
    }
    const util::Material a = meshtest::namedMaterial(L"A"), b = meshtest::namedMaterial(L"B");
    m.faceMaterials = {a, b};
    // Material A applies from face 0 and B from face 1. The split adds a face, so these starts
    // have to be adapted for the lookup below to hold.
    m.faceMaterialStarts = {0, 1};
    util::mesh::updateFaceNormals(m);
    // The band ends at y = 1.5, between the first face, which ends at y = 1, and the second, which
    // starts at y = 2.
    EXPECT_EQ(imprintBy(m, {{0.8f, -1}, {1.2f, -1}, {1.2f, 1.5f}, {0.8f, 1.5f}}), 2);
    ASSERT_EQ(m.faces.size(), 3u);
    meshtest::expectValidMesh(m, "materials");
    for (std::size_t k = 0; k < 3; ++k) {
        const std::set<std::pair<float, float>> corners = cornersOf(m, k);
        // Recognises the face by position rather than index: the first corner has y = 0 in the
        // pieces of the lower face and y = 2 in the upper one.
        const bool lower = corners.begin()->second < 1.5f;
        EXPECT_TRUE(m.getFaceMaterial(k) == (lower ? a : b)) << "face " << k;
        // Every corner's UV still maps its position.
        const Mesh::Polygon& p = m.faces[k];
        ASSERT_EQ(p.uvIndices[0].size(), p.indices.size());
        for (std::size_t c = 0; c < p.indices.size(); ++c) {
            const Vector3f& pos = m.vertices[p.indices[c]];
            EXPECT_NEAR(m.uvSets[0][p.uvIndices[0][c]].x, pos.x / 2, 1e-6f) << "face " << k;
            EXPECT_NEAR(m.uvSets[0][p.uvIndices[0][c]].y, pos.y / 3, 1e-6f) << "face " << k;
        }
    }
    // The band takes 0.4 * 1 from the lower face alone.
    EXPECT_NEAR(m.getArea(), 4.0 - 0.4, 1e-6);
}

} // namespace

namespace {

// The hole's corners average to (5, 2.375), inside the notch that spans x from 4 to 6 and y from 2
// to 4. Assigning the hole to a piece by that point would find no owner.
TEST(Imprint, BentHoleWhoseCentroidLiesOutsideTheFaceStaysAHole) {
    // A face with a notch from the top and a U-shaped hole round the notch's foot: the mean of
    // the hole's corners lies in the notch, outside every piece. The cutter takes the right end.
    const std::vector<Vector3f> v{{0, 0, 0},       {10, 0, 0},      {10, 4, 0},      {6, 4, 0},
                                  {6, 2, 0},       {4, 2, 0},       {4, 4, 0},       {0, 4, 0},
                                  {3, 1, 0},       {7, 1, 0},       {7, 3.5f, 0},    {6.5f, 3.5f, 0},
                                  {6.5f, 1.5f, 0}, {3.5f, 1.5f, 0}, {3.5f, 3.5f, 0}, {3, 3.5f, 0}};
    // The outer outline runs counter-clockwise, and the hole's indices are listed backwards from
    // 15 to 9 to make it clockwise.
    Mesh m("notched", v, {Mesh::Polygon({0, 1, 2, 3, 4, 5, 6, 7}), Mesh::Polygon({8, 15, 14, 13, 12, 11, 10, 9})},
           {0, 1, util::HOLE_GROUP_END});
    util::mesh::updateFaceNormals(m);
    EXPECT_EQ(imprintBy(m, {{8.5f, -1}, {11, -1}, {11, 5}, {8.5f, 5}}), 2);
    ASSERT_EQ(m.faces.size(), 2u);
    EXPECT_EQ(m.holes, (Indices{0, 1, util::HOLE_GROUP_END}));
    EXPECT_EQ(m.faces[1].indices.size(), 8u);
    // The remaining 8.5 x 4 loses the 2 x 2 notch and the U, which is its 4 x 2.5 box less the 3 x
    // 2 inside: 34 - 4 - 4 = 26.
    EXPECT_NEAR(m.getArea(), 8.5 * 4 - 4 - 4, 1e-5);
    meshtest::expectValidMesh(m, "notched");
}

} // namespace

namespace {

// Splitting along those planes could add vertices and UVs on the way; with result 0 they have to
// be gone again.
TEST(Imprint, DiscardedCutsLeaveNoAttributesBehind) {
    // The cutter's planes y = 0.3 and y = 0.6 cross the target, but nothing lies inside it.
    Mesh m = rectangleWithHoles({0, 0, 2, 1}, {});
    m.normals = {{0, 0, 1}};
    m.faces[0].normalIndices = {0, 0, 0, 0};
    for (const Vector3f& p : m.vertices)
        m.uvSets[0].push_back({p.x, p.y});
    m.faces[0].uvIndices[0] = m.faces[0].indices;
    const Mesh before = m;
    EXPECT_EQ(imprintBy(m, {{5, 0.3f}, {6, 0.3f}, {6, 0.6f}, {5, 0.6f}}), 0);
    // Comparing the whole arrays also catches leftover entries that no face refers to.
    EXPECT_EQ(m.vertices, before.vertices);
    EXPECT_EQ(m.normals, before.normals);
    EXPECT_EQ(m.uvSets[0], before.uvSets[0]);
    EXPECT_EQ(m.faces[0].indices, before.faces[0].indices);
    EXPECT_EQ(m.faces[0].uvIndices[0], before.faces[0].uvIndices[0]);
}

} // namespace
