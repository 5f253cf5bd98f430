#include "MeshCleanupSupport.h"

#include "util/Mesh.h"
#include "util/PolygonMath.h"
#include "util/mesh/FaceLoops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using util::Mesh;
using util::Vector3f;
using Indices = std::vector<std::uint32_t>;

// The same cyclic sequence, starting anywhere.
bool sameCycle(std::span<const std::uint32_t> a, const Indices& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t r = 0; r < a.size(); ++r) {
        Indices rotated(a.begin() + static_cast<std::ptrdiff_t>(r), a.end());
        rotated.insert(rotated.end(), a.begin(), a.begin() + static_cast<std::ptrdiff_t>(r));
        if (rotated == b)
            return true;
    }
    return a.empty();
}

Mesh::Polygon faceWithNormal(const std::vector<Vector3f>& v, Indices idx) {
    Mesh::Polygon p(idx);
    util::computePolygonNormal(v, &p.indices, p.normal);
    return p;
}

// Outer square o0..o3 (0..3) counter-clockwise about +z, hole triangle h0..h2 (4..6) inside.
const std::vector<Vector3f> KEYHOLE{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {3, 3, 0}, {3, 6, 0}, {6, 6, 0}};

TEST(ExtractAndRemoveHoles, KeyholeLoopGivesOuterFaceAndHole) {
    Mesh::Polygon face = faceWithNormal(KEYHOLE, {0, 1, 2, 3});
    face.indices = {0, 1, 2, 3, 4, 5, 6, 4, 3};
    // UV indices travel with their corners.
    face.uvIndices[0] = {10, 11, 12, 13, 14, 15, 16, 14, 13};
    std::vector<Mesh::Polygon> holes;
    EXPECT_TRUE(util::extractAndRemoveHoles(KEYHOLE, face, holes, true));
    EXPECT_TRUE(sameCycle(face.indices, {0, 1, 2, 3}));
    EXPECT_GT(face.normal.z, 0.99f);
    ASSERT_EQ(face.uvIndices[0].size(), 4u);
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(face.uvIndices[0][k], face.indices[k] + 10);
    ASSERT_EQ(holes.size(), 1u);
    EXPECT_TRUE(sameCycle(holes[0].indices, {4, 5, 6}));
    EXPECT_LT(holes[0].normal.z, -0.99f);
}

TEST(ExtractAndRemoveHoles, SpikesAndDegenerateLoops) {
    // A thin spike touching the loop in one vertex (angle below 0.5 degrees) loses its corner
    // with the flag set instead of being split.
    const std::vector<Vector3f> v{{0, 0, 0}, {10, 0, 0},    {10, 10, 0},  {0, 10, 0},
                                  {5, 5, 0}, {9, 5.01f, 0}, {9, 4.99f, 0}};
    Mesh::Polygon touching = faceWithNormal(v, {0, 1, 2, 3});
    // 4 is visited twice; at the first visit the loop turns back at less than half a degree.
    touching.indices = {0, 1, 6, 4, 5, 2, 3, 4};
    std::vector<Mesh::Polygon> holes;
    EXPECT_TRUE(util::extractAndRemoveHoles(v, touching, holes, true));
    EXPECT_TRUE(holes.empty());
    EXPECT_EQ(touching.indices, (Indices{0, 1, 6, 5, 2, 3, 4}));
    // Without the flag the loop is split at the vertex.
    touching.indices = {0, 1, 6, 4, 5, 2, 3, 4};
    util::extractAndRemoveHoles(v, touching, holes, false);
    EXPECT_EQ(holes.size(), 1u);
    holes.clear();

    // X, Y, A, B, A, Z with the flag off: the dead-end spike goes, direction and normal stay.
    const std::vector<Vector3f> q{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {6, 6, 0}, {0, 4, 0}};
    Mesh::Polygon spike = faceWithNormal(q, {0, 1, 2, 4});
    const Vector3f normal = spike.normal;
    spike.indices = {0, 1, 2, 3, 2, 4};
    holes.clear();
    EXPECT_TRUE(util::extractAndRemoveHoles(q, spike, holes, false));
    EXPECT_EQ(spike.indices, (Indices{0, 1, 2, 4}));
    EXPECT_EQ(spike.normal, normal);
    EXPECT_TRUE(holes.empty());

    // 0, 1, 2, 1 has no loop of three corners left: emptied, still true.
    Mesh::Polygon folded = faceWithNormal(q, {0, 1, 2});
    folded.indices = {0, 1, 2, 1};
    folded.uvIndices[1] = {0, 1, 2, 1};
    EXPECT_TRUE(util::extractAndRemoveHoles(q, folded, holes, false));
    EXPECT_TRUE(folded.isEmpty());
    EXPECT_TRUE(folded.uvIndices[1].empty());
    EXPECT_TRUE(holes.empty());
}

