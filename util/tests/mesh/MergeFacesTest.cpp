#include "MeshCleanupSupport.h"

#include "util/Mesh.h"
#include "util/MeshEdges.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/MergeFaces.h"
#include "util/mesh/SeparateHoleVertices.h"
#include "util/mesh/VertexWeld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

using util::Mesh;
using util::Vector3f;
using Indices = std::vector<std::uint32_t>;

Mesh withNormals(Mesh m) {
    util::mesh::updateFaceNormals(m);
    return m;
}

std::set<std::uint32_t> cornerSet(const Mesh::Polygon& p) {
    return {p.indices.begin(), p.indices.end()};
}

// Quads in a row along x, each one unit wide; vertex 2k at (k, 0), 2k + 1 at (k, 1).
Mesh quadRow(std::uint32_t count) {
    std::vector<Vector3f> v;
    for (std::uint32_t k = 0; k <= count; ++k) {
        v.push_back({float(k), 0, 0});
        v.push_back({float(k), 1, 0});
    }
    std::vector<Mesh::Polygon> f;
    for (std::uint32_t k = 0; k < count; ++k)
        f.push_back(Mesh::Polygon({2 * k, 2 * k + 2, 2 * k + 3, 2 * k + 1}));
    return withNormals(Mesh("row", v, f));
}

TEST(MergeFaces, CoplanarNeighboursAndAngles) {
    Mesh two = quadRow(2);
    EXPECT_EQ(util::mesh::mergeFaces(two, 1.0f, false, false, nullptr, true), 1u);
    ASSERT_EQ(two.faces.size(), 1u);
    EXPECT_EQ(two.faces[0].indices.size(), 6u);
    EXPECT_EQ(cornerSet(two.faces[0]).size(), 6u);
    meshtest::expectValidMesh(two, "two quads");

    // Folded by 1 degree about the shared edge: apart at 0.5 degrees, joined at 2.
    Mesh bent = quadRow(2);
    const float a = 1.0f * util::DEG_TO_RAD_F;
    bent.vertices[4] = {1 + std::cos(a), 0, std::sin(a)};
    bent.vertices[5] = {1 + std::cos(a), 1, std::sin(a)};
    util::mesh::updateFaceNormals(bent);
    Mesh wider = bent;
    EXPECT_EQ(util::mesh::mergeFaces(bent, 0.5f, false, false, nullptr, true), 0u);
    EXPECT_EQ(bent.faces.size(), 2u);
    EXPECT_EQ(util::mesh::mergeFaces(wider, 2.0f, false, false, nullptr, true), 1u);
    EXPECT_EQ(wider.faces.size(), 1u);

    // Three in a row: equal angles go by edge index, the second merge reaches the first face
    // through the redirect map.
    Mesh three = quadRow(3);
    EXPECT_EQ(util::mesh::mergeFaces(three, 1.0f, false, false, nullptr, true), 2u);
    ASSERT_EQ(three.faces.size(), 1u);
    EXPECT_EQ(three.faces[0].indices.size(), 8u);
    EXPECT_GT(three.faces[0].normal.z, 0.99f);

    // Empty faces kept: the merged-away faces stay, emptied.
    Mesh kept = quadRow(3);
    EXPECT_EQ(util::mesh::mergeFaces(kept, 1.0f, false, true, nullptr, true), 2u);
    ASSERT_EQ(kept.faces.size(), 3u);
    EXPECT_EQ(kept.faces[0].indices.size(), 8u);
    EXPECT_TRUE(kept.faces[1].isEmpty());
    EXPECT_TRUE(kept.faces[2].isEmpty());
    EXPECT_EQ(kept.vertices.size(), 8u);
}

TEST(MergeFaces, FlippingMergeIsUndone) {
    // The second triangle folds back over the first: their union would face the other way.
    const std::vector<Vector3f> v{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-3, -3, 0}};
    Mesh m = withNormals(Mesh("m", v, {Mesh::Polygon({0, 1, 2}), Mesh::Polygon({2, 1, 3})}));
    const Mesh before = m;
    EXPECT_EQ(util::mesh::mergeFaces(m, 180.0f, false, false, nullptr, true), 0u);
    ASSERT_EQ(m.faces.size(), 2u);
    EXPECT_EQ(m.faces[0].indices, before.faces[0].indices);
    EXPECT_EQ(m.faces[1].indices, before.faces[1].indices);
}

