// The bands and the remainder of one face, in the face frame: the rectangle cases, distances
// that give no band or cover the face, the whole-face group, holes and the face ordering.

#include "operations/setback/SetbackFace.h"

#include "SetbackTestSupport.h"

#include "util/Triangulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using core::ops::SetbackFace;
using core::ops::SetbackParameters;
using namespace setbacktest;

// One face of a flat mesh with what is needed to cut bands from it. `mesh` and `triangulator` are
// declared before `face`, so they exist when it is built and are destroyed after it.
struct FaceCase {
    std::unique_ptr<util::Mesh> mesh;
    util::Triangulator triangulator;
    std::unique_ptr<SetbackFace> face;

    FaceCase(const Loop& outer, std::size_t groups, const std::vector<Loop>& holes = {})
        : mesh(flatFace(outer, holes)) {
        face = std::make_unique<SetbackFace>(*mesh, util::Mesh::HoleMap(mesh->holes), 0, 0, groups, triangulator);
    }
    // Edge lists per group and one distance per edge (index = edge).
    void build(const std::vector<std::vector<std::uint32_t>>& groups, const std::vector<double>& distances) {
        // The groups get their edges first, then the distances are set; `buildBands` works from
        // both and so comes last.
        for (std::size_t k = 0; k < groups.size(); ++k)
            face->selectorEdges(k) = groups[k];
        SetbackParameters p;
        p.distances = distances;
        face->resetDistances(p, 0.0);
        face->buildBands(false);
    }
};

// A group without a band has no mesh, which counts as area 0.
double areaOf(const std::unique_ptr<util::Mesh>& mesh) {
    return mesh ? mesh->getArea() : 0.0;
}

// The box of the mesh's vertices in x and y: min x, min y, max x, max y.
std::array<float, 4> boxOf(const util::Mesh& mesh) {
    // The box holds min x, y, z and then max x, y, z; entries 2 and 5 are the z values and are
    // skipped.
    const auto b = mesh.getBoundingBox(util::Matrixf::identity());
    return {b[0], b[1], b[3], b[4]};
}

void expectBox(const util::Mesh& mesh, std::array<float, 4> expected) {
    const auto box = boxOf(mesh);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(box[i], expected[i], 1e-3) << "box component " << i;
}

// Edge 0 runs along y = 0 for 10 units, so distance 2 gives a band of 10 x 2 = 20 and leaves 10 x
// 4 = 40.
TEST(SetbackFaceTest, OneEdgeGivesItsBandAndTheRemainder) {
    FaceCase c(rectangle(0, 0, 10, 6), 1);
    c.build({{0}}, {2, 0, 0, 0});
    ASSERT_EQ(c.face->bands().size(), 1u);
    EXPECT_NEAR(c.face->remainderArea(), 40.0, 1e-6);
    auto remainder = c.face->buildRemainderMesh();
    ASSERT_TRUE(remainder);
    EXPECT_NEAR(remainder->getArea(), 40.0, 1e-4);
    expectBox(*remainder, {0, 2, 10, 6});
    EXPECT_EQ(remainder->vertices.size(), 4u);
    auto band = c.face->buildSelectorMesh(0, remainder.get());
    ASSERT_TRUE(band);
    EXPECT_NEAR(band->getArea(), 20.0, 1e-4);
    expectBox(*band, {0, 0, 10, 2});
    EXPECT_EQ(band->vertices.size(), 4u);
    EXPECT_TRUE(c.face->bands().empty()) << "served bands are consumed";
}

// Overlap is handed out by call order, not by group number. Either way the two bands add up to 32,
// which with the remainder of 28 gives the face's 60.
TEST(SetbackFaceTest, OverlapGoesToTheGroupServedFirst) {
    for (const int first : {0, 1}) {
        FaceCase c(rectangle(0, 0, 10, 6), 2);
        c.build({{0}, {1}}, {2, 3, 0, 0});
        auto remainder = c.face->buildRemainderMesh();
        ASSERT_TRUE(remainder);
        EXPECT_NEAR(remainder->getArea(), 28.0, 1e-4);
        expectBox(*remainder, {0, 2, 7, 6});
        auto a = c.face->buildSelectorMesh(first, remainder.get());
        auto b = c.face->buildSelectorMesh(1 - first, remainder.get());
        // Edge 0's band is 20, edge 1's 18; the 3 x 2 square at (7, 0) goes to the first served.
        EXPECT_NEAR(areaOf(a), first == 0 ? 20.0 : 18.0, 1e-4);
        EXPECT_NEAR(areaOf(b), first == 0 ? 12.0 : 14.0, 1e-4);
    }
}

TEST(SetbackFaceTest, TinyOrNegativeDistancesGiveNoBand) {
    // NaN is in the list because every ordered comparison with it is false: a test like `d <
    // minimum` alone would let it through.
    for (const double d : {0.0007, -1.0, 0.0, std::numeric_limits<double>::quiet_NaN()}) {
        FaceCase c(rectangle(0, 0, 10, 6), 1);
        c.build({{0}}, {d});
        EXPECT_TRUE(c.face->bands().empty()) << d;
        EXPECT_NEAR(c.face->remainderArea(), 60.0, 1e-6);
        auto remainder = c.face->buildRemainderMesh();
        ASSERT_TRUE(remainder);
        expectBox(*remainder, {0, 0, 10, 6});
        EXPECT_EQ(c.face->buildSelectorMesh(0, remainder.get()), nullptr);
    }
}