TEST(ExtractAndRemoveHoles, EqualAreaLoopsKeepLoopA) {
    // Two unit squares meeting in vertex 0, the loop running through both the same way round:
    // both normals lie on the face normal's side and the areas are equal.
    const std::vector<Vector3f> v{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 0, 0}, {-1, -1, 0}, {0, -1, 0}};
    Mesh::Polygon face = faceWithNormal(v, {0, 1, 2, 3});
    face.indices = {0, 1, 2, 3, 0, 4, 5, 6};
    std::vector<Mesh::Polygon> holes;
    util::extractAndRemoveHoles(v, face, holes, false);
    // Loop A runs inside the stretch: 1, 2, 3, 0.
    EXPECT_TRUE(sameCycle(face.indices, {1, 2, 3, 0}));
    ASSERT_EQ(holes.size(), 1u);
    EXPECT_TRUE(sameCycle(holes[0].indices, {4, 5, 6, 0}));
}

TEST(ExtractAndRemoveHoles, NestedLoopsComeOutInnermostFirst) {
    // Outer square, hole square inside it, and inside that hole a further loop.
    const std::vector<Vector3f> v{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {2, 2, 0}, {2, 8, 0},
                                  {8, 8, 0}, {8, 2, 0},  {4, 4, 0},   {6, 4, 0},  {6, 6, 0}};
    Mesh::Polygon face = faceWithNormal(v, {0, 1, 2, 3});
    // 0 1 2 3 -> 4 (clockwise hole 4 5 6 7) -> inside: 8 9 10 from 7 -> back.
    face.indices = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 8, 7, 4, 3};
    std::vector<Mesh::Polygon> holes;
    util::extractAndRemoveHoles(v, face, holes, false);
    EXPECT_TRUE(sameCycle(face.indices, {0, 1, 2, 3}));
    ASSERT_EQ(holes.size(), 2u);
    EXPECT_TRUE(sameCycle(holes[0].indices, {8, 9, 10}));
    EXPECT_TRUE(sameCycle(holes[1].indices, {4, 5, 6, 7}));
}

TEST(ExtractAndRemoveHoles, DeeplyNestedKeyholesComeOutInnermostFirst) {
    // Concentric squares of alternating winding, each entered from the previous one's last corner
    // and left again through it: every split leaves a loop that holds the next level.
    const std::uint32_t levels = 300;
    std::vector<Vector3f> v;
    for (std::uint32_t j = 0; j < levels; ++j) {
        const float r = float(levels + 1 - j);
        if (j % 2 == 0)
            v.insert(v.end(), {{-r, -r, 0}, {r, -r, 0}, {r, r, 0}, {-r, r, 0}});
        else
            v.insert(v.end(), {{-r, -r, 0}, {-r, r, 0}, {r, r, 0}, {r, -r, 0}});
    }
    // Level j is walked from its first corner round to its last, into level j + 1 and back,
    // and closed at its first corner (the outer face is closed by the face itself).
    Indices loop{0, 1, 2, 3};
    Indices tail{3};
    for (std::uint32_t j = 1; j < levels; ++j) {
        for (std::uint32_t c = 0; c < 4; ++c)
            loop.push_back(4 * j + c);
        if (j + 1 < levels)
            tail.insert(tail.begin(), {4 * j + 3, 4 * j});
    }
    loop.push_back(4 * (levels - 1));
    loop.insert(loop.end(), tail.begin(), tail.end());
    Mesh::Polygon face(loop);
    face.normal = Vector3f{0, 0, 1};
    std::vector<Mesh::Polygon> holes;
    EXPECT_TRUE(util::extractAndRemoveHoles(v, face, holes, false));
    EXPECT_TRUE(sameCycle(face.indices, {0, 1, 2, 3}));
    ASSERT_EQ(holes.size(), levels - 1);
    for (std::uint32_t k = 0; k + 1 < levels; ++k) {
        const std::uint32_t j = levels - 1 - k;
        EXPECT_TRUE(sameCycle(holes[k].indices, {4 * j, 4 * j + 1, 4 * j + 2, 4 * j + 3})) << k;
    }
}