TEST(MergeFaces, RingAroundOpeningBecomesFaceWithHole) {
    // Four trapezoids round a square opening: the merge that closes the ring is undone at first
    // and split into an outer face and a hole afterwards.
    const std::vector<Vector3f> v{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0},
                                  {1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}};
    Mesh m = withNormals(Mesh("ring", v,
                              {Mesh::Polygon({0, 1, 5, 4}), Mesh::Polygon({1, 2, 6, 5}), Mesh::Polygon({2, 3, 7, 6}),
                               Mesh::Polygon({3, 0, 4, 7})}));
    EXPECT_GT(util::mesh::mergeFaces(m, 1.0f, false, false, nullptr, true), 0u);
    ASSERT_EQ(m.faces.size(), 2u);
    EXPECT_EQ(m.holes, (Indices{0, 1, util::HOLE_GROUP_END}));
    EXPECT_EQ(cornerSet(m.faces[0]), (std::set<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(cornerSet(m.faces[1]), (std::set<std::uint32_t>{4, 5, 6, 7}));
    EXPECT_EQ(m.faces[0].indices.size(), 4u);
    EXPECT_EQ(m.faces[1].indices.size(), 4u);
    EXPECT_GT(m.faces[0].normal.z, 0.99f);
    EXPECT_LT(m.faces[1].normal.z, -0.99f);
    EXPECT_NEAR(m.getArea(), 12.0, 1e-9);
    meshtest::expectValidMesh(m, "ring");
}

// An outer square with two clockwise hole squares sharing the edge 4-5, and a coplanar
// neighbour quad beside the outer square.
Mesh twoHolesAndNeighbour() {
    const std::vector<Vector3f> v{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {5, 2, 0},  {5, 8, 0},
                                  {2, 2, 0}, {2, 8, 0},  {8, 8, 0},   {8, 2, 0},  {20, 0, 0}, {20, 10, 0}};
    return withNormals(Mesh("holes", v,
                            {Mesh::Polygon({0, 1, 2, 3}), Mesh::Polygon({6, 7, 5, 4}), Mesh::Polygon({4, 5, 8, 9}),
                             Mesh::Polygon({1, 10, 11, 2})},
                            {0, 1, 2, util::HOLE_GROUP_END}));
}

TEST(MergeFaces, NegativeToleranceJoinsOnlyAdjacentHoles) {
    Mesh m = twoHolesAndNeighbour();
    EXPECT_EQ(util::mesh::mergeFaces(m, -1.0f, false, false, nullptr, false), 1u);
    ASSERT_EQ(m.faces.size(), 3u);
    EXPECT_EQ(m.faces[0].indices, (Indices{0, 1, 2, 3}));
    EXPECT_EQ(cornerSet(m.faces[1]), (std::set<std::uint32_t>{4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(m.faces[2].indices, (Indices{1, 10, 11, 2}));
    EXPECT_EQ(m.holes, (Indices{0, 1, util::HOLE_GROUP_END}));
    EXPECT_NEAR(m.getArea(), 100.0 - 36.0 + 100.0, 1e-9);
    meshtest::expectValidMesh(m, "holes");

    // Without a hole table nothing happens at all.
    Mesh plain = quadRow(2);
    EXPECT_EQ(util::mesh::mergeFaces(plain, -1.0f, false, false, nullptr, false), 0u);
    EXPECT_EQ(plain.faces.size(), 2u);
}

TEST(MergeFaces, AttributeComparisonKeepsFacesWithDifferentUVsApart) {
    Mesh m = quadRow(2);
    // The shared corners 2 and 3 carry different UVs in the two faces.
    m.uvSets[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0}, {0.5f, 1}};
    m.faces[0].uvIndices[0] = {0, 1, 2, 3};
    m.faces[1].uvIndices[0] = {4, 1, 2, 5};
    Mesh compared = m;
    EXPECT_EQ(util::mesh::mergeFaces(compared, 1.0f, true, false, nullptr, true), 0u);
    EXPECT_EQ(compared.faces.size(), 2u);
    EXPECT_EQ(util::mesh::mergeFaces(m, 1.0f, false, false, nullptr, true), 1u);
    ASSERT_EQ(m.faces.size(), 1u);
    EXPECT_EQ(m.faces[0].uvIndices[0].size(), 6u);
    meshtest::expectValidMesh(m, "uv");
}

TEST(MergeFaces, HoleWeldJoinsAdjacentHoles) {
    // The two holes of the outer face are built with separate vertices along their common edge;
    // the weld in hole mode joins the vertices and then the holes.
    const std::vector<Vector3f> v{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {2, 2, 0}, {2, 8, 0},
                                  {5, 8, 0}, {5, 2, 0},  {5, 2, 0},   {5, 8, 0},  {8, 8, 0}, {8, 2, 0}};
    Mesh m = withNormals(Mesh("weld", v,
                              {Mesh::Polygon({0, 1, 2, 3}), Mesh::Polygon({4, 5, 6, 7}), Mesh::Polygon({8, 9, 10, 11})},
                              {0, 1, 2, util::HOLE_GROUP_END}));
    util::mesh::mergeVertices(m, 8e-4f, 0, 0, false, nullptr, true);
    ASSERT_EQ(m.faces.size(), 2u);
    EXPECT_EQ(m.holes, (Indices{0, 1, util::HOLE_GROUP_END}));
    EXPECT_EQ(m.faces[1].indices.size(), 6u);
    EXPECT_NEAR(m.getArea(), 64.0, 1e-9);
    meshtest::expectValidMesh(m, "weld");
}

TEST(MergeEdgeOrder, RunsWithinATenthOfADegreeGoByEdgeIndex) {
    util::MergeEdgeAngles angles;
    angles.emplace(0.0010f, 7);
    angles.emplace(0.0f, 9);
    angles.emplace(0.0f, 3);
    angles.emplace(0.0030f, 1);
    angles.emplace(0.0040f, 0);
    EXPECT_EQ(util::orderMergeEdges(angles), (Indices{3, 7, 9, 0, 1}));
}

TEST(MergeEdgeOrder, ResolveFollowsEmptyFacesOnly) {
    std::vector<Mesh::Polygon> faces{Mesh::Polygon(Indices{0, 1, 2}), Mesh::Polygon(), Mesh::Polygon()};
    util::MergeRedirectMap redirect{{2, 1}, {1, 0}};
    EXPECT_EQ(util::resolveMergedFace(faces, redirect, 2), std::optional<std::uint32_t>(0));
    redirect.erase(1);
    EXPECT_FALSE(util::resolveMergedFace(faces, redirect, 2).has_value());
    // A broken map that cycles ends.
    redirect = {{1, 2}, {2, 1}};
    EXPECT_FALSE(util::resolveMergedFace(faces, redirect, 1).has_value());
}

} // namespace

namespace {

// A pentagon with a corner in the middle of its bottom edge, and a triangle hole hanging from
// that corner.
Mesh holeTouchingItsFace() {
    const std::vector<Vector3f> v{{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {3, 1, 0}};
    return withNormals(
        Mesh("touching", v, {Mesh::Polygon({0, 1, 2, 3, 4}), Mesh::Polygon({1, 5, 6})}, {0, 1, util::HOLE_GROUP_END}));
}

TEST(SeparateHoleVertices, HoleLeavesTheCornerOfItsOwnFace) {
    for (const bool withSelection : {false, true}) {
        SCOPED_TRACE(withSelection ? "selection" : "no selection");
        Mesh m = holeTouchingItsFace();
        std::vector<bool> selection{false, true, false, false, false, false, false};
        util::mesh::separateHoleVertices(m, withSelection ? &selection : nullptr);
        ASSERT_EQ(m.vertices.size(), 8u);
        EXPECT_EQ(m.faces[0].indices, (Indices{0, 1, 2, 3, 4}));
        EXPECT_EQ(m.faces[1].indices, (Indices{7, 5, 6}));
        // Moved 0.0016 into the hole along its corner's bisector.
        EXPECT_NEAR(m.vertices[7].x, 2.0f, 1e-6f);
        EXPECT_NEAR(m.vertices[7].y, 0.0016f, 1e-6f);
        EXPECT_EQ(m.vertices[1].y, 0.0f);
        EXPECT_LT(m.faces[1].normal.z, -0.99f);
        if (withSelection) {
            ASSERT_EQ(selection.size(), 8u);
            EXPECT_TRUE(selection[7]);
        }
        meshtest::expectValidMesh(m, "separated");
    }
}

TEST(SeparateHoleVertices, SharedCornersWithoutOwnOuterFaceStay) {
    // A small face standing in the hole shares the hole's corner 4; the hole's own face does not
    // use it, so the hole is the first stranger there and keeps the vertex. Without a hole table
    // nothing happens at all.
    const std::vector<Vector3f> v{{0, 0, 0}, {4, 0, 0}, {4, 4, 0},    {0, 4, 0},   {1, 1, 0},
                                  {1, 3, 0}, {3, 1, 0}, {2, 1.2f, 0}, {1.2f, 2, 0}};
    Mesh m = withNormals(Mesh("face in hole", v,
                              {Mesh::Polygon({0, 1, 2, 3}), Mesh::Polygon({4, 5, 6}), Mesh::Polygon({4, 7, 8})},
                              {0, 1, util::HOLE_GROUP_END}));
    const Mesh before = m;
    util::mesh::separateHoleVertices(m, nullptr);
    EXPECT_EQ(m.vertices, before.vertices);
    EXPECT_EQ(m.faces[1].indices, before.faces[1].indices);
    EXPECT_EQ(m.faces[2].indices, before.faces[2].indices);
    Mesh plain = quadRow(3);
    const std::size_t count = plain.vertices.size();
    util::mesh::separateHoleVertices(plain, nullptr);
    EXPECT_EQ(plain.vertices.size(), count);
}

} // namespace

namespace {

TEST(MergeFaces, NewHoleInsideAJoinedHoleRingMovesToItsIsland) {
    // Face 0 holds a ring of four holes round the island [4, 6]^2 and, on the island, the hole
    // Q: a U round the opening [4.8, 5.2]^2 whose open side the face R closes. Both close only
    // in the second phase: Q and R first, leaving the opening as a new hole of face 0; then the
    // ring, whose inner loop becomes the island and takes the opening over.
    const std::vector<Vector3f> v{{0, 0, 0},       {10, 0, 0},      {10, 10, 0},     {0, 10, 0}, // 0-3 face 0
                                  {2, 2, 0},       {8, 2, 0},       {8, 8, 0},       {2, 8, 0},  // 4-7 ring, outside
                                  {4, 4, 0},       {6, 4, 0},       {6, 6, 0},       {4, 6, 0},  // 8-11 ring, inside
                                  {4.5f, 4.5f, 0}, {5.5f, 4.5f, 0}, {5.5f, 5.5f, 0}, {4.5f, 5.5f, 0},  // 12-15 c0-c3
                                  {4.8f, 4.8f, 0}, {5.2f, 4.8f, 0}, {5.2f, 5.2f, 0}, {4.8f, 5.2f, 0}}; // 16-19 d0-d3
    std::vector<Mesh::Polygon> f{Mesh::Polygon({0, 1, 2, 3}),     Mesh::Polygon({12, 13, 17, 16, 19, 18, 14, 15}), // Q
                                 Mesh::Polygon({13, 14, 18, 17}),                                                  // R
                                 Mesh::Polygon({8, 9, 5, 4}),     Mesh::Polygon({9, 10, 6, 5}),
                                 Mesh::Polygon({10, 11, 7, 6}),   Mesh::Polygon({11, 8, 4, 7})};
    Mesh m = withNormals(Mesh("island", v, f, {0, 1, 3, 4, 5, 6, util::HOLE_GROUP_END}));
    EXPECT_GT(util::mesh::mergeFaces(m, 180.0f, false, false, nullptr, true), 0u);
    meshtest::expectValidMesh(m, "island");

    const Mesh::HoleMap holes(m.holes);
    const std::set<std::uint32_t> island{8, 9, 10, 11};
    const std::set<std::uint32_t> opening{16, 17, 18, 19};
    bool found = false;
    for (const auto& [outer, list] : holes.holesByOuter) {
        if (cornerSet(m.faces[outer]) != island)
            continue;
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(cornerSet(m.faces[list[0]]), opening);
        EXPECT_LT(Vector3f::dot(m.faces[outer].normal, m.faces[list[0]].normal), 0.0f);
        found = true;
    }
    EXPECT_TRUE(found) << "no island holding the opening";
    // The opening is no longer a hole of face 0.
    for (std::uint32_t h : *holes.getHoles(0))
        EXPECT_NE(cornerSet(m.faces[h]), opening);
    EXPECT_NEAR(m.getArea(), 100.0 - (36.0 - 4.0) - 1.0 - 0.16, 1e-5);
}

} // namespace
