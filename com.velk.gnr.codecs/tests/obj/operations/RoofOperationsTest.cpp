#include "obj/operations/OperationsTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>

// Roofs and taper end to end (objrules/RoofRules.cpp).
namespace {

using namespace objtest;

// Roofs and taper on the 10 x 10 lot: closed-form volumes, the roof's height, and the lot as the
// footprint.
TEST_F(OBJOperations, RoofsAndTaperOnTheLot) {
    const double tan30 = std::tan(30 * 0.017453292519943295);
    struct RoofRow {
        const char* what;
        const wchar_t* rule;
        double volume;
        double height;
        double slope; // of every face neither flat nor vertical
    };
    const RoofRow rows[] = {
        {"skeleton hip at 30", L"RoofHip", tan30 * 100 * (30 - 10) / 12, 5 * tan30, 30},
        {"skeleton gable at 30", L"RoofGable", tan30 * 10 * 100 / 4, 5 * tan30, 30},
        {"shed at 30 from edge 0", L"RoofShed", 10 * 10 * 10 * tan30 / 2, 10 * tan30, 30},
        {"ridge at 45", L"RoofRidge", 10 * 10 * 5 / 2.0, 5, 45},
        {"pyramid at 45", L"RoofPyramid", 100 * 5 / 3.0, 5, 45},
        {"taper by 2", L"Tapered", 100 * 2 / 3.0, 2, std::atan(2 / 5.0) * 57.29577951308232},
        {"skeleton hip by height", L"RoofHipByHeight", tan30 * 100 * (30 - 10) / 12, 5 * tan30, 30},
        {"shed by height", L"RoofShedByHeight", 10 * 10 * 10 * tan30 / 2, 10 * tan30, 30},
        {"pyramid by height", L"RoofPyramidByHeight", 100 * 5 / 3.0, 5, 45},
    };
    for (const RoofRow& row : rows) {
        SCOPED_TRACE(row.what);
        const Measures m = generated(quad(L"lot"), row.rule);
        EXPECT_NEAR(m.volume, row.volume, 1e-3);
        const std::array<double, 6> box{0, 0, 0, 10, row.height, 10};
        for (int a = 0; a < 6; ++a)
            EXPECT_NEAR(m.box[a], box[a], 1e-4) << a;
        // The roof faces cover the lot once, seen from above.
        EXPECT_NEAR(m.upwardArea, 100, 1e-3);
        for (std::size_t f = 0; f < m.slopes.size(); ++f) {
            const double slope = m.slopes[f];
            if (slope > 1e-3 && slope < 90 - 1e-3) {
                EXPECT_NEAR(slope, row.slope, 0.01) << "face " << f;
            }
        }
    }
}

} // namespace
