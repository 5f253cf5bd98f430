#include "PolygonTestSupport.h"

#include "util/polygon/LargestRectangleDanielsFast.h"
#include "util/polygon/Rect2f.h"
#include "util/polygon/RectangleCandidate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using util::DanielsVertex;
using util::DanielsVertices;
using util::EdgeLine;
using util::LargestRectangleDanielsFast;
using util::RectangleCandidate;
using util::Vector2d;
using util::Vector2f;

TEST(Rect2fTest, RegionCodesAndClearSegments) {
    const util::Rect2f unit{0, 0, 1, 1};
    EXPECT_EQ(unit.getRegionCode({0.5f, 0.5f}, 1e-5f), 0);
    EXPECT_EQ(unit.getRegionCode({-1, 2}, 1e-5f), 12);
    EXPECT_EQ(unit.getRegionCode({2, -1}, 1e-5f), 3);
    EXPECT_EQ(unit.getRegionCode({0.99f, 0.5f}, 0.02f), 2); // within the tolerance inside the side

    struct Case {
        Vector2f p, q;
        bool clear;
        const char* why;
    };
    const Case cases[] = {
        {{-1, 0.5f}, {2, 0.5f}, false, "left to right through the middle (8 and 2)"},
        {{-1, 2}, {0.5f, 3}, true, "both above (12 and 4)"},
        {{-1, 2}, {2, -1}, false, "through the top-left corner into the interior (12 and 3)"},
        {{-1, 3}, {3, -1}, true, "touching the corner (1, 1) only (12 and 3)"},
        {{0.5f, 0.5f}, {0.5f, 0.50001f}, false, "an end inside"},
        {{-0.2f, -1}, {0.5f, 2}, false, "lower left to above through the interior (9 and 4)"},
        {{-1, -0.5f}, {0.5f, 2}, true, "lower left to above, passing left of the rectangle (9 and 4)"},
        {{-1, 1.5f}, {2, 1.5f}, true, "above, left to right (12 and 6)"},
        {{-0.5f, -2.5f}, {4, 2}, true, "below-left to above-right, beyond the bottom-right corner (9 and 6)"},
        {{-0.5f, -1}, {2, 1.5f}, false, "below-left to above-right through the right side (9 and 6)"},
        {{-1, 0}, {2, 3}, true, "touching the top-left corner only (9 and 6)"},
        {{-1, -1}, {2, 2}, false, "along the diagonal through both corners (9 and 6)"},
        {{0.5f, -1}, {0.5f, 2}, false, "bottom to top (1 and 4)"},
        {{2, 0.5f}, {0.5f, 2}, true, "right to above beyond the top-right corner (2 and 4)"},
    };
    for (const Case& c : cases) {
        const std::uint8_t a = unit.getRegionCode(c.p, 1e-5f);
        const std::uint8_t b = unit.getRegionCode(c.q, 1e-5f);
        EXPECT_EQ(unit.isSegmentClear(c.p, c.q, a, b), c.clear) << c.why;
    }
}

