/*
 * Loads rings with holes into a DanielsPolygon and checks the steps of a largest-rectangle search
 * on them: choosing a split x, finding the intervals on a cut line, adding vertical chords and
 * evaluating one interval. The vertices of all rings share one array, outer ring first, and are
 * linked by next; edge i runs from vertex i to its next, so expected edge numbers can be read from
 * the input order. Some tests fill that array by hand to get states that load refuses or does not
 * produce. Candidate rectangles are kept in a separate search object that is passed to the piece.
 */
#include "PolygonTestSupport.h"

#include "util/polygon/DanielsPolygon.h"
#include "util/polygon/LargestRectangleDanielsFast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace polygontest;
using util::DanielsPolygon;
using util::LargestRectangleDanielsFast;
using util::RectangleCandidate;
using util::Vector2d;

const Ring SQUARE3{{0, 0}, {3, 0}, {3, 3}, {0, 3}};
// Bottom, right, top, left. Bottom and top share x = 1, so the diamond has four vertices but three
// distinct x values.
const Ring DIAMOND{{1, 0}, {2, 1}, {1, 2}, {0, 1}};

// A piece loads when its outer ring is counter-clockwise, its holes are clockwise, and the rings
// neither touch, cross nor lie in the wrong place.
TEST(DanielsPolygonTest, LoadFailures) {
    constexpr float INF = std::numeric_limits<float>::infinity();
    // Ordered comparisons with NaN are false, so a check of the form area < limit would let such a
    // ring through.
    constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Ring outer;
        std::vector<Ring> holes;
        bool loads;
    };
    // Several rejected rings pass the winding test and need another check. The figure-eight has a
    // doubled area of +8, but its edge (1,3)->(-1,1) runs through the vertex (0,2). A hole outside
    // the outer ring or inside another hole crosses no edge at all, so it takes a containment test
    // to find it.
    const Case cases[] = {
        {"square", SQUARE3, {}, true},
        {"square with a hole", SQUARE3, {{{1, 1}, {1, 2}, {2, 2}, {2, 1}}}, true},
        {"empty holes are skipped", SQUARE3, {{}}, true},
        {"empty outer ring", {}, {}, false},
        {"clockwise outer ring", {{0, 0}, {0, 3}, {3, 3}, {3, 0}}, {}, false},
        {"zero-area outer ring", {{0, 0}, {1, 1}, {2, 2}}, {}, false},
        {"tiny outer ring", {{0, 0}, {0.0005f, 0}, {0, 0.0005f}}, {}, false},
        {"counter-clockwise hole", SQUARE3, {{{1, 1}, {2, 1}, {2, 2}, {1, 2}}}, false},
        {"zero-area hole", SQUARE3, {{{1, 1}, {2, 2}, {1.5f, 1.5f}}}, false},
        {"figure-eight", {{0, 0}, {2, 0}, {0, 2}, {2, 2}, {1, 3}, {-1, 1}}, {}, false},
        {"hole touching the outer ring at a vertex", SQUARE3, {{{0, 0}, {1, 2}, {2, 1}}}, false},
        {"hole crossing the outer ring", SQUARE3, {{{2, 1}, {2, 2}, {4, 2}, {4, 1}}}, false},
        {"hole outside the outer ring", SQUARE3, {{{5, 1}, {5, 2}, {6, 2}, {6, 1}}}, false},
        {"hole inside another hole",
         {{0, 0}, {9, 0}, {9, 9}, {0, 9}},
         {{{1, 1}, {1, 8}, {8, 8}, {8, 1}}, {{3, 3}, {3, 4}, {4, 4}, {4, 3}}},
         false},
        {"two holes side by side",
         {{0, 0}, {9, 0}, {9, 9}, {0, 9}},
         {{{1, 1}, {1, 4}, {4, 4}, {4, 1}}, {{5, 5}, {5, 6}, {6, 6}, {6, 5}}},
         true},
        {"vertex on another edge", {{0, 0}, {4, 0}, {4, 4}, {2, 0}, {0, 4}}, {}, false},
        {"two holes crossing",
         SQUARE3,
         {{{0.5f, 0.5f}, {0.5f, 2}, {2, 2}, {2, 0.5f}}, {{1, 1}, {1, 2.5f}, {2.5f, 2.5f}, {2.5f, 1}}},
         false},
        {"points equal after four decimals", {{0, 0}, {2, 0}, {2.00001f, 0.00001f}, {2, 2}, {0, 2}}, {}, false},
        {"infinite coordinate", {{0, 0}, {INF, 0}, {0, 3}}, {}, false},
        {"NaN coordinate (the centroid of a zero-area ring)", {{NOT_A_NUMBER, 0}, {3, 0}, {0, 3}}, {}, false},
        {"coordinate too large for four decimals", {{0, 0}, {3e38f, 0}, {3e38f, 3e38f}}, {}, false},
    };
    for (const Case& c : cases) {
        DanielsPolygon piece;
        EXPECT_EQ(piece.load(c.outer, c.holes), c.loads) << c.name;
    }
}

