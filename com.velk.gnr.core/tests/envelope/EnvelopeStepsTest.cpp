// A runtime test: it reads util's debug lines from the runtime's log (gnrtest::LogRecorder).
#include "util/tests/envelope/EnvelopeTestSupport.h"

#include "gnrtest/LogRecorder.h"
#include "util/envelope/EnvelopeSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace envelopetest;
using util::SlabGroups;
using util::SlabItem;

// The side-plane and slab tests lay their bases in y = 0 and measure height along this axis; the
// hole tests at the end pass +z instead.
const Vector3f UP{0, 1, 0};

// A base polygon in the local frame (y = 0, wound counter-clockwise around +y) from (x, z) pairs.
Mesh makeBase(const std::vector<std::pair<float, float>>& xz) {
    std::vector<Vector3f> points;
    for (const auto& [x, z] : xz)
        points.push_back({x, 0.0f, z});
    Mesh base = makeFace(points);
    base.name = "baseMesh";
    return base;
}

// Numbers the edges 0 to n - 1, so an id in a result can be read directly as the index of its base
// edge.
std::vector<std::uint32_t> identityIds(std::size_t n) {
    std::vector<std::uint32_t> ids(n);
    std::iota(ids.begin(), ids.end(), 0u);
    return ids;
}

bool near(const Vector3f& a, const Vector3f& b, float tolerance = 1e-4f) {
    return util::length(a - b) < tolerance;
}

// Builds one plane per base edge, then trims the planes against their neighbours. Face k belongs
// to edge k only while no edge fails, so the tests that look up faces by edge first expect failed
// to be empty.
std::unique_ptr<Mesh> trim(const Mesh& base, const std::vector<float>& angles, std::vector<std::uint32_t>& failed,
                           std::wstring* warnings = nullptr) {
    const auto planes = util::buildSidePlanes(base, angles, identityIds(base.vertices.size()), UP, warnings);
    return util::bicut(base, *planes, 0.999f, failed);
}

TEST(SidePlanesTest, RectangleAtNinetyDegreesGivesWallsBetweenItsCorners) {
    // Winding check: the edges (4, 0, 0) and (0, 0, -2) have the cross product (0, 8, 0), which
    // points along UP. With positive z values the normal would point down.
    const Mesh base = makeBase({{0, 0}, {4, 0}, {4, -2}, {0, -2}});
    std::vector<std::uint32_t> failed;
    const auto t = trim(base, {90, 90, 90, 90}, failed);
    EXPECT_TRUE(failed.empty());
    ASSERT_EQ(t->faces.size(), 4u);
    // A wall's ring runs bottom start, bottom end, top end, top start. The modulo closes the
    // outline, so wall 3 goes from vertex 3 back to vertex 0. Vertical neighbours meet only in the
    // corner lines, so each wall keeps its full height of 20.
    for (std::size_t k = 0; k < 4; ++k) {
        const Mesh::Polygon& f = t->faces[k];
        ASSERT_EQ(f.indices.size(), 4u);
        const Vector3f& a = base.vertices[k];
        const Vector3f& b = base.vertices[(k + 1) % 4];
        EXPECT_TRUE(near(t->vertices[f.indices[0]], a));
        EXPECT_TRUE(near(t->vertices[f.indices[1]], b));
        EXPECT_TRUE(near(t->vertices[f.indices[2]], b + Vector3f{0, 20, 0}));
        EXPECT_TRUE(near(t->vertices[f.indices[3]], a + Vector3f{0, 20, 0}));
    }
}

