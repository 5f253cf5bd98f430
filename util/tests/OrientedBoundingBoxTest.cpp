/*
 * Fits boxes to point clouds and checks what must hold for each: perpendicular unit axes, every
 * point inside, and a quality value no worse than that of the axis-aligned box. Exact results are
 * expected only for simple input, such as no points or the corners of a cube. Points are passed as
 * a flat array of x, y, z triples, which fit turns into a pointer and a point count. The random
 * clouds come from a fixed seed.
 */
#include "util/OrientedBoundingBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using util::OrientedBoundingBox;

double dot3(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The count is in points and not in doubles, hence the division by 3.
OrientedBoundingBox fit(const std::vector<double>& points) {
    return util::computeOrientedBoundingBox(points.data(), static_cast<std::int32_t>(points.size() / 3));
}

// Projects the offset from the centre onto each axis; its size may exceed the half extent by 1e-9
// for rounding. The ASSERT ends the helper at the first point outside, which keeps the output
// short for large clouds.
void expectContains(const OrientedBoundingBox& box, const std::vector<double>& points) {
    for (std::size_t i = 0; i < points.size(); i += 3) {
        const std::array<double, 3> d = {points[i] - box.center[0], points[i + 1] - box.center[1],
                                         points[i + 2] - box.center[2]};
        for (int k = 0; k < 3; ++k)
            ASSERT_LE(std::fabs(dot3(d, box.axes[k])), box.halfExtents[k] + 1e-9) << "point " << i / 3;
    }
}

// The nine dot products must form the identity: 1 for an axis with itself, 0 for two different
// ones.
void expectOrthonormal(const OrientedBoundingBox& box) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(dot3(box.axes[i], box.axes[j]), i == j ? 1.0 : 0.0, 1e-9);
}

// Half the surface area of the axis-aligned box: sides 1, 2 and 3 give 2 + 6 + 3 = 11. A smaller
// value is better, and it must remain the same measure as util::boxQuality for the comparison in
// the last test to mean something.
double axisAlignedQuality(const std::vector<double>& points) {
    // Inverted bounds, so that the first point replaces both of them.
    double lo[3] = {1e300, 1e300, 1e300};
    double hi[3] = {-1e300, -1e300, -1e300};
    for (std::size_t i = 0; i < points.size(); i += 3)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], points[i + k]);
            hi[k] = std::max(hi[k], points[i + k]);
        }
    const double dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    return dx * dy + dy * dz + dz * dx;
}

} // namespace

TEST(OrientedBoundingBoxTest, EmptyInputGivesUnitAxesAndZeroExtents) {
    // With a count of 0 the pointer may be null, and the box still gets usable axes.
    const OrientedBoundingBox box = util::computeOrientedBoundingBox(nullptr, 0);
    EXPECT_EQ(box.center, (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(box.halfExtents, (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(box.axes[0], (std::array<double, 3>{1, 0, 0}));
    EXPECT_EQ(box.axes[1], (std::array<double, 3>{0, 1, 0}));
    EXPECT_EQ(box.axes[2], (std::array<double, 3>{0, 0, 1}));
}

TEST(OrientedBoundingBoxTest, CubeCornersGiveTheAxisAlignedBox) {
    std::vector<double> corners;
    // The three bits of i choose the lower or upper side in x, y and z. For i = 5 the corner is
    // (3, -1, 5). The ranges 1..3, -1..1 and 3..5 give the centre (2, 0, 4) and half extents of 1.
    for (int i = 0; i < 8; ++i)
        corners.insert(corners.end(), {1.0 + 2.0 * (i & 1), -1.0 + 2.0 * ((i >> 1) & 1), 3.0 + 2.0 * ((i >> 2) & 1)});
    const OrientedBoundingBox box = fit(corners);
    EXPECT_EQ(box.axes[0], (std::array<double, 3>{1, 0, 0}));
    EXPECT_EQ(box.axes[1], (std::array<double, 3>{0, 1, 0}));
    EXPECT_EQ(box.axes[2], (std::array<double, 3>{0, 0, 1}));
    EXPECT_EQ(box.center, (std::array<double, 3>{2, 0, 4}));
    EXPECT_EQ(box.halfExtents, (std::array<double, 3>{1, 1, 1}));
}

TEST(OrientedBoundingBoxTest, CollinearPointsGiveTheLineAsFirstAxis) {
    // Few points (every point a candidate) and many (the extremal points only).
    for (const int count : {5, 40}) {
        SCOPED_TRACE(count);
        std::vector<double> points;
        for (int i = 0; i < count; ++i) {
            // t runs from -2 to 3 along (1, 2, 2), which has length 3. The segment is therefore 5
            // * 3 = 15 long, and its half extent is 7.5.
            const double t = -2.0 + 5.0 * i / (count - 1);
            points.insert(points.end(), {1.0 + t * 1.0, 2.0 + t * 2.0, -1.0 + t * 2.0});
        }
        const OrientedBoundingBox box = fit(points);
        // The absolute value accepts the axis in either direction along the line.
        EXPECT_NEAR(std::fabs(dot3(box.axes[0], {1.0 / 3, 2.0 / 3, 2.0 / 3})), 1.0, 1e-12);
        EXPECT_NEAR(box.halfExtents[0], 7.5, 1e-9);
        EXPECT_NEAR(box.halfExtents[1], 0.0, 1e-9);
        EXPECT_NEAR(box.halfExtents[2], 0.0, 1e-9);
        // The points do not determine the other two axes, but these must still be perpendicular
        // unit vectors.
        expectOrthonormal(box);
        expectContains(box, points);
    }
}

TEST(OrientedBoundingBoxTest, RotatedCloudsAreEnclosedNoWorseThanTheAxisAlignedBox) {
    std::mt19937 random(20261220);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        // Every fourth trial has only 10 points; the others grow from 250 to 2150.
        const int count = trial % 4 == 0 ? 10 : 200 + 50 * trial;
        // Half sizes, as the coordinates are drawn from -1..1. They range from nearly cubic to
        // long and flat clouds.
        const double size[3] = {1.0 + 4.0 * (trial % 3), 0.5 + trial % 5, 0.1 + 0.2 * (trial % 2)};
        // A random rotation from three angles.
        const double a = angle(random), b = angle(random), c = angle(random);
        const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cc = std::cos(c),
                     sc = std::sin(c);
        // Turns about x by a, then y by b, then z by c.
        const double r[3][3] = {{cb * cc, sa * sb * cc - ca * sc, ca * sb * cc + sa * sc},
                                {cb * sc, sa * sb * sc + ca * cc, ca * sb * sc - sa * cc},
                                {-sb, sa * cb, ca * cb}};
        std::vector<double> points;
        for (int i = 0; i < count; ++i) {
            const double p[3] = {size[0] * unit(random), size[1] * unit(random), size[2] * unit(random)};
            // The shift by 10 in each coordinate keeps the cloud away from the origin, so a wrong
            // centre shows up.
            for (int k = 0; k < 3; ++k)
                points.push_back(10.0 + r[k][0] * p[0] + r[k][1] * p[1] + r[k][2] * p[2]);
        }
        const OrientedBoundingBox box = fit(points);
        expectOrthonormal(box);
        expectContains(box, points);
        // The tiny factor allows for rounding when the fitted box is no better than the
        // axis-aligned one.
        EXPECT_LE(util::boxQuality(box), axisAlignedQuality(points) * (1 + 1e-12));
    }
}
