// Offset directions of occluder meshes and the caches that share triangle meshes and directions.
#include "OcclusionTestSupport.h"

#include "occlusion/OccluderMeshCaches.h"
#include "occlusion/VertexOffsetDirections.h"

#include "util/MeshCacheIds.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Directions {
    std::vector<float> directions, normals, angles;
    bool fellBack = false;
    bool corrected = false;
};

Directions compute(const std::vector<float>& positions, const std::vector<std::uint32_t>& indices) {
    Directions d;
    d.fellBack = core::computeVertexOffsetDirections(positions, indices, d.directions, d.normals, d.angles);
    d.corrected = core::correctVertexOffsetDirections(positions, indices, d.normals, d.angles, d.directions);
    return d;
}

TEST(VertexOffsetDirections, CubeCornersPointAlongTheDiagonals) {
    const auto cube = occltest::triangles(*occltest::boxMesh({-1, -1, -1, 1, 1, 1}));
    const Directions d = compute(cube->vertices, cube->indices);
    EXPECT_FALSE(d.fellBack);
    EXPECT_FALSE(d.corrected);
    const float s = 1.0f / std::sqrt(3.0f);
    for (std::size_t v = 0; v < cube->getVertexCount(); ++v) {
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(d.directions[3 * v + a], std::copysign(s, cube->vertices[3 * v + a]), 1e-6) << v;
    }
}

TEST(VertexOffsetDirections, CoincidentVerticesShareOneDirection) {
    // A tetrahedron whose apex 3 has a copy 4 joined by the degenerate triangle (3, 4, 0); the
    // copy carries one of the apex's faces.
    const std::vector<float> p = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1};
    const std::vector<std::uint32_t> idx = {0, 2, 1, 0, 1, 3, 0, 4, 2, 1, 2, 3, 3, 4, 0};
    const Directions d = compute(p, idx);
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(d.directions[9 + a], d.directions[12 + a]);
    EXPECT_GT(d.directions[11], 0.5f); // the apex points up and out
}

TEST(VertexOffsetDirections, TwoSidedSheetFallsBackAndEmptyMeshGivesZeros) {
    const std::vector<float> p = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const Directions sheet = compute(p, {0, 1, 2, 0, 2, 1});
    EXPECT_TRUE(sheet.fellBack);
    // Vertex 0's fallback points away from the triangle, within its plane.
    EXPECT_LT(sheet.directions[0], 0.0f);
    EXPECT_LT(sheet.directions[1], 0.0f);
    EXPECT_EQ(sheet.directions[2], 0.0f);

    const Directions none = compute(p, {});
    EXPECT_FALSE(none.fellBack);
    EXPECT_FALSE(none.corrected);
    EXPECT_EQ(none.directions, std::vector<float>(9, 0.0f));
    EXPECT_TRUE(none.normals.empty());
}

TEST(VertexOffsetDirections, DirectionAtRightAnglesIsBentUnlessAnotherTriangleSuffers) {
    // Vertex 0 with triangle normals (0, 0, 1) and direction (1, 0, 0): bent until cos = 0.05.
    const std::vector<float> p = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::vector<std::uint32_t> idx = {0, 1, 2};
    std::vector<float> normals = {0, 0, 1};
    std::vector<float> angles = {1.5707964f, 0.7853982f, 0.7853982f};
    std::vector<float> dirs = {1, 0, 0, 0, 0, 1, 0, 0, 1};
    EXPECT_TRUE(core::correctVertexOffsetDirections(p, idx, normals, angles, dirs));
    // One step of 0.05 along the normal, then normalised: (1, 0, 0.05) / |.|.
    EXPECT_NEAR(dirs[2], 0.05f / std::sqrt(1.0025f), 1e-6);
    EXPECT_NEAR(dirs[0] * dirs[0] + dirs[1] * dirs[1] + dirs[2] * dirs[2], 1.0f, 1e-6);

    // A second triangle at vertex 0 with normal (0.06, 0, -1)/|.| already fine (cos 0.0599 with
    // (1, 0, 0)) would drop to 0.01 after the bend: the direction stays.
    const float l = std::sqrt(1.0036f);
    const std::vector<float> p2 = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1, 0};
    const std::vector<std::uint32_t> idx2 = {0, 1, 2, 0, 3, 1};
    normals = {0, 0, 1, 0.06f / l, 0, -1.0f / l};
    angles = {1.5707964f, 0.7853982f, 0.7853982f, 1.5707964f, 0.7853982f, 0.7853982f};
    dirs = {1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    const std::vector<float> before = dirs;
    core::correctVertexOffsetDirections(p2, idx2, normals, angles, dirs);
    EXPECT_EQ(std::vector<float>(dirs.begin(), dirs.begin() + 3),
              std::vector<float>(before.begin(), before.begin() + 3));
}