TEST(DanielsPolygonTest, TruncatesToFourDecimals) {
    DanielsPolygon piece;
    ASSERT_TRUE(
        piece.load({{-1.23456f, -1.23456f}, {1.23456f, -1.23456f}, {1.23456f, 1.23456f}, {-1.23456f, 1.23456f}}, {}));
    // Truncation goes towards zero: rounding down or to nearest would give -1.2346 here.
    EXPECT_EQ(piece.vertices[0].x, -1.2345);
    EXPECT_EQ(piece.vertices[0].y, -1.2345);
    EXPECT_EQ(piece.vertices[2].x, 1.2345);
    EXPECT_EQ(piece.vertices[3].next, 0u);
}

TEST(DanielsPolygonTest, Predicates) {
    // The codes are 0 for collinear, 1 for a clockwise turn and 2 for a counter-clockwise turn.
    EXPECT_EQ(DanielsPolygon::orientation({0, 0}, {1, 0}, {2, 0}), 0);
    EXPECT_EQ(DanielsPolygon::orientation({0, 0}, {1, 0}, {1, -1}), 1);
    EXPECT_EQ(DanielsPolygon::orientation({0, 0}, {1, 0}, {1, 1}), 2);
    // The middle argument is the tested point, and the border counts as inside. (2, 1) is in the
    // box but not on the segment from (0, 0) to (2, 2), so this proves contact only for collinear
    // points.
    EXPECT_TRUE(DanielsPolygon::inSegmentBox({0, 0}, {2, 1}, {2, 2}));
    EXPECT_FALSE(DanielsPolygon::inSegmentBox({0, 0}, {2.1, 1}, {2, 2}));

    // Adjacent edges meet at their shared vertex without intersecting, unless they fold back.
    DanielsPolygon square;
    ASSERT_TRUE(square.load(SQUARE3, {}));
    EXPECT_FALSE(square.edgesIntersect(0, 1));
    EXPECT_FALSE(square.edgesIntersect(0, 2));
    EXPECT_FALSE(square.edgesIntersect(3, 0));
    DanielsPolygon folded;
    // Linked by hand because a ring without area does not load. Edge 1 runs back over edge 0
    // between x = 2 and x = 1.
    folded.vertices = {{0, 0, 1}, {2, 0, 2}, {1, 0, 0}};
    EXPECT_TRUE(folded.edgesIntersect(0, 1));
}

TEST(DanielsPolygonTest, SplitXAndGroups) {
    struct Case {
        std::vector<double> xs;
        double split;
    };
    // The split is halfway between the two middle x values. With an odd count the middle value
    // falls to the right: for 0, 1, 2 the cut lies between 0 and 1.
    const Case cases[] = {{{0, 1}, 0.5}, {{0, 1, 2, 3}, 1.5}, {{0, 1, 2, 3, 4}, 1.5}, {{0, 1, 2}, 0.5}};
    for (const Case& c : cases) {
        DanielsPolygon piece;
        for (std::size_t i = 0; i < c.xs.size(); ++i)
            piece.vertices.push_back({c.xs[i], double(i % 2), (i + 1) % c.xs.size()});
        EXPECT_EQ(piece.getSplitX(), c.split) << c.xs.size() << " values";
    }
    DanielsPolygon l;
    ASSERT_TRUE(l.load({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, {}));
    DanielsPolygon::XGroups groups;
    l.groupVerticesByX(groups);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0.0], (std::vector<std::size_t>{0, 5}));
    EXPECT_EQ(groups[1.0], (std::vector<std::size_t>{3, 4}));
    EXPECT_EQ(groups[2.0], (std::vector<std::size_t>{1, 2}));
}