TEST(RectangleCandidateTest, IsBetterThanTable) {
    const auto rect = [](double x1, double y1, double x2, double y2) {
        return RectangleCandidate::fromCorners(x1, y1, x2, y2);
    };
    struct Case {
        RectangleCandidate a, b;
        bool better;
        const char* why;
    };
    const RectangleCandidate empty;
    const Case cases[] = {
        {empty, rect(0, 0, 1, 1), false, "invalid never wins"},
        {rect(0, 0, 1, 1), empty, true, "valid beats invalid"},
        {empty, empty, false, "two invalid"},
        {rect(0, 0, 2, 1), rect(0, 0, 1, 1), true, "larger area"},
        {rect(0, 0, 1, 1.004), rect(0, 0, 1, 1), false, "within 0.005, same centre distance order"},
        {rect(-0.5, -0.5, 0.5, 0.504), rect(5, 5, 6, 6), true, "within 0.005, centre nearer"},
        {rect(5, 5, 6, 6), rect(-0.5, -0.5, 0.5, 0.504), false, "within 0.005, centre farther"},
        {rect(0, 0, 1, 1.006), rect(0, 0, 1, 1), true, "beyond 0.005"},
        // 5e-5 of the larger area of 1000 is 0.05.
        {rect(0, 0, 1000, 1.00004), rect(10, 10, 1010, 11), true, "within 5e-5 of 1000, nearer"},
        {rect(0, 0, 1000, 0.99994), rect(-500, -0.5, 500, 0.5), false, "beyond 5e-5 of 1000, smaller"},
        {rect(-1, -1, 1, 1), rect(-1, -1, 1, 1), false, "equal: the earlier stays"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a.isBetterThan(c.b), c.better) << c.why;

    // Centre distances within 1e-10 count as equal.
    RectangleCandidate a = rect(0, 0, 1, 1);
    RectangleCandidate b = a;
    b.centerDistance -= 5e-11;
    EXPECT_FALSE(b.isBetterThan(a));
    b.centerDistance -= 1e-10;
    EXPECT_TRUE(b.isBetterThan(a));
}

TEST(RectangleCandidateTest, SegmentStaysOutsideCorners) {
    const RectangleCandidate r = RectangleCandidate::fromCorners(0, 0, 1, 1);
    struct Case {
        Vector2d p, q;
        bool outside;
        const char* why;
    };
    const Case cases[] = {
        {{-1, 1.0005}, {2, 1.0005}, true, "along the top side within 8e-4"},
        {{1.0005, -1}, {1.0005, 2}, true, "along the right side within 8e-4"},
        {{-1, 0.999}, {2, 0.999}, false, "just inside the top side"},
        {{-1, 2}, {2, -1}, false, "through the top-left corner into the rectangle"},
        {{-1, 3}, {3, -1}, true, "touching the top-right corner only"},
        {{-1, 0}, {2, 3}, true, "touching the top-left corner only, 9 to 6"},
        {{-1, -1}, {2, 2}, false, "along the diagonal through the top-right corner, 9 to 6"},
        {{0.5, 0.5}, {3, 3}, false, "an end strictly inside"},
        {{-2, 0.5}, {-1, 0.5}, true, "both beyond the left side"},
        {{0.5, -1}, {0.5, 2}, false, "bottom to top"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.segmentStaysOutside(c.p, c.q, r.getRegionCode(c.p), r.getRegionCode(c.q)), c.outside) << c.why;
}

TEST(RectangleCandidateTest, ToPolygonAndEdgeLines) {
    std::vector<Vector2f> points{{7, 7}};
    RectangleCandidate().toPolygon(points);
    EXPECT_EQ(points, std::vector<Vector2f>(4, Vector2f{0, 0}));
    RectangleCandidate::fromCorners(3, 4, 1, 2).toPolygon(points);
    EXPECT_EQ(points, (std::vector<Vector2f>{{1, 2}, {3, 2}, {3, 4}, {1, 4}}));

    struct Case {
        Vector2d p, q;
        EdgeLine::Kind kind;
        double slope;
    };
    const Case cases[] = {
        {{0, 0}, {2, 1}, EdgeLine::OBLIQUE, 0.5},
        {{0, 1}, {3, 1}, EdgeLine::HORIZONTAL, 0.0},
        {{2, 0}, {2, 5}, EdgeLine::VERTICAL, 0.0},
        {{2, 2}, {2, 2}, EdgeLine::POINT, 0.0},
    };
    for (const Case& c : cases) {
        const EdgeLine line(c.p, c.q);
        EXPECT_EQ(line.kind, c.kind);
        EXPECT_EQ(line.slope, c.slope);
    }
    const EdgeLine line({3, 0}, {1, 4});
    EXPECT_EQ(line.intercept, 6.0);
    EXPECT_EQ(line.minX, 1.0);
    EXPECT_EQ(line.maxY, 4.0);
}

// Edges as separate two-vertex rings: edge 2k runs from vertex 2k to vertex 2k + 1.
DanielsVertices edges(const std::vector<std::pair<Vector2d, Vector2d>>& list) {
    DanielsVertices v;
    for (const auto& [p, q] : list) {
        const std::size_t i = v.size();
        v.push_back({p.x, p.y, i + 1});
        v.push_back({q.x, q.y, i});
    }
    return v;
}

TEST(ContactRectangleTest, TwoContacts) {
    LargestRectangleDanielsFast search{RectangleCandidate()};
    RectangleCandidate out;
    // Two horizontal edges: the box from the lower one's minimum to the upper one's maximum.
    const DanielsVertices horizontal = edges({{{0, 0}, {4, 0}}, {{1, 3}, {5, 3}}});
    ASSERT_TRUE(search.fitTwoContacts(horizontal, 0, 2, out));
    EXPECT_EQ(out.minX, 0);
    EXPECT_EQ(out.minY, 0);
    EXPECT_EQ(out.maxX, 5);
    EXPECT_EQ(out.maxY, 3);
    EXPECT_EQ(out.area, 15);

    // The oblique edge x + y = 2 against the point (0, 0): the largest corner (1, 1).
    const DanielsVertices corner = edges({{{0, 2}, {2, 0}}, {{0, 0}, {0, 0}}});
    out.reset();
    ASSERT_TRUE(search.fitTwoContacts(corner, 0, 2, out));
    EXPECT_DOUBLE_EQ(out.minX, 0);
    EXPECT_DOUBLE_EQ(out.minY, 0);
    EXPECT_DOUBLE_EQ(out.maxX, 1);
    EXPECT_DOUBLE_EQ(out.maxY, 1);

    // Nothing better than best: false, the output untouched.
    LargestRectangleDanielsFast high{RectangleCandidate::fromCorners(0, 0, 100, 100)};
    RectangleCandidate untouched;
    EXPECT_FALSE(high.fitTwoContacts(horizontal, 0, 2, untouched));
    EXPECT_EQ(untouched.area, -1);
}

TEST(ContactRectangleTest, NearlyParallelObliquesTakeTheCrossRectangle) {
    // Two obliques around slope 1, 10 apart, whose directions differ by 0.2 or 0.3 degree. Within
    // 0.25 degree one rectangle is made with its corners on both lines, away from the end points;
    // beyond it the four largest-corner candidates each have an edge's end point as a corner.
    const auto pair = [](double degrees) {
        const double a = (45.0 + degrees / 2) * M_PI / 180.0;
        const double b = (45.0 - degrees / 2) * M_PI / 180.0;
        return edges({{{-10, -4}, {-10 + 20 * std::cos(a), -4 + 20 * std::sin(a)}},
                      {{-8, -12}, {-8 + 20 * std::cos(b), -12 + 20 * std::sin(b)}}});
    };
    const auto hasEndPointCorner = [](const DanielsVertices& v, const RectangleCandidate& r) {
        for (const DanielsVertex& p : v) {
            if ((p.x == r.minX || p.x == r.maxX) && (p.y == r.minY || p.y == r.maxY))
                return true;
        }
        return false;
    };
    for (const double degrees : {0.2, 0.3}) {
        const DanielsVertices v = pair(degrees);
        LargestRectangleDanielsFast search{RectangleCandidate()};
        ASSERT_TRUE(search.fitTwoContacts(v, 0, 2, search.best)) << degrees;
        EXPECT_EQ(hasEndPointCorner(v, search.best), degrees > 0.25) << degrees;
        if (degrees < 0.25) {
            EXPECT_NEAR(search.best.area, 25.0, 0.5);
        }
    }
}

TEST(ContactRectangleTest, ThreeAndFourContacts) {
    // A vertical edge at x = 0, an oblique x + y = 4 and a horizontal floor at y = 0: the corner
    // on the oblique seen from (0, 0) is (2, 2).
    const DanielsVertices v = edges({{{0, 4}, {0, 0}}, {{4, 0}, {0, 4}}, {{0, 0}, {4, 0}}});
    LargestRectangleDanielsFast search{RectangleCandidate()};
    RectangleCandidate out;
    ASSERT_TRUE(search.fitThreeContacts(v, 0, 2, 4, false, out));
    EXPECT_DOUBLE_EQ(out.minX, 0);
    EXPECT_DOUBLE_EQ(out.minY, 0);
    EXPECT_DOUBLE_EQ(out.maxX, 2);
    EXPECT_DOUBLE_EQ(out.maxY, 2);
    // Two axis-parallel edges and nothing oblique: no three-contact case applies.
    const DanielsVertices axis = edges({{{0, 4}, {0, 0}}, {{0, 0}, {4, 0}}, {{4, 0}, {4, 4}}});
    EXPECT_FALSE(search.fitThreeContacts(axis, 0, 2, 4, false, out));

    // A diamond |x| + |y| = 2: the square with corners on its four sides, (-1, -1) to (1, 1).
    const DanielsVertices diamond = edges({{{-2, 0}, {0, 2}},    // a: upper left
                                           {{0, 2}, {2, 0}},     // b: upper right
                                           {{2, 0}, {0, -2}},    // c: lower right
                                           {{0, -2}, {-2, 0}}}); // d: lower left
    // Its slopes are symmetric (d = -a, b = -c): excluded before the system is solved.
    EXPECT_FALSE(search.fitFourContacts(diamond, 0, 2, 4, 6, out));
    // Four lines through the corners of [-1, 2] x [-1, 1] with unrelated slopes.
    const DanielsVertices quad = edges({{{-2, -1}, {0, 3}},   // a: y = 2x + 3
                                        {{0, 2}, {4, 0}},     // b: y = -x/2 + 2
                                        {{5, 0}, {-1, -2}},   // c: y = x/3 - 5/3
                                        {{0, -2}, {-2, 0}}}); // d: y = -x - 2
    out.reset();
    ASSERT_TRUE(search.fitFourContacts(quad, 0, 2, 4, 6, out));
    EXPECT_NEAR(out.minX, -1, 1e-12);
    EXPECT_NEAR(out.maxX, 2, 1e-12);
    EXPECT_NEAR(out.minY, -1, 1e-12);
    EXPECT_NEAR(out.maxY, 1, 1e-12);
    // The lower-left corner must lie on d's edge: a shorter d rejects the candidate.
    DanielsVertices shortD = quad;
    shortD[6] = {-1.5, -0.5, 7};
    out.reset();
    EXPECT_FALSE(search.fitFourContacts(shortD, 0, 2, 4, 6, out));
    // Parallel lines a and b with c and d: the system is singular, this candidate alone is rejected.
    const DanielsVertices singular =
        edges({{{-2, 0}, {0, 2}}, {{0, 3}, {2, 5}}, {{2, 0}, {4, -1}}, {{0, -2}, {-2, -1}}});
    bool written = true;
    EXPECT_NO_THROW(written = search.fitFourContacts(singular, 0, 2, 4, 6, out));
    EXPECT_FALSE(written);
}

TEST(ContactRectangleTest, EdgePairBoundAndRotateBack) {
    // Upper edge E1 from v0 to v1 (falling), lower edge E2 from v2 to v3 (horizontal).
    DanielsVertices v{{0, 4, 1}, {4, 2, 0}, {0, 0, 3}, {4, 0, 2}};
    LargestRectangleDanielsFast search{RectangleCandidate()};
    ASSERT_TRUE(search.evaluateEdgePair(v, 0, 2, 1, 3, false));
    EXPECT_TRUE(search.best.isValid());
    EXPECT_GT(search.best.area, 0.0);
    const RectangleCandidate found = search.best;

    // The same pair, turned back from the frame (x, y) -> (y, -x).
    LargestRectangleDanielsFast turned{RectangleCandidate()};
    ASSERT_TRUE(turned.evaluateEdgePair(v, 0, 2, 1, 3, true));
    EXPECT_EQ(turned.best.minX, -found.maxY);
    EXPECT_EQ(turned.best.maxX, -found.minY);
    EXPECT_EQ(turned.best.minY, found.minX);
    EXPECT_EQ(turned.best.maxY, found.maxX);
    EXPECT_EQ(turned.best.area, found.area);

    // The box between the edges (4 x 4 at most) cannot beat a best of area 100.
    LargestRectangleDanielsFast high{RectangleCandidate::fromCorners(0, 0, 10, 10)};
    EXPECT_FALSE(high.evaluateEdgePair(v, 0, 2, 1, 3, false));
    EXPECT_EQ(high.best.area, 100);
}

} // namespace
