#include "ObjExportSupport.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

// Geometry clean-up end to end: start rules of the assembled rule file run by gnr::generate,
// written by the OBJ encoder as generated, read back by both readers and measured.
namespace {

using namespace objtest;

using OBJGeometryEdits = GeneratedOBJTest;

// A 10 x 10 lot with a 4 x 4 courtyard in its middle: 84 m2.
Lot courtyard() {
    Lot lot;
    lot.name = L"courtyard";
    lot.vertices = {0, 0, 0, 10, 0, 0, 10, 0, 10, 0, 0, 10, 3, 0, 3, 3, 0, 7, 7, 0, 7, 7, 0, 3};
    lot.indices = {0, 3, 2, 1, 4, 5, 6, 7};
    lot.counts = {4, 4};
    lot.holes = {0, 1, 0xFFFFFFFFu};
    return lot;
}

} // namespace

// Slabs of height 1 measure the area: the courtyard's 84 m2 become 100 without the hole.
TEST_F(OBJGeometryEdits, DeleteHolesFillsTheCourtyard) {
    EXPECT_NEAR(generated(courtyard(), L"Slab").volume, 84, 1e-3);
    EXPECT_NEAR(generated(courtyard(), L"HolesDeleted").volume, 100, 1e-3);
}

// A lot with sides 2 to 3 degrees off: rectify works in the lot's scope, whose x axis runs along
// the first edge, so every edge becomes parallel or perpendicular to the first; the lot stays flat.
TEST_F(OBJGeometryEdits, RectifySnapsASkewedLotToItsFirstEdge) {
    Lot lot = quad(L"skewed");
    lot.vertices = {0, 0, 0, 10, 0, 0.45, 9.6, 0, 10, -0.5, 0, 9.7};
    const auto squareness = [](const Measures& m) {
        // The largest |sin| or |cos| between an edge and the first edge: 0 when all are square.
        EXPECT_EQ(m.positions.size(), 4u);
        const auto edge = [&](std::size_t i) {
            const auto& a = m.positions[i];
            const auto& b = m.positions[(i + 1) % m.positions.size()];
            const double dx = b[0] - a[0], dz = b[2] - a[2], length = std::hypot(dx, dz);
            return std::array<double, 2>{dx / length, dz / length};
        };
        const auto first = edge(0);
        double worst = 0;
        for (std::size_t i = 1; i < m.positions.size(); ++i) {
            const auto e = edge(i);
            const double cross = std::fabs(first[0] * e[1] - first[1] * e[0]);
            const double dot = std::fabs(first[0] * e[0] + first[1] * e[1]);
            worst = std::max(worst, std::min(cross, dot));
        }
        return worst;
    };
    const Measures before = generated(lot, L"Lot");
    EXPECT_GT(squareness(before), 0.01);
    const Measures m = generated(lot, L"Rectified");
    EXPECT_EQ(m.faces, 1u);
    EXPECT_LT(squareness(m), 1e-5);
    EXPECT_NEAR(m.box[1], 0, 1e-5);
    EXPECT_NEAR(m.box[4], 0, 1e-5);
}

// resetGeometry after extrude: the lot's single face of 100 m2 again.
TEST_F(OBJGeometryEdits, ResetGeometryAfterExtrude) {
    const Measures m = generated(quad(L"lot"), L"ResetAfterExtrude");
    EXPECT_EQ(m.faces, 1u);
    EXPECT_EQ(m.positions.size(), 4u);
    const std::array<double, 6> box{0, 0, 0, 10, 0, 10};
    for (int a = 0; a < 6; ++a)
        EXPECT_NEAR(m.box[a], box[a], 1e-5) << a;
}
