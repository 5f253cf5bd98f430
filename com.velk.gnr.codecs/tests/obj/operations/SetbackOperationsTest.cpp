#include "obj/operations/OperationsTestSupport.h"

#include "cgaltest/ExactPolygonSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

// Setbacks end to end (objrules/SetbackRules.cpp): the read-back faces tile the lot once, measured
// exactly.
namespace {

using namespace objtest;

// Setbacks of a 10 x 6 lot and an L lot: the front band at 2 (served first), then the remainder set
// back by 1 all round, and what is left. The read-back faces tile the lot without overlap.
TEST_F(OBJOperations, SetbackBandsAndRemainderTileTheLot) {
    struct SetbackRow {
        const char* what;
        Lot lot;
        std::vector<std::array<double, 2>> outline; // x, z
    };
    Lot l;
    l.name = L"L";
    l.vertices = {0, 0, 0, 10, 0, 0, 10, 0, 3, 4, 0, 3, 4, 0, 6, 0, 0, 6};
    l.indices = {0, 5, 4, 3, 2, 1};
    l.counts = {6};
    const SetbackRow rows[] = {
        {"10 x 6", rectangle(L"lot", 10, 6), {{0, 0}, {10, 0}, {10, 6}, {0, 6}}},
        {"L", l, {{0, 0}, {10, 0}, {10, 3}, {4, 3}, {4, 6}, {0, 6}}},
    };
    const auto shoelace = [](const std::vector<std::array<double, 2>>& ring) {
        double a = 0;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const auto& p = ring[i];
            const auto& q = ring[(i + 1) % ring.size()];
            a += p[0] * q[1] - q[0] * p[1];
        }
        return std::fabs(a) / 2;
    };
    for (const SetbackRow& row : rows) {
        SCOPED_TRACE(row.what);
        const Measures m = generated(row.lot, L"SetbackFront");
        const double lotArea = shoelace(row.outline);
        double sum = 0;
        cgaltest::ExactPolygonSet united;
        for (const auto& corners : m.faceCorners) {
            std::vector<std::array<double, 2>> ring;
            for (const std::size_t c : corners)
                ring.push_back({m.positions[c][0], m.positions[c][2]});
            sum += shoelace(ring);
            united.join(cgaltest::ExactPolygonSet({cgaltest::PolygonWithHoles{ring, {}}}));
        }
        cgaltest::ExactPolygonSet lot({cgaltest::PolygonWithHoles{row.outline, {}}});
        cgaltest::ExactPolygonSet common(united);
        common.intersection(lot);
        // Covered once: the union is the lot and the faces add up to it.
        EXPECT_NEAR(united.area() + lot.area() - 2 * common.area(), 0, 1e-3);
        EXPECT_NEAR(sum, lotArea, 1e-3);
        for (const auto& p : m.positions)
            EXPECT_NEAR(p[1], 0, 1e-5);
        // The front band comes first: 2 deep along one of the lot's edges.
        const auto parts = m.parts();
        ASSERT_GE(parts.size(), 3u);
        double frontArea = 0;
        for (const std::size_t f : parts[0].faces)
            frontArea += m.area(f);
        bool alongAnEdge = false;
        for (std::size_t i = 0; i < row.outline.size(); ++i) {
            const auto& a = row.outline[i];
            const auto& b = row.outline[(i + 1) % row.outline.size()];
            alongAnEdge = alongAnEdge || std::fabs(frontArea - 2 * std::hypot(b[0] - a[0], b[1] - a[1])) < 1e-3;
        }
        EXPECT_TRUE(alongAnEdge) << frontArea;
    }
}

// setbackToArea, shapeL and splitAndSetbackPerimeter through the runtime: every child (a part of
// the file) has the area of its case, measured exactly, and together they tile the lot once.
TEST_F(OBJOperations, SetbackFamilyChildrenHaveTheirAreasAndTileTheLot) {
    struct FamilyRow {
        const char* what;
        Lot lot;
        const wchar_t* rule;
        std::vector<std::array<double, 2>> outline; // x, z
        std::vector<double> areas;                  // of the parts, ascending
        double tolerance;
    };
    const FamilyRow rows[] = {
        // (10 - 2x)(6 - 2x) = 24 all round.
        {"setbackToArea 24 of 10 x 6",
         rectangle(L"lot", 10, 6),
         L"SetbackToArea",
         {{0, 0}, {10, 0}, {10, 6}, {0, 6}},
         {24, 36},
         0.01},
        // Front 2 and left 3 on the 10 x 10 lot: 20 + 30 - 6 and 7 x 8.
        {"shapeL(2, 3)", quad(L"lot"), L"ShapeL", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {44, 56}, 1e-3},
        // One piece per side, equal depths served in order: 20, 16, 16, 12 and the inner 6 x 6.
        {"splitAndSetbackPerimeter",
         quad(L"lot"),
         L"PerimeterSetback",
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
         {12, 16, 16, 20, 36},
         1e-3},
    };
    for (const FamilyRow& row : rows) {
        SCOPED_TRACE(row.what);
        const Measures m = generated(row.lot, row.rule);
        const auto ringOf = [&](std::size_t face) {
            std::vector<std::array<double, 2>> ring;
            for (const std::size_t c : m.faceCorners[face])
                ring.push_back({m.positions[c][0], m.positions[c][2]});
            return ring;
        };
        std::vector<double> areas;
        cgaltest::ExactPolygonSet united;
        double sum = 0;
        for (const auto& part : m.parts()) {
            cgaltest::ExactPolygonSet region;
            for (const std::size_t f : part.faces)
                region.join(cgaltest::ExactPolygonSet({cgaltest::PolygonWithHoles{ringOf(f), {}}}));
            areas.push_back(region.area());
            sum += region.area();
            united.join(region);
        }
        std::sort(areas.begin(), areas.end());
        ASSERT_EQ(areas.size(), row.areas.size());
        for (std::size_t i = 0; i < areas.size(); ++i)
            EXPECT_NEAR(areas[i], row.areas[i], row.tolerance) << i;
        cgaltest::ExactPolygonSet lot({cgaltest::PolygonWithHoles{row.outline, {}}});
        cgaltest::ExactPolygonSet common(united);
        common.intersection(lot);
        EXPECT_NEAR(united.area() + lot.area() - 2 * common.area(), 0, 1e-3);
        EXPECT_NEAR(sum, lot.area(), 1e-3);
    }
}

} // namespace
