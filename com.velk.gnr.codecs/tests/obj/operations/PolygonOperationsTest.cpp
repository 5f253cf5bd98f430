#include "obj/operations/OperationsTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>

// Polygon operations end to end (objrules/PolygonRules.cpp).
namespace {

using namespace objtest;

// A 10 x 6 lot turned by 30 degrees about the origin, counter-clockwise about +y.
Lot turnedRectangle() {
    Lot lot;
    lot.name = L"turned";
    const double c = std::cos(0.5235987755982988), s = std::sin(0.5235987755982988);
    const double corners[4][2] = {{0, 0}, {0, 6}, {10, 6}, {10, 0}};
    for (const auto& p : corners)
        lot.vertices.insert(lot.vertices.end(), {c * p[0] + s * p[1], 0, -s * p[0] + c * p[1]});
    lot.indices = {0, 1, 2, 3};
    lot.counts = {4};
    return lot;
}

// Polygon operations on the 10 x 10 lot, the L with its courtyard (60 m2) and a turned 10 x 6 lot:
// the upward area the readers see, the faces and the box of what was written.
TEST_F(OBJOperations, PolygonOperationsOnTheLots) {
    struct PolygonRow {
        const char* what;
        Lot lot;
        const wchar_t* rule;
        double upwardArea;
        std::optional<std::array<double, 6>> box;
    };
    const PolygonRow rows[] = {
        {"footprint of the extruded L", lWithCourtyard(), L"Footprinted", 60, {{0, 0, 0, 10, 0, 10}}},
        {"offset inside by 1", quad(L"lot"), L"OffsetInside", 64, {{1, 0, 1, 9, 0, 9}}},
        {"offset border by 1", quad(L"lot"), L"OffsetBorder", 36, {{0, 0, 0, 10, 0, 10}}},
        {"convexified L", lWithCourtyard(), L"Convexified", 60, {{0, 0, 0, 10, 0, 10}}},
        {"inner rectangle of the lot", quad(L"lot"), L"InnerRected", 100, {{0, 0, 0, 10, 0, 10}}},
        {"inner rectangle and remainder of the L", lWithCourtyard(), L"InnerRectangles", 60, {{0, 0, 0, 10, 0, 10}}},
        {"footprint of the extruded turned lot", turnedRectangle(), L"Footprinted", 60, std::nullopt},
        {"offset inside of the turned lot", turnedRectangle(), L"OffsetInside", 8 * 4, std::nullopt},
        {"convexified turned lot (already convex)", turnedRectangle(), L"Convexified", 60, std::nullopt},
    };
    for (const PolygonRow& row : rows) {
        SCOPED_TRACE(row.what);
        const Measures m = generated(row.lot, row.rule);
        EXPECT_NEAR(m.upwardArea, row.upwardArea, 1e-3);
        EXPECT_GT(m.faces, 0u);
        EXPECT_EQ(m.faces, m.assimpFaces);
        if (row.box) {
            for (int a = 0; a < 6; ++a)
                EXPECT_NEAR(m.box[a], (*row.box)[a], 1e-4) << a;
        }
    }
}

} // namespace