TEST(SidePlanesTest, CollinearEdgesMeetAtTheCornerPlaneAndBothSurvive) {
    // Vertex 1 lies in the middle of a straight side, so edges 0 and 1 get the same slope. Two
    // identical planes have no line of intersection, which is why their common end needs a corner
    // plane.
    const Mesh base = makeBase({{0, 0}, {2, 0}, {4, 0}, {4, -2}, {0, -2}});
    std::vector<std::uint32_t> failed;
    const auto t = trim(base, {45, 45, 45, 45, 45}, failed);
    EXPECT_TRUE(failed.empty());
    ASSERT_EQ(t->faces.size(), 5u);
    // Both halves of the long side end on the vertical plane x = 2 through the shared vertex.
    EXPECT_TRUE(near(t->vertices[t->faces[0].indices[1]], {2, 0, 0}));
    EXPECT_TRUE(near(t->vertices[t->faces[1].indices[0]], {2, 0, 0}));
    // The short half is closed off by the corner plane and its neighbour's slope: a triangle
    // whose apex lies on x = 2.
    EXPECT_NEAR(t->vertices[t->faces[0].indices[2]].x, 2.0f, 1e-4f);
    // Side 2 leans inwards as x = 4 - y and reaches x = 2 at y = 2, so the face narrows from its
    // bottom edge to one point.
    ASSERT_EQ(t->faces[1].indices.size(), 3u);
    EXPECT_NEAR(t->vertices[t->faces[1].indices[2]].x, 2.0f, 1e-4f);
}

TEST(SidePlanesTest, ReflexCornerRidgeRunsIntoTheNotchSidesMeetingLine) {
    // An L: the corner (2, -2) is reflex.
    const Mesh base = makeBase({{0, 0}, {4, 0}, {4, -2}, {2, -2}, {2, -4}, {0, -4}});
    std::vector<std::uint32_t> failed;
    const auto t = trim(base, {45, 45, 45, 45, 45, 45}, failed);
    EXPECT_TRUE(failed.empty());
    ASSERT_EQ(t->faces.size(), 6u);
    // Sides 2 (z = -2 + y) and 3 (x = 2 - y) meet along the ridge from the corner.
    const Vector3f ridgeTop = t->vertices[t->faces[2].indices[2]];
    EXPECT_TRUE(near(t->vertices[t->faces[2].indices[1]], {2, 0, -2}));
    // The height needs its own check: the corner itself, with y = 0, x = 2 and z = -2, would also
    // satisfy the two ridge equations below.
    EXPECT_GT(ridgeTop.y, 0.5f);
    EXPECT_NEAR(ridgeTop.x, 2.0f - ridgeTop.y, 1e-3f);
    EXPECT_NEAR(ridgeTop.z, -2.0f + ridgeTop.y, 1e-3f);
    EXPECT_TRUE(near(t->vertices[t->faces[3].indices[0]], {2, 0, -2}));
}

TEST(SidePlanesTest, FlatAndNegativeAnglesRiseAtOneDegreeWithAWarningLine) {
    const Mesh base = makeBase({{0, 0}, {4, 0}, {4, -4}, {0, -4}});
    std::wstring warnings;
    const auto planes = util::buildSidePlanes(base, {0, -10, 90, 90}, identityIds(4), UP, &warnings);
    ASSERT_EQ(planes->faces.size(), 4u);
    for (std::size_t k = 0; k < 2; ++k) {
        // Each plane owns four vertices, with vertex 3 above vertex 0. Height gained divided by
        // length is the sine of the rise angle, and 57.29578 turns radians into degrees.
        const Vector3f slope = planes->vertices[4 * k + 3] - planes->vertices[4 * k];
        EXPECT_NEAR(std::asin(slope.y / util::length(slope)) * 57.29578f, 1.0f, 1e-3f);
    }
    const std::wstring first = L"Edge 0: angle 0 leads to a too small polygon angle 0, using polygonAngle 1\n";
    // substr throws when its start lies past the end of the text, so the length is settled before
    // the second line is picked out.
    ASSERT_GE(warnings.size(), first.size());
    EXPECT_EQ(warnings.substr(0, first.size()), first);
    EXPECT_EQ(warnings.substr(first.size(), 42), L"Edge 1: angle -10 leads to a too small pol");
    // The second line was compared for its first 42 characters only; the count of line breaks
    // shows that the two vertical edges added no line of their own.
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), L'\n'), 2);
    // Without a warnings text the planes are the same.
    const auto quiet = util::buildSidePlanes(base, {0, -10, 90, 90}, identityIds(4), UP, nullptr);
    EXPECT_EQ(quiet->vertices, planes->vertices);
}