TEST(MergeFacesWithSharedEdge, Cases) {
    const std::vector<Vector3f> v{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}, {5, 5, 0}};
    // Two quads sharing the edge 1-2: 4 + 4 - 2 * 2 + 2 = 6 corners, each end once.
    Mesh::Polygon a = faceWithNormal(v, {0, 1, 2, 3});
    Mesh::Polygon b = faceWithNormal(v, {1, 4, 5, 2});
    a.uvIndices[2] = {0, 1, 2, 3};
    util::mergeFacesWithSharedEdge(v, a, b, 1);
    EXPECT_TRUE(sameCycle(a.indices, {0, 1, 4, 5, 2, 3}));
    EXPECT_EQ(a.uvIndices[2].size(), 6u);
    EXPECT_GT(a.normal.z, 0.99f);
    EXPECT_TRUE(b.isEmpty());

    // The same loop in opposite directions: both emptied.
    Mesh::Polygon c = faceWithNormal(v, {0, 1, 2, 3});
    Mesh::Polygon d = faceWithNormal(v, {3, 2, 1, 0});
    util::mergeFacesWithSharedEdge(v, c, d, 2);
    EXPECT_TRUE(c.isEmpty());
    EXPECT_TRUE(d.isEmpty());

    // A vertex face 1 lacks, or a single shared vertex: nothing changes.
    Mesh::Polygon e = faceWithNormal(v, {0, 1, 2, 3});
    Mesh::Polygon f = faceWithNormal(v, {1, 4, 5, 2});
    util::mergeFacesWithSharedEdge(v, e, f, 4);
    EXPECT_EQ(e.indices, (Indices{0, 1, 2, 3}));
    EXPECT_EQ(f.indices, (Indices{1, 4, 5, 2}));
    Mesh::Polygon g = faceWithNormal(v, {2, 5, 6});
    util::mergeFacesWithSharedEdge(v, e, g, 2);
    EXPECT_EQ(e.indices, (Indices{0, 1, 2, 3}));
    EXPECT_FALSE(g.isEmpty());
}

TEST(FindSharedRun, LongRunFromAnyStart) {
    // Face 2 runs 3, 2, 1 against face 1's 1, 2, 3.
    const Mesh::Polygon f1(Indices{0, 1, 2, 3, 4});
    const Mesh::Polygon f2(Indices{7, 3, 2, 1, 8});
    for (std::uint32_t start : {1u, 2u, 3u}) {
        const Mesh::Polygon::SharedRun run = f1.findSharedRun(f2, start);
        EXPECT_EQ(run.length, 3u) << start;
        EXPECT_EQ(run.start, 1u) << start;
        EXPECT_EQ(run.partner, 1u) << start;
    }
    Mesh::Polygon merged = f1;
    merged.spliceSharedRun(f2, f1.findSharedRun(f2, 2));
    EXPECT_EQ(merged.indices, (Indices{8, 7, 3, 4, 0, 1}));
}

