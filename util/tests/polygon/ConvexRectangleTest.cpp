#include "PolygonTestSupport.h"

#include "util/polygon/ConvexRectangle.h"
#include "util/polygon/LineSegment2d.h"

#include "cgaltest/MeshOracles.h"
#include "gnrtest/RasterBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

using namespace polygontest;
using util::LineSegment2d;
using util::Polygon2d;
using util::PolygonChain;

constexpr float FLOAT_MAX = std::numeric_limits<float>::max();
const Ring UNIT_SQUARE{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const Ring L_RING{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};

Ring turned(Ring ring, float degrees) {
    Polygon2d p(std::move(ring));
    p.rotate(degrees);
    return p.points;
}

bool isEmptyResult(const Polygon2d& r) {
    return r.points.size() == 4 &&
           std::all_of(r.points.begin(), r.points.end(), [](const Vector2f& p) { return p.x == 0.0f && p.y == 0.0f; });
}

TEST(LineSegment2dTest, SlopeInterceptAndOptimalCorner) {
    struct Case {
        Vector2f p, q;
        float slope;
    };
    const Case cases[] = {
        {{0, 0}, {2, 1}, 0.5f},
        {{1, 0}, {1, 2}, FLOAT_MAX},  // vertical upwards
        {{1, 2}, {1, 0}, -FLOAT_MAX}, // vertical downwards
        {{0, 0}, {0, 0}, FLOAT_MAX},  // a point counts as upwards
    };
    for (const Case& c : cases) {
        const LineSegment2d s(c.p, c.q);
        EXPECT_EQ(s.slope, c.slope) << c.p.x << "," << c.p.y;
        EXPECT_FLOAT_EQ(s.length, std::hypot(c.q.x - c.p.x, c.q.y - c.p.y));
    }
    EXPECT_FLOAT_EQ(LineSegment2d({1, 1}, {3, 2}).intercept, 0.5f);

    // The corner of largest area on x + y = 2 seen from the origin is (1, 1).
    const LineSegment2d diagonal({0, 2}, {2, 0});
    const Vector2f corner = diagonal.optimalCorner({0, 0}, -diagonal.slope);
    EXPECT_FLOAT_EQ(corner.x, 1.0f);
    EXPECT_FLOAT_EQ(corner.y, 1.0f);
    // A meeting point beyond the segment gives the nearer end.
    const LineSegment2d shortPiece({0, 2}, {0.5f, 1.5f});
    EXPECT_EQ(shortPiece.optimalCorner({0, 0}, -shortPiece.slope), (Vector2f{0.5f, 1.5f}));
    // Vertical segment beyond |x| = 1: the float intercept overflows and the end is taken.
    const LineSegment2d vertical({3, 0}, {3, 2});
    EXPECT_EQ(vertical.optimalCorner({0, 0}, -vertical.slope), (Vector2f{3, 2}));
}

TEST(Polygon2dGeneralPositionTest, PredicatesTable) {
    struct Case {
        const char* name;
        Ring ring;
        bool distinct, noParallel, rectilinear;
    };
    const Case cases[] = {
        {"axis square", UNIT_SQUARE, false, false, true},
        {"square turned 30", turned(UNIT_SQUARE, 30), true, false, true},
        {"triangle", Ring{{0, 0}, {10, 1}, {3, 7}}, true, true, false},
        {"L", L_RING, false, false, true},
        {"rhombus", Ring{{0, 0}, {4, 1}, {5, 5}, {1, 4}}, true, false, false},
    };
    for (const Case& c : cases) {
        const Polygon2d p(c.ring);
        EXPECT_EQ(p.hasDistinctCoordinates(), c.distinct) << c.name;
        EXPECT_EQ(p.hasNoParallelEdges(), c.noParallel) << c.name;
        EXPECT_EQ(p.isRectilinear(), c.rectilinear) << c.name;
    }
}

TEST(Polygon2dGeneralPositionTest, RotateNudgeAndCentroid) {
    Polygon2d p(Ring{{1, 0}});
    p.rotate(90);
    EXPECT_NEAR(p.points[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.points[0].y, 1.0f, 1e-6f);
    Polygon2d same(Ring{{0.1f, 0.7f}});
    same.rotate(0);
    EXPECT_EQ(same.points[0], (Vector2f{0.1f, 0.7f}));

    const Polygon2d square(Ring{{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    Vector2f inside{1, 1};
    EXPECT_TRUE(square.containsOrNudge(inside, 0.01f));
    EXPECT_EQ(inside, (Vector2f{1, 1}));
    // The midpoint of the left edge is outside for the even-odd test; 1% towards the mean it is in.
    Vector2f leftMid{0, 1};
    EXPECT_FALSE(square.containsPoint(leftMid));
    EXPECT_TRUE(square.containsOrNudge(leftMid, 0.01f));
    EXPECT_NEAR(leftMid.x, 0.01f, 1e-7f);
    EXPECT_FLOAT_EQ(leftMid.y, 1.0f);
    Vector2f far{5, 5};
    EXPECT_FALSE(square.containsOrNudge(far, 0.01f));
    EXPECT_EQ(far, (Vector2f{5, 5}));

    // The area centroid, not the vertex mean: an extra vertex on an edge changes nothing.
    const Polygon2d withExtra(Ring{{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}});
    EXPECT_FLOAT_EQ(withExtra.getCentroid().x, 1.0f);
    EXPECT_FLOAT_EQ(withExtra.getCentroid().y, 1.0f);
    EXPECT_EQ(Polygon2d(Ring{{3, 3}, {4, 4}}).getCentroid(), (Vector2f{0, 0}));
}

TEST(Polygon2dGeneralPositionTest, MakeGeneralPositionIsDeterministic) {
    // A turned square has distinct coordinates: it is only jittered, not rotated.
    const Ring square30 = turned(Ring{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 30);
    Polygon2d first(square30);
    float angle = 0.0f;
    ASSERT_TRUE(first.makeGeneralPosition(angle));
    EXPECT_EQ(angle, 0.0f);
    EXPECT_NE(first.points, square30);
    EXPECT_TRUE(first.hasNoParallelEdges());
    EXPECT_TRUE(first.hasDistinctCoordinates());

    Polygon2d second(square30);
    float angle2 = 0.0f;
    ASSERT_TRUE(second.makeGeneralPosition(angle2));
    EXPECT_EQ(second.points, first.points);

    // An axis-parallel octagon is rotated (the angle grows by less than 0.1 degree) and jittered,
    // the same way on every call.
    const Ring octagon{{1, 0}, {3, 0}, {4, 1}, {4, 3}, {3, 4}, {1, 4}, {0, 3}, {0, 1}};
    Ring firstRun;
    for (int run = 0; run < 2; ++run) {
        Polygon2d o(octagon);
        float a = 1.0f;
        ASSERT_TRUE(o.makeGeneralPosition(a));
        EXPECT_GT(a, 1.0f);
        EXPECT_LT(a, 1.1f);
        EXPECT_TRUE(o.hasDistinctCoordinates());
        EXPECT_TRUE(o.hasNoParallelEdges());
        if (run == 0)
            firstRun = o.points;
        else
            EXPECT_EQ(o.points, firstRun);
    }

    // The L's jitter leaves a pair of coordinates that no small rotation separates: after ten
    // passes the answer is false, and ring and angle are unchanged.
    Polygon2d l(L_RING);
    float la = 0.5f;
    EXPECT_FALSE(l.makeGeneralPosition(la));
    EXPECT_EQ(l.points, L_RING);
    EXPECT_EQ(la, 0.5f);

    // Already in general position: untouched.
    const Ring triangle{{0, 0}, {10, 1}, {3, 7}};
    Polygon2d t(triangle);
    float ta = 0.0f;
    EXPECT_TRUE(t.makeGeneralPosition(ta));
    EXPECT_EQ(t.points, triangle);
}

TEST(KeepLargerRectangleTest, StrictlyLargerOnly) {
    Polygon2d result(Ring(4, Vector2f{}));
    double best = 0.0;
    util::keepLargerRectangle(best, result, {0, 0}, {2, 0}, {2, 1}, {0, 1});
    EXPECT_EQ(best, 4.0);
    EXPECT_EQ(result.points, (Ring{{0, 0}, {2, 0}, {2, 1}, {0, 1}}));
    // Inverted sides (LR left of LL) have a negative area; an equal area does not replace.
    util::keepLargerRectangle(best, result, {5, 0}, {1, 0}, {1, 9}, {5, 9});
    util::keepLargerRectangle(best, result, {10, 10}, {11, 10}, {11, 12}, {10, 12});
    EXPECT_EQ(result.points, (Ring{{0, 0}, {2, 0}, {2, 1}, {0, 1}}));
    // The inner bounds of the four corners make the rectangle.
    util::keepLargerRectangle(best, result, {0, 0}, {3, 0.5f}, {2.5f, 3}, {-1, 2});
    EXPECT_EQ(result.points, (Ring{{0, 0.5f}, {2.5f, 0.5f}, {2.5f, 2}, {0, 2}}));
}

TEST(PolygonChainTest, FractionsAndPoints) {
    PolygonChain chain;
    chain.segIn = LineSegment2d({0, 1}, {0, 0});
    chain.append({0, 0}, {1, 0});
    chain.append({1, 0}, {3, 1});
    chain.segOut = LineSegment2d({3, 1}, {3, 2});
    const float total = 1.0f + std::sqrt(5.0f);
    EXPECT_FLOAT_EQ(chain.total, total);
    EXPECT_EQ(chain.vertices(), (Ring{{0, 0}, {1, 0}, {3, 1}}));
    EXPECT_EQ(chain.fractionAtX(-1), -1.0f);
    EXPECT_EQ(chain.fractionAtX(4), 2.0f);
    EXPECT_FLOAT_EQ(chain.fractionAtX(0.5f), 0.5f / total);
    EXPECT_FLOAT_EQ(chain.fractionAtX(2), (1.0f + std::sqrt(5.0f) / 2) / total);
    EXPECT_FLOAT_EQ(chain.fractionAtY(0.5f), (1.0f + std::sqrt(5.0f) / 2) / total);
    const Vector2f mid = chain.pointAt(chain.fractionAtX(2));
    EXPECT_NEAR(mid.x, 2.0f, 1e-5f);
    EXPECT_NEAR(mid.y, 0.5f, 1e-5f);
    EXPECT_EQ(chain.pointAt(1.5f), (Vector2f{3, 1}));

    // A falling chain counts from its first vertex the other way.
    PolygonChain falling;
    falling.append({4, 4}, {0, 0});
    falling.segOut = LineSegment2d({0, 0}, {1, -1});
    EXPECT_EQ(falling.fractionAtX(5), -1.0f);
    EXPECT_EQ(falling.fractionAtX(-1), 2.0f);
    EXPECT_FLOAT_EQ(falling.fractionAtX(1), 0.75f);

    PolygonChain empty;
    empty.segIn = LineSegment2d({1, 1}, {2, 2});
    empty.segOut = LineSegment2d({2, 2}, {3, 1});
    EXPECT_EQ(empty.fractionAtX(7), 0.0f);
    EXPECT_EQ(empty.pointAt(0.3f), (Vector2f{2, 2}));
    EXPECT_EQ(empty.vertices(), (Ring{{2, 2}}));
}

TEST(PolygonChainTest, SplitAtExtremeVertices) {
    const Polygon2d hexagon(Ring{{2, 0}, {4, 1}, {5, 3}, {3, 5}, {1, 4}, {0, 2}});
    const auto chains = util::splitIntoMonotoneChains(hexagon);
    EXPECT_EQ(chains[0].vertices(), (Ring{{0, 2}, {2, 0}}));
    EXPECT_EQ(chains[1].vertices(), (Ring{{2, 0}, {4, 1}, {5, 3}}));
    EXPECT_EQ(chains[2].vertices(), (Ring{{5, 3}, {3, 5}}));
    EXPECT_EQ(chains[3].vertices(), (Ring{{3, 5}, {1, 4}, {0, 2}}));
    EXPECT_EQ(chains[0].segIn.start(), (Vector2f{1, 4}));
    EXPECT_EQ(chains[1].segOut.end(), (Vector2f{3, 5}));
}

TEST(ConvexRectangleTest, DocumentedCases) {
    // An axis-parallel rectangle is its own answer.
    Polygon2d box(Ring{{1, 1}, {4, 1}, {4, 3}, {1, 3}});
    EXPECT_EQ(util::Polygon2DUtils::largestRectangleInConvexPolygon(box, false).points, box.points);

    // A turned rectangle is searched: not returned as it is, but a rectangle of positive area.
    Polygon2d turnedBox(turned(Ring{{0, 0}, {4, 0}, {4, 2}, {0, 2}}, 30));
    const Polygon2d r = util::Polygon2DUtils::largestRectangleInConvexPolygon(turnedBox, false);
    EXPECT_NE(r.points, turnedBox.points);
    EXPECT_GT(r.getDoubleSignedArea(), 0.5);

    // A square turned by 45 degrees shares coordinates but is no axis-parallel rectangle: its
    // largest axis-parallel rectangle is the square of half its area between the edge midpoints.
    Polygon2d diamond(Ring{{1, 0}, {2, 1}, {1, 2}, {0, 1}});
    const Polygon2d d = util::Polygon2DUtils::largestRectangleInConvexPolygon(diamond, true);
    ASSERT_EQ(d.points.size(), 4u);
    EXPECT_NEAR(d.getDoubleSignedArea() / 2, 1.0, 0.01);
    for (const Vector2f& p : d.points) {
        EXPECT_LE(std::fabs(p.x - 1) + std::fabs(p.y - 1), 1.0f + 1e-4f) << p.x << ", " << p.y;
    }

    // Clockwise or too small: the empty result.
    Polygon2d clockwise(Ring{{0, 0}, {0, 10}, {10, 0}});
    EXPECT_TRUE(isEmptyResult(util::Polygon2DUtils::largestRectangleInConvexPolygon(clockwise, false)));
    Polygon2d segment(Ring{{0, 0}, {1, 1}});
    EXPECT_TRUE(isEmptyResult(util::Polygon2DUtils::largestRectangleInConvexPolygon(segment, true)));
    Polygon2d none;
    EXPECT_TRUE(isEmptyResult(util::Polygon2DUtils::largestRectangleInConvexPolygon(none, true)));

    // The right triangle: corners on the legs and the hypotenuse's midpoint, the free corner at the
    // right angle pulled 1% towards the vertex mean (10/3, 10/3).
    Polygon2d triangle(Ring{{0, 0}, {10, 0}, {0, 10}});
    const Polygon2d t = util::Polygon2DUtils::largestRectangleInConvexPolygon(triangle, false);
    ASSERT_EQ(t.points.size(), 4u);
    EXPECT_NEAR(t.points[0].x, 10.0f / 300, 1e-5f);
    EXPECT_NEAR(t.points[0].y, 10.0f / 300, 1e-5f);
    EXPECT_NEAR(t.points[2].x, 5.0f, 1e-5f);
    EXPECT_NEAR(t.points[2].y, 5.0f, 1e-5f);
}

TEST(ConvexRectangleTest, FallbackTurnsTheResultBack) {
    // An axis-parallel octagon is not a rectangle: fallback mode rotates (and jitters) the ring
    // passed in, and the result comes back turned by the negative angle.
    const Ring octagon{{1, 0}, {3, 0}, {4, 1}, {4, 3}, {3, 4}, {1, 4}, {0, 3}, {0, 1}};
    Polygon2d ring(octagon);
    const Polygon2d result = util::Polygon2DUtils::largestRectangleInConvexPolygon(ring, true);
    EXPECT_NE(ring.points, octagon);

    Polygon2d expectedRing(octagon);
    float angle = 0.0f;
    ASSERT_TRUE(expectedRing.makeGeneralPosition(angle));
    ASSERT_NE(angle, 0.0f);
    EXPECT_EQ(ring.points, expectedRing.points);
    Polygon2d unturned = util::Polygon2DUtils::largestRectangleInConvexPolygon(expectedRing, false);
    unturned.rotate(-angle);
    EXPECT_EQ(result.points, unturned.points);
    // The optimum is the square [0.5, 3.5]^2; the jitter pulls the ring in a little.
    EXPECT_GT(result.getDoubleSignedArea(), 2.0 * 8.5);
}

// Largest rectangle of cells fully inside a convex ring on a 400 x 400 raster over its bounding box:
// a lower bound of the optimum.
double rasterBound(const Ring& ring) {
    double minX = ring[0].x, maxX = minX, minY = ring[0].y, maxY = minY;
    for (const Vector2f& p : ring) {
        minX = std::min<double>(minX, p.x);
        maxX = std::max<double>(maxX, p.x);
        minY = std::min<double>(minY, p.y);
        maxY = std::max<double>(maxY, p.y);
    }
    constexpr int N = 400;
    const double cw = (maxX - minX) / N, ch = (maxY - minY) / N;
    // Inside a counter-clockwise convex ring: left of every edge.
    const auto inside = [&ring](double x, double y) {
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const Vector2f& a = ring[i];
            const Vector2f& b = ring[(i + 1) % ring.size()];
            if ((double(b.x) - a.x) * (y - a.y) - (double(b.y) - a.y) * (x - a.x) < 0.0)
                return false;
        }
        return true;
    };
    std::vector<std::vector<char>> cornerIn(N + 1, std::vector<char>(N + 1));
    for (int i = 0; i <= N; ++i)
        for (int j = 0; j <= N; ++j)
            cornerIn[i][j] = inside(minX + i * cw, minY + j * ch);
    // A cell is full when its four corners are inside.
    std::vector<std::vector<char>> full(N, std::vector<char>(N));
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            full[i][j] = cornerIn[i][j] && cornerIn[i + 1][j] && cornerIn[i][j + 1] && cornerIn[i + 1][j + 1];
    return gnrtest::largestFullBlock(full) * cw * ch;
}

std::vector<cgaltest::Point2> toPoints(const Ring& ring) {
    std::vector<cgaltest::Point2> points;
    for (const Vector2f& p : ring)
        points.push_back({p.x, p.y});
    return points;
}

TEST(ConvexRectangleTest, SeededConvexPolygonsInsideAndNearTheRasterBound) {
    std::mt19937 random(59);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int checked = 0;
    for (int sample = 0; sample < 60; ++sample) {
        // A convex ring: points of an ellipse at sorted random angles, turned at random.
        const int count = 3 + sample % 14;
        const float sx = 1.0f + 40.0f * unit(random), sy = 1.0f + 40.0f * unit(random);
        std::vector<float> angles;
        for (int i = 0; i < count; ++i)
            angles.push_back(6.2831853f * unit(random));
        std::sort(angles.begin(), angles.end());
        Ring ring;
        for (float a : angles)
            ring.push_back({sx * std::cos(a), sy * std::sin(a)});
        ring = turned(ring, 360.0f * unit(random));
        if (Polygon2d(ring).getDoubleSignedArea() < 1e-3)
            continue;
        Polygon2d polygon(ring);
        ASSERT_GT(polygon.getDoubleSignedArea(), 0.0);
        Polygon2d r = util::Polygon2DUtils::largestRectangleInConvexPolygon(polygon, false);
        if (r.getDoubleSignedArea() <= 0.0) {
            Polygon2d again(ring);
            r = util::Polygon2DUtils::largestRectangleInConvexPolygon(again, true);
        }
        ASSERT_EQ(r.points.size(), 4u);
        const double area = r.getDoubleSignedArea() / 2.0;
        const double bound = rasterBound(ring);
        EXPECT_GE(area, 0.95 * bound) << "sample " << sample;
        // The corners may sit on the boundary: the oracle shrinks by 1e-4 relative to the size.
        const double shrink = 1e-4 * std::max(sx, sy);
        EXPECT_TRUE(cgaltest::rectangleInsidePolygon(toPoints(ring), {}, r.points[0].x, r.points[0].y, r.points[2].x,
                                                     r.points[2].y, shrink))
            << "sample " << sample;
        ++checked;
    }
    EXPECT_GT(checked, 50);
}

} // namespace