TEST(SidePlanesTest, ZeroLengthEdgeIsReportedFailed) {
    // Vertices 1 and 2 are the same point, so edge 1 has no direction from which a plane could be
    // set up.
    const Mesh base = makeBase({{0, 0}, {4, 0}, {4, 0}, {4, -2}, {0, -2}});
    std::vector<std::uint32_t> failed;
    const auto t = trim(base, {45, 45, 45, 45, 45}, failed);
    EXPECT_NE(std::find(failed.begin(), failed.end(), 1u), failed.end());
    // Only an upper bound is checked: at least one face is lost, and it stays open whether
    // neighbours of edge 1 fail as well.
    EXPECT_LT(t->faces.size(), 5u);
}

// A side mesh whose face k is a quad with its top left corner at tops[k] (or a triangle).
Mesh makeSideMesh(const std::vector<Vector3f>& tops, const std::vector<std::size_t>& cornerCounts) {
    std::vector<Vector3f> vertices;
    std::vector<Mesh::Polygon> faces;
    for (std::size_t k = 0; k < tops.size(); ++k) {
        // The start index comes from the current size and not from 4 * k, because a face with
        // extra corners adds more than four vertices and shifts the faces after it.
        const auto first = static_cast<std::uint32_t>(vertices.size());
        const Vector3f& top = tops[k];
        const Vector3f& next = tops[(k + 1) % tops.size()];
        // Faces share no vertices. Each top point is stored twice at the same coordinates, as top
        // right corner of one face and top left corner of the next.
        vertices.push_back(top - Vector3f{0, 1, 0});
        vertices.push_back(next - Vector3f{0, 1, 0});
        vertices.push_back(next);
        vertices.push_back(top);
        std::vector<std::uint32_t> ring{first, first + 1, first + 2, first + 3};
        // An empty cornerCounts means four corners everywhere; otherwise it needs one entry per
        // top point. A count of 3 drops the top left corner from the ring, though its vertex stays
        // in the list.
        const std::size_t corners = cornerCounts.empty() ? 4 : cornerCounts[k];
        if (corners == 3)
            ring = {first, first + 1, first + 2};
        for (std::size_t extra = 4; extra < corners; ++extra) {
            ring.push_back(static_cast<std::uint32_t>(vertices.size()));
            vertices.push_back(top + Vector3f{0, 0.5f, 0});
        }
        faces.emplace_back(ring);
    }
    return Mesh("side", vertices, faces);
}

// The four output lists of one extraction, which go in pairs: ids[i] names the edges of outline
// bases[i], and splitPoints[i] is the point that goes with splitIds[i].
struct BaseMeshResult {
    std::vector<std::unique_ptr<Mesh>> bases;
    std::vector<std::vector<std::uint32_t>> ids;
    std::vector<std::uint32_t> splitIds;
    std::vector<Vector3f> splitPoints;
};

BaseMeshResult extract(const Mesh& side, const std::vector<std::uint32_t>& edgeIds) {
    BaseMeshResult r;
    util::extractNewBaseMeshes(side, edgeIds, r.bases, r.ids, r.splitIds, r.splitPoints);
    return r;
}

TEST(NewBaseMeshesTest, HourglassWaistSplitsIntoTwoLoopsWithOneSplitPoint) {
    // Points 1 and 4 coincide. Cutting there leaves edges 10, 14, 15 around the left triangle and
    // 11, 12, 13 around the right one. As the ids start at 10, an index returned in place of an id
    // would fail.
    const std::vector<Vector3f> tops{{0, 1, 0}, {2, 1, -1}, {4, 1, 0}, {4, 1, -2}, {2, 1, -1}, {0, 1, -2}};
    const auto r = extract(makeSideMesh(tops, {}), {10, 11, 12, 13, 14, 15});
    ASSERT_EQ(r.bases.size(), 2u);
    EXPECT_EQ(r.bases[0]->faces[0].indices.size(), 3u);
    EXPECT_EQ(r.bases[1]->faces[0].indices.size(), 3u);
    ASSERT_EQ(r.splitIds.size(), 1u);
    // This is the edge that leaves the second visit to the shared point.
    EXPECT_EQ(r.splitIds[0], 14u);
    EXPECT_TRUE(near(r.splitPoints[0], {2, 1, -1}));
    EXPECT_EQ(r.ids[0], (std::vector<std::uint32_t>{10, 14, 15}));
    EXPECT_EQ(r.ids[1], (std::vector<std::uint32_t>{11, 12, 13}));
}

