#include "obj/operations/OperationsTestSupport.h"

#include "cgaltest/MeshOracles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

// Scatter end to end (objrules/ScatterRules.cpp).
namespace {

using namespace objtest;

// An L of 10 x 3 and 4 x 3, as in the setback rows.
Lot lLot() {
    Lot l;
    l.name = L"L";
    l.vertices = {0, 0, 0, 10, 0, 0, 10, 0, 3, 4, 0, 3, 4, 0, 6, 0, 0, 6};
    l.indices = {0, 5, 4, 3, 2, 1};
    l.counts = {6};
    return l;
}

// 50 points scattered uniformly over the L, each a 0.1 m cube standing on the lot.
TEST_F(OBJOperations, ScatteredCubesStandOnTheLot) {
    const Measures m = generated(lLot(), L"ScatterCubes");
    const std::vector<cgaltest::Point2> outline = {{0, 0}, {10, 0}, {10, 3},
                                                   {4, 3}, {4, 6},  {0, 6}}; // x, z, counter-clockwise
    const auto parts = m.parts();
    ASSERT_EQ(parts.size(), 50u);
    EXPECT_EQ(m.faces, 50u * 6u);
    for (const auto& part : parts) {
        std::array<double, 6> box{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
        for (const std::size_t i : part.positions)
            for (int a = 0; a < 3; ++a) {
                box[a] = std::min(box[a], m.positions[i][a]);
                box[a + 3] = std::max(box[a + 3], m.positions[i][a]);
            }
        EXPECT_NEAR(box[1], 0, 1e-5); // standing on the lot's plane
        EXPECT_NEAR(box[4] - box[1], 0.1, 1e-5);
        // Upright: one bottom corner is the child's origin, the scattered point on the lot.
        bool onLot = false;
        for (const std::size_t i : part.positions) {
            const auto& p = m.positions[i];
            if (std::fabs(p[1]) < 1e-5 && cgaltest::orientedSide(outline, {p[0], p[2]}) >= 0)
                onLot = true;
        }
        EXPECT_TRUE(onLot);
    }
}

} // namespace