TEST(VertexOffsetDirections, JoinedGroupsMergeIntoTheEarlierOne) {
    std::vector<std::set<std::uint32_t>> groups;
    core::joinVertexGroups(1, 2, groups);
    core::joinVertexGroups(5, 6, groups);
    core::joinVertexGroups(6, 2, groups);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0], (std::set<std::uint32_t>{1, 2, 5, 6}));
    EXPECT_TRUE(groups[1].empty());
    core::joinVertexGroups(9, 8, groups);
    EXPECT_EQ(groups[2], (std::set<std::uint32_t>{8, 9}));
}

TEST(OccluderMeshCaches, OneTriangleMeshPerMeshAndKindWithOneIdPerKind) {
    const auto mesh = occltest::boxMesh({0, 0, 0, 1, 1, 1});
    util::TriangleMeshCache first(core::INTER_OCCLUDER_CACHE_KIND);
    util::TriangleMeshCache second(core::INTER_OCCLUDER_CACHE_KIND);
    util::TriangleMeshCache intra(core::INTRA_OCCLUDER_CACHE_KIND);
    const auto a = first.get(*mesh);
    EXPECT_EQ(first.get(*mesh), a); // one triangle mesh for every request
    const auto b = second.get(*mesh);
    EXPECT_NE(b, a); // each cache triangulates once, under the same id
    EXPECT_EQ(mesh->claimCacheId(core::INTER_OCCLUDER_CACHE_KIND, 0), mesh->claimCacheId(2, 999999));

    // The reserved ids of hits are given back: the generator moved by one for this mesh.
    auto& generator = util::meshCacheIdGenerator(core::INTER_OCCLUDER_CACHE_KIND);
    const std::uint64_t next = generator.next;
    first.get(*mesh);
    EXPECT_EQ(generator.next, next);

    intra.get(*mesh);
    const std::uint64_t interId = mesh->claimCacheId(2, 0);
    const std::uint64_t intraId = mesh->claimCacheId(3, 0);
    EXPECT_NE(interId, 0u);
    EXPECT_NE(intraId, 0u);
    EXPECT_EQ(mesh->claimCacheId(3, 0), intraId);

    // Ids are not copied, and a changed mesh drops them.
    const util::Mesh copy(*mesh);
    EXPECT_EQ(copy.claimCacheId(2, 0), 0u);
    mesh->resetCache();
    EXPECT_EQ(mesh->claimCacheId(2, 0), 0u);

    // Only meshes somebody else holds survive a prune.
    EXPECT_EQ(first.size(), 1u);
    const auto other = occltest::boxMesh({0, 0, 0, 2, 2, 2});
    first.get(*other);
    EXPECT_EQ(first.size(), 2u);
    first.prune();
    EXPECT_EQ(first.size(), 1u);
}

TEST(OccluderMeshCaches, DirectionsAreSharedByScaleRatio) {
    core::OffsetDirectionCache cache;
    const auto mesh = occltest::triangles(*occltest::boxMesh({0, 0, 0, 1, 1, 1}));
    const auto a = cache.get(mesh, {1, 2, 2});
    EXPECT_EQ(cache.get(mesh, {3, 6, 6}), a);
    const auto c = cache.get(mesh, {1, 2, 3});
    EXPECT_NE(c, a);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(a->size(), mesh->vertices.size());
}

} // namespace