TEST(DanielsPolygonTest, CutIntervals) {
    // The diamond is cut at 0.5: one interval, upper edge (1, 2)->(0, 1), lower edge (0, 1)->(1, 0).
    DanielsPolygon diamond;
    ASSERT_TRUE(diamond.load(DIAMOND, {}));
    // Equal x values count once. Counting 0, 1, 1, 2 separately would put the cut at x = 1, right
    // on two vertices.
    EXPECT_EQ(diamond.getSplitX(), 0.5);
    std::vector<DanielsPolygon::Interval> intervals;
    diamond.getCutIntervals(0.5, intervals);
    // An interval names its upper edge first, then its lower edge.
    EXPECT_EQ(intervals, (std::vector<DanielsPolygon::Interval>{{2, 3}}));

    // A square: one interval between bottom and top; its vertical sides never give one.
    DanielsPolygon square;
    ASSERT_TRUE(square.load(SQUARE3, {}));
    square.getCutIntervals(1.5, intervals);
    EXPECT_EQ(intervals, (std::vector<DanielsPolygon::Interval>{{2, 0}}));
    // At x = 3 the line runs along the right side, yet bottom and top still count because they end
    // there. The vector holds one interval again, so each call replaces the earlier content.
    square.getCutIntervals(3, intervals);
    EXPECT_EQ(intervals, (std::vector<DanielsPolygon::Interval>{{2, 0}}));

    // With a hole the line crosses the interior twice.
    DanielsPolygon holed;
    ASSERT_TRUE(holed.load(SQUARE3, {{{1, 1}, {1, 2}, {2, 2}, {2, 1}}}));
    holed.getCutIntervals(1.5, intervals);
    // The hole's vertices are 4 to 7. Edge 5 is its top at y = 2 and edge 7 its bottom at y = 1,
    // so the intervals are y 3 to 2 and y 1 to 0, listed from the top down.
    EXPECT_EQ(intervals, (std::vector<DanielsPolygon::Interval>{{2, 5}, {7, 0}}));
}