TEST(NewBaseMeshesTest, VertexWithinTouchToleranceOfAnEdgeSplitsTheLoopThere) {
    // Point 3 lies 0.004 away from the inside of edge 0, which runs along z = 0 from x = 0 to x =
    // 4. No two points coincide here.
    const std::vector<Vector3f> tops{{0, 1, 0}, {4, 1, 0}, {4, 1, -2}, {2, 1, -0.004f}, {0, 1, -2}};
    const auto r = extract(makeSideMesh(tops, {}), {0, 1, 2, 3, 4});
    ASSERT_EQ(r.bases.size(), 2u);
    ASSERT_EQ(r.splitIds.size(), 1u);
    EXPECT_EQ(r.splitIds[0], 0u);
    EXPECT_TRUE(near(r.splitPoints[0], tops[3]));
    for (const auto& base : r.bases) {
        EXPECT_EQ(base->faces[0].indices.size(), 3u);
        EXPECT_TRUE(near(base->vertices[0], tops[3]));
    }
    // Edge 0 is cut near x = 2, so its id occurs in both loops: the first follows its far half to
    // (4, 0), the second comes back along its near half from (0, 0).
    EXPECT_EQ(r.ids[0], (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(r.ids[1], (std::vector<std::uint32_t>{3, 4, 0}));
}

TEST(NewBaseMeshesTest, ThreePointOutlineIsNeverSearchedAndTrianglesDropTheirEdges) {
    // Two of the three points coincide: a longer outline would be split there.
    const std::vector<Vector3f> tops{{0, 1, 0}, {5, 1, 5}, {4, 1, 0}, {4, 1, 0}};
    // Face 1 is the triangle, so its point (5, 1, 5) and its id 1 drop out, and three outline
    // points remain.
    const auto r = extract(makeSideMesh(tops, {4, 3, 4, 4}), {0, 1, 2, 3});
    ASSERT_EQ(r.bases.size(), 1u);
    EXPECT_EQ(r.bases[0]->faces[0].indices.size(), 3u);
    EXPECT_EQ(r.ids[0], (std::vector<std::uint32_t>{0, 2, 3}));
    EXPECT_TRUE(r.splitIds.empty());
}

TEST(NewBaseMeshesTest, FiveCornerSideFaceRestartsTheOutlineWithADiagnostic) {
    // The recorder has to exist before the extraction runs, as the debug line is written during
    // that call.
    gnrtest::ScopedLogRecorder recorder(gnr::LOG_DEBUG);
    const std::vector<Vector3f> tops{{0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, -1}, {2, 1, -2}, {0, 1, -2}};
    const auto r = extract(makeSideMesh(tops, {4, 4, 5, 4, 4, 4}), {0, 1, 2, 3, 4, 5});
    ASSERT_EQ(r.bases.size(), 1u);
    // Face 2 discards what faces 0 and 1 had collected and adds nothing itself, so only the edges
    // after it form the outline.
    EXPECT_EQ(r.ids[0], (std::vector<std::uint32_t>{3, 4, 5}));
    const std::vector<std::wstring> lines = recorder.lines(gnr::LOG_DEBUG);
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), L" extractNewBaseMeshes(): something went wrong! face 2 has 5 vertices."),
        lines.end());
}

// Sets up the state before the first cut: one group with one slab holding its own copy of the
// base, so the caller's mesh stays available for comparison.
SlabGroups startGroups(const Mesh& base) {
    SlabGroups groups(1);
    SlabItem item;
    item.baseMesh = std::make_unique<Mesh>(base);
    item.edgeIds = identityIds(base.vertices.size());
    groups[0].push_back(std::move(item));
    return groups;
}

