#include "obj/operations/OperationsTestSupport.h"

#include <gtest/gtest.h>

// Extrusions end to end (objrules/ExtrudeRules.cpp).
namespace objtest {

std::vector<MeasureRow> extrudeMeasureRows() {
    return {
        {"extruded by 10", quad(L"lot"), L"Extruded", 1000, kCube, {0, 10}, 6, 8},
        {"an L with a courtyard extruded by 5",
         lWithCourtyard(),
         L"Extruded5",
         5 * 60.0,
         std::array<double, 6>{0, 0, 0, 10, 5, 10},
         {0, 5}},
    };
}

} // namespace objtest

namespace {

using namespace objtest;

TEST_F(OBJOperations, FlatTopLevelsEveryTopOnASlopedLot) {
    const Measures m = generated(sloped(), L"FlatTop");
    EXPECT_NEAR(m.box[1], 0, 1e-5);
    EXPECT_NEAR(m.box[4], 10, 1e-5);
    std::size_t tops = 0;
    for (const auto& p : m.positions)
        if (p[1] > 3.001) {
            EXPECT_NEAR(p[1], 10, 1e-5);
            ++tops;
        }
    EXPECT_GE(tops, 4u);
    // The prism between the slope and the level at 10: 10 x 10 x (10 - 1.5).
    EXPECT_NEAR(m.volume, 850, 1e-2);
}

} // namespace
