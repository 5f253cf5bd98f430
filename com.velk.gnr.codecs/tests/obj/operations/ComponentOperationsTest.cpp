#include "obj/operations/OperationsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

// Component splits end to end (objrules/ComponentRules.cpp): faces, edges and vertices of the
// extruded box, the side faces' edge attributes, and the assembler's worked example.
namespace objtest {

std::vector<MeasureRow> componentMeasureRows(const QueryInputs& inputs) {
    return {
        // Each side face of the 10 x 20 box extruded by the depth of the lot edge it stands on:
        // 1 west (x = 0), 2 north (z = 20), 3 east (x = 10), 4 south (z = 0).
        {"side slabs as deep as their edges' attribute",
         withInputs(rectangle(L"lot", 10, 20), inputs.edgeDepths.get(), nullptr),
         L"EdgeAttrSlabs",
         20 * 10 * 1 + 10 * 10 * 2 + 20 * 10 * 3 + 10 * 10 * 4,
         std::array<double, 6>{-1, 0, -4, 13, 10, 22},
         {0, 10}},
        {"side slabs as deep as their edges' name is long",
         withInputs(rectangle(L"lot", 10, 20), inputs.edgeDepths.get(), nullptr),
         L"EdgeAttrNameSlabs",
         20 * 10 * 1 + 10 * 10 * 2 + 20 * 10 * 3 + 10 * 10 * 4,
         std::array<double, 6>{-1, 0, -4, 13, 10, 22},
         {0, 10}},
        {"side slabs 2 deep on flagged edges, else 1",
         withInputs(rectangle(L"lot", 10, 20), inputs.edgeDepths.get(), nullptr),
         L"EdgeAttrFlagSlabs",
         20 * 10 * 2 + 10 * 10 * 1 + 20 * 10 * 2 + 10 * 10 * 1,
         std::array<double, 6>{-2, 0, -1, 12, 10, 21},
         {0, 10}},
    };
}

} // namespace objtest

namespace {

using namespace objtest;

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

} // namespace
