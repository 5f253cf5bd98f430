// A runtime test: it reads util's warnings from the runtime's log (gnrtest::LogRecorder).
// Hole tables after a cut and the walk along the cut line that merges opened holes.
#include "util/tests/meshcut/CutTestSupport.h"

#include "gnrtest/LogRecorder.h"
#include "util/HoleSplitHelper.h"
#include "util/PolygonPredicates.h"
#include "util/base/RuntimeErrorST.h"
#include "util/mesh/CutByField.h"

namespace {

using namespace cuttest;
using util::HoleSplitHelper;
using Iterator = HoleSplitHelper::OverlappingEdgesIterator;
constexpr std::uint32_t END = util::HOLE_GROUP_END;

double area(const Mesh& m, std::uint32_t f) {
    Polygon p = m.faces.at(f);
    util::computePolygonNormal(m.vertices, &p.indices, p.normal);
    return util::computePolygonArea(m.vertices, p.indices, p.normal);
}

// A flat outer face (counter-clockwise) with holes (clockwise), all rectangles (x0, y0, x1, y1).
Mesh plate(const std::array<float, 4>& outer, const std::vector<std::array<float, 4>>& holes,
           const std::vector<std::array<float, 2>>& outerRing = {}) {
    std::vector<Vector3f> v;
    std::vector<Polygon> faces;
    std::vector<std::uint32_t> table;
    std::vector<std::uint32_t> ring;
    if (outerRing.empty()) {
        v = {{outer[0], outer[1], 0}, {outer[2], outer[1], 0}, {outer[2], outer[3], 0}, {outer[0], outer[3], 0}};
        ring = {0, 1, 2, 3};
    } else {
        for (const auto& p : outerRing) {
            ring.push_back(static_cast<std::uint32_t>(v.size()));
            v.push_back({p[0], p[1], 0});
        }
    }
    faces.push_back(makeFace(v, ring));
    if (!holes.empty())
        table.push_back(0);
    for (const auto& h : holes) {
        const auto b = static_cast<std::uint32_t>(v.size());
        v.insert(v.end(), {{h[0], h[1], 0}, {h[0], h[3], 0}, {h[2], h[3], 0}, {h[2], h[1], 0}});
        table.push_back(static_cast<std::uint32_t>(faces.size()));
        faces.push_back(makeFace(v, {b, b + 1, b + 2, b + 3}));
    }
    if (!holes.empty())
        table.push_back(END);
    return Mesh("plate", v, faces, table);
}

TEST(HoleSplit, OuterFaceCutIntoTwoPiecesEachWithItsHole) {
    // A U whose arms reach above y = 2, one hole in each arm; the arms lie on the positive side.
    Mesh m = plate({}, {{0.25f, 2.5f, 0.75f, 3}, {2.25f, 2.5f, 2.75f, 3}},
                   {{0, 0}, {3, 0}, {3, 4}, {2, 4}, {2, 1}, {1, 1}, {1, 4}, {0, 4}});
    std::vector<float> field;
    util::mesh::getAxisDistances(m, 1, 2, field);
    for (float& f : field)
        f = -f;
    std::unique_ptr<Mesh> rest;
    ASSERT_TRUE(util::mesh::cutByField(m, field, false, &rest, true, std::nullopt, true, 8e-4f, true, nullptr));
    ASSERT_EQ(m.holes.size(), 6u);
    for (std::size_t g = 0; g < 6; g += 3) {
        EXPECT_EQ(m.holes[g + 2], END);
        EXPECT_NEAR(area(m, m.holes[g]), 2.0, 1e-5);
        EXPECT_NEAR(area(m, m.holes[g + 1]), 0.25, 1e-5);
        EXPECT_TRUE(util::polygonHasVertexInside(m.vertices, m.faces, m.holes[g + 1], m.holes[g]));
    }
    EXPECT_NE(m.holes[1], m.holes[4]);
    EXPECT_TRUE(rest->holes.empty());
    EXPECT_EQ(rest->faces.size(), 1u);
}

TEST(HoleSplit, GroupWhollyOnOneSideStaysThere) {
    Mesh m = plate({0, 0, 2, 2}, {{0.5f, 0.5f, 1.5f, 1.5f}});
    // A third face that straddles the cut at y = 3.
    const auto b = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.insert(m.vertices.end(), {{5, 0, 0}, {6, 0, 0}, {6, 5, 0}, {5, 5, 0}});
    m.faces.push_back(makeFace(m.vertices, {b, b + 1, b + 2, b + 3}));
    std::vector<float> field;
    util::mesh::getAxisDistances(m, 1, 3, field);
    std::unique_ptr<Mesh> rest;
    ASSERT_TRUE(util::mesh::cutByField(m, field, false, &rest, true, std::nullopt, true, 8e-4f, true, nullptr));
    EXPECT_EQ(m.holes, (std::vector<std::uint32_t>{0, 1, END}));
    EXPECT_NEAR(area(m, 1), 1.0, 1e-6);
    EXPECT_TRUE(rest->holes.empty());
    EXPECT_EQ(rest->faces.size(), 1u);
}

TEST(HoleSplit, CrossedHoleBecomesANotchAndUncutHolesAreReassigned) {
    // Hole 1 is crossed by y = 2; hole 2 lies above the cut, hole 3 below it.
    for (const bool inPlace : {false, true}) {
        Mesh m = plate({0, 0, 4, 4}, {{1.5f, 1, 2.5f, 3}, {0.5f, 3, 1, 3.5f}, {3, 0.5f, 3.5f, 1}});
        std::vector<float> field;
        util::mesh::getAxisDistances(m, 1, 2, field);
        for (float& f : field)
            f = -f; // the upper part is positive
        std::unique_ptr<Mesh> rest;
        if (inPlace) {
            util::mesh::cutByFieldInPlace(m, field);
        } else {
            ASSERT_TRUE(util::mesh::cutByField(m, field, false, &rest, true, std::nullopt, true, 8e-4f, true, nullptr));
        }
        const std::vector<std::uint32_t>& upper = m.holes;
        const std::vector<std::uint32_t> lower =
            inPlace ? std::vector<std::uint32_t>(m.holes.begin() + 3, m.holes.end()) : rest->holes;
        const Mesh& lowerMesh = inPlace ? m : *rest;
        ASSERT_EQ(upper.size(), inPlace ? 6u : 3u);
        ASSERT_EQ(lower.size(), 3u);
        // Each side: one new face of 8 corners, the outer half less the half of the crossed hole.
        EXPECT_EQ(m.faces.at(upper[0]).indices.size(), 8u);
        EXPECT_NEAR(area(m, upper[0]), 7, 1e-5);
        EXPECT_NEAR(area(m, upper[1]), 0.25, 1e-5);
        EXPECT_EQ(lowerMesh.faces.at(lower[0]).indices.size(), 8u);
        EXPECT_NEAR(area(lowerMesh, lower[0]), 7, 1e-5);
        EXPECT_NEAR(area(lowerMesh, lower[1]), 0.25, 1e-5);
        if (inPlace) {
            // Nothing merged: the points on the cut are there twice.
            EXPECT_EQ(m.faces.size(), 4u);
            EXPECT_EQ(m.vertices.size(), 16u + 4u);
        }
    }
}

TEST(HoleSplit, GroupWithUntouchedOuterFaceIsCopiedUnchanged) {
    Mesh m = plate({0, 0, 4, 4}, {{1, 1, 2, 2}, {2.5f, 2.5f, 3, 3}});
    HoleSplitHelper helper(m.holes);
    // A hole that holds a vertex made by a cut, an outer face that does not.
    m.vertices.push_back({1.5f, 1, 0});
    m.faces[1].indices.push_back(12);
    std::vector<bool> onCut(m.vertices.size(), false);
    std::vector<std::uint32_t> side = {0};
    std::vector<std::uint32_t> table;
    helper.mergeCutHoleGroup(m.vertices, 12, onCut, 0, std::vector<std::uint32_t>{1, 2}, m.faces, side, table);
    EXPECT_EQ(table, (std::vector<std::uint32_t>{0, 1, 2, END}));
    EXPECT_EQ(side, std::vector<std::uint32_t>{0});
}

TEST(HoleSplit, LastCollectedFaceOfTwoCornersIsDropped) {
    // The outer run closes the first face; the two-corner hole then runs off the end of the map
    // (a warning) and gives a face of two corners, which is dropped.
    gnrtest::ScopedLogRecorder log;
    std::vector<Vector3f> v = {{0, 2, 0}, {4, 2, 0}, {4, 4, 0}, {0, 4, 0}, {6, 2, 0}, {5, 2, 0}};
    std::vector<Polygon> faces = {makeFace(v, {0, 1, 2, 3}), Polygon({4, 5})};
    std::vector<bool> onCut = {true, true, false, false, true, false};
    HoleSplitHelper helper({0, 1, END});
    std::vector<std::uint32_t> side = {0, 1}, table;
    helper.mergeCutHoleGroup(v, 1, onCut, 0, std::vector<std::uint32_t>{1}, faces, side, table);
    ASSERT_EQ(faces.size(), 3u);
    EXPECT_EQ(faces[2].indices, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_TRUE(faces[0].isEmpty());
    EXPECT_TRUE(faces[1].isEmpty());
    EXPECT_EQ(side, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(log.lines(gnr::LOG_WARNING),
              std::vector<std::wstring>{L"util::HoleSplitHelper::OverlappingEdgesIterator::getNextFace: "
                                        L"mCutPointDataMap.end() reached, unexpected!"});
}

TEST(HoleSplitIterator, WalksTheLineAndTheNotch) {
    // Outer piece above the line: BL (0, 2), BR (4, 2); a notch from BL' (1.5, 2) to BR' (2.5, 2).
    std::vector<Vector3f> v = {{0, 2, 0},    {4, 2, 0},    {4, 4, 0},    {0, 4, 0},
                               {1.5f, 2, 0}, {1.5f, 3, 0}, {2.5f, 3, 0}, {2.5f, 2, 0}};
    std::vector<Polygon> faces = {makeFace(v, {0, 1, 2, 3}), makeFace(v, {4, 5, 6, 7})};
    std::vector<bool> onCut = {true, true, false, false, true, false, false, true};
    Iterator it(v, onCut, 0, {1}, faces);
    ASSERT_EQ(it.getCutPointCount(), 4u);
    const Polygon face = it.getNextFace();
    EXPECT_EQ(face.indices, (std::vector<std::uint32_t>{0, 4, 5, 6, 7, 1, 2, 3}));
    EXPECT_EQ(it.getVisitedCount(), 4u);
    try {
        it.getNextFace();
        FAIL() << "no throw";
    } catch (const util::RuntimeErrorST& e) {
        EXPECT_STREQ(e.what(), "Hole-Cleanup : OverlappingEdgesIterator() : no intersections left!");
    }

    // A notch corner at the key of an outer corner replaces it.
    v[4] = v[0];
    Iterator same(v, onCut, 0, {1}, faces);
    ASSERT_EQ(same.getCutPointCount(), 3u);
    const auto& first = same.getCutPoints().begin()->second;
    EXPECT_EQ(first.face, 1u);
    EXPECT_TRUE(first.isHole);
    EXPECT_TRUE(first.isRunStart);

    // Points behind BL get negative keys.
    v[4] = {-1, 2, 0};
    Iterator behind(v, onCut, 0, {1}, faces);
    EXPECT_EQ(behind.getCutPoints().begin()->first, -1.0f);
}

TEST(HoleSplitIterator, NoStartCornerGivesAnEmptyIteratorAndAWarning) {
    gnrtest::ScopedLogRecorder log;
    std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    std::vector<Polygon> faces = {makeFace(v, {0, 1, 2, 3})};
    Iterator it(v, std::vector<bool>(4, false), 0, {}, faces);
    EXPECT_EQ(it.getCutPointCount(), 0u);
    EXPECT_EQ(it.getVisitedCount(), 0u);
    EXPECT_EQ(log.lines(gnr::LOG_WARNING),
              std::vector<std::wstring>{L"OverlappingEdgesIterator: did not find any startpoints!"});
    EXPECT_THROW(it.getNextFace(), util::RuntimeErrorST);
}

TEST(HoleSplit, OnCutVertexBits) {
    std::vector<Polygon> faces = {Polygon({0, 1, 2}), Polygon({2, 1, 3})};
    faces[0].uvIndices[1] = {0, 1, 2};
    faces[1].uvIndices[1] = {3, 4, 5};
    std::vector<bool> bits;
    util::getOnCutVertexBits(4, 6, {0, 1, 0, 0, 0, -1}, std::nullopt, faces, bits);
    EXPECT_EQ(bits, (std::vector<bool>{true, false, true, true, true, true}));
    // Through the UV indices; vertex 2 ends with its last corner's value.
    util::getOnCutVertexBits(4, 5, {0, 1, 0, 2, 0, -1}, 1, faces, bits);
    EXPECT_EQ(bits, (std::vector<bool>{true, true, false, false, true}));
}

} // namespace