TEST(SlabCutTest, SideFacesKeepTheirCountAndBaseCorners) {
    const Mesh base = makeBase({{0, 0}, {10, 0}, {10, -10}, {0, -10}});
    SlabGroups groups = startGroups(base);
    const std::vector<util::EnvelopeLevel> levels = makeLevels({0, 0, 0, 0}, {90, 90, 90, 90});
    // No level boundary lies below the height of 5, so one cut finishes the work: the second group
    // holds a single slab that is already marked done.
    ASSERT_EQ(util::cutY(groups, 0, 0, 5.0f, {90, 90, 90, 90}, levels, UP, nullptr), 0);
    const Mesh& side = *groups[0][0].sideMesh;
    ASSERT_EQ(side.faces.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_TRUE(near(side.vertices[side.faces[k].indices[0]], base.vertices[k]));
        EXPECT_TRUE(near(side.vertices[side.faces[k].indices[1]], base.vertices[(k + 1) % 4]));
        EXPECT_NEAR(side.vertices[side.faces[k].indices[2]].y, 5.0f, 1e-5f);
    }
    ASSERT_EQ(groups.size(), 2u);
    ASSERT_EQ(groups[1].size(), 1u);
    EXPECT_TRUE(groups[1][0].done);
}

TEST(SlabCutTest, LevelBoundaryEndsTheSlabAndTheSideSplitsInTwoPolygons) {
    const Mesh base = makeBase({{0, 0}, {10, 0}, {10, -10}, {0, -10}});
    SlabGroups groups = startGroups(base);
    const std::vector<util::EnvelopeLevel> levels = makeLevels({3, 0, 0, 0}, {45, 90, 90, 90});
    ASSERT_EQ(levels.size(), 2u);
    // cutY adds slabs to groups while these loops run. Both sizes are therefore read again on each
    // pass, and slabs are reached by index, since a reference into groups could be left dangling.
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (std::size_t l = 0; l < groups[g].size(); ++l) {
            if (groups[g][l].done)
                continue;
            const auto& angles = levels[groups[g][l].levelIndex].angles;
            util::cutY(groups, g, l, 6.0f, angles, levels, UP, nullptr);
        }
    }
    ASSERT_GE(groups.size(), 2u);
    ASSERT_EQ(groups[1].size(), 1u);
    // Side 0 changes its angle at height 3, so the first slab ends there although the limit is 6,
    // and the next one starts at y = 3 with the second set of angles.
    EXPECT_EQ(groups[1][0].levelIndex, 1u);
    EXPECT_NEAR(groups[1][0].baseMesh->vertices[0].y, 3.0f, 1e-5f);
    const auto combined = util::combineSideFaces(groups, 0, 3.0f);
    ASSERT_NE(combined, nullptr);
    ASSERT_EQ(combined->faces.size(), 2u);
    // The highest point of the lower polygon and the lowest point of the upper one must both be 3,
    // so the two meet without gap or overlap.
    float lowTop = 0.0f, highBottom = 1e9f;
    for (std::uint32_t v : combined->faces[0].indices)
        lowTop = std::max(lowTop, combined->vertices[v].y);
    for (std::uint32_t v : combined->faces[1].indices)
        highBottom = std::min(highBottom, combined->vertices[v].y);
    EXPECT_NEAR(lowTop, 3.0f, 1e-5f);
    EXPECT_NEAR(highBottom, 3.0f, 1e-5f);
    // The vertical side stays one polygon.
    const auto vertical = util::combineSideFaces(groups, 1, 0.0f);
    ASSERT_NE(vertical, nullptr);
    EXPECT_EQ(vertical->faces.size(), 1u);
}

