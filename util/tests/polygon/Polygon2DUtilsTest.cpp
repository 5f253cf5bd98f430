/*
 * Tests the splitting of a polygon with holes into convex pieces, both as a whole and step by
 * step. The steps run in this order: cut candidates are collected, sorted by length; a few are
 * selected under a length limit; applying them gives new polygons. Output containers are often
 * passed in with stale entries to show that the functions replace their contents. Expected rings
 * are compared point by point, so the starting vertex and the order of the parts matter too.
 */
#include "PolygonTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace polygontest;
using namespace util::Polygon2DUtils;

constexpr float NO_LIMIT_F = std::numeric_limits<float>::max();

const Ring SQUARE_4{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
// Clockwise, against the counter-clockwise outer square, so its signed area is -4 and square plus
// hole gives 12.
const Ring CENTRED_HOLE{{1, 1}, {1, 3}, {3, 3}, {3, 1}};
const std::vector<Ring> SQUARE_WITH_HOLE_PARTS{{{0, 0}, {1, 0}, {1, 4}, {0, 4}},
                                               {{1, 3}, {4, 3}, {4, 4}, {1, 4}},
                                               {{3, 3}, {3, 0}, {4, 0}, {4, 3}},
                                               {{3, 1}, {1, 1}, {1, 0}, {3, 0}}};
// Vertex 3 at (1, 1) is the one reflex corner; extending the edge from (2, 1) through it reaches
// (0, 1), the cut expected for the L below.
const Ring L_RING{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};

double totalArea(const PieceList& parts) {
    double sum = 0.0;
    for (const auto& part : parts) {
        sum += part->outer->getDoubleSignedArea() * 0.5;
        // Holes wind clockwise and have negative area, so adding them subtracts them.
        for (const auto& hole : part->holes)
            sum += hole->getDoubleSignedArea() * 0.5;
    }
    return sum;
}

bool anyHoles(const PieceList& parts) {
    for (const auto& part : parts) {
        if (!part->holes.empty())
            return true;
    }
    return false;
}

TEST(ConvexDecompositionTest, WorkedExamples) {
    struct Case {
        const char* name;
        Ring outer;
        std::vector<Ring> holes;
        float maxCutLength;
        std::vector<Ring> parts;
    };
    const Case cases[] = {
        {"square with a centred hole", SQUARE_4, {CENTRED_HOLE}, NO_LIMIT_F, SQUARE_WITH_HOLE_PARTS},
        // The limit is inclusive: every cut here has length 1.
        {"limit 1", SQUARE_4, {CENTRED_HOLE}, 1.0f, SQUARE_WITH_HOLE_PARTS},
        {"L", L_RING, {}, NO_LIMIT_F, {{{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {{1, 1}, {1, 2}, {0, 2}, {0, 1}}}},
    };
    for (const Case& c : cases) {
        PieceList parts;
        EXPECT_TRUE(splitToConvexPolygonsWithHoles(makePolygon(c.outer, c.holes), c.maxCutLength, parts)) << c.name;
        EXPECT_EQ(outerRings(parts), c.parts) << c.name;
        EXPECT_FALSE(anyHoles(parts)) << c.name;
    }
}

TEST(ConvexDecompositionTest, PiecesWithoutUsableCutsComeBackShared) {
    struct Case {
        const char* name;
        Ring outer;
        std::vector<Ring> holes;
        float maxCutLength;
    };
    const Case cases[] = {
        {"all cuts above the limit", SQUARE_4, {CENTRED_HOLE}, 0.5f},
        {"convex ring", {{0, 0}, {2, 0}, {3, 1}, {1, 3}, {-1, 1}}, {}, NO_LIMIT_F},
    };
    for (const Case& c : cases) {
        const auto polygon = makePolygon(c.outer, c.holes);
        const auto outer = polygon->outer;
        const auto holes = polygon->holes;
        // Two stale entries, so the size check of 1 also proves that the list was cleared. The
        // piece returned must be the very object passed in, with its rings unreplaced.
        PieceList parts{polygon, polygon};
        EXPECT_TRUE(splitToConvexPolygonsWithHoles(polygon, c.maxCutLength, parts)) << c.name;
        ASSERT_EQ(parts.size(), 1u) << c.name;
        EXPECT_EQ(parts[0], polygon) << c.name;
        EXPECT_EQ(parts[0]->outer, outer) << c.name;
        EXPECT_EQ(parts[0]->outer->points, c.outer) << c.name;
        EXPECT_EQ(parts[0]->holes, holes) << c.name;
    }
}

TEST(ConvexDecompositionTest, NoSurvivingPart) {
    PieceList parts{makePolygon(SQUARE_4)};
    EXPECT_FALSE(splitToConvexPolygonsWithHoles(nullptr, NO_LIMIT_F, parts));
    EXPECT_TRUE(parts.empty());
    EXPECT_FALSE(splitToConvexPolygonsWithHoles(std::make_shared<Polygon2dWithHoles>(), NO_LIMIT_F, parts));
    // A degenerate ring with no cut is final as it is.
    EXPECT_TRUE(splitToConvexPolygonsWithHoles(makePolygon({}), NO_LIMIT_F, parts));
}

TEST(ConvexDecompositionTest, CandidatesOfTheSquareWithAHole) {
    CutCandidates candidates{{5.0f, Cut{}}};
    collectCutCandidates(*makePolygon(SQUARE_4, {CENTRED_HOLE}), candidates);
    // Each of the four hole corners is reflex for the region and extends two edges, each reaching
    // the outer square after length 1: 4 x 2 = 8. The square's own corners are convex and add
    // none, and the stale entry of length 5 is gone.
    ASSERT_EQ(candidates.size(), 8u);
    for (const auto& [length, cut] : candidates) {
        EXPECT_EQ(length, 1.0f);
        EXPECT_GE(cut.originRing, 0);
    }
    std::vector<Cut> cuts{Cut{}};
    selectCuts(candidates, NO_LIMIT_F, cuts);
    ASSERT_EQ(cuts.size(), 2u);
    // From hole vertex (1,1) down to (1,0), partnered by the cut from (1,3) to (0,3).
    EXPECT_EQ(cuts[0].originRing, 0);
    EXPECT_EQ(cuts[0].vertex, 0u);
    EXPECT_EQ(cuts[0].targetRing, -1);
    EXPECT_EQ(cuts[0].hitPoint, (Vector2f{1, 0}));
    EXPECT_EQ(cuts[1].originRing, 0);
    EXPECT_EQ(cuts[1].vertex, 1u);
    EXPECT_EQ(cuts[1].hitPoint, (Vector2f{0, 3}));

    PieceList next;
    applyCuts(*makePolygon(SQUARE_4, {CENTRED_HOLE}), cuts, next);
    ASSERT_EQ(next.size(), 1u);
    // Only the first cut shows in the ring: (1, 0) occurs twice, where the bridge enters and
    // leaves the hole, while (0, 3) is absent. On the way in (1, 1) is left out, as it lies on the
    // straight line from (1, 0) to (1, 3).
    EXPECT_EQ(next[0]->outer->points,
              (Ring{{0, 0}, {1, 0}, {1, 3}, {3, 3}, {3, 1}, {1, 1}, {1, 0}, {4, 0}, {4, 4}, {0, 4}}));
    EXPECT_TRUE(next[0]->holes.empty());
}

Cut outerCut(std::size_t vertex, std::size_t targetEdge) {
    return Cut{-1, vertex, vertex, -1, targetEdge, {0, 0}};
}

TEST(ConvexDecompositionTest, SelectCuts) {
    struct Case {
        const char* name;
        std::vector<std::pair<float, Cut>> candidates;
        float maxCutLength;
        std::vector<std::size_t> selectedVertices;
    };
    // This cut and the next start at hole vertex 0 but extend different edges and end on different
    // outer edges, 2 and 1; the row with a partner accepts them as a pair.
    const Cut holeToOuter{0, 3, 0, -1, 2, {0, 0}};
    const Cut holeToOuterOtherEdge{0, 0, 0, -1, 1, {0, 0}};
    const Cut holeToHole{1, 1, 1, 0, 1, {0, 0}};
    // A length gap of 0.0005 still counts as one group, where vertex 3 beats the slightly shorter
    // cut of vertex 6; a gap of 0.001 starts a new group and the shorter cut wins. A bridge from a
    // hole is taken only together with a partner; without one, even a longer outer cut is
    // preferred.
    const Case cases[] = {
        // A cut of length 0 ends where it starts (after a bridge, at the other copy of its vertex).
        {"length 0 passed over", {{0.0f, outerCut(4, 7)}, {1.0f, outerCut(2, 5)}}, NO_LIMIT_F, {2}},
        {"inclusive limit", {{1.0f, outerCut(2, 5)}}, 1.0f, {2}},
        {"beyond the limit", {{1.5f, outerCut(2, 5)}}, 1.0f, {}},
        // Within one group the cut of the lower (originRing, extendedEdge, vertex) comes first.
        {"group order", {{1.0f, outerCut(6, 1)}, {1.0005f, outerCut(3, 1)}}, NO_LIMIT_F, {3}},
        {"next group", {{1.0f, outerCut(6, 1)}, {1.001f, outerCut(3, 1)}}, NO_LIMIT_F, {6}},
        {"bridge without partner", {{1.0f, holeToOuter}}, NO_LIMIT_F, {}},
        {"bridge then outer cut", {{1.0f, holeToOuter}, {2.0f, outerCut(5, 1)}}, NO_LIMIT_F, {5}},
        {"bridge and partner", {{1.0f, holeToOuter}, {3.0f, holeToOuterOtherEdge}}, NO_LIMIT_F, {0, 0}},
        {"hole to hole never chosen", {{1.0f, holeToHole}}, NO_LIMIT_F, {}},
    };
    for (const Case& c : cases) {
        CutCandidates candidates;
        for (const auto& entry : c.candidates)
            candidates.insert(entry);
        std::vector<Cut> cuts{outerCut(99, 99)};
        selectCuts(candidates, c.maxCutLength, cuts);
        std::vector<std::size_t> vertices;
        for (const Cut& cut : cuts)
            vertices.push_back(cut.vertex);
        EXPECT_EQ(vertices, c.selectedVertices) << c.name;
    }
}

TEST(ConvexDecompositionTest, CutCandidatesKeepInsertionOrderOnEqualLengths) {
    CutCandidates candidates;
    candidates.insert({1.0f, outerCut(7, 0)});
    candidates.insert({1.0f, outerCut(3, 0)});
    candidates.insert({0.5f, outerCut(9, 0)});
    std::vector<std::size_t> order;
    for (const auto& entry : candidates)
        order.push_back(entry.second.vertex);
    // Vertex 7 stays ahead of 3 since it was inserted first; the vertex number plays no part in
    // this order.
    EXPECT_EQ(order, (std::vector<std::size_t>{9, 7, 3}));
}

// After the bridge of the first hole, a length-0 cut between the two copies of the bridge vertex
// split the other hole's loop off as a clockwise ring, and the parts covered that hole.
TEST(ConvexDecompositionTest, BridgedHolesStayHoles) {
    const Ring square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<Ring> holes{{{6, 3}, {6, 5}, {8, 5}, {8, 3}},
                                  {{2.18884039f, 3.84154391f},
                                   {1.84154415f, 5.81115913f},
                                   {3.81115961f, 6.15845585f},
                                   {4.15845585f, 4.18884087f}}};
    PieceList parts;
    ASSERT_TRUE(splitToConvexPolygonsWithHoles(makePolygon(square, holes), NO_LIMIT_F, parts));
    EXPECT_FALSE(anyHoles(parts));
    // The area is 100 less two holes of area 4 each. A part covering one hole would raise the sum
    // to 96.
    EXPECT_NEAR(totalArea(parts), 92.0, 1e-4);
}

// Every corner of a clockwise triangular hole is reflex for the region around it.
TEST(ConvexDecompositionTest, TriangularHoleIsBridged) {
    PieceList parts;
    ASSERT_TRUE(splitToConvexPolygonsWithHoles(makePolygon(SQUARE_4, {{{1, 1}, {2, 3}, {3, 1}}}), NO_LIMIT_F, parts));
    EXPECT_EQ(parts.size(), 3u);
    EXPECT_FALSE(anyHoles(parts));
    // The triangle has base 2 and height 2, so 16 - 2 = 14 remains.
    EXPECT_NEAR(totalArea(parts), 14.0, 1e-5);
    for (const auto& part : parts) {
        for (std::size_t i = 0; i < part->outer->points.size(); ++i)
            EXPECT_FALSE(part->outer->isReflex(i));
    }
}

TEST(ConvexDecompositionTest, RemoveShortEdges) {
    struct Case {
        const char* name;
        Ring ring;
        Ring expected;
    };
    // Of two points too close together the earlier goes, also where the last point meets the
    // first: (0.0005, 0) is dropped and (0, 0) stays.
    const Case cases[] = {
        {"run of coincident points keeps the last",
         {{0, 0}, {0.0001f, 0}, {0.0002f, 0}, {1, 0}, {1, 1}},
         {{0.0002f, 0}, {1, 0}, {1, 1}}},
        {"across the closing edge", {{0, 0}, {1, 0}, {1, 1}, {0.0005f, 0}}, {{0, 0}, {1, 0}, {1, 1}}},
        {"8e-4 apart is not short", {{0, 0}, {0.0008f, 0}, {1, 1}}, {{0, 0}, {0.0008f, 0}, {1, 1}}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        util::Polygon2d ring(c.ring);
        removeShortEdges(ring);
        EXPECT_EQ(ring.points, c.expected) << c.name;
    }
}

TEST(ConvexDecompositionTest, CornerAngleDegrees) {
    struct Case {
        // The corner is c, in the middle, and a and b are its neighbours. The angle runs from 0 to
        // 180: (1, 0) against (-1, 1) gives 135.
        Vector2f a, c, b;
        float degrees;
    };
    const Case cases[] = {
        {{1, 0}, {0, 0}, {0, 1}, 90.0f},
        {{1, 0}, {0, 0}, {-1, 0}, 180.0f},
        {{1, 0}, {0, 0}, {2, 0}, 0.0f},
        {{1, 0}, {0, 0}, {-1, 1}, 135.0f},
        // A zero-length direction counts as (0, 1).
        {{0, 0}, {0, 0}, {1, 0}, 90.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(cornerAngleDegrees(c.a, c.c, c.b), c.degrees, 1e-4f);
}

} // namespace
