// Oriented boxes from scope matrices and their GJK distance.
#include "util/OBB.h"

#include <gtest/gtest.h>

namespace {

using M = std::array<double, 16>;

M boxMatrix(double sx, double sy, double sz, double tx, double ty, double tz) {
    return {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, tx, ty, tz, 1};
}

TEST(OBB, DistanceEdgeCases) {
    struct Case {
        const char* name;
        M a;
        M b;
        double distance;
    };
    const Case cases[] = {
        {"identical boxes", boxMatrix(1, 1, 1, 0, 0, 0), boxMatrix(1, 1, 1, 0, 0, 0), 0.0},
        {"gap of 2 along x", boxMatrix(1, 1, 1, 0, 0, 0), boxMatrix(1, 1, 1, 3, 0, 0), 2.0},
        {"shared face", boxMatrix(1, 1, 1, 0, 0, 0), boxMatrix(1, 1, 1, 1, 0, 0), 0.0},
        {"flat against a box", boxMatrix(1, 1, 0, 0, 0, 5), boxMatrix(1, 1, 1, 0, 0, 0), 4.0},
        {"point above a box", boxMatrix(0, 0, 0, 0.5, 3, 0.5), boxMatrix(1, 1, 1, 0, 0, 0), 2.0},
        {"diagonal gap", boxMatrix(1, 1, 1, 0, 0, 0), boxMatrix(1, 1, 1, 2, 2, 2), std::sqrt(3.0)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(util::obbDistance(util::OBB<double>(c.a), util::OBB<double>(c.b)), c.distance, 1e-4) << c.name;
        EXPECT_NEAR(util::obbDistance(util::OBB<double>(c.b), util::OBB<double>(c.a)), c.distance, 1e-4) << c.name;
    }
    // Overlapping and touching boxes give exactly 0.
    EXPECT_EQ(util::obbDistance(util::OBB<double>(boxMatrix(1, 1, 1, 0, 0, 0)),
                                util::OBB<double>(boxMatrix(1, 1, 1, 1, 0, 0))),
              0.0);
}

TEST(OBB, DegenerateColumnsGiveFlatAndPointBoxes) {
    // Third column zero: a flat rectangle, half extent 0, axis (0, 1, 0), centre in the plane.
    const util::OBB<double> flat(boxMatrix(2, 4, 0, 1, 1, 7));
    EXPECT_EQ(flat.getHalfExtent(0), 1.0);
    EXPECT_EQ(flat.getHalfExtent(1), 2.0);
    EXPECT_EQ(flat.getHalfExtent(2), 0.0);
    EXPECT_EQ(flat.getAxis(2), (std::array<double, 3>{0, 1, 0}));
    EXPECT_EQ(flat.getCenter(), (std::array<double, 3>{2, 3, 7}));
    // The zero matrix is the point of its translation.
    const util::OBB<double> point(boxMatrix(0, 0, 0, 4, 5, 6));
    EXPECT_EQ(point.getCenter(), (std::array<double, 3>{4, 5, 6}));
    EXPECT_EQ(point.support({1, -1, 1}), (std::array<double, 3>{4, 5, 6}));
    // A column of squared length 1.21e-10 (in float) is still degenerate; 1.3e-10 is not.
    const double tiny = std::sqrt(double(1.21e-10f));
    EXPECT_EQ(util::OBB<double>(boxMatrix(tiny, 1, 1, 0, 0, 0)).getHalfExtent(0), 0.0);
    EXPECT_GT(util::OBB<double>(boxMatrix(std::sqrt(1.3e-10), 1, 1, 0, 0, 0)).getHalfExtent(0), 0.0);
    // support takes the + side of an axis perpendicular to the direction.
    const util::OBB<double> unit(boxMatrix(1, 1, 1, 0, 0, 0));
    EXPECT_EQ(unit.support({1, 0, 0}), (std::array<double, 3>{1, 1, 1}));
    EXPECT_EQ(unit.support({-1, 0, -1}), (std::array<double, 3>{0, 1, 0}));
}

} // namespace