TEST(DanielsPolygonTest, BoundsReverseAndCanImprove) {
    DanielsPolygon l;
    ASSERT_TRUE(l.load({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, {}));
    Vector2d min, max;
    l.getBounds(min, max, true);
    EXPECT_EQ(min, (Vector2d{0, 0}));
    EXPECT_EQ(max, (Vector2d{2, 2}));
    // Valid x-extremes are taken as they are; with chain walks the y range comes from the chains
    // between them: left (vertex 5) to right (vertex 1) for the bottom, back for the top.
    l.hasXExtremes = true;
    l.left = 5;
    l.right = 1;
    l.getBounds(min, max, true);
    EXPECT_EQ(min, (Vector2d{0, 0}));
    EXPECT_EQ(max, (Vector2d{2, 2}));
    // (1, 1) as left: the walk from it to the right passes (1, 1), (1, 2), (0, 2), (0, 0), and the
    // walk back passes (2, 0), (2, 1) only.
    l.left = 3;
    l.getBounds(min, max, true);
    EXPECT_EQ(min.x, 1.0);
    EXPECT_EQ(min.y, 0.0);
    EXPECT_EQ(max.y, 1.0);

    DanielsPolygon ring;
    ASSERT_TRUE(ring.load(SQUARE3, {}));
    ring.reverseRings();
    // Reversal changes the next links while the vertices keep their indices.
    EXPECT_EQ(ring.vertices[0].next, 3u);
    EXPECT_EQ(ring.vertices[1].next, 0u);

    LargestRectangleDanielsFast small{RectangleCandidate::fromCorners(0, 0, 1, 1)};
    LargestRectangleDanielsFast large{RectangleCandidate::fromCorners(0, 0, 3, 4)};
    // The square holds at most 3 x 3 = 9: more than the best area of 1, less than the best area of
    // 12.
    EXPECT_TRUE(small.canImprove(ring, false));
    EXPECT_FALSE(large.canImprove(ring, false));
}

TEST(DanielsPolygonTest, SideEdgesAndCopyWithoutSteinerPoints) {
    DanielsPolygon diamond;
    ASSERT_TRUE(diamond.load(DIAMOND, {}));
    std::vector<std::vector<std::size_t>> leftSide, rightSide;
    diamond.collectSideEdges(leftSide, rightSide);
    // Edges 0 (1,0)->(2,1) and 3 (0,1)->(1,0) run rightward, 1 and 2 leftward.
    EXPECT_EQ(rightSide, (std::vector<std::vector<std::size_t>>{{0}, {}, {1}, {2, 3}}));
    // Entry i lists the edges that lead from vertex i to the left, whichever way they are
    // directed. The right end (2, 1) has both edges 0 and 1, the left end (0, 1) has none.
    EXPECT_EQ(leftSide, (std::vector<std::vector<std::size_t>>{{3}, {0, 1}, {2}, {}}));
    DanielsPolygon square;
    ASSERT_TRUE(square.load(SQUARE3, {}));
    square.collectSideEdges(leftSide, rightSide);
    EXPECT_EQ(rightSide[0], (std::vector<std::size_t>{0})); // the vertical sides give nothing
    EXPECT_TRUE(rightSide[1].empty());

    // Two rings, the second starting at index 5; inserted points 1 and 6, with vertex 6 the top.
    DanielsPolygon piece;
    piece.vertices = {{0, 0, 1}, {1, 0, 2, true},   {3, 0, 3}, {3, 3, 4}, {0, 3, 0},
                      {1, 1, 8}, {1.5, 2, 5, true}, {2, 2, 6}, {2, 1, 7}};
    piece.vertices[0].hasUp = true;
    piece.vertices[0].up = 4;
    piece.hasYExtremes = true;
    // The vertex (0, 3) is higher, so the copy must carry this index over and not search for the
    // top again.
    piece.top = 6;
    piece.bottom = 0;
    DanielsPolygon copy;
    piece.copyWithoutSteinerPoints(copy);
    ASSERT_EQ(copy.vertices.size(), 8u);
    EXPECT_EQ(copy.vertices[1].x, 3.0); // inserted vertex 1 left out
    EXPECT_EQ(copy.vertices[3].next, 0u);
    // The hole ring from 5 along next: 5, 8, 7, 6 (kept as the top), back to 5.
    EXPECT_EQ(copy.vertices[4].x, 1.0);
    EXPECT_EQ(copy.vertices[5].x, 2.0);
    EXPECT_EQ(copy.vertices[5].y, 1.0);
    EXPECT_EQ(copy.vertices[7].x, 1.5);
    EXPECT_TRUE(copy.vertices[7].inserted);
    EXPECT_EQ(copy.vertices[7].next, 4u);
    EXPECT_TRUE(copy.hasYExtremes);
    // Vertices are renumbered in walk order, so old index 6 becomes 7.
    EXPECT_EQ(copy.top, 7u);
    EXPECT_EQ(copy.bottom, 0u);
    // Chords store old indices. The value 4 would now point at the hole's vertex (1, 1).
    EXPECT_FALSE(copy.vertices[0].hasUp);
}

struct Chord {
    std::size_t from;
    bool up;
    std::size_t to;
    bool operator==(const Chord&) const = default;
};

// Lists chords by vertex index, up before down. A chord recorded at both ends appears twice, once
// from each end.
std::vector<Chord> chords(const DanielsPolygon& piece) {
    std::vector<Chord> result;
    for (std::size_t i = 0; i < piece.vertices.size(); ++i) {
        if (piece.vertices[i].hasUp)
            result.push_back({i, true, piece.vertices[i].up});
        if (piece.vertices[i].hasDown)
            result.push_back({i, false, piece.vertices[i].down});
    }
    return result;
}

std::vector<Vector2d> insertedPoints(const DanielsPolygon& piece) {
    std::vector<Vector2d> result;
    for (const auto& v : piece.vertices)
        if (v.inserted)
            result.push_back(v.point());
    return result;
}

TEST(DanielsPolygonTest, VerticalDecomposition) {
    struct Case {
        const char* name;
        Ring outer;
        std::vector<Ring> holes;
        bool downward;
        std::size_t groups;
        std::vector<Vector2d> steiner;
        std::vector<Chord> chords;
    };
    // The L's downward ray from (1, 1) meets the bottom edge at (1, 0), which is appended as
    // vertex 6 and linked both ways. The diamond's chord joins two existing vertices and adds no
    // point. Inserted points lie on an x that already has a vertex, so the group count stays the
    // number of distinct x values.
    const Case cases[] = {
        {"square", SQUARE3, {}, false, 2, {}, {}},
        {"square, downward rays", SQUARE3, {}, true, 2, {}, {}},
        {"L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, {}, false, 3, {}, {}},
        {"L, downward rays",
         {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}},
         {},
         true,
         3,
         {{1, 0}},
         {{3, false, 6}, {6, true, 3}}},
        {"diamond", DIAMOND, {}, true, 3, {}, {{0, true, 2}, {2, false, 0}}},
        {"3 x 3 square with a hole",
         SQUARE3,
         {{{1, 1}, {1, 2}, {2, 2}, {2, 1}}},
         true,
         4,
         {{1, 0}, {1, 3}, {2, 0}, {2, 3}},
         {}},
    };
    for (const Case& c : cases) {
        DanielsPolygon piece;
        ASSERT_TRUE(piece.load(c.outer, c.holes)) << c.name;
        std::size_t count = 0;
        util::decomposeVertically(piece, count, c.downward, true);
        EXPECT_EQ(count, c.groups) << c.name;
        std::vector<Vector2d> steiner = insertedPoints(piece);
        // Sorting makes the comparison independent of the order of insertion.
        std::sort(steiner.begin(), steiner.end(),
                  [](const Vector2d& a, const Vector2d& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
        EXPECT_EQ(steiner, c.steiner) << c.name;
        // The piece with a hole is checked by coordinates after the loop, not by vertex numbers.
        if (c.holes.empty()) {
            EXPECT_EQ(chords(piece), c.chords) << c.name;
        }
        // Every ring still closes: from each vertex, the walk returns within the vertex count.
        for (std::size_t i = 0; i < piece.vertices.size(); ++i) {
            std::size_t v = piece.vertices[i].next, steps = 1;
            // The step bound ends the walk if a broken link leads into a cycle that misses vertex
            // i; the check below then fails instead of hanging.
            while (v != i && steps <= piece.vertices.size()) {
                v = piece.vertices[v].next;
                ++steps;
            }
            EXPECT_EQ(v, i) << c.name;
        }
    }

    // The hole's chords: (1, 2) up to the top Steiner point, (1, 1) down to the bottom one.
    DanielsPolygon holed;
    ASSERT_TRUE(holed.load(SQUARE3, {{{1, 1}, {1, 2}, {2, 2}, {2, 1}}}));
    std::size_t count = 0;
    util::decomposeVertically(holed, count, true, true);
    for (const Chord& chord : chords(holed)) {
        const auto& a = holed.vertices[chord.from];
        const auto& b = holed.vertices[chord.to];
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(chord.up, b.y > a.y);
        // No chord crosses the hole (1, 1)-(2, 2).
        EXPECT_FALSE(a.x >= 1 && a.x <= 2 && std::min(a.y, b.y) < 2 && std::max(a.y, b.y) > 1);
    }
    // Four chords, each recorded at both ends.
    EXPECT_EQ(chords(holed).size(), 8u);
}

TEST(DanielsPolygonTest, EvaluateIntervalTakesTheUpperEdgeFirst) {
    // The diamond's interval at 0.5 bounds the left triangle (0, 1), (1, 0), (1, 2): the largest
    // rectangle with its right side on x = 1 is [0.5, 1] x [0.5, 1.5]. Only the upper edge as E1
    // and the lower one as E2 finds it.
    DanielsPolygon diamond;
    ASSERT_TRUE(diamond.load(DIAMOND, {}));
    LargestRectangleDanielsFast search{RectangleCandidate()};
    // With the left side at x, the edges y = 1 + x and y = 1 - x allow a height of 2x and an area
    // of 2x(1 - x). This peaks at x = 0.5 with 1 x 0.5 = 0.5, and the result is left in
    // search.best.
    ASSERT_TRUE(diamond.evaluateInterval({2, 3}, search, false));
    EXPECT_DOUBLE_EQ(search.best.minX, 0.5);
    EXPECT_DOUBLE_EQ(search.best.maxX, 1.0);
    EXPECT_DOUBLE_EQ(search.best.minY, 0.5);
    EXPECT_DOUBLE_EQ(search.best.maxY, 1.5);
    EXPECT_DOUBLE_EQ(search.best.area, 0.5);
}

} // namespace