TEST(InsertLoopAndRemoveEmpty, Cases) {
    Mesh::Polygon face(Indices{0, 1, 2, 3});
    face.normal = Vector3f{0, 0, 1};
    const Mesh::Polygon other(Indices{7, 8, 9});
    face.insertLoop(2, other, 1);
    EXPECT_EQ(face.indices, (Indices{0, 1, 8, 9, 7, 2, 3}));
    EXPECT_EQ(face.normal, (Vector3f{0, 0, 1}));

    std::vector<Mesh::Polygon> list{Mesh::Polygon(Indices{0, 1, 2}), Mesh::Polygon(), Mesh::Polygon(Indices{3, 4, 5})};
    util::removeEmptyPolygons(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].indices, (Indices{3, 4, 5}));
    util::removeEmptyPolygons(list);
    EXPECT_EQ(list.size(), 2u);
}

TEST(FaceTableHelpers, FlattenLoopsAngleAndNudge) {
    util::FaceLoopMap map;
    util::appendToIndexMap(map, 2, 5);
    util::appendToIndexMap(map, 0, 3);
    util::appendToIndexMap(map, 2, 6);
    std::vector<std::uint32_t> flat{99};
    util::flattenFaceLoops(map, flat);
    EXPECT_EQ(flat, (Indices{0, 3, util::HOLE_GROUP_END, 2, 5, 6, util::HOLE_GROUP_END}));

    std::vector<Vector3f> v{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    EXPECT_NEAR(util::vertexAngle(v, 0, 1, 2), 90.0f, 1e-4f);
    EXPECT_NEAR(util::vertexAngle(v, 0, 2, 0), 0.0f, 1e-4f);

    // The corner at position 1 moves by 0.0016 along its bisector, into the square.
    Mesh::Polygon sq(Indices{0, 1, 2, 3});
    sq.normal = Vector3f{0, 0, 1};
    EXPECT_TRUE(util::nudgePolygonVertex(v, sq, 1));
    const float s = 0.0016f / std::sqrt(2.0f);
    EXPECT_NEAR(v[1].x, 1.0f - s, 1e-7f);
    EXPECT_NEAR(v[1].y, s, 1e-7f);
    EXPECT_GT(sq.normal.z, 0.99f);
}

TEST(PolygonResize, KeepsNormalAndUVListsInStepAndEmptyListsEmpty) {
    Mesh::Polygon p(Indices{4, 5, 6, 7});
    p.normalIndices = {1, 2, 3, 4};
    p.uvIndices[0] = {8, 9, 10, 11};
    p.uvIndices[3] = {1, 1, 1, 1};

    p.resize(6);
    EXPECT_EQ(p.indices, (Indices{4, 5, 6, 7, 0, 0}));
    EXPECT_EQ(p.normalIndices, (Indices{1, 2, 3, 4, 0, 0}));
    EXPECT_EQ(p.uvIndices[0], (Indices{8, 9, 10, 11, 0, 0}));
    EXPECT_EQ(p.uvIndices[3], (Indices{1, 1, 1, 1, 0, 0}));
    EXPECT_TRUE(p.uvIndices[1].empty());

    p.resize(3);
    EXPECT_EQ(p.indices, (Indices{4, 5, 6}));
    EXPECT_EQ(p.normalIndices, (Indices{1, 2, 3}));
    EXPECT_EQ(p.uvIndices[0], (Indices{8, 9, 10}));
    EXPECT_TRUE(p.uvIndices[9].empty());

    Mesh::Polygon bare(Indices{0, 1, 2});
    bare.resize(5);
    EXPECT_EQ(bare.indices.size(), 5u);
    EXPECT_TRUE(bare.normalIndices.empty());
    for (const auto& list : bare.uvIndices)
        EXPECT_TRUE(list.empty());
}

TEST(HasDistinctIndices, Cases) {
    struct Case {
        Indices list;
        bool distinct;
    };
    const Case cases[] = {{{3, 1, 3}, false}, {{}, true}, {{7}, true}, {{2, 0, 1}, true}, {{5, 4, 3, 2, 5}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(util::hasDistinctIndices(c.list), c.distinct) << ::testing::PrintToString(c.list);
}

} // namespace
