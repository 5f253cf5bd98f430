#include "ObjExportSupport.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

// Shape operations end to end: start rules of the assembled rule file run by gnr::generate on
// 10 x 10 lots, written by the OBJ encoder as generated, read back by both readers and measured.
namespace {

using namespace objtest;

using OBJOperations = GeneratedOBJTest;

Lot withUVs(Lot lot) {
    lot.uvs = {0, 0, 1, 0, 1, 1, 0, 1};
    lot.uvIndices = {0, 3, 2, 1};
    return lot;
}

// An L of area 64 (10 x 4 and 4 x 6) with a 2 x 2 courtyard: 60 m2.
Lot lWithCourtyard() {
    Lot lot;
    lot.name = L"L";
    lot.vertices = {0, 0, 0, 10, 0, 0, 10, 0, 4, 4, 0, 4, 4, 0, 10, 0, 0, 10, // outer ring
                    1, 0, 1, 1, 0, 3, 3, 0, 3, 3, 0, 1};                      // the courtyard
    lot.indices = {0, 5, 4, 3, 2, 1, 6, 7, 8, 9};
    lot.counts = {6, 4};
    lot.holes = {0, 1, 0xFFFFFFFFu};
    return lot;
}

// A 10 x 10 lot rising 3 m along x.
Lot sloped() {
    Lot lot = quad(L"sloped");
    lot.vertices = {0, 0, 0, 10, 3, 0, 10, 3, 10, 0, 0, 10};
    return lot;
}

constexpr std::array<double, 6> kCube{0, 0, 0, 10, 10, 10};

struct Row {
    const char* what;
    Lot lot;
    const wchar_t* rule;
    double volume;
    std::optional<std::array<double, 6>> box;
    std::vector<double> heights; // empty: not checked
    std::size_t faces = 0, vertices = 0; // 0: not checked
};

TEST_F(OBJOperations, MeasuresOfEachStartRule) {
    const Row rows[] = {
        {"extruded by 10", quad(L"lot"), L"Extruded", 1000, kCube, {0, 10}, 6, 8},
        {"floating floors of 3 along y", quad(L"lot"), L"FloorsY", 1000, kCube, {0, 3.33333, 6.66667, 10}, 18, 24},
        {"floating floors with UVs (cutting path)", withUVs(quad(L"lot")), L"FloorsY", 1000, kCube,
         {0, 3.33333, 6.66667, 10}},
        {"parts 3 and 4 along x", quad(L"lot"), L"PartsX", 700, std::nullopt, {0, 10}},
        {"an L with a courtyard extruded by 5", lWithCourtyard(), L"Extruded5", 5 * 60.0,
         std::array<double, 6>{0, 0, 0, 10, 5, 10}, {0, 5}},
        {"scaled to 2, 3, 4", quad(L"lot"), L"Scaled", 24, std::nullopt, {0, 3}},
        {"scope turned", quad(L"lot"), L"ScopeTurned", 1000, kCube, {0, 10}},
        {"pivot moved", quad(L"lot"), L"Pivoted", 1000, kCube, {0, 10}},
        {"scope aligned to the axes", quad(L"lot"), L"Aligned", 1000, kCube, {0, 10}},
        {"mirrored along x", quad(L"lot"), L"Mirrored", 1000, kCube, {0, 10}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Measures m = generated(row.lot, row.rule);
        EXPECT_NEAR(m.volume, row.volume, 1e-3);
        if (row.box) {
            for (int a = 0; a < 6; ++a)
                EXPECT_NEAR(m.box[a], (*row.box)[a], 1e-5) << a;
        }
        if (!row.heights.empty()) {
            EXPECT_EQ(m.heights(), row.heights);
        }
        if (row.faces != 0) {
            EXPECT_EQ(m.faces, row.faces);
        }
        if (row.vertices != 0) {
            EXPECT_EQ(m.positions.size(), row.vertices);
        }
    }
}

// The worked example on the 10 x 10 lot: extruded by 10, split into faces, the top to Roof and
// the sides to Wall; no bottom.
TEST_F(OBJOperations, WorkedExampleSplitsTheExtrudedBoxIntoRoofAndWalls) {
    Lot lot = quad(L"lot");
    lot.ruleFile = World::get().workedExampleFile();
    const Measures m = generated(lot, L"Lot");
    ASSERT_EQ(m.faces, 5u);
    for (int a = 0; a < 6; ++a)
        EXPECT_NEAR(m.box[a], kCube[a], 1e-5) << a;
    double area = 0;
    std::size_t roofs = 0;
    for (std::size_t f = 0; f < m.faces; ++f) {
        SCOPED_TRACE(f);
        area += m.area(f);
        const auto n = m.areaNormal(f);
        const auto c = m.faceCentroid(f);
        // Wound outwards: the normal points from the box centre to the face.
        EXPECT_GT(n[0] * (c[0] - 5) + n[1] * (c[1] - 5) + n[2] * (c[2] - 5), 0);
        if (std::fabs(c[1] - 10) < 1e-5) {
            ++roofs;
            for (const std::size_t p : m.faceCorners[f])
                EXPECT_NEAR(m.positions[p][1], 10, 1e-5);
        } else {
            EXPECT_NEAR(c[1], 5, 1e-5) << "a wall";
            EXPECT_NEAR(n[1], 0, 1e-5) << "a wall";
        }
    }
    EXPECT_EQ(roofs, 1u);
    EXPECT_NEAR(area, 500, 1e-3);
}

double distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The corner of the 10 x 10 x 10 box with bits x, y, z set at 10.
std::array<double, 3> boxCorner(int bits) {
    return {(bits & 1) != 0 ? 10.0 : 0.0, (bits & 2) != 0 ? 10.0 : 0.0, (bits & 4) != 0 ? 10.0 : 0.0};
}

// Component splits of the box extruded by 10 on the 10 x 10 lot.
TEST_F(OBJOperations, ComponentSplitsOfTheExtrudedBox) {
    {
        SCOPED_TRACE("faces: top and sides, no bottom");
        const Measures m = generated(quad(L"lot"), L"CompFaces");
        EXPECT_EQ(m.faces, 5u);
        for (int a = 0; a < 6; ++a)
            EXPECT_NEAR(m.box[a], kCube[a], 1e-5) << a;
        EXPECT_EQ(m.heights(), (std::vector<double>{0, 10}));
    }
    {
        SCOPED_TRACE("edges: a box of 10 x 0.2 x 0.2 on each");
        const Measures m = generated(quad(L"lot"), L"CompEdges");
        EXPECT_EQ(m.faces, 12u * 6u);
        const auto parts = m.parts();
        ASSERT_EQ(parts.size(), 12u);
        for (const auto& part : parts) {
            EXPECT_EQ(part.faces.size(), 6u);
            ASSERT_EQ(part.positions.size(), 8u);
            // A 10 x 0.2 x 0.2 box: each corner has one neighbour along the long edge and two at
            // 0.2 (the diagonals are longer).
            for (const std::size_t p : part.positions) {
                int along = 0, across = 0;
                for (const std::size_t q : part.positions) {
                    const double d = distance(m.positions[p], m.positions[q]);
                    along += std::fabs(d - 10) < 1e-4 ? 1 : 0;
                    across += std::fabs(d - 0.2) < 1e-4 ? 1 : 0;
                }
                EXPECT_EQ(along, 1) << "position " << p;
                EXPECT_EQ(across, 2) << "position " << p;
            }
        }
        // Each of the box's 12 edges joins two corners of exactly one edge box.
        for (int from = 0; from < 8; ++from)
            for (int axis = 0; axis < 3; ++axis) {
                const int to = from | 1 << axis;
                if (to == from)
                    continue;
                const auto holds = [&](const Measures::Part& part, int corner) {
                    return std::any_of(part.positions.begin(), part.positions.end(), [&](std::size_t p) {
                        return distance(m.positions[p], boxCorner(corner)) < 1e-5;
                    });
                };
                const auto holders = std::count_if(parts.begin(), parts.end(), [&](const Measures::Part& part) {
                    return holds(part, from) && holds(part, to);
                });
                EXPECT_EQ(holders, 1) << "edge from corner " << from << " to " << to;
            }
    }
    {
        SCOPED_TRACE("vertices: a cube of 0.2 on each");
        const Measures m = generated(quad(L"lot"), L"CompVertices");
        EXPECT_EQ(m.faces, 8u * 6u);
        EXPECT_EQ(m.positions.size(), 8u * 8u);
        const auto parts = m.parts();
        ASSERT_EQ(parts.size(), 8u);
        std::vector<int> cornersHit(8, 0);
        for (const auto& part : parts) {
            EXPECT_EQ(part.faces.size(), 6u);
            const auto c = m.meanOf(part.positions);
            int nearest = 0;
            for (int k = 1; k < 8; ++k)
                if (distance(c, boxCorner(k)) < distance(c, boxCorner(nearest)))
                    nearest = k;
            EXPECT_NEAR(distance(c, boxCorner(nearest)), 0.1, 1e-4) << "corner " << nearest;
            ++cornersHit[static_cast<std::size_t>(nearest)];
        }
        EXPECT_EQ(cornersHit, std::vector<int>(8, 1));
    }
}

TEST_F(OBJOperations, TurningTheScaledBoxAboutItsCentreSwapsItsHorizontalExtents) {
    const Measures scaled = generated(quad(L"lot"), L"Scaled");
    const Measures turned = generated(quad(L"lot"), L"ScaledTurned");
    EXPECT_NEAR(turned.volume, 24, 1e-3);
    const auto a = scaled.extent(), b = turned.extent();
    EXPECT_NEAR(std::max(a[0], a[2]), 4, 1e-5);
    EXPECT_NEAR(std::min(a[0], a[2]), 2, 1e-5);
    EXPECT_NEAR(b[0], a[2], 1e-5);
    EXPECT_NEAR(b[2], a[0], 1e-5);
    EXPECT_NEAR(b[1], a[1], 1e-5);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(turned.centre()[k], scaled.centre()[k], 1e-5) << k;
}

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