TEST(CombineSideFacesTest, SplitPointGivesAFiveCornerFace) {
    const Mesh base = makeBase({{0, 0}, {10, 0}, {10, -10}, {0, -10}});
    SlabGroups groups = startGroups(base);
    const std::vector<util::EnvelopeLevel> levels = makeLevels({0, 0, 0, 0}, {90, 90, 90, 90});
    util::cutY(groups, 0, 0, 5.0f, {90, 90, 90, 90}, levels, UP, nullptr);
    // A plain square produces no split, so one is entered by hand: side 1 runs along x = 10 from z
    // = 0 to z = -10, and the point halves its top edge.
    groups[0][0].splitEdgeIds = {1};
    groups[0][0].splitPoints = {{10, 5, -5}};
    const auto combined = util::combineSideFaces(groups, 1, 0.0f);
    ASSERT_NE(combined, nullptr);
    ASSERT_EQ(combined->faces.size(), 1u);
    const Mesh::Polygon& f = combined->faces[0];
    ASSERT_EQ(f.indices.size(), 5u);
    EXPECT_TRUE(near(combined->vertices[f.indices[2]], {10, 5, -10}));
    EXPECT_TRUE(near(combined->vertices[f.indices[3]], {10, 5, -5}));
    EXPECT_TRUE(near(combined->vertices[f.indices[4]], {10, 5, 0}));
}

TEST(HoleInnerFacesTest, CyclicSuccessorMapEndsTheWalk) {
    // 0 -> 5 -> 6 -> 5 ...: the walk from 0 to 9 never arrives.
    const std::map<std::uint32_t, std::uint32_t> successors{{0, 5}, {5, 6}, {6, 5}};
    std::vector<std::uint32_t> chain;
    EXPECT_FALSE(util::followSuccessors(successors, 0, 9, 1, 2, &chain));
    const std::map<std::uint32_t, std::uint32_t> straight{{0, 5}, {5, 6}, {6, 9}};
    EXPECT_TRUE(util::followSuccessors(straight, 0, 9, 1, 2, &chain));
    // The chain holds the stops between the two ends, without 0 and 9. The same vector went
    // through the failed walk, so nothing of that walk may remain in it.
    EXPECT_EQ(chain, (std::vector<std::uint32_t>{5, 6}));
}

TEST(HoleInnerFacesTest, RayFindsLowestAndHighestVertexAndSegmentProjection) {
    const std::vector<Vector3f> vertices{{0, 0, 0}, {0.001f, 0, 5}, {0, 0, 10}, {3, 0, 5}, {1, 0, 0}};
    std::uint32_t lower = 0, upper = 0;
    // Vertices 0, 1 and 2 lie on the ray or within 0.001 of it, at z = 0, 5 and 10; the middle one
    // is passed over.
    ASSERT_TRUE(util::findVertexClosestToRay(vertices, {0, 0, -1}, {0, 0, 1}, lower, upper));
    EXPECT_EQ(lower, 0u);
    EXPECT_EQ(upper, 2u);
    EXPECT_FALSE(util::findVertexClosestToRay(vertices, {7, 7, 0}, {0, 0, 1}, lower, upper));
    // The last index is the tested vertex. Seen along z, the segment covers x = 0 to 1: its own
    // end point still counts, while vertex 3 at x = 3 falls outside.
    EXPECT_TRUE(util::projectsOntoSegment(vertices, 0, 4, 4, {0, 0, 1}));
    EXPECT_FALSE(util::projectsOntoSegment(vertices, 0, 4, 3, {0, 0, 1}));
}

TEST(HoleInnerFacesTest, RecordsSharingTheirLowerVertexAddNoFace) {
    // A box whose hole corners all lie on one vertical edge pair: every record has the same lower
    // vertex, so no inner face is added.
    const Mesh source = makeFace({{0, 0, 0}, {0.0001f, 0, 0}, {0, 0.0001f, 0}});
    // Going along z, each source corner meets vertex 0 at the bottom and vertex 1 at the top;
    // vertex 2 is far off to the side.
    std::vector<Vector3f> vertices{{0, 0, 0}, {0, 0, 1}, {5, 5, 0}};
    const Mesh volume("volume", vertices, std::vector<Mesh::Polygon>{Mesh::Polygon({0, 1, 2})});
    const auto result = util::addInnerSideFacesAndNonplanarizeHoles(volume, source, 0, {0, 0, 1});
    EXPECT_EQ(result->faces.size(), 1u);
}

} // namespace
