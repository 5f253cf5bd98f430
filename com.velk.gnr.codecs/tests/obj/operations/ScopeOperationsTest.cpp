/*
 * Gives its caller a table of expected measures for scope rules on one lot, and separately
 * generates two of the rules' results to compare them with each other.
 */
#include "obj/operations/OperationsTestSupport.h"

#include <gtest/gtest.h>

// Scope operations end to end (objrules/ScopeRules.cpp); the coordinate systems' rule is measured
// by OBJCoordinatesTest.cpp.
namespace objtest {

std::vector<MeasureRow> scopeMeasureRows() {
    // The scaled row's 24 is 2 x 3 x 4; the others expect 1000 with kCube.
    return {
        {"scaled to 2, 3, 4", quad(L"lot"), L"Scaled", 24, std::nullopt, {0, 3}},
        {"scope turned", quad(L"lot"), L"ScopeTurned", 1000, kCube, {0, 10}},
        {"pivot moved", quad(L"lot"), L"Pivoted", 1000, kCube, {0, 10}},
        {"scope aligned to the axes", quad(L"lot"), L"Aligned", 1000, kCube, {0, 10}},
        {"mirrored along x", quad(L"lot"), L"Mirrored", 1000, kCube, {0, 10}},
    };
}

} // namespace objtest

namespace {

using namespace objtest;

TEST_F(OBJOperations, TurningTheScaledBoxAboutItsCentreSwapsItsHorizontalExtents) {
    const Measures scaled = generated(quad(L"lot"), L"Scaled");
    const Measures turned = generated(quad(L"lot"), L"ScaledTurned");
    EXPECT_NEAR(turned.volume, 24, 1e-3);
    const auto a = scaled.extent(), b = turned.extent();
    // Sorted, because either horizontal axis may carry the 4.
    EXPECT_NEAR(std::max(a[0], a[2]), 4, 1e-5);
    EXPECT_NEAR(std::min(a[0], a[2]), 2, 1e-5);
    // Crosswise, so an unturned box fails: its 2 would meet a 4.
    EXPECT_NEAR(b[0], a[2], 1e-5);
    EXPECT_NEAR(b[2], a[0], 1e-5);
    EXPECT_NEAR(b[1], a[1], 1e-5);
    // A turn about a corner could swap the extents too, but would move the centre.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(turned.centre()[k], scaled.centre()[k], 1e-5) << k;
}

} // namespace