// Distances beyond the face, up to infinity, give the band clipped to the face and no remainder.
TEST(SetbackFaceTest, DistancesBeyondTheFaceCoverIt) {
    const double inf = std::numeric_limits<double>::infinity();
    for (const Loop& outline : {rectangle(0, 0, 10, 6), lShape()}) {
        // 1e300 is finite, but its square overflows a double, so it can reach arithmetic that 1e6
        // does not.
        for (const double d : {20.0, 1e6, 1e300, inf}) {
            FaceCase c(outline, 1);
            c.build({{0}}, {d});
            // A fully covered face has no polygon, no mesh and an area of exactly 0, so the band
            // below is built with a null remainder.
            EXPECT_EQ(c.face->remainderPolygon(), nullptr) << d;
            EXPECT_EQ(c.face->remainderArea(), 0.0);
            EXPECT_EQ(c.face->buildRemainderMesh(), nullptr);
            auto band = c.face->buildSelectorMesh(0, nullptr);
            ASSERT_TRUE(band) << d;
            EXPECT_NEAR(band->getArea(), outline.size() == 4 ? 60.0 : 42.0, 1e-3) << d;
        }
    }
}

// When one group owns all the edges, its result is the outline with the remainder as a hole, not
// four separate bands. At distance 1 the remainder is 8 x 4 = 32, which leaves 28.
TEST(SetbackFaceTest, AllEdgesInOneGroupGiveTheFaceWithTheRemainderAsHoles) {
    FaceCase c(rectangle(0, 0, 10, 6), 1);
    c.build({{0, 1, 2, 3}}, {1, 1, 1, 1});
    auto remainder = c.face->buildRemainderMesh();
    ASSERT_TRUE(remainder);
    auto ring = c.face->buildSelectorMesh(0, remainder.get());
    ASSERT_TRUE(ring);
    // The hole is stored as a face of its own, so outline and hole make two.
    ASSERT_EQ(ring->faces.size(), 2u);
    EXPECT_EQ(ring->getFaceHolesCount(0), 1u);
    // The outline's own vertices, exactly.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(ring->vertices[ring->faces[0].indices[i]], c.mesh->vertices[i]);
    EXPECT_NEAR(ring->getArea(), 60.0 - 32.0, 1e-4);
    EXPECT_TRUE(c.face->bands().empty());
}

TEST(SetbackFaceTest, HolesAreCutOutOfEveryResult) {
    FaceCase c(rectangle(0, 0, 10, 6), 2, {rectangle(4, 2, 6, 4)});
    ASSERT_TRUE(c.face->hasHoles());
    // The hole spans y 2 to 4. The front band covers y 0 to 3 and loses 2 x 1 of its 30; the back
    // band covers y 5 to 6 and loses nothing.
    c.build({{0}, {2}}, {3, 0, 1, 0});
    // Remainder y in [3, 5]: the hole takes 2 x 1 of it.
    EXPECT_NEAR(c.face->remainderArea(), 20.0 - 2.0, 1e-3);
    auto remainder = c.face->buildRemainderMesh();
    ASSERT_TRUE(remainder);
    auto front = c.face->buildSelectorMesh(0, remainder.get());
    auto back = c.face->buildSelectorMesh(1, remainder.get());
    ASSERT_TRUE(front);
    ASSERT_TRUE(back);
    // `remainderArea` already leaves the hole out, but the meshes are cut by this separate call,
    // made once both bands are built.
    c.face->imprintHoles(*remainder);
    c.face->imprintHoles(*front);
    c.face->imprintHoles(*back);
    EXPECT_NEAR(remainder->getArea(), 18.0, 1e-3);
    EXPECT_NEAR(front->getArea(), 30.0 - 2.0, 1e-3);
    EXPECT_NEAR(back->getArea(), 10.0, 1e-3);
    // Matching areas could still hide a hole cut in the wrong place, so the overlap with the hole
    // itself is checked too.
    const auto hole = exactOfLoop(rectangle(4, 2, 6, 4));
    for (const util::Mesh* m : {remainder.get(), front.get(), back.get()})
        EXPECT_NEAR(overlapArea(exactOfMesh(*m), hole), 0.0, 1e-4);
}

// Every face of a band mesh starts at a corner on its own outline edge and runs along it.
TEST(SetbackFaceTest, BandFacesStartOnTheirEdge) {
    const Loop outline = lShape();
    FaceCase c(outline, outline.size());
    std::vector<std::vector<std::uint32_t>> groups;
    for (std::uint32_t e = 0; e < outline.size(); ++e)
        groups.push_back({e});
    // With each edge in its own group, neighbouring bands compete for the corners, and a band that
    // lost its corner must still start on its edge.
    c.build(groups, std::vector<double>(outline.size(), 1.0));
    auto remainder = c.face->buildRemainderMesh();
    for (std::uint32_t e = 0; e < outline.size(); ++e) {
        auto band = c.face->buildSelectorMesh(static_cast<std::int32_t>(e), remainder.get());
        ASSERT_TRUE(band) << e;
        for (const auto& f : band->faces) {
            const auto& a = outline[e];
            const auto& b = outline[(e + 1) % outline.size()];
            // The limit applies to the squared distance, so 1e-6 allows 1e-3.
            EXPECT_LT(segmentDistanceSquared(band->vertices[f.indices[0]], a, b), 1e-6) << "edge " << e;
            EXPECT_LT(segmentDistanceSquared(band->vertices[f.indices[1]], a, b), 1e-6) << "edge " << e;
        }
    }
}

} // namespace
