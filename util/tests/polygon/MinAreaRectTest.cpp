/*
 * Checks the convex hull marking and the search for the direction of the minimum-area rectangle,
 * first on small hand-worked tables and then against CGAL on seeded random points. In the random
 * test the hull flags become an index list, the flagged points are put in counter-clockwise order,
 * and that polygon is the input for the rectangle search. The search yields only a direction, so
 * the rectangle is rebuilt from it and compared by area.
 */
#include "cgaltest/MeshOracles.h"

#include "util/polygon/MinAreaRect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using util::Vector2d;

TEST(MarkConvexHullVertices, Cases) {
    struct Row {
        const char* name;
        std::vector<Vector2d> points;
        std::vector<bool> flags;
    };
    const std::vector<Row> rows{
        {"point on a hull edge", {{0, 0}, {1, 0}, {2, 0}, {1, 1}}, {true, false, true, true}},
        {"three collinear points", {{0, 0}, {1, 0}, {2, 0}}, {true, true, true}},
        {"three identical points", {{1, 1}, {1, 1}, {1, 1}}, {true, true, true}},
        {"inner point", {{0, 0}, {2, 0}, {1, 0.5}, {2, 2}, {0, 2}}, {true, true, false, true, true}},
        {"none", {}, {}},
    };
    for (const Row& r : rows) {
        // Seven stale entries, more than any row has points, so a function that failed to resize
        // or clear the vector would be caught; the empty row expects an empty vector.
        std::vector<bool> flags{true, true, true, true, true, true, true};
        util::markConvexHullVertices(r.points, flags);
        EXPECT_EQ(flags, r.flags) << r.name;
    }
    // Of identical hull points at most one is flagged.
    std::vector<bool> flags;
    util::markConvexHullVertices({{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}, flags);
    // Points 1 and 2 coincide. The sum is 1 when exactly one of them is flagged, and it leaves
    // open which one.
    EXPECT_EQ(flags[1] + flags[2], 1);
}

TEST(GetMinAreaRectDirection, Cases) {
    struct Row {
        const char* name;
        std::vector<Vector2d> points;
        Vector2d direction;
    };
    const std::vector<Row> rows{
        {"unit square: the first edge", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {1, 0}},
        {"rectangle along its long first edge", {{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {1, 0}},
        {"rectangle from its short first edge", {{0, 0}, {0, 1}, {2, 1}, {2, 0}}, {-1, 0}},
        {"all points equal: nothing written", {{3, 3}, {3, 3}, {3, 3}}, {7, 7}},
        {"no points", {}, {7, 7}},
    };
    for (const Row& r : rows) {
        // The start value (7, 7) is also the expected result of the two rows without any extent,
        // which shows that the output stays as it was.
        Vector2d d{7, 7};
        util::getMinAreaRectDirection(r.points, d);
        EXPECT_NEAR(d.x, r.direction.x, 1e-12) << r.name;
        EXPECT_NEAR(d.y, r.direction.y, 1e-12) << r.name;
    }
    // A 4 x 1 rectangle turned by 30 degrees: the long side's direction.
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    std::vector<Vector2d> turned;
    for (const Vector2d& p : std::vector<Vector2d>{{0, 0}, {0, 1}, {4, 1}, {4, 0}})
        turned.push_back(Vector2d{c * p.x - s * p.y, s * p.x + c * p.y});
    Vector2d d{0, 0};
    util::getMinAreaRectDirection(turned, d);
    // The dot product with the unit vector (c, s) is 1 or -1 for a parallel direction, so either
    // sense of the long side passes, while the short side would give 0.
    EXPECT_NEAR(std::fabs(d.x * c + d.y * s), 1.0, 1e-9);
}

// The area of the rectangle of the given direction around the points.
double rectangleArea(const std::vector<Vector2d>& points, const Vector2d& u) {
    double minA = 1e300, maxA = -1e300, minB = 1e300, maxB = -1e300;
    for (const Vector2d& p : points) {
        // Projections on u and on u turned left by 90 degrees. u must have unit length: a vector
        // twice as long would give four times the area.
        const double a = p.x * u.x + p.y * u.y, b = -p.x * u.y + p.y * u.x;
        minA = std::min(minA, a);
        maxA = std::max(maxA, a);
        minB = std::min(minB, b);
        maxB = std::max(maxB, b);
    }
    return (maxA - minA) * (maxB - minB);
}

TEST(ConvexHullAndRectangle, AgreeWithCgalOnSeededPoints) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
        std::uniform_int_distribution<int> count(4, 200);
        std::vector<Vector2d> points;
        std::vector<cgaltest::Point2> cgalPoints;
        const int n = count(random);
        for (int k = 0; k < n; ++k) {
            // Distinct points; a stretched cloud so the rectangle has a clear direction.
            const double x = coordinate(random) * 2.0, y = coordinate(random) * 0.5 + x * 0.3;
            points.push_back(Vector2d{x, y});
            cgalPoints.push_back({x, y});
        }
        std::vector<bool> flags;
        util::markConvexHullVertices(points, flags);
        std::vector<std::size_t> ours;
        for (std::size_t k = 0; k < flags.size(); ++k) {
            if (flags[k])
                ours.push_back(k);
        }
        EXPECT_EQ(ours, cgaltest::convexHullPointIndices(cgalPoints));

        // The hull in counter-clockwise order is a convex polygon whose rectangle CGAL knows.
        std::vector<cgaltest::Point2> hull;
        std::vector<Vector2d> hullPoints;
        for (std::size_t k : ours)
            hull.push_back(cgalPoints[k]);
        // The mean of the hull's vertices lies inside the hull, so angles around it grow in
        // counter-clockwise order along the boundary and can serve as the sort key.
        const double cx = [&] {
            double s = 0;
            for (auto& p : hull)
                s += p[0];
            return s / double(hull.size());
        }();
        const double cy = [&] {
            double s = 0;
            for (auto& p : hull)
                s += p[1];
            return s / double(hull.size());
        }();
        std::sort(hull.begin(), hull.end(), [&](const cgaltest::Point2& a, const cgaltest::Point2& b) {
            return std::atan2(a[1] - cy, a[0] - cx) < std::atan2(b[1] - cy, b[0] - cx);
        });
        for (const auto& p : hull)
            hullPoints.push_back(Vector2d{p[0], p[1]});
        // A direction left at zero would give an area of 0 and fail the check below.
        Vector2d d{0, 0};
        util::getMinAreaRectDirection(hullPoints, d);
        const double expected = cgaltest::minRectangleArea(hull);
        EXPECT_NEAR(rectangleArea(hullPoints, d), expected, 1e-5 * expected);
    }
}

} // namespace
